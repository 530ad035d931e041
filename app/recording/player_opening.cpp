/*
 * Takes a recording from its name in the shared state to a shown player window, or to a refusal.
 * openWithNotice runs the whole path: load and open, index under the wait notice, then
 * finishOpening; a failure at either end goes through refusePlayback. The item count found by
 * indexing, kept in PlayFrameCount, also sets the slider's range.
 */
#include "app/recording/player_opening.h"

#include "app/core/forms.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/recording/playback_player.h"
#include "app/recording/playback_state.h"
#include "app/recording/wait_notice_program.h"

#include <QWidget>

namespace app::recording {

namespace {

constexpr int kMessageCannotOpen = 234;
constexpr int kWaitIndexing = 3;

}  // namespace

PlaybackPlayer* loadPlayerAndOpen(const QString& form, std::int16_t& status)
{
    core::session().PlaybackBusy = true;
    auto* window = core::forms::get<PlaybackPlayer>(form);
    // status is written only when a window was loaded, so callers test the pointer first.
    if (window)
        status = window->initPlayRec();
    return window;
}

void refusePlayback(const QString& form)
{
    core::SessionState& s = core::session();
    core::ShowMessage(kMessageCannotOpen);
    // Read before the unload, which clears it.
    const bool localRecMode = s.LocalRecMode;
    core::forms::unload(form);
    s.LocalRecMode = localRecMode;
    if (QWidget* browser = core::forms::loaded(QStringLiteral("frmVideo_Playback")))
        browser->show();
}

bool finishOpening(PlaybackPlayer& window, std::int32_t frames, int marginHeight, int marginWidth)
{
    PlaybackState& pb = playback();
    pb.PlayFrameCount = frames;
    window.setSliderMax(frames);
    // The earlier first-item file goes before its path is overwritten, or it would stay on disk.
    removePlaybackFile(pb.PlayTempFile);
    pb.PlayTempFile.clear();
    // With no items the extraction is not tried; items count from 1.
    if (frames == 0 || window.extractFrame(pb.PlayTempFile, 1) != 0) {
        refusePlayback(window.objectName());
        return false;
    }
    window.showFile(pb.PlayTempFile);
    window.fitWindow(pb.PlayTempFile, marginHeight, marginWidth);
    window.show();
    return true;
}

PlaybackPlayer* openWithNotice(const QString& form)
{
    std::int16_t status = 0;
    PlaybackPlayer* window = loadPlayerAndOpen(form, status);
    if (!window)
        return nullptr;
    // A file that is no recording, or whose first item cannot be had, is
    // reported instead of leaving the previous recording on show.
    if (status != 0) {
        refusePlayback(form);
        return nullptr;
    }
    core::session().WaitMessageNo = kWaitIndexing;
    WaitNoticeProgram notice;
    notice.start(kWaitIndexing);
    core::WaitWithDoEvents();
    const std::int32_t frames = window->indexFrames();
    // Ended before finishOpening, so that a refusal's message does not come up while the notice is
    // still showing.
    notice.end();
    return finishOpening(*window, frames, 0, 0) ? window : nullptr;
}

}  // namespace app::recording
