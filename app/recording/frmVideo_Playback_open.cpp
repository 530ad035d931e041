// The recorded-file browser: opening the selected recordings or a file
// picked in the open-file dialog in the player of the chosen kind, and
// closing the window.

#include "app/recording/frmVideo_Playback.h"

#include "app/core/window_calls.h"
#include "app/core/connection_display.h"
#include "app/core/file_dialog.h"
#include "app/core/form_controls.h"
#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"
#include "app/recording/fetched_copies.h"
#include "app/recording/folder_list.h"
#include "app/recording/player_link.h"
#include "app/recording/recorded_list.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>

namespace app::recording {

namespace {

namespace fs = std::filesystem;

const QString kFormName = QStringLiteral("frmVideo_Playback");
constexpr int kMessageDisconnect = 100;
constexpr int kMessageNoSelection = 202;

void showMessage(int number)
{
    core::session().Result = static_cast<std::int16_t>(core::ShowMessage(number));
}

// Deletes a file the browser owns; failures (already gone) are ignored.
void removeQuietly(const QString& file)
{
    if (file.isEmpty())
        return;
    fs::path path(QFile::encodeName(file).toStdString());
    if (path.is_relative())
        path = core::session().AppPath / path;  // relative names live in the program folder
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

bool frmVideo_Playback::disconnectLiveCamera()
{
    core::SessionState& s = core::session();
    if (!s.Connected)
        return true;
    if (core::ShowMessage(kMessageDisconnect) == core::kAnswerCancel)
        return false;
    if (auto* big = core::callsOf<core::MainControlWindowCalls>(core::forms::loaded(QLatin1String(core::kBigPanel))))
        big->imgButton_RecStop_Click();
    s.Recording = false;
    s.LocalRecState = 0;
    core::forms::unload(s.MpegMode != 0 ? QStringLiteral("frmCamW_Mpeg4") : QStringLiteral("frmCamW_P8"));
    core::WaitWithDoEvents();
    s.CamListIndex = -1;
    const QWidget* panel = core::forms::loaded(QLatin1String(s.SmallPanel ? core::kSmallPanel : core::kBigPanel));
    if (auto* cameras = core::formControl<QComboBox>(panel, "cmbCam"))
        cameras->setCurrentIndex(-1);
    core::RefreshConnectionUI();
    if (s.CameraType >= 13)
        core::CloseCameraSession(core::kCloseOrdinary);
    return true;
}

bool frmVideo_Playback::copyLine(int line, int n)
{
    PlaybackState& pb = playback();
    const QListWidgetItem* item = lstFile->item(line);
    if (!item)
        return false;
    const std::size_t index = item->data(Qt::UserRole).toULongLong();
    if (index >= pb.RecordingList.size())
        return false;
    const RecordingListEntry& from = pb.RecordingList[index];
    if (pb.SerialPlayList.size() <= static_cast<std::size_t>(n))
        pb.SerialPlayList.resize(static_cast<std::size_t>(n) + 1);
    RecordingListEntry& to = pb.SerialPlayList[static_cast<std::size_t>(n)];
    to.FileName = from.FileName;
    to.ListText = from.ListText;
    to.StartTime = from.StartTime;
    to.EndTime = from.EndTime;
    to.NamePart = from.NamePart;
    to.CardName = from.CardName;
    to.Count = 0;  // not handed on
    if (pb.PlaybackFile.isEmpty())
        pb.PlaybackFile = from.FileName;
    return true;
}

void frmVideo_Playback::cmdOk_Click()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    if (!lstFile->currentItem()) {
        showMessage(kMessageNoSelection);
        return;
    }
    if (!disconnectLiveCamera())
        return;
    if (s.JpegPlayerOpen) {
        const bool localRecMode = s.LocalRecMode;  // the player's unloading clears it
        core::forms::unload(QLatin1String(kJpegPlayer));
        s.LocalRecMode = localRecMode;
    }
    pb.PlaybackFile.clear();
    // Camera-side recordings are fetched before they play.
    if (s.LocalRecMode) {
        openCardSelection();
        return;
    }
    // The list holds exactly the chosen recordings: no entry of an earlier
    // choice is left behind it for the player to step into.
    pb.SerialPlayList.clear();
    int n = 0;
    for (int line = 0; line < lstFile->count(); ++line)
        if (lstFile->item(line)->isSelected() && copyLine(line, n))
            ++n;
    if (n == 0) {
        showMessage(kMessageNoSelection);
        cmdOk->setEnabled(false);
        return;
    }
    pb.PlaybackMpegMode = optPictMode[0]->isChecked() ? 1 : 0;
    const QString opener = waitOpenerOf(pb.PlaybackMpegMode);
    if (!playerOpenerRegistered(opener))
        return;  // no player of this kind yet
    callPlayerOpener(opener);
    redrawPlayerTime(playerOf(pb.PlaybackMpegMode));
    s.BrowserCameraIndex = cmbFileName->currentIndex();
}

void frmVideo_Playback::cmdConfer_Click()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    // The dialog's filter text is "description|pattern"; the dialog takes
    // each part ended by a NUL.
    QString filter = core::GetLangText(QStringLiteral("DIALOG_A"), pb.BrowserPictMode != 0 ? QStringLiteral("6")
                                                                                           : QStringLiteral("7"));
    filter.replace(QLatin1Char('|'), QChar(u'\0'));
    filter.append(QChar(u'\0'));
    const QString chosen = core::ShowFileDialog(core::kOpenFile, this, QString(), filter);
    if (chosen.isEmpty())
        return;
    if (!disconnectLiveCamera())
        return;
    // A picked file is the operator's own: the player, which deletes its
    // list's files in camera-side mode as fetched copies, must not take it
    // for one.
    s.LocalRecMode = false;
    if (!s.AppPath.empty())
        QDir::setCurrent(QFile::decodeName(QByteArray::fromStdString(s.AppPath.string())));
    pb.DialogFile = chosen;
    lstFile->setCurrentItem(nullptr);
    pb.PlaybackFile = pb.DialogFile;
    // A file that is no recording still goes to the player, which reports it.
    RecordingListEntry entry;
    entry.FileName = pb.PlaybackFile;
    FormatRecordedFileTime(entry);
    entry.Count = 0;
    pb.SerialPlayList.assign(1, entry);

    const std::int16_t mode = optPictMode[0]->isChecked() ? 1 : 0;
    const QString opener = waitOpenerOf(mode);
    if (!playerOpenerRegistered(opener))
        return;  // no player of this kind yet: the browser stays
    hide();
    pb.PlaybackMpegMode = mode;
    callPlayerOpener(opener);
    // A player that refused the file has unloaded itself: nothing is busy.
    if (core::forms::loaded(playerOf(mode)))
        s.PlaybackBusy = true;
    redrawPlayerTime(playerOf(mode));
    unloadByCode();
    core::forms::unload(kFormName);
}

void frmVideo_Playback::cmdCancel_Click()
{
    core::forms::unload(QLatin1String(kJpegPlayer));
    unloadByCode();
    core::forms::unload(kFormName);
}

void frmVideo_Playback::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!unloaded_)
        cmdCancel_Click();
}

void frmVideo_Playback::unloadByCode()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    pb.BrowserLastFolder = dirRec->path();
    s.BrowserOpen = false;
    removeQuietly(pb.LocalRecListFile);
    // The copies go and are forgotten: a later close must not delete a file
    // of that name that something else made meanwhile.
    discardFetchedCopies();
}

}  // namespace app::recording
