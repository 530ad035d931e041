#pragma once
// The motion-standby camera list frmFile_MotionStandby: every camera of the
// camera index, from which the user picks one. Opened from the main
// window's standby item it arms motion standby for that camera (its type
// identified, its level-1 password accepted, the program registered for
// its alarms, no picture started); opened from the recorded-file browser
// it prepares the listing of the camera's memory card. Either road leaves
// the list open after a failure, so that another camera can be chosen.
//
// Passwords are found and kept by camera connection file, never by a list
// position.

#include "app/core/forms.h"
#include "app/camerafiles/camera_file_pages.h"

#include <cstdint>

class QLabel;
class QListWidget;

namespace app::core {

inline constexpr const char* kMotionStandbyForm = "frmFile_MotionStandby";

// The icon number (1 to 7) of a camera list entry by the type field of its
// index line: the field's leading number.
int standbyIconNumber(const QString& typeField);

class frmFile_MotionStandby : public CameraFilePage, public UnloadedByCode {
    Q_OBJECT

public:
    frmFile_MotionStandby();
    ~frmFile_MotionStandby() override;

    QLabel* lblTalmyreList;
    QListWidget* lvTalmyre;

    void cmdOk_Click() override;
    void cmdCancel_Click() override;

    void unloadByCode() override;

private:
    void Form_Load();
    void Form_Unload();
    void standbyRoad(int item);
    void cardRoad(int item);
    // The camera file of list item `item` (0-based) in the program folder;
    // empty when its file field names nothing there.
    QString listedFile(int item) const;
    // The chosen file's keys into the session; Lumo1 aimed at its address
    // with the timeout of its connection kind.
    void readChosenFile(bool addressFirst);
    void standbyFailure();

    bool unloaded_ = false;
};

}  // namespace app::core
