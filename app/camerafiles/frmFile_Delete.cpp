#include "app/camerafiles/frmFile_Delete.h"

#include "app/core/camera_file.h"
#include "app/core/camera_index.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "platform/profile/profile_file.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>
#include <string>
#include <system_error>

namespace app::core {

namespace fs = std::filesystem;

namespace {

constexpr int kMessageConnectedFile = 209;
constexpr int kMessageFileNotFound = 242;
constexpr int kMessageCannotDelete = 243;

enum class Removal { Removed, NotFound, Failed };

// Removes the camera connection file itself: never a folder that has its
// name, and a link goes, not what it points to.
Removal removeCameraFile(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (status.type() == fs::file_type::not_found)
        return Removal::NotFound;
    if (error || status.type() == fs::file_type::directory)
        return Removal::Failed;
    if (!fs::remove(file, error))
        return error ? Removal::Failed : Removal::NotFound;
    return Removal::Removed;
}

// Chooses list position `position` of the main window's camera list as the
// deletion's own change (the list's choice handler connects nothing), or
// no camera with -1; the session's camera numbers follow the list.
void chooseAfterDeletion(QComboBox* cameras, int position)
{
    SessionState& s = session();
    s.CameraFileDeleted = true;
    cameras->setCurrentIndex(position);
    // A choice that changed nothing reached no handler to take the flag.
    s.CameraFileDeleted = false;
    const int chosen = cameras->currentIndex();
    s.CamListIndex = static_cast<std::int16_t>(chosen);
    s.CurrentCamera = static_cast<std::int16_t>(chosen + 1);
    s.BrowserCameraIndex = chosen + 1;
}

}  // namespace

void removeIndexEntry(const fs::path& indexFile, int count, int position)
{
    platform::profile::update(indexFile, [&](platform::ProfileText& text) {
        bool changed = false;
        for (int key = position + 2; key <= count + 1; ++key) {
            const std::string value = text.value(camera_index::kSection, std::to_string(key)).value_or(std::string());
            changed = text.set(camera_index::kSection, std::to_string(key - 1), value) || changed;
            if (key == count + 1)
                changed = text.set(camera_index::kSection, std::to_string(key), std::string()) || changed;
        }
        return changed;
    });
}

// ---- Choice page ----

frmFile_Delete_Input::frmFile_Delete_Input() : CameraFilePage(QLatin1String(kDeleteInputForm), 4800, 2160)
{
    lblLabel = label(this, QStringLiteral("lblLabel"), QRect(120, 120, 4560, 300));
    fraDelete = frame(this, QStringLiteral("fraDelete"), QRect(120, 480, 4560, 900));
    cmbDelete = list(fraDelete, QStringLiteral("cmbDelete"), QRect(240, 330, 4080, 330));
    cmbDelete->installEventFilter(this);
    addOkCancel(1920, 3360, 1560);
    Form_Load();
}

void frmFile_Delete_Input::Form_Load()
{
    setWindowTitle(pageText("FILE_DELETE_A", 1));
    lblLabel->setText(pageText("FILE_DELETE_A", 2));
    centreOnScreen();
    const SessionState& s = session();
    for (const camera_index::Entry& entry : camera_index::read(s.AppPath / kCameraIndexFileName)) {
        cmbDelete->addItem(entry.name);
        files_.append(entry.file);
    }
    cmbDelete->setCurrentIndex(cmbDelete->count() > 0 ? 0 : -1);
}

bool frmFile_Delete_Input::eventFilter(QObject* watched, QEvent* event)
{
    // The camera is chosen from the list only: a typed character would
    // pick an entry by its first letter.
    if (watched == cmbDelete && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1 && text[0].isPrint())
            return true;
    }
    return CameraFilePage::eventFilter(watched, event);
}

void frmFile_Delete_Input::cmdOk_Click()
{
    const int position = cmbDelete->currentIndex();
    if (position < 0 || position >= files_.size())
        return;
    const std::optional<fs::path> file = cameraFileInProgramFolder(files_[position]);
    if (!file) {
        ShowMessage(kMessageCannotDelete);
        return;
    }
    if (isConnectedCameraFile(*file)) {
        ShowMessage(kMessageConnectedFile);
        return;
    }
    auto* confirm = forms::get<frmFile_Delete_Confirm>(QLatin1String(kDeleteConfirmForm));
    if (!confirm)
        return;
    confirm->setTarget(*file, position);
    showNextPage(*confirm);
}

void frmFile_Delete_Input::cmdCancel_Click()
{
    forms::unload(objectName());
}

// ---- Confirm page ----

frmFile_Delete_Confirm::frmFile_Delete_Confirm() : CameraFilePage(QLatin1String(kDeleteConfirmForm), 4800, 2760)
{
    lblDeleteConfirm = label(this, QStringLiteral("lblDeleteConfirm"), QRect(120, 120, 4560, 300));
    fraDelete_Confirm = frame(this, QStringLiteral("fraDelete_Confirm"), QRect(120, 480, 4560, 1440));
    labelPairs(fraDelete_Confirm,
               {{&lblLabel_IPAddress, "lblLabel_IPAddress", &lblIPAddress, "lblIPAddress"},
                {&lblLabel_FileName, "lblLabel_FileName", &lblFileName, "lblFileName"},
                {&lblLabel_CamID, "lblLabel_CamID", &lblCameraID, "lblCameraID"}},
               330, 330, 240, 1920, 4440);
    addOkCancel(1920, 3360, 2160);
    Form_Load();
}

void frmFile_Delete_Confirm::Form_Load()
{
    setWindowTitle(pageText("FILE_DELETE_A", 1));
    lblDeleteConfirm->setText(pageText("FILE_DELETE_A", 3));
    lblLabel_IPAddress->setText(pageText("FILE_CAMINFO_A", 2, true));
    lblLabel_FileName->setText(pageText("FILE_CAMINFO_A", 3, true));
    lblLabel_CamID->setText(pageText("FILE_CAMINFO_A", 10, true));
    centreOnScreen();
}

void frmFile_Delete_Confirm::setTarget(const fs::path& file, int position)
{
    file_ = file;
    position_ = position;
    lblIPAddress->setText(camera_file::readValue(file, "CAMERA", "IPAD"));
    lblFileName->setText(camera_file::readValue(file, "CAMERA", "NAME"));
    lblCameraID->setText(camera_file::readValue(file, "CAMERA", "ID"));
}

void frmFile_Delete_Confirm::cmdOk_Click()
{
    SessionState& s = session();
    const int count = s.CameraFileCount;
    const int deleted = position_;
    const fs::path indexFile = s.AppPath / kCameraIndexFileName;
    removeIndexEntry(indexFile, count, deleted);
    s.CameraFileCount = static_cast<std::int16_t>(count - 1);

    const Removal removal = removeCameraFile(file_);
    if (removal == Removal::NotFound)
        ShowMessage(kMessageFileNotFound);
    else if (removal == Removal::Failed)
        ShowMessage(kMessageCannotDelete);

    // The chosen camera is found again by its file after the rebuild: one
    // place up when it was behind the deleted one, gone when it was the
    // deleted one, where it was when nothing was deleted.
    auto* cameras = formControl<QComboBox>(kBigPanel, "cmbCam");
    const int chosen = cameras ? cameras->currentIndex() : -1;
    const QString chosenFile = chosen >= 0 && chosen < kMaxCameraFiles ? s.CameraFiles[static_cast<std::size_t>(chosen)] : QString();
    rebuildCameraList();
    if (removal == Removal::Failed) {
        // The file is still there: the index rebuilt from the folder undoes
        // the renumbering, and the count follows it.
        s.CameraFileCount = static_cast<std::int16_t>(camera_index::read(indexFile).size());
    }
    updateFileInfoItem();
    if (cameras && chosen != -1) {
        const auto found = std::find(s.CameraFiles.begin(), s.CameraFiles.end(), chosenFile);
        const bool listed = !chosenFile.isEmpty() && found != s.CameraFiles.end();
        chooseAfterDeletion(cameras, listed ? static_cast<int>(found - s.CameraFiles.begin()) : -1);
    }
    if (auto* choice = forms::loaded<CameraFilePage>(QLatin1String(kDeleteInputForm)))
        choice->closeAfterNextPage();
    forms::unload(objectName());
}

void frmFile_Delete_Confirm::cmdCancel_Click()
{
    forms::unload(objectName());
    if (auto* choice = forms::loaded<CameraFilePage>(QLatin1String(kDeleteInputForm)))
        choice->showAgain();
}

}  // namespace app::core
