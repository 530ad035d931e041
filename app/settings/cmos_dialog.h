#pragma once
// The picture dialogs of the CMOS cameras (types 0 to 3): frmQualityNew for
// newer firmware and frmQuality for older firmware are twins. This class
// holds what they share: the percentage sliders Slider1 with their number
// boxes txtColorV, the Full Auto box (older), the automatic and gain boxes
// (newer), the compression slider Slider2 and, for type 3, the lens frame.
// Each change goes to the camera at once through Lumo1.
//
// A failed write ends the dialog and the camera session without a message
// (the abort tail): the dialog unloads, nothing is written back, and the
// procedure that was running stops. The procedures that can end that way
// return false then.
//
// Level positions: 0 gain (register 12, older only), 1 exposure (19),
// 2 saturation (14), 3 white balance (15, then 18 from 100 - v), 4 none,
// 5 contrast (16), 6 brightness (13), 7 register 17. The newer dialog has
// no slider at 0 and 4.

#include "app/settings/lens_frame.h"
#include "app/core/camera_bound_forms.h"
#include "app/settings/settings_dialog.h"

#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace app::settings {

inline constexpr int kLevelPositions = 8;

// The register that level position `position` writes; 0 for position 4,
// which writes nothing.
std::int16_t levelRegister(int position);

// The Full Auto scale of the older dialog: r * 100 / 256 rounded, halves to
// the even neighbour (200 -> 78).
int registerToFullAutoPercent(int value);

// A register read with its status kept apart from its value: `value` is
// empty when the status is not 0 or the camera gave no value (-1 no answer,
// -2 refused); `raw` is what the camera control returned.
struct RegisterRead {
    std::int16_t status = 0;
    std::int16_t raw = 0;
    std::optional<std::int16_t> value;
};
RegisterRead readRegisterChecked(std::int16_t number);
// The compression rate read: empty when the read failed; a rate outside
// 1..7 counts as 2.
std::optional<std::int16_t> readRateChecked();

// Which twin a dialog is.
enum class CmosTwin { Newer, Older };

class CmosDialog : public SettingsDialog, public core::CameraBoundForm {
    Q_OBJECT

public:
    std::array<QSlider*, kLevelPositions> Slider1{};    // nullptr where the dialog has none
    std::array<QLineEdit*, kLevelPositions> txtColorV{};
    std::array<QLabel*, kLevelPositions> Label2{};
    QGroupBox* fmComp = nullptr;
    QSlider* Slider2 = nullptr;
    QLineEdit* txtComp = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* fmIS = nullptr;
    QCheckBox* Check1 = nullptr;    // older: Full Auto
    QCheckBox* Check2_2 = nullptr;  // newer: automatic exposure
    QCheckBox* Check2_3 = nullptr;  // newer: automatic brightness
    QCheckBox* Check3 = nullptr;    // newer: gain boxes
    QCheckBox* Check4 = nullptr;
    QGroupBox* fraLens = nullptr;
    LensFrame* lens = nullptr;

    ~CmosDialog() override;

    CmosTwin twin() const { return twin_; }
    // True once the abort tail ran: the procedure that was running stops.
    bool aborted() const { return aborted_; }

    // Variables of a dialog that survive from one opening to the next.
    struct Variables {
        bool updating = false;
        bool ran = false;
        bool boxEdited = false;
        int mouseDown = 0;
        std::int16_t firmware = 0;
        std::int16_t fullAuto = 0;
        std::int16_t readValue = 0;
    };

    // ---- Handlers (public: the trigger wiring calls them, tests too) ----
    // The level slider of `position`; false when it ran the abort tail.
    bool Slider1_Change(int position);
    void txtColorV_Change(int position);
    void txtColorV_GotFocus(int position);
    int txtColorV_KeyPress(int position, int KeyAscii);
    void txtColorV_LostFocus(int position);
    void Check1_Click();
    // `element` 2 (exposure) or 3 (brightness).
    void Check2_Click(int element);
    void Check3_MouseDown(Qt::MouseButton button);
    void Check4_MouseDown(Qt::MouseButton button);
    void Check3_Click();
    void Check4_Click();
    void Slider2_Change();

    virtual void cmd_Ok_Click();
    virtual void cmd_Cancel_Click() = 0;
    virtual void cmd_Default_Click() = 0;

    void disableControls() override;

protected:
    CmosDialog(const QString& formName, CmosTwin twin, Variables& vars);

    // The lens frame's captions, the window caption (the camera's name
    // followed directly by its nine-character ID) and the button captions.
    void setCommonCaptions();
    // Shows or hides the lens frame, and gives the dialog the height and
    // the buttons the top of the layout with or without it.
    void showLensFrame(bool shown);
    // The abort tail: unloads the dialog (nothing written back) and ends the
    // camera session, without a message.
    void abortTail();
    // Sets `position`'s slider to `value`, writing its register exactly once
    // whether or not the value changed and whatever the updating flag says;
    // false when the write ran the abort tail.
    bool setLevel(int position, int value);
    // Sets Slider2 to `rate` and runs its procedure once more.
    bool setRate(std::int16_t rate);
    // Cancel's last steps: the rate this opening read written back (a
    // failure runs the abort tail), then the dialog unloaded.
    void restoreRateAndUnload(const KeptValue& rate);
    // Shows a rate read at opening: a changed slider sends it back.
    void showRate(std::int16_t rate);
    // Shows `percent` on `position`'s slider and box.
    void showLevel(int position, int percent);
    void showRow(int position, bool shown, bool enabled);
    // The slider's register write without the updating test.
    bool writeLevel(int position);
    // Failure of a rate change: the older dialog ends the session.
    bool rateFailureEnds() const { return twin_ == CmosTwin::Older; }
    void closeBox() override { cmd_Cancel_Click(); }

    Variables& v_;

private:
    void buildControls();
    void wireHandlers();
    bool eventFilter(QObject* watched, QEvent* event) override;

    CmosTwin twin_;
    bool aborted_ = false;
    QMetaObject::Connection focusWatch_;
};

}  // namespace app::settings
