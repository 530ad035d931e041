#pragma once

// A small control for the automation tests and the automation host tests:
// "Test.Calc.1". Built twice: as a static library linked into the tests and
// as a shared library that hosts load at run time (its static registration
// adds the class to the host's factory table when it is loaded).
//
// Dispatch table:
//   1  Value     I4      get/put
//   2  Name      String  get/put
//   3  Password  String  put only (write-only)
//   4  Ratio     R8      get/put
//   5  Ticks     I4      get only (Tick events fired so far)
//   10 Add(a I2, b I2, sum out I4) -> I2 status 0
//   11 GetVersion(TypeNumber out I2, ProgramVersion out I2) -> I2 status 0 (11, 300)
//   12 FillTable(Table Bytes) -> I2: Table must hold 200 bytes (else 101);
//      byte i becomes (i * 7) & 0xff
//   13 SumTable(Table Bytes) -> I4: the sum of the buffer's bytes
//   14 FireChange(Pan I4, Tilt I4) -> I2: fires ChangePanTilt at once
//   15 StartTicker(IntervalMs I4, Count I4) -> I2: fires Tick(1..Count), one
//      every IntervalMs, from a timer on the GUI thread; 101 for a bad interval
//   16 Concat(a String, b String) -> String
//   -552 AboutBox() -> nothing
// Events: 1 ChangePanTilt(Pan I4, Tilt I4), 2 Tick(Number I4), 3 Never().

#include "platform/automation/automation_object.h"
#include "platform/automation/class_factory.h"

#include <QTimer>

#include <cstdint>
#include <span>
#include <string>

namespace testcontrol {

inline constexpr const char* kCalcClsid = "{6C1D9A20-3F4B-4E8A-9B7C-2D5E8F1A0B3C}";
inline constexpr const char* kCalcProgId = "Test.Calc.1";
inline constexpr std::uint32_t kCalcMiscStatus = 0x20191;

// The size of the buffer FillTable expects.
inline constexpr std::size_t kTableBytes = 200;

class CalcView;

class TestCalc : public platform::automation::AutomationObject {
    Q_OBJECT

public:
    TestCalc();
    ~TestCalc() override;

    const platform::automation::DispatchTable& dispatchTable() const override;
    const platform::automation::EventTable& eventTable() const override;

    // The control's own typed API, which the dispatch table calls.
    std::int32_t value() const { return value_; }
    void setValue(std::int32_t v);
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    void setPassword(std::string p) { password_ = std::move(p); }
    const std::string& passwordForTest() const { return password_; }
    std::int32_t ticks() const { return ticks_; }
    double ratio() const { return ratio_; }
    void setRatio(double r) { ratio_ = r; }

    std::int16_t Add(std::int16_t a, std::int16_t b, std::int32_t& sum);
    std::int16_t GetVersion(std::int16_t& typeNumber, std::int16_t& programVersion);
    std::int16_t FillTable(std::span<std::uint8_t> table);
    std::int32_t SumTable(std::span<const std::uint8_t> table);
    std::int16_t FireChange(std::int32_t pan, std::int32_t tilt);
    std::int16_t StartTicker(std::int32_t intervalMs, std::int32_t count);
    int aboutBoxCalls() const { return aboutBoxCalls_; }
    void AboutBox() { ++aboutBoxCalls_; }

signals:
    void ChangePanTilt(int pan, int tilt);
    void Tick(int number);

private:
    void onTimer();

    std::int32_t value_ = 0;
    std::string name_;
    std::string password_;
    double ratio_ = 0.5;
    int aboutBoxCalls_ = 0;
    QTimer ticker_;
    std::int32_t ticksLeft_ = 0;
    std::int32_t tickNumber_ = 0;
    std::int32_t ticks_ = 0;
};

// The factory entry of the class (the same one the library registers).
platform::automation::ClassInfo calcClassInfo();

}  // namespace testcontrol
