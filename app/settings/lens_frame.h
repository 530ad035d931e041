#pragma once
// The lens frame of the type-13 picture dialog: zoom, focus and iris of a
// motorised lens, each change sent at once through Lumo1. Each lens mode is
// held by two option buttons below the frame's visible area, which the
// "Auto" check box selects; selecting an option runs its procedure. The
// frame keeps kept and working values as the dialog does, and its own
// procedures' statuses are not examined.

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

class LensFrame : public QObject {
    Q_OBJECT

public:
    // What the frame needs of its dialog: the dialog's updating flag and a
    // way to mark a change (cmdOk enabled).
    struct Host {
        bool* updating = nullptr;
        std::function<void()> changed;
    };

    // Builds the lens controls inside `fraLens`, working on `values`.
    LensFrame(QGroupBox* fraLens, LensValues& values, Host host);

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

    // Reads the lens (iris, focus, zoom) into the kept and working values
    // and shows it; showing runs the procedures, which send the lens state
    // back. False when a read failed.
    bool fill();
    // Writes the kept lens values back; false when a write failed.
    bool restore();
    // DisableLensControls: the options, sliders and check boxes disabled;
    // the wait notice unloaded.
    void disable();

private:
    bool updating() const { return *host_.updating; }
    void setFocusShown(bool shown);
    void setIrisShown(bool shown);

    LensValues& values_;
    Host host_;
};

}  // namespace app::settings
