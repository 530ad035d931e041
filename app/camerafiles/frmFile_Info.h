#pragma once
// The camera file information dialog frmFile_Info: the settings of one
// camera connection file, chosen from the cameras of the camera index, with
// the three that can change after the file was made: the recording folder,
// whether recording starts with the connection, and the external
// controller program. The connected camera's file is shown read-only.
//
// OK starts disabled; the user's option and list changes and the folder
// button (even when the chooser is cancelled) enable it, typing in the
// folder box does not. OK writes FOLDER, REC "0"/"1", [connection] dialup
// "0" (a dial-up file becomes a LAN file, its [dialup] keys left alone) and
// ExternalControl as the controller list's text; Cancel and the close box
// write nothing. A REC value that is empty or no number shows as 0. The
// session's recording folder stays the connected camera's whatever file
// is shown.

#include "app/camerafiles/camera_file_pages.h"

#include <array>
#include <cstdint>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app::core {

inline constexpr const char* kFileInfoForm = "frmFile_Info";

class frmFile_Info : public CameraFilePage {
    Q_OBJECT

public:
    frmFile_Info();

    QComboBox* cmbFileName;
    QFrame* fraNew_Confirm;  // borderless: it holds the page, buttons included
    QGroupBox* fraCamInfo;
    QLabel* LabKdM3Name;
    QLabel* lblLabel_IP;
    QLabel* lblIP;
    QLabel* lblLabel_CamID;
    QLabel* lblCameraID;
    QLabel* lblLabel_CamType;
    QLabel* lblLabel_CamVer;
    QLabel* lblLabel_PictMode;
    QLabel* lblLabel_CaptSpeed;
    QLabel* lblLabel_Angle;
    QGroupBox* fraDir;
    QLineEdit* txtRecDir;
    QPushButton* cmdConfer;
    QGroupBox* fraRec;
    std::array<QRadioButton*, 2> optRec{};
    QGroupBox* fraExApparatus;
    QComboBox* cmbExApparatus;

    // Shows the file of the chosen list entry.
    void cmbFileName_Click();
    void cmdConfer_Click();
    void cmdOk_Click() override;
    void cmdCancel_Click() override;

    // The file of the chosen entry; empty with none chosen.
    std::filesystem::path chosenFile() const;

private:
    void Form_Load();
    void AddCameraName();
    void SetFormData(const std::filesystem::path& file);
    void SetFileData(const std::filesystem::path& file);
    void enableOk();

    QStringList files_;  // the file field of each list entry
    int controllers_ = 0;
};

}  // namespace app::core
