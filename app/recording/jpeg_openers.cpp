// The openers of the JPEG player, called by the recorded-file browser once
// it has set PlaybackFile and the serial-play list: OpenJpegPlayback for the
// local copies of camera-side recordings, OpenJpegPlaybackWait for local
// recordings, indexed while the wait notice shows.

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_close.h"
#include "app/core/session_state.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "app/recording/wait_notice_program.h"

#include <QFile>
#include <QImageReader>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace app::recording {

namespace {

using platform::automation::Variant;

constexpr int kMessageCannotOpen = 234;
constexpr int kWaitIndexing = 3;

// The player, loaded (its load opens the first list line).
frmWork_Playback_Jpeg* player()
{
    return core::forms::get<frmWork_Playback_Jpeg>(QLatin1String(kJpegPlayer));
}

std::int16_t initPlayRec(frmWork_Playback_Jpeg& window)
{
    PlaybackState& pb = playback();
    std::vector<Variant> args{Variant(QFile::encodeName(pb.PlaybackFile).toStdString()), Variant(std::int32_t(0))};
    const std::int16_t status = window.picJpeg->call("InitPlayRec", args);
    core::session().Result = status;
    return status;
}

// A recording that cannot be played: message 234, and the player is
// unloaded (its unload deletes its files and clears PlaybackBusy) so that
// the next choice loads it afresh; the browser comes back.
void refuse()
{
    core::SessionState& s = core::session();
    core::ShowMessage(kMessageCannotOpen);
    const bool localRecMode = s.LocalRecMode;
    core::forms::unload(QLatin1String(kJpegPlayer));
    s.LocalRecMode = localRecMode;
    s.JpegPlayerOpen = false;
    if (QWidget* browser = core::forms::loaded(QStringLiteral("frmVideo_Playback")))
        browser->show();
}

// The start of both openers: busy from here on, the player loaded (its
// load opens the first list line) and the recording opened for indexing.
frmWork_Playback_Jpeg* loadAndOpen(std::int16_t& status)
{
    core::session().PlaybackBusy = true;
    frmWork_Playback_Jpeg* window = player();
    if (window)
        status = initPlayRec(*window);
    return window;
}

// The end of both openers: the slider for `frames`, the first frame into
// PlayTempFile and on show, the window fitted with the margins and shown;
// 234 when no frame can be had.
bool finishOpening(frmWork_Playback_Jpeg& window, std::int32_t frames, int marginHeight, int marginWidth)
{
    PlaybackState& pb = playback();
    pb.PlayFrameCount = frames;
    window.setSliderMax(frames);
    removePlaybackFile(pb.PlayTempFile);
    pb.PlayTempFile.clear();
    if (frames == 0 || window.extractFrame(pb.PlayTempFile, 1) != 0) {
        refuse();
        return false;
    }
    window.showFile(pb.PlayTempFile);
    window.fitToPicture(pb.PlayTempFile, marginHeight, marginWidth);
    window.show();
    return true;
}

}  // namespace

void OpenJpegPlayback()
{
    PlaybackState& pb = playback();
    std::int16_t status = 0;
    frmWork_Playback_Jpeg* window = loadAndOpen(status);
    if (!window)
        return;
    if (status != 0) {
        const std::size_t fetched = std::min(pb.FetchedRecFiles.size(),
                                             static_cast<std::size_t>(std::max<std::int16_t>(pb.FetchedRecFileCount, 0)));
        for (std::size_t i = 0; i < fetched; ++i)
            removePlaybackFile(pb.FetchedRecFiles[i]);
        refuse();
        return;
    }
    finishOpening(*window, window->indexFrames(), 400, 150);
}

void OpenJpegPlaybackWait()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    std::int16_t status = 0;
    frmWork_Playback_Jpeg* window = loadAndOpen(status);
    if (!window)
        return;
    // A file that is no recording, or whose first frame cannot be had, is
    // reported instead of leaving the previous recording on show.
    if (status != 0) {
        refuse();
        return;
    }
    s.WaitMessageNo = kWaitIndexing;
    WaitNoticeProgram notice;
    notice.start(kWaitIndexing);
    core::WaitWithDoEvents();
    const std::int32_t frames = window->indexFrames();
    notice.end();
    if (!finishOpening(*window, frames, 0, 0))
        return;
    const QSize size = QImageReader(pb.PlayTempFile).size();
    if (size.isValid())
        pb.PlayPictureWidth = size.width() * s.TwipsPerPixelX;
}

void registerJpegPlayer()
{
    core::forms::setLoader(QLatin1String(kJpegPlayer), [] { return new frmWork_Playback_Jpeg(); });
    setPlayerOpener(QLatin1String(kOpenJpegPlayback), OpenJpegPlayback);
    setPlayerOpener(QLatin1String(kOpenJpegPlaybackWait), OpenJpegPlaybackWait);
}

}  // namespace app::recording
