// The openers of the JPEG player, called by the recorded-file browser once
// it has set PlaybackFile and the serial-play list: OpenJpegPlayback for the
// local copies of camera-side recordings, OpenJpegPlaybackWait for local
// recordings, indexed while the wait notice shows.

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/recording/fetched_copies.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/player_opening.h"
#include "app/recording/playback_state.h"

#include <QFile>
#include <QImageReader>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace app::recording {

namespace {

const QString kPlayer = QLatin1String(kJpegPlayer);

}  // namespace

void OpenJpegPlayback()
{
    std::int16_t status = 0;
    PlaybackPlayer* window = loadPlayerAndOpen(kPlayer, status);
    if (!window)
        return;
    if (status != 0) {
        // The copies go, and are forgotten with it: nothing of that name
        // made later is ever taken for one.
        discardFetchedCopies();
        refusePlayback(kPlayer);
        return;
    }
    finishOpening(*window, window->indexFrames(), 400, 150);
}

void OpenJpegPlaybackWait()
{
    if (!openWithNotice(kPlayer))
        return;
    PlaybackState& pb = playback();
    const QSize size = QImageReader(pb.PlayTempFile).size();
    if (size.isValid())
        pb.PlayPictureWidth = size.width() * core::session().TwipsPerPixelX;
}

void registerJpegPlayer()
{
    core::forms::setLoader(QLatin1String(kJpegPlayer), [] { return new frmWork_Playback_Jpeg(); });
    setPlayerOpener(QLatin1String(kOpenJpegPlayback), OpenJpegPlayback);
    setPlayerOpener(QLatin1String(kOpenJpegPlaybackWait), OpenJpegPlaybackWait);
}

}  // namespace app::recording
