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

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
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
#include <system_error>

namespace app::recording {

namespace {

using platform::automation::Variant;

constexpr int kMessageFrameUnreadable = 233;
constexpr int kMessageCannotOpen = 234;
constexpr int kControlHeightAtLoad = 2175;
const QString kSection = QStringLiteral("WORK_PLAYBACK_JPEG_A");

}  // namespace

frmWork_Playback_Jpeg::frmWork_Playback_Jpeg()
    : PlayerWindow(QLatin1String(kJpegPlayer), 3360),
      picJpeg(new core::HostedControl(this, QStringLiteral("picJpeg"), core::kCameraControlProgId,
                                      core::kCameraControlLibrary)),
      Mn_File(new QMenu(this)),
      Mn_SaveAs(Mn_File->addAction(QString()))
{
    core::forms::registerLoading(objectName(), this);
    Mn_File->setObjectName(QStringLiteral("Mn_File"));
    Mn_SaveAs->setObjectName(QStringLiteral("Mn_SaveAs"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
    picJpeg->put("Timeout", std::int32_t(500));
    picJpeg->put("CameraPort", std::int32_t(4000));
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
    connect(lstFileList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstFileList_Click();
    });
    connect(sldPictBar, &QSlider::valueChanged, this, [this] { sldPictBar_Change(); });
    sldPictBar->installEventFilter(this);
    tmrSlideShow.setHandler([this] { tmrSlideShow_Timer(); });
    connect(Mn_SaveAs, &QAction::triggered, this, [this] { Mn_SaveAs_Click(); });
    resize(core::twipsToPixels(QSize(5640, 3360 + kControlHeightAtLoad)));
    Form_Load();
}

frmWork_Playback_Jpeg::~frmWork_Playback_Jpeg()
{
    unloadByCode();
}

void frmWork_Playback_Jpeg::Form_Load()
{
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    s.JpegPlayerOpen = true;
    if (!s.LocalRecMode)
        for (const RecordingListEntry& entry : pb.SerialPlayList)
            lstFileList->addItem(entry.ListText);
    if (lstFileList->count() > 0)
        lstFileList->setCurrentRow(0);  // opens that recording
    fraMsgBox->hide();
    QRect control = twipsOf(fraControl);
    control.setHeight(kControlHeightAtLoad);
    placeTwips(fraControl, control);
    setWindowTitle(core::GetLangText(kSection, QStringLiteral("1")));
    Mn_SaveAs->setText(core::GetLangText(kSection, QStringLiteral("6")));
    LoadImage_Playback(1104);
    LoadImage_Playback(1110);
    LoadImage_Playback(1109);
    LoadImage_Speaker(1136);
    LoadImage_Speaker(1137);
    LoadImage_Speaker(1135);

    picJpeg->put("RemoteIPAddress", s.CameraIP.toStdString());
    const std::size_t camera = static_cast<std::size_t>(std::max<int>(s.RecCameraIndex, 0));
    if (camera < s.CameraPasswords.size())
        picJpeg->put("Password", s.CameraPasswords[camera].left(8).toStdString());
    picJpeg->put("Timeout", std::int32_t(s.ConnectionType.trimmed().toInt() == 1 ? s.TimeoutWAN
                                                                                 : s.TimeoutLAN.trimmed().toInt()));
    imgPlay->setEnabled(true);
    imgPause->setEnabled(true);
    imgStop->setEnabled(true);
    m_SerialNext = false;
    m_StatusPlaying = false;
    m_PauseState = 0;

    if (QWidget* browser = core::forms::loaded(QStringLiteral("frmVideo_Playback")))
        browser->hide();
    if (QWidget* big = core::forms::loaded(QLatin1String("frm_Main_ControlBig")))
        big->setEnabled(true);
    showFile(m_FrameTmpFile);
    lblPlayTime->setText(playTimeText(pb.PlayFrameTime));
    if (QWidget* picture = picJpeg->widget()) {
        QRect at = twipsOf(picture);
        at.moveLeft((twipsOf(fraPictBox).width() - at.width()) / 2);
        placeTwips(picture, at);
    }
    std::vector<Variant> stamp{Variant(s.TsEnable),        Variant(s.TsTextRed), Variant(s.TsTextGreen),
                               Variant(s.TsTextBlue),      Variant(s.TsBackRed), Variant(s.TsBackGreen),
                               Variant(s.TsBackBlue),      Variant(s.TsStyle),   Variant(s.TsBackMode),
                               Variant(s.TsLeftPos),       Variant(s.TsTopPos)};
    picJpeg->call("SetTimeStamp", stamp);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().topLeft());
    m_Playing = 0;
    imgStop->setEnabled(false);
}

QString frmWork_Playback_Jpeg::redrawnTimeText() const
{
    return playTimeText(playback().PlayFrameTime);
}

std::int32_t frmWork_Playback_Jpeg::indexFrames()
{
    // The header's frame count is not trusted: indexing runs until the
    // control finds no further frame, which also ends the indexing.
    if (picJpeg->call("MakeFirstPlayInfo", {}) != 0)
        return 0;
    std::int32_t frames = 1;
    while (frames < std::numeric_limits<std::int32_t>::max() && picJpeg->call("MakeNextPlayInfo", {}) == 0)
        ++frames;
    if (frames == std::numeric_limits<std::int32_t>::max())
        picJpeg->call("QuitPlayRec", {});  // never reached by a real recording; ends the indexing all the same
    return frames;
}

std::int16_t frmWork_Playback_Jpeg::extractFrame(QString& file, std::int32_t index)
{
    std::vector<Variant> args{Variant(std::string()), Variant(index), Variant(std::string())};
    const std::int16_t status = picJpeg->call("MakeJpegTmpfile", args);
    core::session().Result = status;
    if (status != 0)
        return status;
    file = QFile::decodeName(QByteArray::fromStdString(args[0].asString()));
    playback().PlayFrameTime = QString::fromStdString(args[2].asString());
    return status;
}

std::int16_t frmWork_Playback_Jpeg::showFile(const QString& file)
{
    const std::int16_t status =
        picJpeg->call("ShowJpegFile", {Variant(QFile::encodeName(file).toStdString()), Variant(std::int16_t(0))});
    core::session().Result = status;
    return status;
}

void frmWork_Playback_Jpeg::setSliderValue(int value)
{
    // QSlider clamps to its range and reports only a change, as the
    // player expects of its slider.
    sldPictBar->setValue(value);
}

void frmWork_Playback_Jpeg::setSliderMax(std::int32_t frames)
{
    sldPictBar->setMaximum(frames > 1 ? frames : 2);
}

void frmWork_Playback_Jpeg::lstFileList_Click()
{
    const QListWidgetItem* item = lstFileList->currentItem();
    if (item)
        openEntry(item->text());
}

void frmWork_Playback_Jpeg::openEntry(const QString& listText)
{
    PlaybackState& pb = playback();
    for (const RecordingListEntry& entry : pb.SerialPlayList)
        if (entry.ListText == listText) {
            pb.PlaybackFile = entry.FileName;
            break;
        }
    picJpeg->call("QuitPlayRec", {});
    std::vector<Variant> init{Variant(QFile::encodeName(pb.PlaybackFile).toStdString()), Variant(std::int32_t(0))};
    const std::int16_t status = picJpeg->call("InitPlayRec", init);
    pb.PlayFrameCount = status == 0 ? indexFrames() : 0;
    // A line the player cannot play is reported once, when it is chosen on
    // the shown window (the openers report the first line themselves).
    if (pb.PlayFrameCount == 0 && isVisible())
        core::ShowMessage(kMessageCannotOpen);
    removePlaybackFile(m_FrameTmpFile);
    m_FrameTmpFile.clear();
    extractFrame(m_FrameTmpFile, 1);
    if (!m_FrameTmpFile.isEmpty()) {
        showFile(m_FrameTmpFile);
        lblPlayTime->setText(playTimeText(pb.PlayFrameTime));
    }
    setSliderValue(1);
    setSliderMax(pb.PlayFrameCount);
    lblNum->setText(frameNumberText(sldPictBar->value(), pb.PlayFrameCount));
}

void frmWork_Playback_Jpeg::sldPictBar_Change()
{
    PlaybackState& pb = playback();
    m_PlayPos = sldPictBar->value();
    removePlaybackFile(m_FrameTmpFile);
    m_FrameTmpFile.clear();
    // One frame stays as it was shown; a recording without frames has
    // nothing to show.
    if (pb.PlayFrameCount <= 1)
        return;
    if (extractFrame(m_FrameTmpFile, m_PlayPos) != 0) {
        // The clock stops before the message: it would tick on beneath the
        // message box, each tick failing again.
        m_PauseState = 0;
        tmrSlideShow.setEnabled(false);
        m_Playing = 0;
        core::ShowMessage(kMessageFrameUnreadable);
        return;
    }
    const QSize size = QImageReader(m_FrameTmpFile).size();
    if (size.isValid()) {
        QWidget* picture = picJpeg->widget();
        const int width = size.width() * core::session().TwipsPerPixelX;
        if (picture) {
            QRect at = twipsOf(picture);
            at.setSize(QSize(width, size.height() * core::session().TwipsPerPixelY));
            placeTwips(picture, at);
        }
        if (width != pb.PlayPictureWidth) {
            pb.PlayPictureWidth = width;
            fitToPicture(m_FrameTmpFile, 400, 150);
        }
    }
    showFile(m_FrameTmpFile);
    lblPlayTime->setText(playTimeText(pb.PlayFrameTime));
    lblNum->setText(frameNumberText(sldPictBar->value(), pb.PlayFrameCount));
}

void frmWork_Playback_Jpeg::tmrSlideShow_Timer()
{
    // A message box shown inside a tick lets the clock tick again; that
    // tick waits for its turn instead of nesting.
    if (ticking_)
        return;
    const QScopedValueRollback<bool> ticking(ticking_, true);
    LoadImage_Playback(1113);
    imgPlay->setEnabled(false);
    ++m_PlayPos;
    setSliderValue(m_PlayPos);
    if (m_PlayPos < sldPictBar->maximum())
        return;
    imgPlay->setEnabled(true);
    if (lstFileList->currentRow() == lstFileList->count() - 1) {
        m_SerialNext = false;
        txtPictStatus_Change(QStringLiteral("STOP"));
        txtPictStatus_Change(QStringLiteral("CLOSE"));
        tmrSlideShow.setEnabled(false);
    } else {
        m_SerialNext = true;
        txtPictStatus_Change(QStringLiteral("STOP"));
        txtPictStatus_Change(QStringLiteral("CLOSE"));
        txtPictStatus_Change(QStringLiteral("PLAY"));
    }
}

void frmWork_Playback_Jpeg::txtPictStatus_Change(const QString& line)
{
    // The status box's text is written and its step runs before the
    // writer goes on.
    txtPictStatus->setText(line);
    if (line.isEmpty() || !core::session().JpegPlayerOpen)
        return;
    if (line == QLatin1String("STOP")) {
        LoadImage_Playback(1110);
        imgPlay->setEnabled(true);
        if (m_PauseState == 0) {
            LoadImage_Playback(1109);
            imgPause->setEnabled(false);
            imgStop->setEnabled(false);
            setSliderValue(0);
        } else if (m_PauseState == 1) {
            LoadImage_Playback(1108);
            LoadImage_Playback(1101);
            imgPause->setEnabled(false);
        }
        m_StatusPlaying = false;
        sldPictBar->setEnabled(true);
    } else if (line == QLatin1String("CLOSE")) {
        if (m_SerialNext && lstFileList->currentRow() + 1 < lstFileList->count())
            lstFileList->setCurrentRow(lstFileList->currentRow() + 1);  // opens it
        PlaybackState& pb = playback();
        if (const QListWidgetItem* item = lstFileList->currentItem())
            for (const RecordingListEntry& entry : pb.SerialPlayList)
                if (entry.ListText == item->text()) {
                    pb.PlaybackFile = entry.FileName;
                    break;
                }
        setSliderValue(0);
        txtPictStatus_Change(QString());
        sldPictBar->setEnabled(true);
    } else if (line == QLatin1String("PLAY")) {
        LoadImage_Playback(1105);
        LoadImage_Playback(1101);
        imgPause->setEnabled(true);
        imgStop->setEnabled(true);
        m_StatusPlaying = true;
    }
}

void frmWork_Playback_Jpeg::imgPlay_Click()
{
    if (sldPictBar->maximum() <= m_PlayPos)
        m_PlayPos = 0;  // from frame 1 again
    tmrSlideShow.setEnabled(true);
    imgPause->setEnabled(true);
    imgStop->setEnabled(true);
    m_Playing = 1;
}

void frmWork_Playback_Jpeg::imgPause_Click()
{
    tmrSlideShow.setEnabled(false);
    m_PauseState = 1;
    m_Playing = 0;
    imgPlay->setEnabled(true);
    imgPause->setEnabled(false);
}

void frmWork_Playback_Jpeg::imgStop_Click()
{
    tmrSlideShow.setEnabled(false);
    setSliderValue(1);
    m_PauseState = 0;
    m_Playing = 0;
    imgPlay->setEnabled(true);
}

void frmWork_Playback_Jpeg::sldPictBar_MouseDown()
{
    tmrSlideShow.setEnabled(false);
}

void frmWork_Playback_Jpeg::sldPictBar_MouseUp()
{
    tmrSlideShow.setEnabled(m_Playing == 1);
}

void frmWork_Playback_Jpeg::sldPictBar_Click()
{
    const bool running = tmrSlideShow.enabled();
    if (running)
        tmrSlideShow.setEnabled(false);
    m_PauseState = 0;
    m_Playing = 0;
    m_PlayPos = sldPictBar->value();
    if (running) {
        tmrSlideShow.setEnabled(true);
        imgPause->setEnabled(true);
        imgStop->setEnabled(true);
    }
}

void frmWork_Playback_Jpeg::fitToPicture(const QString& jpegFile, int marginHeight, int marginWidth)
{
    const QSize size = QImageReader(jpegFile).size();
    if (!size.isValid())
        return;
    const core::SessionState& s = core::session();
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
    placeTwips(fraControl, QRect(0, static_cast<int>(std::lround(fit.controlTop)), control.width(), control.height()));
    // The window's size counts its caption and frame; the client area is
    // what is left of it.
    const int tppX = std::max<int>(s.TwipsPerPixelX, 1);
    const int tppY = std::max<int>(s.TwipsPerPixelY, 1);
    const int width = static_cast<int>(std::lround(fit.windowWidth / tppX)) - 2 * s.FrameWidth;
    const int height = static_cast<int>(std::lround(fit.windowHeight / tppY)) - s.CaptionHeight - 2 * s.FrameWidth;
    setFixedSize(std::max(width, 1), std::max(height, 1));
}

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
    if (m_FrameTmpFile.isEmpty())
        m_FrameTmpFile = playback().PlayTempFile;
    Mn_File->popup(globalPosition);
}

bool frmWork_Playback_Jpeg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == sldPictBar) {
        if (event->type() == QEvent::MouseButtonPress)
            sldPictBar_MouseDown();
        else if (event->type() == QEvent::MouseButtonRelease) {
            // The slider moves to the released position first; then the
            // button-up and the click steps run.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    sldPictBar_MouseUp();
                    sldPictBar_Click();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
    return PlayerWindow::eventFilter(watched, event);
}

}  // namespace app::recording
