// The MPEG-4 player: load, the fixed picture's fit, and its opener.

#include "app/recording/frmWork_Playback_Mpeg.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/recording/mpeg_player_fit.h"
#include "app/recording/player_link.h"
#include "app/recording/player_opening.h"
#include "app/recording/playback_state.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace app::recording {

namespace {

using platform::automation::Variant;

constexpr int kControlTop = 3960;
constexpr int kControlHeightAtLoad = 2175;
constexpr int kClockMs = 33;
const QString kPlayer = QLatin1String(kMpegPlayer);
const QString kSection = QStringLiteral("WORK_PLAYBACK_JPEG_A");

int rounded(double twips)
{
    // lround takes halves away from zero, so 100.5 becomes 101, where a plain cast would give 100.
    return static_cast<int>(std::lround(twips));
}

}  // namespace

// The base constructor has made fraPictBox by the time shpUnderMP takes it, so both names mean one
// widget. Form_Load comes last because it works through picMpeg4, which must be set up by then.
frmWork_Playback_Mpeg::frmWork_Playback_Mpeg()
    : PlaybackPlayer(kPlayer, kControlTop),
      picMpeg4(new core::HostedControl(this, QStringLiteral("picMpeg4"), core::kStreamingControlProgId,
                                       core::kStreamingControlLibrary)),
      shpUnderMP(fraPictBox)
{
    // The picture area of the shared design serves as the shape beneath
    // the picture; the picture stands on the window itself.
    shpUnderMP->setObjectName(QStringLiteral("shpUnderMP"));
    placeTwips(shpUnderMP, QRect(0, 0, 5235, 3975));
    // The stored properties: no stream of the control's own.
    picMpeg4->put("AutoPlay", Variant(std::int32_t{0}));
    picMpeg4->put("WindowSize", Variant(std::int32_t{2}));
    // Holds only until Form_Load puts the connection's time-out.
    picMpeg4->put("Timeout", Variant(std::int32_t{500}));
    picMpeg4->put("CameraPort", Variant(std::int32_t{4000}));
    picMpeg4->put("RtspPort", Variant(std::int32_t{554}));
    picMpeg4->put("RtpRecvPort", Variant(std::int32_t{6970}));
    if (QWidget* picture = picMpeg4->widget()) {
        picture->setParent(this);
        placeTwips(picture, QRect(240, 240, 4800, 3600));
        picture->raise();
    }
    tmrSlideShow.setInterval(kClockMs);
    // 3960 + 2175 = 6135 twips: the panel's top plus the height beginLoad gives it.
    resize(core::twipsToPixels(QSize(5300, kControlTop + kControlHeightAtLoad)));
    Form_Load();
}

frmWork_Playback_Mpeg::~frmWork_Playback_Mpeg()
{
    // Runs here and not in the base destructor because it calls openFlag and playControl, which
    // reach this class's overrides only while this destructor runs. After an earlier unload it
    // returns at once.
    unloadByCode();
}

bool& frmWork_Playback_Mpeg::openFlag() const
{
    return core::session().MpegPlayerOpen;
}

void frmWork_Playback_Mpeg::Form_Load()
{
    // Outside LocalRecMode this already opens the first list line and fills m_FrameTmpFile, shown
    // again below. resetButtonsAtLoad enables Stop and endLoad greys it, so those two keep this
    // order.
    beginLoad();
    setWindowTitle(core::GetLangText(kSection, QStringLiteral("5")));
    picMpeg4->put("Timeout", Variant(connectionTimeout()));
    resetButtonsAtLoad();
    showFile(m_FrameTmpFile);
    lblPlayTime->clear();
    endLoad();
}

void frmWork_Playback_Mpeg::fitWindow(const QString&, int, int)
{
    const core::SessionState& s = core::session();
    // Read before the panel moves: its left edge counts in the fit, and it is then placed at left
    // 0.
    const QRect control = twipsOf(fraControl);
    MpegFitInput in;
    // Without a widget the input keeps its default of 4800 x 3600.
    if (QWidget* picture = picMpeg4->widget()) {
        in.pictureWidth = twipsOf(picture).width();
        in.pictureHeight = twipsOf(picture).height();
    }
    in.shapeTop = twipsOf(shpUnderMP).top();
    in.controlLeft = control.left();
    in.controlWidth = control.width();
    in.controlHeight = control.height();
    in.twipsPerPixelX = s.TwipsPerPixelX;
    in.twipsPerPixelY = s.TwipsPerPixelY;
    in.captionHeight = s.CaptionHeight;
    in.frameWidth = s.FrameWidth;
    const MpegFitResult fit = fitMpegPlayer(in);
    placeTwips(shpUnderMP, QRect(0, in.shapeTop, rounded(fit.shapeWidth), rounded(fit.shapeHeight)));
    if (QWidget* picture = picMpeg4->widget())
        placeTwips(picture, QRect(rounded(fit.pictureLeft), rounded(fit.pictureTop), in.pictureWidth,
                                  in.pictureHeight));
    placeTwips(fraControl, QRect(0, rounded(fit.controlTop), control.width(), control.height()));
    // The window's size counts its caption and frame; the client area is
    // what is left of it.
    const int tppX = std::max<int>(s.TwipsPerPixelX, 1);
    const int tppY = std::max<int>(s.TwipsPerPixelY, 1);
    // An area 5200 twips wide, at 15 twips per pixel with a 4 pixel frame, gives 5320 / 15,
    // rounded to 355, less 8: 347 pixels.
    const int width = rounded(fit.windowWidth / tppX) - 2 * s.FrameWidth;
    const int height = rounded(fit.windowHeight / tppY) - s.CaptionHeight - 2 * s.FrameWidth;
    setFixedSize(std::max(width, 1), std::max(height, 1));
}

void OpenMpegPlaybackWait()
{
    // The JPEG opener stores a measured width in the same field, so zero clears what it left; a
    // failed opening leaves the field alone.
    if (openWithNotice(kPlayer))
        playback().PlayPictureWidth = 0;  // no picture is measured
}

void registerMpegPlayer()
{
    // kPlayer is filled during static initialisation, so this must not be called from another
    // file's static initialiser.
    core::forms::setLoader(kPlayer, [] { return new frmWork_Playback_Mpeg(); });
    setPlayerOpener(QLatin1String(kOpenMpegPlaybackWait), OpenMpegPlaybackWait);
}

}  // namespace app::recording
