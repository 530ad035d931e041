#pragma once
// A snapshot window, frmSnap1 to frmSnap16: one still of the live picture,
// taken into the slot whose number ends the window's name. The still lives
// in the slot's temporary file; the window shows it (a JPEG still in its own
// camera control instance Lumo1, used only as a viewer; a bitmap still of
// the MPEG-4 picture in picCrt) with the time it was taken in the caption.
// Its menu saves the still under a chosen name and closes, or closes
// without saving; every close deletes the temporary file and frees the slot.
//
// Loading places the window (beside the camera window, or cascaded from the
// snapshot window opened before it) and shows the still; when the still
// cannot be written or shown it reports so and the window counts as closed
// while loading: its slot stays free and whoever loaded it unloads it.

#include "app/core/forms.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

namespace app::core {
class HostedControl;
}

namespace app::liveview {

class frmSnap : public QWidget, public core::UnloadedByCode {
    Q_OBJECT

public:
    // `formName` is "frmSnap<slot>"; the constructor runs the load.
    explicit frmSnap(const QString& formName);

    core::HostedControl* Lumo1;
    QLabel* picCrt;
    QMenuBar* menuBar;
    QMenu* Mn_Save;
    QAction* Mn_SaveEnd;
    QAction* Mn_NoSaveEnd;

    int slot() const { return slot_; }
    // True when the load reported a still that could not be written or
    // shown and ran the close handling already.
    bool closedWhileLoading() const { return closedWhileLoading_; }

    void Mn_SaveEnd_Click();
    void Mn_NoSaveEnd_Click();

    // Unloading by code (forms::unload): the close handling.
    void unloadByCode() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void placeWindow(int orderPosition);
    bool showStill();
    void setCaption();
    void closeWhileLoading(int message);
    void Form_Unload();

    int slot_ = 0;
    bool closedWhileLoading_ = false;
    bool unloaded_ = false;
};

}  // namespace app::liveview
