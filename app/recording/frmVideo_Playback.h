#pragma once
// The recorded-file browser: lists the recordings of one kind (.rec JPEG or
// .m4r MPEG-4) of one folder, normally a camera's recording folder, by their
// start and end times, and hands the chosen ones to the player of that kind
// through the serial-play list. Modeless; loaded fresh by the main control
// window's playback button.
//
// Split by concern: frmVideo_Playback.cpp (load, layout, camera and folder,
// listing), frmVideo_Playback_open.cpp (opening the selection or a picked
// file, the popup, closing), frmVideo_Playback_card.cpp (the recordings on a
// camera's memory card: listing, fetching for play, deleting, saving).

#include "app/core/forms.h"
#include "app/core/camera_index.h"

#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace app::core {
class HostedControl;
}

namespace app::recording {

class FolderList;
struct RecordingListEntry;

class frmVideo_Playback : public QWidget, public core::UnloadedByCode {
    Q_OBJECT

public:
    frmVideo_Playback();
    ~frmVideo_Playback() override;

    QGroupBox* fraCam;
    QComboBox* cmbFileName;
    QPushButton* cmdLocalRec;
    QLabel* lblLabel_CurrentDir;
    QLineEdit* txtCurrentDir;
    QComboBox* drvRec;       // the mounted file systems
    FolderList* dirRec;      // the folder view
    QPushButton* cmdNetwork;
    QGroupBox* fraPictMode;
    std::array<QRadioButton*, 2> optPictMode;  // 0 MPEG-4, 1 JPEG
    QGroupBox* fraFileList;
    QLabel* lblLabel;
    QListWidget* lstFile;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdConfer;
    QMenu* Mn_Popup;
    QAction* mn_Open;
    QAction* mn_Delete;      // deleting recordings connects here
    QAction* Mn_SaveAs;      // saving a camera-side recording connects here

    // Public operations: list the folder; refill the camera list.
    Q_INVOKABLE void MakeFileList();
    Q_INVOKABLE void AddCameraName();
    // The window's unload procedures (closing by code or by the user).
    void unloadByCode() override;

    // Event procedures.
    void cmbFileName_Click();
    void dirRec_Change();
    void drvRec_Change();
    void cmdNetwork_Click();
    void optPictMode_Click(int index);
    void lstFile_Click();
    void lstFile_MouseDown(int button, const QPoint& globalPosition);
    void cmdOk_Click();
    void cmdConfer_Click();
    void cmdCancel_Click();
    // The camera-side recordings (frmVideo_Playback_card.cpp): listing the
    // card, deleting the selected recordings, saving them under chosen names.
    void cmdLocalRec_Click();
    void mn_Delete_Click();
    void Mn_SaveAs_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setCaptions();
    void connectHandlers();
    void Form_Load();
    QString cameraFolder(int line);
    void pointAt(const QString& folder);
    bool disconnectLiveCamera();
    bool copyLine(int line, int n);
    void openChosen(int mpegMode, bool closeAfter);
    // The camera-side steps (frmVideo_Playback_card.cpp).
    void openCardSelection();
    bool cardPasswordAccepted();
    bool cardRecordingRefused();
    bool transferCardList();  // the browser hidden meanwhile; the caller shows it again
    void showCardList(int rule);
    void endCameraSide();     // the mode and the controls only
    void leaveCameraSide();   // back to the local folder's list
    void greyFolderControls(bool grey);
    void enableFolderControls(bool enable);
    std::vector<std::size_t> selectedEntries() const;
    // One card recording fetched into a copy of the program's own.
    struct CardFetch {
        QString copy;      // the copy's path; empty when the fetch failed
        int message = 0;   // then the message that says why
        QString naming;    // and what it names
    };
    CardFetch fetchCardRecording(const RecordingListEntry& entry, core::HostedControl* control);

    std::vector<core::camera_index::Entry> cameras_;  // m_CameraFiles: by camera list line
    QString m_CameraFile;
    QString m_LastDrive;
    bool m_SettingFolder = false;
    bool listing_ = false;
    bool unloaded_ = false;
};

// Registers the browser's loader with the application core.
void registerRecordingForms();

}  // namespace app::recording
