/*
 * Shows the settings held in one camera connection file at a time and writes the recording folder,
 * recording choice and controller back on OK. The camera list and files_ run in parallel, and
 * chosenFile turns the selected entry into a path for both loading and saving. Choosing a camera
 * runs cmbFileName_Click, which sets what may be edited and has SetFormData fill the controls;
 * edits stay in the controls until cmdOk_Click passes them to SetFileData. The connected camera's
 * file is shown but never written.
 */
#include "app/camerafiles/frmFile_Info.h"

#include "app/core/camera_file.h"
#include "app/core/camera_index.h"
#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/start_up.h"
#include "app/core/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace app::core {

namespace fs = std::filesystem;

namespace {

// Vertical measures in twips for the two shapes of the page. With controllers the buttons, frame
// and form all gain 855 (4560 against 3705 for the buttons), which makes room for the controller
// frame, 840 high.
struct Layout {
    int exApparatusTop;
    int buttonsTop;
    int frameHeight;
    int formHeight;
};
constexpr Layout kWithControllers{3600, 4560, 5115, 5490};
// The -1 is never used as a position: the controller frame is moved only when there are
// controllers.
constexpr Layout kWithoutControllers{-1, 3705, 4260, 4635};

}  // namespace

// The height given here is provisional; Form_Load sets the final one once the controllers are
// counted.
frmFile_Info::frmFile_Info() : CameraFilePage(QLatin1String(kFileInfoForm), 5400, kWithoutControllers.formHeight)
{
    // Created first so that it lies beneath its siblings. The other controls are children of the
    // page, not of this frame, and a frame made later would be stacked on top of them.
    fraNew_Confirm = new QFrame(this);
    fraNew_Confirm->setObjectName(QStringLiteral("fraNew_Confirm"));
    fraNew_Confirm->setGeometry(twipsToPixels(QRect(0, 0, 5400, kWithoutControllers.frameHeight)));
    cmbFileName = list(this, QStringLiteral("cmbFileName"), QRect(120, 120, 5160, 330));
    fraCamInfo = frame(this, QStringLiteral("fraCamInfo"), QRect(120, 540, 5160, 1680));
    LabKdM3Name = label(fraCamInfo, QStringLiteral("LabKdM3Name"), QRect(120, 270, 4920, 240));
    labelPairs(fraCamInfo,
               {{&lblLabel_IP, "lblLabel_IP", &lblIP, "lblIP"},
                {&lblLabel_CamID, "lblLabel_CamID", &lblCameraID, "lblCameraID"}},
               510, 240, 120, 2040, 5040);
    // The captions of the values a file does not hold: their value boxes
    // would stay empty and are left out.
    lblLabel_CamType = label(fraCamInfo, QStringLiteral("lblLabel_CamType"), QRect(120, 990, 2400, 210));
    lblLabel_CamVer = label(fraCamInfo, QStringLiteral("lblLabel_CamVer"), QRect(2640, 990, 2400, 210));
    lblLabel_PictMode = label(fraCamInfo, QStringLiteral("lblLabel_PictMode"), QRect(120, 1200, 2400, 210));
    lblLabel_CaptSpeed = label(fraCamInfo, QStringLiteral("lblLabel_CaptSpeed"), QRect(2640, 1200, 2400, 210));
    lblLabel_Angle = label(fraCamInfo, QStringLiteral("lblLabel_Angle"), QRect(120, 1410, 2400, 210));
    fraDir = frame(this, QStringLiteral("fraDir"), QRect(120, 2280, 5160, 600));
    txtRecDir = textBox(fraDir, QStringLiteral("txtRecDir"), QRect(120, 240, 3720, 300));
    cmdConfer = button(fraDir, QStringLiteral("cmdConfer"), QRect(3960, 210, 1080, 360));
    fraRec = frame(this, QStringLiteral("fraRec"), QRect(120, 2940, 5160, 600));
    optRec[0] = option(fraRec, arrayName("optRec", 0), QRect(120, 240, 2400, 300));
    optRec[1] = option(fraRec, arrayName("optRec", 1), QRect(2640, 240, 2400, 300));
    // Made in either case, so code can use the controller list without a null check; Form_Load
    // hides the frame when there are no controllers.
    fraExApparatus = frame(this, QStringLiteral("fraExApparatus"), QRect(120, 3600, 5160, 840));
    cmbExApparatus = list(fraExApparatus, QStringLiteral("cmbExApparatus"), QRect(120, 330, 4920, 330));
    addOkCancel(1800, 3240, kWithoutControllers.buttonsTop);

    // Only the user's changes enable OK: what a file puts into the
    // controls does not.
    connect(cmbFileName, &QComboBox::activated, this, [this] { cmbFileName_Click(); });
    // clicked and activated report user actions alone, whereas toggled and currentIndexChanged
    // would also fire when SetFormData calls setChecked or setCurrentIndex.
    for (QRadioButton* option : optRec)
        connect(option, &QRadioButton::clicked, this, [this] { enableOk(); });
    connect(cmbExApparatus, &QComboBox::activated, this, [this] { enableOk(); });
    connect(cmdConfer, &QPushButton::clicked, this, [this] { cmdConfer_Click(); });
    // Runs last because it fills and moves the controls created above.
    Form_Load();
}

void frmFile_Info::Form_Load()
{
    setWindowTitle(pageText("FILE_INFO_A", 1));
    fraCamInfo->setTitle(pageText("FILE_CAMINFO_A", 1));
    LabKdM3Name->setText(pageText("FILE_CAMINFO_A", 3));
    lblLabel_IP->setText(pageText("FILE_CAMINFO_A", 2));
    lblLabel_CamID->setText(pageText("FILE_CAMINFO_A", 10));
    lblLabel_CamType->setText(pageText("FILE_CAMINFO_A", 4));
    lblLabel_CamVer->setText(pageText("FILE_CAMINFO_A", 5));
    lblLabel_PictMode->setText(pageText("FILE_CAMINFO_A", 7));
    lblLabel_CaptSpeed->setText(pageText("FILE_CAMINFO_A", 8));
    lblLabel_Angle->setText(pageText("FILE_CAMINFO_A", 9));
    fraDir->setTitle(pageText("FILE_RECINFO_A", 1));
    cmdConfer->setText(pageText("BUTTON_A", 9));
    fraRec->setTitle(pageText("FILE_RECINFO_A", 2));
    optRec[0]->setText(pageText("FILE_RECINFO_A", 3));
    optRec[1]->setText(pageText("FILE_RECINFO_A", 4));
    fraExApparatus->setTitle(pageText("FILE_CAMINFO_A", 18));
    centreOnScreen();

    // Both lists are filled before a camera is selected: cmbFileName_Click reads controllers_, and
    // SetFormData searches the controller entries.
    AddCameraName();
    controllers_ = fillControllerList(cmbExApparatus);

    const SessionState& s = session();
    // CurrentCamera counts from 1, with 0 for none: camera 3 selects entry 2, and 0 selects the
    // first entry. An empty list or a number beyond its end gives -1 on the next line.
    const int entry = s.CurrentCamera != 0 ? s.CurrentCamera - 1 : 0;
    cmbFileName->setCurrentIndex(entry < cmbFileName->count() ? entry : -1);
    // Called by hand, since setting the index from code does not emit activated.
    cmbFileName_Click();

    const Layout& layout = controllers_ != 0 ? kWithControllers : kWithoutControllers;
    fraExApparatus->setVisible(controllers_ != 0);
    if (controllers_ != 0)
        fraExApparatus->move(fraExApparatus->x(), twipsToPixelsY(layout.exApparatusTop));
    // Only the vertical position depends on the layout; the left edges stay as addOkCancel set
    // them.
    for (QPushButton* button : {cmdOk, cmdCancel})
        button->move(button->x(), twipsToPixelsY(layout.buttonsTop));
    fraNew_Confirm->resize(fraNew_Confirm->width(), twipsToPixelsY(layout.frameHeight));
    setOuterHeight(layout.formHeight);
    // Needed here as well, because cmbFileName_Click returns before its own disabling when no file
    // is chosen.
    cmdOk->setEnabled(false);
}

void frmFile_Info::AddCameraName()
{
    cmbFileName->clear();
    // Cleared and refilled together with the list, so that index n means the same camera in both.
    files_.clear();
    const SessionState& s = session();
    for (const camera_index::Entry& entry : camera_index::read(s.AppPath / kCameraIndexFileName)) {
        cmbFileName->addItem(entry.name);
        files_.append(entry.file);
    }
}

fs::path frmFile_Info::chosenFile() const
{
    // An empty path stands for no selection as well as for an index entry that is no plain file
    // name; callers test for it before using the file.
    const int entry = cmbFileName->currentIndex();
    if (entry < 0 || entry >= files_.size())
        return {};
    return cameraFileInProgramFolder(files_[entry]).value_or(fs::path());
}

void frmFile_Info::cmbFileName_Click()
{
    const fs::path file = chosenFile();
    if (file.empty())
        return;
    // The connected camera's file can be looked at, not changed.
    const bool editable = !isConnectedCameraFile(file);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* control : {static_cast<QWidget*>(cmdConfer), static_cast<QWidget*>(optRec[0]),
                             static_cast<QWidget*>(optRec[1])})
        control->setEnabled(editable);
    // Takes both conditions, or moving from the connected camera to another would enable a list
    // without controllers.
    cmbExApparatus->setEnabled(editable && controllers_ != 0);
    // Read-only rather than disabled, so the folder text can still be selected and copied.
    txtRecDir->setReadOnly(!editable);
    // The values about to be loaded replace what was edited for the previous camera, so there is
    // nothing left to save.
    cmdOk->setEnabled(false);
    SetFormData(file);
}

void frmFile_Info::SetFormData(const fs::path& file)
{
    lblIP->setText(camera_file::readValue(file, camera_file::kCameraSection, "IPAD"));
    lblCameraID->setText(camera_file::readValue(file, camera_file::kCameraSection, "CAMERAID"));
    // The session's recording folder stays the connected camera's: showing
    // another file must not send its recordings elsewhere.
    txtRecDir->setText(camera_file::readValue(file, camera_file::kCameraSection, "FOLDER"));
    // An empty or non-numeric value is "do not record", as the writers'
    // "0".
    const bool record = settings::leadingNumber(camera_file::readValue(file, camera_file::kCameraSection, "REC")) != 0;
    // Option 0 is "do not record" and option 1 "record": a REC of "1" checks option 1, while "0"
    // or an empty value checks option 0. Sharing a parent, the buttons exclude each other.
    optRec[record ? 1 : 0]->setChecked(true);
    const QString controller = camera_file::readValue(file, camera_file::kCameraSection, "ExternalControl");
    // Entry 0, the "no controller" text, is the fallback when the file names no controller or one
    // that is not in the list.
    int entry = 0;
    if (!controller.isEmpty())
        for (int i = 0; i < cmbExApparatus->count(); ++i)
            if (cmbExApparatus->itemText(i) == controller) {
                entry = i;
                break;
            }
    cmbExApparatus->setCurrentIndex(entry);
}

void frmFile_Info::cmdConfer_Click()
{
    // Enabled before the chooser opens, so OK stays available even if the chooser is cancelled and
    // the folder text is unchanged.
    enableOk();
    if (const std::optional<QString> folder = chooseRecordingFolder(txtRecDir->text()))
        txtRecDir->setText(*folder);
}

void frmFile_Info::enableOk()
{
    cmdOk->setEnabled(true);
}

void frmFile_Info::cmdOk_Click()
{
    // Worked out and checked again at the click, because the file or the connection may have
    // changed since it was shown. If a check fails, the page closes without writing.
    const fs::path file = chosenFile();
    // A file that went away meanwhile is not made anew without its
    // comment line.
    if (!file.empty() && camera_file::readable(file) && !isConnectedCameraFile(file))
        SetFileData(file);
    forms::unload(objectName());
}

void frmFile_Info::SetFileData(const fs::path& file)
{
    camera_file::writeValue(file, camera_file::kCameraSection, "FOLDER", txtRecDir->text());
    // Same coding as SetFormData reads: "0" for option 0, "1" for option 1.
    camera_file::writeValue(file, camera_file::kCameraSection, "REC",
                            optRec[0]->isChecked() ? QStringLiteral("0") : QStringLiteral("1"));
    // The dialog offers no dial-up: a file saved here is a LAN file.
    camera_file::writeValue(file, camera_file::kConnectionSection, "dialup", QStringLiteral("0"));
    // Stores the entry's text, not its index, so the choice survives a changed order of
    // controllers. With entry 0 the "no controller" text itself is written.
    camera_file::writeValue(file, camera_file::kCameraSection, "ExternalControl", cmbExApparatus->currentText());
}

void frmFile_Info::cmdCancel_Click()
{
    // Nothing has to be undone, as edits reach the file only through SetFileData.
    forms::unload(objectName());
}

}  // namespace app::core
