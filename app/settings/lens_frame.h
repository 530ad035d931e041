#pragma once
// The lens frame of the picture dialogs: zoom, focus and iris of a
// motorised lens, each change sent at once through Lumo1. Each lens mode is
// held by two option buttons below the frame's visible area, which the
// "Auto" check box selects; selecting an option runs its procedure. The
// frame's own procedures examine no status.
//
// In the type-13 dialog the frame keeps kept and working values as the
// dialog does, marks each change and is muted by the dialog's updating
// flag. In the CMOS dialogs it works on the session's shared lens state,
// sends only while its dialog is on screen, uses the automatic iris level
// 97 and marks nothing; in the newer CMOS dialog its sliders act only when
// the mouse button is released on them.

#include "app/settings/settings_dialog.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace app::settings {

struct LensValues {
    KeptValue zoom;
    KeptValue focusMode;   // 0 automatic, 1 manual
    KeptValue focusLevel;  // 0..100
    KeptValue irisMode;    // 0 automatic, 1 manual
    KeptValue irisAuto;    // 0..100
    KeptValue irisManual;  // 0..100
};

// Lens calls on Lumo1; each gives its status.
std::int16_t setZoomPosition(std::int16_t position, std::int16_t speed);
std::int16_t setFocusPosition(std::int16_t mode, std::int16_t level);
std::int16_t setIrisLevel(std::int16_t mode, std::int16_t autoLevel, std::int16_t manualLevel);

// Which dialog the frame serves.
enum class LensHost {
    Ccd,            // the type-13 picture dialog
    Cmos,           // the older CMOS dialog: sliders act on every change
    CmosOnRelease,  // the newer CMOS dialog: sliders act on a mouse release
};

class LensFrame : public QObject {
    Q_OBJECT

public:
    // What the type-13 dialog gives the frame: its lens values, its
    // updating flag and a way to mark a change (cmdOk enabled).
    struct CcdDialog {
        LensValues* values = nullptr;
        bool* updating = nullptr;
        std::function<void()> changed;
    };

    // Builds the lens controls inside `fraLens` for a CMOS dialog.
    LensFrame(QGroupBox* fraLens, LensHost host);
    // Builds them for the type-13 dialog.
    LensFrame(QGroupBox* fraLens, CcdDialog dialog);

    QGroupBox* fraZoom;
    QSlider* sldZoom;
    QLabel* lblZoom_Tele;
    QLabel* lblZoom_Wide;
    QGroupBox* fraFocus;
    QCheckBox* chk_AutoFocus;
    QRadioButton* optAutoFocus;
    QRadioButton* optManualFocus;
    QSlider* sldFocus;
    QLabel* lblFocus_Near;
    QLabel* lblFocus_Far;
    QGroupBox* fraIris;
    QCheckBox* chk_AutoIris;
    QRadioButton* optAutoIris;
    QRadioButton* optManualIris;
    QSlider* sldIris;
    QLabel* lblIris_Close;
    QLabel* lblIris_Open;
    QPushButton* cmdDefault_lens;

    void chk_AutoFocus_Click();
    void chk_AutoIris_Click();
    void optAutoFocus_Click();
    void optManualFocus_Click();
    void optAutoIris_Click();
    void optManualIris_Click();
    void sldZoom_Change();
    void sldFocus_Change();
    void sldIris_Change();

    // Type-13 dialog: reads the lens (iris, focus, zoom) into the kept and
    // working values and shows it without sending anything. False when a
    // read failed.
    bool fill();
    // CMOS dialogs, while their dialog is not on screen yet: reads zoom,
    // focus and iris into the shared lens state and shows it, sending
    // nothing; sets the preset move values 15 and 8.
    void fillShared();
    // Writes the kept lens values back; false when a write failed.
    bool restore();
    // DisableLensControls: the options, sliders and check boxes disabled;
    // the wait notice unloaded.
    void disable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QGroupBox* fraLens);
    bool ccd() const { return host_ == LensHost::Ccd; }
    bool updating() const { return ccd() && *dialog_.updating; }
    void setFocusShown(bool shown);
    void setIrisShown(bool shown);
    // CMOS dialogs: the shared state to the camera, only while the dialog
    // is on screen.
    void ApplyFocusSetting();
    void ApplyIrisSetting();
    void ApplyZoomSetting();
    void cmosModeChange(bool focus, bool manual);

    LensHost host_;
    CcdDialog dialog_;
};

}  // namespace app::settings
