// The recorded-file browser: the recordings on a camera's memory card.
// The camera-side button lists them (the camera chosen in the standby
// list, its password and card checked, the card's list transferred into the
// program folder and read through lumoc); OK fetches the selected ones into
// copies of the program's own and plays them; Delete removes recordings (local
// files, or card files followed by a new listing); Save As fetches each
// selected recording and moves it to a name the operator chooses.
//
// Camera-side mode lasts only while the list shows the card: any listing of
// a local folder ends it (MakeFileList), and a listing or relisting of the
// card that ends early returns the browser to the local folder, so that OK,
// Delete and Save As never take local recordings for card files.
// Each fetch lands in a new folder of the program's own (fetched_copies.h):
// it never meets or overwrites an operator's file, whatever the card calls
// the recording; the line's entry then holds the copy's path, and only
// such copies are ever deleted.

#include "app/recording/frmVideo_Playback.h"

#include "app/core/camera_passwords.h"
#include "app/core/forms.h"
#include "app/core/form_show.h"
#include "app/camerafiles/frmFile_MotionStandby.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/password_check.h"
#include "app/core/safe_file_move.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/recording/card_list.h"
#include "app/recording/fetched_copies.h"
#include "app/recording/folder_list.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/player_window.h"
#include "app/recording/recorded_list.h"
#include "app/recording/wait_notice_program.h"
#include "platform/presenter/presenter.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app::recording {

namespace {

namespace fs = std::filesystem;
using platform::automation::Variant;

constexpr int kMessageNoSelection = 202;
constexpr int kMessageDeleteQuestion = 105;
constexpr int kMessageSaveQuestion = 114;
constexpr int kMessageReplaceFile = 201;
constexpr int kMessageListFailed = 231;
constexpr int kMessageFetchFailed = 232;
constexpr int kMessageCardRecording = 246;
constexpr int kMessageCardRecordingType11 = 247;
constexpr int kMessageNotMoved = 302;
constexpr int kWaitListing = 2;
constexpr int kWaitFetching = 3;
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kRefused = 2;
constexpr std::int32_t kPromptCode = -401;

fs::path pathOf(const QString& file)
{
    return fs::path(QFile::encodeName(file).toStdString());
}

// The program folder as the listing's folder (ending in "/").
QString programFolder()
{
    return listFolder(QFile::decodeName(QByteArray::fromStdString(core::session().AppPath.string())));
}

void enterProgramFolder()
{
    std::error_code ignored;
    if (!core::session().AppPath.empty())
        fs::current_path(core::session().AppPath, ignored);
}

// The recording's name as the camera takes it.
std::string cardNameBytes(const RecordingListEntry& entry)
{
    return QFile::encodeName(entry.CardName).toStdString();
}

}  // namespace

std::vector<std::size_t> frmVideo_Playback::selectedEntries() const
{
    // Each line keeps the index of its own entry: two recordings with equal
    // times are two recordings.
    std::vector<std::size_t> entries;
    for (int line = 0; line < lstFile->count(); ++line) {
        const QListWidgetItem* item = lstFile->item(line);
        if (!item->isSelected())
            continue;
        const std::size_t index = item->data(Qt::UserRole).toULongLong();
        if (index < playback().RecordingList.size())
            entries.push_back(index);
    }
    return entries;
}

void frmVideo_Playback::greyFolderControls(bool grey)
{
    for (QWidget* control : std::initializer_list<QWidget*>{dirRec, drvRec, cmbFileName, txtCurrentDir}) {
        QPalette colours;
        if (grey)
            colours.setColor(QPalette::Text, colours.color(QPalette::Disabled, QPalette::Text));
        control->setPalette(colours);
    }
}

void frmVideo_Playback::enableFolderControls(bool enable)
{
    cmbFileName->setEnabled(enable);
    drvRec->setEnabled(enable);
    dirRec->setEnabled(enable);
}

void frmVideo_Playback::endCameraSide()
{
    core::session().LocalRecMode = false;
    greyFolderControls(false);
    enableFolderControls(true);
    optPictMode[0]->setEnabled(true);
}

void frmVideo_Playback::leaveCameraSide()
{
    MakeFileList();  // which ends camera-side mode
}

bool frmVideo_Playback::cardPasswordAccepted()
{
    core::SessionState& s = core::session();
    s.PasswordLevel1 = QString(8, QLatin1Char(' '));
    for (;;) {
        // Other failures than a refusal are left to the transfer that follows.
        if (core::checkPasswordOnCamera(1, core::storedPassword()) != kRefused)
            return true;
        std::int32_t code = kPromptCode;
        if (core::PromptControlPortPassword(code)) {
            if (core::checkPasswordOnCamera(1, s.PasswordLevel1) != kOk)
                continue;
            core::storePassword(s.PasswordLevel1);
            if (core::HostedControl* lumo = core::Lumo1())
                lumo->put("Password", core::controlPasswordText(s.PasswordLevel1));
            return true;
        }
        if (s.PasswordEntered)
            continue;
        core::forms::unload(QStringLiteral("frmWork_ConnectMsg"));
        s.ConnectCancel = true;
        return false;
    }
}

bool frmVideo_Playback::cardRecordingRefused()
{
    core::SessionState& s = core::session();
    // Trigger, AlarmRec, TimerRec, ChangeFps, CFFull, TimeLapse; a failed
    // call leaves them zero, which passes.
    std::vector<Variant> info{Variant::buffer(4), Variant::buffer(4), Variant::buffer(180),
                              Variant::buffer(8), Variant::buffer(4), Variant::buffer(4)};
    s.Result = core::CallLumo1("GetLocalRecInformation", info);
    const auto bytesOf = [&info](std::size_t i) {
        return info[i].type() == platform::automation::VarType::Bytes ? info[i].asBytes()
                                                                       : Variant::Bytes{};
    };
    const Variant::Bytes trigger = bytesOf(0);
    const Variant::Bytes lapse = bytesOf(5);
    const auto firstFour = trigger.begin() + std::min<std::ptrdiff_t>(4, std::ssize(trigger));
    const bool triggered = std::any_of(trigger.begin(), firstFour, [](std::uint8_t flag) { return flag == 1; });
    const bool timeLapse = lapse.size() >= 2 && static_cast<std::int16_t>(lapse[0] | (lapse[1] << 8)) == 1;
    if (!triggered && !timeLapse)
        return false;
    core::ShowMessage(s.CameraType == 11 ? kMessageCardRecordingType11 : kMessageCardRecording);
    return true;
}

bool frmVideo_Playback::transferCardList()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    pb.LocalRecListFile = cardListFileName();
    s.WaitMessageNo = kWaitListing;
    hide();
    core::WaitWithDoEvents();
    WaitNoticeProgram notice;
    notice.start(kWaitListing);
    core::WaitWithDoEvents();
    enterProgramFolder();
    std::vector<Variant> args{Variant(pb.LocalRecFileCount), Variant(pb.LocalRecListFile.toStdString()),
                              Variant(s.BurstCnt), Variant(s.BurstInterval)};
    s.Result = core::CallLumo1("GetLocalFilelist", args);
    if (s.Result == kOk)
        pb.LocalRecFileCount = core::eventArgument(args, 0);
    notice.end();
    return s.Result == kOk;
}

void frmVideo_Playback::showCardList(int rule)
{
    PlaybackState& pb = playback();
    const QString listFile = programFolder() + pb.LocalRecListFile;
    CardList list =
        readCardList(listFile, pb.LocalRecFileCount, static_cast<CardListRule>(rule), ListTextParts::fromUiText());
    listing_ = true;  // clearing and filling the list is no click
    lstFile->clear();
    pb.RecListFolder = listFolder(dirRec->path());
    pb.RecordingList = std::move(list.entries);
    for (const std::size_t index : list.lines) {
        auto* item = new QListWidgetItem(pb.RecordingList[index].ListText);
        item->setData(Qt::UserRole, static_cast<qulonglong>(index));
        lstFile->addItem(item);
    }
    listing_ = false;
    cmdOk->setEnabled(false);
    enableFolderControls(false);
}

void frmVideo_Playback::cmdLocalRec_Click()
{
    core::SessionState& s = core::session();
    if (!disconnectLiveCamera())
        return;
    greyFolderControls(true);
    core::showForm(QLatin1String(core::kMotionStandbyForm), core::Showing::Modal);
    // Cancelled: lines of an earlier listing must not stay as local lines.
    if (!s.LocalRecMode) {
        leaveCameraSide();
        return;
    }
    // Camera-side recordings are always JPEG. The kind is set without
    // listing the local folder, which would end camera-side mode.
    optPictMode[1]->setChecked(true);
    playback().BrowserPictMode = 1;
    optPictMode[0]->setEnabled(false);
    if (!cardPasswordAccepted() || cardRecordingRefused()) {
        leaveCameraSide();
        return;
    }
    enableFolderControls(false);
    if (!transferCardList()) {
        show();
        core::ShowMessage(kMessageListFailed);
        leaveCameraSide();
        return;
    }
    // The browser comes back with the card's list in it.
    showCardList(static_cast<int>(CardListRule::Listing));
    show();
}

frmVideo_Playback::CardFetch frmVideo_Playback::fetchCardRecording(const RecordingListEntry& entry,
                                                                  core::HostedControl* control)
{
    core::SessionState& s = core::session();
    // The control writes the copy into the current folder: a new one of the
    // program's own, so that no file of the operator's is ever in the way.
    const std::optional<QString> folder = newFetchFolder();
    if (!folder || !QDir::setCurrent(*folder)) {
        if (folder)
            removeFetchFolder(*folder);
        enterProgramFolder();
        return {{}, core::kMessageUnusableProgramFolder, fetchFoldersParent()};
    }
    std::vector<Variant> args{Variant(cardNameBytes(entry)), Variant(s.BurstCnt), Variant(s.BurstInterval),
                              Variant(std::int32_t(s.TimeoutLocal.trimmed().toInt()))};
    s.Result = control ? control->call("GetLocalRecFile", args) : core::kCallFailed;
    enterProgramFolder();
    if (s.Result != kOk) {
        removeFetchFolder(*folder);
        return {{}, kMessageFetchFailed, {}};
    }
    if (const std::optional<QString> copy = takeFetchedCopy(*folder))
        return {*copy, 0, {}};
    return {{}, kMessageFetchFailed, {}};
}

void frmVideo_Playback::openCardSelection()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    if (!cardPasswordAccepted())
        return;
    if (cardRecordingRefused()) {
        show();
        return;
    }
    pb.SerialPlayList.clear();
    int n = 0;
    for (int line = 0; line < lstFile->count(); ++line) {
        const QListWidgetItem* item = lstFile->item(line);
        if (!item->isSelected())
            continue;
        const std::size_t index = item->data(Qt::UserRole).toULongLong();
        if (index >= pb.RecordingList.size())
            continue;
        s.WaitMessageNo = kWaitFetching;
        enterProgramFolder();
        hide();
        core::WaitWithDoEvents();
        WaitNoticeProgram notice;
        notice.start(kWaitFetching);
        auto* player = core::forms::get<frmWork_Playback_Jpeg>(QLatin1String(kJpegPlayer));
        RecordingListEntry& entry = pb.RecordingList[index];
        // A copy of this line fetched before is replaced by the new fetch.
        discardFetchedCopy(entry.FileName);
        entry.FileName.clear();
        const CardFetch fetch = fetchCardRecording(entry, player ? player->picJpeg : nullptr);
        notice.end();
        if (fetch.copy.isEmpty()) {
            core::ShowMessage(fetch.message, fetch.naming);
            show();
            // The player deletes the copies of its list when it unloads:
            // only fetched copies may be there, and they stay until the
            // browser closes.
            pb.SerialPlayList.clear();
            core::forms::unload(QLatin1String(kJpegPlayer));
            leaveCameraSide();
            return;
        }
        // The line's entry leads to its copy from now on.
        entry.FileName = fetch.copy;
        copyLine(line, n++);
    }
    if (n == 0) {
        core::ShowMessage(kMessageNoSelection);
        cmdOk->setEnabled(false);
        show();
        return;
    }
    if (auto* player = core::forms::loaded<frmWork_Playback_Jpeg>(QLatin1String(kJpegPlayer))) {
        for (const RecordingListEntry& entry : pb.SerialPlayList)
            player->lstFileList->addItem(entry.ListText);
        player->lstFileList->setCurrentRow(0);
    }
    callPlayerOpener(QLatin1String(kOpenJpegPlayback));
    redrawPlayerTime(QLatin1String(kJpegPlayer));
    // An opening that failed has unloaded the player: the browser comes back.
    if (!core::forms::loaded(QLatin1String(kJpegPlayer)))
        show();
}

void frmVideo_Playback::mn_Delete_Click()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    if (core::ShowMessage(kMessageDeleteQuestion) != core::kAnswerOk)
        return;
    const std::vector<std::size_t> entries = selectedEntries();
    if (!s.LocalRecMode) {
        for (const std::size_t index : entries)
            removePlaybackFile(pb.RecordingList[index].FileName);
        MakeFileList();
        return;
    }
    for (const std::size_t index : entries)
        s.Result = core::CallLumo1("DeleteLocalRecFile", {Variant(cardNameBytes(pb.RecordingList[index]))});
    enableFolderControls(false);
    if (!transferCardList()) {
        show();
        core::ShowMessage(kMessageListFailed);
        leaveCameraSide();
        return;
    }
    showCardList(static_cast<int>(CardListRule::AfterDeletion));
    show();
}

void frmVideo_Playback::Mn_SaveAs_Click()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    if (!s.LocalRecMode)
        return;
    if (core::ShowMessage(kMessageSaveQuestion) == core::kAnswerOk && !cardRecordingRefused()) {
        for (const std::size_t index : selectedEntries()) {
            const RecordingListEntry entry = pb.RecordingList[index];
            const std::optional<QString> chosen = platform::presenter::chooseSaveFile(
                this, QString(), programFolder() + entry.CardName, QStringLiteral("rec File (*.rec)"), false);
            if (!chosen || chosen->isEmpty())
                break;
            enterProgramFolder();
            s.WaitMessageNo = kWaitFetching;
            hide();
            core::WaitWithDoEvents();
            WaitNoticeProgram notice;
            notice.start(kWaitFetching);
            core::WaitWithDoEvents();
            const CardFetch fetch = fetchCardRecording(entry, core::Lumo1());
            notice.end();
            show();
            if (fetch.copy.isEmpty()) {
                core::ShowMessage(fetch.message, fetch.naming);
                break;
            }
            // The copy moves to the chosen name; an existing file there is
            // replaced only when the operator agrees, and never lost. A copy
            // that did not move stays a fetched copy, deleted with the
            // browser; a move that failed says so.
            const core::SaveResult saved = core::saveSnapshotFile(pathOf(fetch.copy), pathOf(*chosen), [&chosen] {
                return core::ShowMessage(kMessageReplaceFile, *chosen) == core::kAnswerOk;
            });
            if (saved == core::SaveResult::Saved)
                releaseFetchedCopy(fetch.copy);
            else if (saved == core::SaveResult::Failed)
                core::ShowMessage(kMessageNotMoved);
            enterProgramFolder();
        }
    }
    enterProgramFolder();
    activateWindow();
}

}  // namespace app::recording
