/*
 * Implements a small automation control whose methods and properties are reached by numeric id
 * through a dispatch table. The table's lambdas unpack Variant arguments, call the typed method on
 * the TestCalc they are given, and pack the result and out-parameters back into Variants.
 * Notifications leave twice, first as a Qt signal and then as an automation event. StartTicker and
 * onTimer share the countdown state that drives the Tick events. Both tables are built once and
 * serve all instances, and a registration object passes the class description on at load time.
 */
#include "test_calc.h"

#include <QPainter>
#include <QWidget>

namespace testcontrol {

using platform::automation::AutomationObject;
using platform::automation::bindTo;
using platform::automation::DispatchTable;
using platform::automation::EventTable;
using platform::automation::Param;
using platform::automation::Variant;
using platform::automation::VarType;

// The control's visible part: a fixed-colour 320 x 240 area.
class CalcView : public QWidget {
public:
    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // rect() is the widget's current size, so the fill also covers a view resized away from
        // its size hint.
        p.fillRect(rect(), QColor(20, 40, 160));
    }
};

TestCalc::TestCalc()
{
    setWidget(new CalcView);
    // Only the connection is made here; the timer stays idle until StartTicker is called with a
    // positive count.
    connect(&ticker_, &QTimer::timeout, this, &TestCalc::onTimer);
}

TestCalc::~TestCalc() = default;

void TestCalc::setValue(std::int32_t v)
{
    value_ = v;
}

std::int16_t TestCalc::Add(std::int16_t a, std::int16_t b, std::int32_t& sum)
{
    // The sum is 32 bits wide, so two I2 values cannot overflow it: 32767 + 32767 gives 65534.
    sum = static_cast<std::int32_t>(a) + b;
    return 0;
}

std::int16_t TestCalc::GetVersion(std::int16_t& typeNumber, std::int16_t& programVersion)
{
    typeNumber = 11;
    programVersion = 300;
    return 0;
}

std::int16_t TestCalc::FillTable(std::span<std::uint8_t> table)
{
    // The size must match exactly, and a refused buffer is left unwritten.
    if (table.size() != kTableBytes)
        return 101;
    // The pattern wraps at 256: byte 36 is 252, and byte 37 is 259 & 0xff = 3.
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::uint8_t>((i * 7) & 0xff);
    return 0;
}

std::int32_t TestCalc::SumTable(std::span<const std::uint8_t> table)
{
    // Sums in 32 bits, as byte totals soon outgrow 255; the 200-byte pattern of FillTable adds up
    // to 24356.
    std::int32_t sum = 0;
    for (std::uint8_t b : table)
        sum += b;
    return sum;
}

std::int16_t TestCalc::FireChange(std::int32_t pan, std::int32_t tilt)
{
    emit ChangePanTilt(pan, tilt);
    // The id and the order pan, tilt are those eventTable() declares for ChangePanTilt.
    fireEvent(1, {Variant(pan), Variant(tilt)});
    return 0;
}

std::int16_t TestCalc::StartTicker(std::int32_t intervalMs, std::int32_t count)
{
    // A bad interval returns before any state changes, so a sequence already running carries on.
    // Zero is accepted and makes QTimer fire as often as the event loop allows.
    if (intervalMs < 0 || intervalMs > 60000)
        return 101;
    // A new call replaces a running sequence: numbering starts again at 1, while the ticks_ total
    // carries on.
    ticksLeft_ = count;
    tickNumber_ = 0;
    ticker_.setInterval(intervalMs);
    if (count > 0)
        ticker_.start();
    else
        ticker_.stop();
    return 0;
}

void TestCalc::onTimer()
{
    if (ticksLeft_ <= 0) {
        ticker_.stop();
        return;
    }
    --ticksLeft_;
    ++tickNumber_;
    // The last tick stops the timer before it is reported, so a StartTicker call made from a Tick
    // handler is not cancelled here afterwards.
    if (ticksLeft_ == 0)
        ticker_.stop();
    // Counted before the notifications, so a handler that reads Ticks finds the current tick
    // included.
    ++ticks_;
    emit Tick(tickNumber_);
    fireEvent(2, {Variant(tickNumber_)});
}

const DispatchTable& TestCalc::dispatchTable() const
{
    // The static is initialised on the first call and shared by all instances, which is why the
    // lambdas take the object as a parameter instead of capturing this.
    static const DispatchTable table = [] {
        DispatchTable t;
        using Args = std::span<Variant>;
        t.addProperty(
            1, "Value", VarType::I4, bindTo<TestCalc>([](TestCalc& c, Args) { return Variant(c.value()); }),
            bindTo<TestCalc>([](TestCalc& c, Args a) {
                c.setValue(a[0].asI4());
                return Variant();
            }));
        t.addProperty(
            2, "Name", VarType::String, bindTo<TestCalc>([](TestCalc& c, Args) { return Variant(c.name()); }),
            bindTo<TestCalc>([](TestCalc& c, Args a) {
                c.setName(a[0].asString());
                return Variant();
            }));
        // The null getter is what makes Password write-only; Ticks below has a null setter instead
        // and is read-only.
        t.addProperty(3, "Password", VarType::String, nullptr, bindTo<TestCalc>([](TestCalc& c, Args a) {
                          c.setPassword(a[0].asString());
                          return Variant();
                      }));
        t.addProperty(
            4, "Ratio", VarType::R8, bindTo<TestCalc>([](TestCalc& c, Args) { return Variant(c.ratio()); }),
            bindTo<TestCalc>([](TestCalc& c, Args a) {
                c.setRatio(a[0].asR8());
                return Variant();
            }));
        t.addProperty(5, "Ticks", VarType::I4, bindTo<TestCalc>([](TestCalc& c, Args) { return Variant(c.ticks()); }),
                      nullptr);
        // The trailing true marks an out-parameter. The lambda passes a local to Add and stores it
        // in a[2], while the status travels separately as the return value.
        t.addMethod(10, "Add", {{"a", VarType::I2}, {"b", VarType::I2}, {"sum", VarType::I4, true}}, VarType::I2,
                    bindTo<TestCalc>([](TestCalc& c, Args a) {
                        std::int32_t sum = 0;
                        const std::int16_t status = c.Add(a[0].asI2(), a[1].asI2(), sum);
                        a[2] = Variant(sum);
                        return Variant(status);
                    }));
        t.addMethod(11, "GetVersion", {{"TypeNumber", VarType::I2, true}, {"ProgramVersion", VarType::I2, true}},
                    VarType::I2, bindTo<TestCalc>([](TestCalc& c, Args a) {
                        std::int16_t type = 0, version = 0;
                        const std::int16_t status = c.GetVersion(type, version);
                        a[0] = Variant(type);
                        a[1] = Variant(version);
                        return Variant(status);
                    }));
        // FillTable gets writable access through bytes(), so it changes the argument's own buffer;
        // SumTable only reads, through asBytes().
        t.addMethod(12, "FillTable", {{"Table", VarType::Bytes}}, VarType::I2,
                    bindTo<TestCalc>([](TestCalc& c, Args a) { return Variant(c.FillTable(a[0].bytes())); }));
        t.addMethod(13, "SumTable", {{"Table", VarType::Bytes}}, VarType::I4,
                    bindTo<TestCalc>([](TestCalc& c, Args a) { return Variant(c.SumTable(a[0].asBytes())); }));
        t.addMethod(14, "FireChange", {{"Pan", VarType::I4}, {"Tilt", VarType::I4}}, VarType::I2,
                    bindTo<TestCalc>(
                        [](TestCalc& c, Args a) { return Variant(c.FireChange(a[0].asI4(), a[1].asI4())); }));
        t.addMethod(15, "StartTicker", {{"IntervalMs", VarType::I4}, {"Count", VarType::I4}}, VarType::I2,
                    bindTo<TestCalc>(
                        [](TestCalc& c, Args a) { return Variant(c.StartTicker(a[0].asI4(), a[1].asI4())); }));
        // Concat needs no control state, so the lambda does the work itself and ignores the
        // object.
        t.addMethod(16, "Concat", {{"a", VarType::String}, {"b", VarType::String}}, VarType::String,
                    bindTo<TestCalc>([](TestCalc&, Args a) { return Variant(a[0].asString() + a[1].asString()); }));
        t.addMethod(-552, "AboutBox", {}, VarType::Empty, bindTo<TestCalc>([](TestCalc& c, Args) {
                        c.AboutBox();
                        return Variant();
                    }));
        return t;
    }();
    return table;
}

const EventTable& TestCalc::eventTable() const
{
    static const EventTable table = [] {
        EventTable t;
        t.add({1, "ChangePanTilt", {{"Pan", VarType::I4}, {"Tilt", VarType::I4}}});
        t.add({2, "Tick", {{"Number", VarType::I4}}});
        // Declared without parameters, and no method of this class fires it.
        t.add({3, "Never", {}});
        return t;
    }();
    return table;
}

platform::automation::ClassInfo calcClassInfo()
{
    // The lambda makes a new, independent control on each call and hands its ownership to the
    // caller.
    return {kCalcClsid, kCalcProgId, "Test Calc Control", kCalcMiscStatus,
            [] { return std::make_unique<TestCalc>(); }};
}

namespace {
// Adds the class to the factory table when the library is loaded.
const platform::automation::ClassRegistration registration{calcClassInfo()};
}  // namespace

}  // namespace testcontrol
