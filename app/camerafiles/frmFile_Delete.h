#pragma once
// Deleting a camera: the choice page frmFile_Delete_Input lists the cameras
// of the camera index; the confirm page frmFile_Delete_Confirm shows the
// chosen camera's address, name and ID and on OK removes its camera
// connection file, renumbers the index and has the main window list the
// cameras again, its chosen camera kept. The connected camera's file cannot
// be deleted (message 209).
//
// A file that is already gone (message 242) counts as deleted. A file that
// cannot be removed (message 243) stays listed: the index is rebuilt from
// the folder. A camera list entry that names no plain file of the program
// folder is never touched.

#include "app/camerafiles/camera_file_pages.h"

#include <cstdint>
#include <filesystem>

class QComboBox;
class QGroupBox;
class QLabel;

namespace app::core {

inline constexpr const char* kDeleteInputForm = "frmFile_Delete_Input";
inline constexpr const char* kDeleteConfirmForm = "frmFile_Delete_Confirm";

// In the index file, moves the values of keys position+2 to count+1 down
// by one and empties key count+1: the entry at list position `position`
// leaves the index.
void removeIndexEntry(const std::filesystem::path& indexFile, int count, int position);

class frmFile_Delete_Input : public CameraFilePage {
    Q_OBJECT

public:
    frmFile_Delete_Input();

    QLabel* lblLabel;
    QGroupBox* fraDelete;
    QComboBox* cmbDelete;

    void cmdOk_Click() override;
    void cmdCancel_Click() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();

    QStringList files_;  // the file field of each list entry
};

class frmFile_Delete_Confirm : public CameraFilePage {
    Q_OBJECT

public:
    frmFile_Delete_Confirm();

    // The camera to delete: its camera connection file and its position in
    // the camera list; shows its address, name and ID.
    void setTarget(const std::filesystem::path& file, int position);
    QString DeleteFileName() const { return pathText(file_); }

    QLabel* lblDeleteConfirm;
    QGroupBox* fraDelete_Confirm;
    QLabel* lblLabel_IPAddress;
    QLabel* lblIPAddress;
    QLabel* lblLabel_FileName;
    QLabel* lblFileName;
    QLabel* lblLabel_CamID;
    QLabel* lblCameraID;

    void cmdOk_Click() override;
    void cmdCancel_Click() override;

private:
    void Form_Load();

    std::filesystem::path file_;
    int position_ = -1;
};

}  // namespace app::core
