#pragma once
// The two-page wizard that creates a camera connection file, in two
// variants: frmFile_New_Input / frmFile_New_Confirm, and, while external
// controller programs are registered, frmFile_New_Input_P8 /
// frmFile_New_Confirm_P8, which also choose the camera's controller.
//
// The input page takes the camera's address in four boxes, its name, the
// recording folder and whether recording starts with the connection. Its OK
// ends a live camera session first, checks the entries (message 219 for an
// address part, 220 for the name), asks the camera at that address for its
// type and program version through Lumo1 and hands everything to the
// confirm page, which shows it read-only. The confirm page's OK writes the
// new file (lumo<N>.dat, the next free number, created exclusively),
// creates the recording folder and has the main window list the camera;
// its Cancel and close box go back to the input page with the entries kept.
// A file that cannot be created is reported with message 328 naming the
// program folder; nothing is written then.

#include "app/camerafiles/camera_file_pages.h"

#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app::core {

inline constexpr const char* kNewInputForm = "frmFile_New_Input";
inline constexpr const char* kNewInputFormP8 = "frmFile_New_Input_P8";
inline constexpr const char* kNewConfirmForm = "frmFile_New_Confirm";
inline constexpr const char* kNewConfirmFormP8 = "frmFile_New_Confirm_P8";

// The input page the New command opens: the controller variant while any
// external controller program is registered.
QString newCameraInputForm();

// The connection-kind group both pages carry out of sight: LAN stays the
// choice, and the file is written for whichever kind is chosen.
struct ConnectionGroup {
    QGroupBox* fraConnectionType = nullptr;
    QRadioButton* optLAN = nullptr;
    QRadioButton* optDialUp = nullptr;
    QGroupBox* Frame3 = nullptr;  // fraDestination on the confirm page
    QComboBox* ComboConnect = nullptr;
    QPushButton* cmdNew = nullptr;
    QPushButton* cmdEdit = nullptr;
    QCheckBox* chkAutoDialUp = nullptr;
};

// What the input page hands to the confirm page.
struct NewCameraEntries {
    QString NewIpAddress;
    QString NewCamName;
    QString NewCamID;    // always empty from the input page
    QString NewCamType;  // decimal, or empty when not learned
    QString NewCamVer;   // decimal
    QString NewRecDir;
    std::int16_t NewRecStartMode = 0;
    std::int16_t NewConnectionType = 0;  // 1 dial-up, else LAN
    QString NewDestination;
    std::int16_t NewAutoDialUp = 0;
};

// What both pages of the wizard carry: the recording folder box, the
// recording-start options, the controller list of the controller variant,
// the hidden connection group, OK and Cancel.
class NewCameraPage : public CameraFilePage {
    Q_OBJECT

public:
    bool withControllers() const { return withControllers_; }

    QLineEdit* txtRecDir = nullptr;
    QGroupBox* fraRec = nullptr;
    std::array<QRadioButton*, 2> optRec{};
    QGroupBox* fraExApparatus = nullptr;  // the controller variant only
    QComboBox* cmbExApparatus = nullptr;
    ConnectionGroup connection;

protected:
    NewCameraPage(const char* name, const char* nameWithControllers, int height, int heightWithControllers,
                  bool withControllers);

    // The recording-start frame at `recTop`, the controller frame at
    // `exApparatusTop` (controller variant), the hidden connection group
    // (its destination frame named `destinationName`) and the buttons at
    // `buttonsTop`, with their captions.
    void buildLowerPart(int recTop, int exApparatusTop, int buttonsTop, const char* destinationName);
    // The name of this variant's other page.
    QString otherPage(const char* name, const char* nameWithControllers) const;

    bool withControllers_;
};

class frmFile_New_Input : public NewCameraPage {
    Q_OBJECT

public:
    explicit frmFile_New_Input(bool withControllers = false);

    QLabel* LabIPAdr;
    std::array<QLineEdit*, 4> txtIP{};
    QLabel* LabKdM3Name;
    QLineEdit* txtFileName;
    QGroupBox* FrameSaveDir;
    QPushButton* cmdConfer;

    void cmdConfer_Click();
    void cmdOk_Click() override;
    void cmdCancel_Click() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void txtIP_Change(int index);
    void txtFileName_Change();
};

class frmFile_New_Confirm : public NewCameraPage {
    Q_OBJECT

public:
    explicit frmFile_New_Confirm(bool withControllers = false);

    // Takes the input page's entries and shows them; a camera whose
    // information is known is asked for its type again for the model text.
    void setEntries(const NewCameraEntries& entries);
    const NewCameraEntries& entries() const { return entries_; }
    // The camera answered: the file gets "Version" (and "ID").
    bool cameraInfoKnown() const { return cameraInfoKnown_; }

    QLabel* lblLabel;
    QGroupBox* fraCamInfo;
    QLabel* lblLabel_IPAddress;
    QLabel* lblIP;
    QLabel* lblLabel_FileName;
    QLabel* lblFileName;
    QLabel* lblLabel_CamID;
    QLabel* lblCameraID;
    QLabel* lblLabel_CamType;
    QLabel* lblCamType;
    QLabel* lblLabel_CamVer;
    QLabel* lblCamVer;
    QGroupBox* fraDir;

    void cmdOk_Click() override;
    void cmdCancel_Click() override;
    void chkAutoDialUp_Click();

private:
    void Form_Load();

    NewCameraEntries entries_;
    bool cameraInfoKnown_ = false;
};

}  // namespace app::core
