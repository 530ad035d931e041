// The JPEG player: load, opening a list line, showing a frame, the play
// clock, the status steps, the buttons and the slider, fitting the window.

#include "app/recording/frmWork_Playback_Jpeg.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/core/ui_text.h"
#include "app/recording/player_layout.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "platform/jpeg/jpeg.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSlider>

#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <system_error>

namespace app::recording {

namespace {

using platform::automation::Variant;

constexpr int kControlHeightAtLoad = 2175;
const QString kSection = QStringLiteral("WORK_PLAYBACK_JPEG_A");

// The size of the picture in `jpegFile` as the control's decoder sees it;
// invalid when the decoder refuses the file (a frame header may claim any
// size up to 65535 x 65535), so that no window is fitted to a picture that
// is never shown.
QSize decodablePictureSize(const QString& jpegFile)
{
    // A file that cannot be opened gives the same invalid size as one the decoder refuses, so
    // callers need only test isValid().
    QFile file(jpegFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    platform::jpeg::PictureInfo info;
    if (!platform::jpeg::GetPictureInfo(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
            info))
        return {};
    return QSize(info.width, info.height);
}

}  // namespace

// Mn_SaveAs is created through Mn_File, so the class must declare Mn_File first: members are
// initialised in the order of declaration, not of this list.
frmWork_Playback_Jpeg::frmWork_Playback_Jpeg()
    : PlaybackPlayer(QLatin1String(kJpegPlayer), 3360),
      picJpeg(new core::HostedControl(this, QStringLiteral("picJpeg"), core::kCameraControlProgId,
                                      core::kCameraControlLibrary)),
      Mn_File(new QMenu(this)),
      Mn_SaveAs(Mn_File->addAction(QString()))
{
    Mn_File->setObjectName(QStringLiteral("Mn_File"));
    Mn_SaveAs->setObjectName(QStringLiteral("Mn_SaveAs"));
    picJpeg->put("Timeout", std::int32_t(500));
    picJpeg->put("CameraPort", std::int32_t(4000));
    // The control may have no widget, so each use of it is tested. Once the picture is a child of
    // fraPictBox, its position counts from that box and no longer from the window.
    if (QWidget* picture = picJpeg->widget()) {
        picture->setParent(fraPictBox);
        placeTwips(picture, QRect(1680, 1200, 2415, 1815));
        addResetSurface(picture);
    }
    if (picJpeg->control())
        connect(picJpeg->control(), &platform::automation::AutomationObject::eventFired, this,
                [this](std::int32_t, const QString& name, const std::vector<Variant>& args) {
                    onControlEvent(name, args);
                });
    connect(Mn_SaveAs, &QAction::triggered, this, [this] { Mn_SaveAs_Click(); });
    resize(core::twipsToPixels(QSize(5640, 3360 + kControlHeightAtLoad)));
    // Runs last because it needs the control, the menu and the picture's place set up above. It
    // also replaces the timeout of 500 with connectionTimeout().
    Form_Load();
}

// The unload work is done here, while this class's members still exist; in the base destructor
// they would already be gone.
frmWork_Playback_Jpeg::~frmWork_Playback_Jpeg()
{
    unloadByCode();
}

// Loads the player between beginLoad and endLoad: camera address, password and timeout go to the
// control first, then the frame is shown, the picture is centred and the time stamp settings are
// passed on.
void frmWork_Playback_Jpeg::Form_Load()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    beginLoad();
    setWindowTitle(core::GetLangText(kSection, QStringLiteral("1")));
    Mn_SaveAs->setText(core::GetLangText(kSection, QStringLiteral("6")));

    picJpeg->put("RemoteIPAddress", s.CameraIP.toStdString());
    // A negative index, meaning no camera is chosen, becomes 0 before the cast; cast directly, -1
    // would turn into a huge unsigned number. An index past the end of the list leaves the
    // password unset.
    const std::size_t camera = static_cast<std::size_t>(std::max<int>(s.RecCameraIndex, 0));
    // At most the first eight characters are passed: "abcdefghij" goes out as "abcdefgh", while a
    // shorter password stays whole.
    if (camera < s.CameraPasswords.size())
        picJpeg->put("Password", s.CameraPasswords[camera].left(8).toStdString());
    picJpeg->put("Timeout", connectionTimeout());
    resetButtonsAtLoad();
    showFile(m_FrameTmpFile);
    lblPlayTime->setText(playTimeText(pb.PlayFrameTime));
    if (QWidget* picture = picJpeg->widget()) {
        // Centres the picture across the box and keeps its top. In a box 5640 wide, a picture 2415
        // wide gets its left edge at (5640 - 2415) / 2 = 1612.
        QRect at = twipsOf(picture);
        at.moveLeft((twipsOf(fraPictBox).width() - at.width()) / 2);
        placeTwips(picture, at);
    }
    // The control takes these eleven values by position: the switch, text red, green and blue,
    // background red, green and blue, style, background mode, left, top. Changing the order would
    // change their meaning.
    std::vector<Variant> stamp{Variant(s.TsEnable),        Variant(s.TsTextRed), Variant(s.TsTextGreen),
                               Variant(s.TsTextBlue),      Variant(s.TsBackRed), Variant(s.TsBackGreen),
                               Variant(s.TsBackBlue),      Variant(s.TsStyle),   Variant(s.TsBackMode),
                               Variant(s.TsLeftPos),       Variant(s.TsTopPos)};
    picJpeg->call("SetTimeStamp", stamp);
    endLoad();
}

QString frmWork_Playback_Jpeg::redrawnTimeText() const
{
    return playTimeText(playback().PlayFrameTime);
}

// Returns a reference to the session's own flag, so a write through it is seen at once by the
// recording browser, which unloads an open player before it starts another choice.
bool& frmWork_Playback_Jpeg::openFlag() const
{
    return core::session().JpegPlayerOpen;
}

// Sizes the picture to the frame just extracted. A frame the decoder refuses leaves the picture
// and the window as they were.
void frmWork_Playback_Jpeg::frameExtracted()
{
    PlaybackState& pb = playback();
    const QSize size = decodablePictureSize(m_FrameTmpFile);
    if (!size.isValid())
        return;
    QWidget* picture = picJpeg->widget();
    // Decoder sizes are pixels and the layout is in twips: 640 pixels at 15 twips each make 9600.
    const int width = size.width() * core::session().TwipsPerPixelX;
    if (picture) {
        QRect at = twipsOf(picture);
        at.setSize(QSize(width, size.height() * core::session().TwipsPerPixelY));
        placeTwips(picture, at);
    }
    // The window is fitted again only when the width differs from the one remembered in the
    // playback state, so a run of frames of equal width does not resize it each time.
    if (width != pb.PlayPictureWidth) {
        pb.PlayPictureWidth = width;
        fitToPicture(m_FrameTmpFile, 400, 150);
    }
}

// Measures the file, gathers the present layout and the screen's measures into one input, lets
// fitPlayerToPicture work out the places, then applies them to the picture, its box, the control
// frame and the window. An undecodable file changes nothing.
void frmWork_Playback_Jpeg::fitToPicture(const QString& jpegFile, int marginHeight, int marginWidth)
{
    const QSize size = decodablePictureSize(jpegFile);
    if (!size.isValid())
        return;
    const core::SessionState& s = core::session();
    // Read before anything is moved, because the control frame's present place and size are part
    // of the calculation.
    const QRect control = twipsOf(fraControl);
    FitInput in;
    in.picturePixelWidth = size.width();
    in.picturePixelHeight = size.height();
    in.twipsPerPixelX = s.TwipsPerPixelX;
    in.twipsPerPixelY = s.TwipsPerPixelY;
    in.captionHeight = s.CaptionHeight;
    in.frameWidth = s.FrameWidth;
    in.boxTop = twipsOf(fraPictBox).top();
    in.controlLeft = control.left();
    in.controlWidth = control.width();
    in.controlHeight = control.height();
    in.marginHeight = marginHeight;
    in.marginWidth = marginWidth;
    const FitResult fit = fitPlayerToPicture(in);
    if (QWidget* picture = picJpeg->widget())
        placeTwips(picture, QRect(fit.pictureLeft, static_cast<int>(std::lround(fit.pictureTop)), fit.pictureWidth,
                                  fit.pictureHeight));
    placeTwips(fraPictBox, QRect(0, in.boxTop, fit.boxWidth, static_cast<int>(std::lround(fit.boxHeight))));
    // The control frame moves to the left edge and its new top but keeps its own size.
    placeTwips(fraControl, QRect(0, static_cast<int>(std::lround(fit.controlTop)), control.width(), control.height()));
    // The window's size counts its caption and frame; the client area is
    // what is left of it.
    const int tppX = std::max<int>(s.TwipsPerPixelX, 1);
    // At least 1, since the window size is divided by it below.
    const int tppY = std::max<int>(s.TwipsPerPixelY, 1);
    // The division gives pixels, from which both side frames are taken: 9900 twips at 15 per pixel
    // are 660, less two frames of 4 leaves 652.
    const int width = static_cast<int>(std::lround(fit.windowWidth / tppX)) - 2 * s.FrameWidth;
    // The caption is taken off once and the frame twice, for top and bottom.
    const int height = static_cast<int>(std::lround(fit.windowHeight / tppY)) - s.CaptionHeight - 2 * s.FrameWidth;
    // Never below one pixel, even if the caption and frames use up the whole size. The fixed size
    // keeps the user from resizing the window, while the next fit can still change it.
    setFixedSize(std::max(width, 1), std::max(height, 1));
}

// Sorts the control's events by name; names other than these two are ignored. The menu position
// comes from the cursor, as the event's own coordinates are not read.
void frmWork_Playback_Jpeg::onControlEvent(const QString& name, const std::vector<Variant>& args)
{
    if (name == QLatin1String("MouseDown"))
        picJpeg_MouseDown(core::eventArgument(args, 0), QCursor::pos());
    else if (name == QLatin1String("MouseMove"))
        SetBaseImage();
}

void frmWork_Playback_Jpeg::picJpeg_MouseDown(int Button, const QPoint& globalPosition)
{
    if (Button != 2)
        return;
    // The fallback name is set before the menu opens, because popup() returns at once and the
    // chosen action runs later.
    if (m_FrameTmpFile.isEmpty())
        m_FrameTmpFile = playback().PlayTempFile;
    Mn_File->popup(globalPosition);
}

}  // namespace app::recording
