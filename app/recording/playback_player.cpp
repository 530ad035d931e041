// What both players do alike: opening a list line, indexing, extracting and
// showing an item, the play clock, the status steps, the buttons and the
// slider, the common steps of the load, closing and unloading.

#include "app/recording/playback_player.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/core/twips.h"
#include "app/recording/fetched_copies.h"
#include "app/recording/player_layout.h"
#include "app/recording/playback_state.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSlider>

#include <limits>

namespace app::recording {

namespace {

using platform::automation::Variant;

constexpr int kMessageCloseQuestion = 106;
constexpr int kMessageFrameUnreadable = 233;
constexpr int kMessageCannotOpen = 234;
constexpr int kControlHeightAtLoad = 2175;

}  // namespace

PlaybackPlayer::PlaybackPlayer(const QString& formName, int controlTop) : PlayerWindow(formName, controlTop)
{
    core::forms::registerLoading(objectName(), this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
    connect(lstFileList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstFileList_Click();
    });
    connect(sldPictBar, &QSlider::valueChanged, this, [this] { sldPictBar_Change(); });
    sldPictBar->installEventFilter(this);
    tmrSlideShow.setHandler([this] { tmrSlideShow_Timer(); });
}

void PlaybackPlayer::beginLoad()
{
    openFlag() = true;
    if (!core::session().LocalRecMode)
        for (const RecordingListEntry& entry : playback().SerialPlayList)
            lstFileList->addItem(entry.ListText);
    if (lstFileList->count() > 0)
        lstFileList->setCurrentRow(0);  // opens that recording
    fraMsgBox->hide();
    QRect control = twipsOf(fraControl);
    control.setHeight(kControlHeightAtLoad);
    placeTwips(fraControl, control);
    LoadImage_Playback(1104);
    LoadImage_Playback(1110);
    LoadImage_Playback(1109);
    LoadImage_Speaker(1136);
    LoadImage_Speaker(1137);
    LoadImage_Speaker(1135);
}

std::int32_t PlaybackPlayer::connectionTimeout()
{
    const core::SessionState& s = core::session();
    return s.ConnectionType.trimmed().toInt() == 1 ? s.TimeoutWAN : s.TimeoutLAN.trimmed().toInt();
}

void PlaybackPlayer::resetButtonsAtLoad()
{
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
}

void PlaybackPlayer::endLoad()
{
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().topLeft());
    m_Playing = 0;
    imgStop->setEnabled(false);
}

std::int32_t PlaybackPlayer::indexFrames()
{
    // The header's count is not trusted: indexing runs until the control
    // finds no further item, which also ends the indexing.
    core::HostedControl* control = playControl();
    if (control->call("MakeFirstPlayInfo", {}) != 0)
        return 0;
    std::int32_t frames = 1;
    while (frames < std::numeric_limits<std::int32_t>::max() && control->call("MakeNextPlayInfo", {}) == 0)
        ++frames;
    if (frames == std::numeric_limits<std::int32_t>::max())
        control->call("QuitPlayRec", {});  // never reached by a real recording; ends the indexing all the same
    return frames;
}

std::int16_t PlaybackPlayer::extractFrame(QString& file, std::int32_t index)
{
    std::vector<Variant> args{Variant(std::string()), Variant(index), Variant(std::string())};
    const std::int16_t status = playControl()->call(extractMember(), args);
    core::session().Result = status;
    if (status != 0)
        return status;
    file = QFile::decodeName(QByteArray::fromStdString(args[0].asString()));
    playback().PlayFrameTime = QString::fromStdString(args[2].asString());
    return status;
}

std::int16_t PlaybackPlayer::showFile(const QString& file)
{
    const std::int16_t status = playControl()->call(
        showMember(), {Variant(QFile::encodeName(file).toStdString()), Variant(std::int16_t(0))});
    core::session().Result = status;
    return status;
}

std::int16_t PlaybackPlayer::initPlayRec()
{
    std::vector<Variant> args{Variant(QFile::encodeName(playback().PlaybackFile).toStdString()),
                              Variant(std::int32_t(0))};
    const std::int16_t status = playControl()->call("InitPlayRec", args);
    core::session().Result = status;
    return status;
}

void PlaybackPlayer::setSliderValue(int value)
{
    // QSlider clamps to its range and reports only a change, as the
    // player expects of its slider.
    sldPictBar->setValue(value);
}

void PlaybackPlayer::setSliderMax(std::int32_t frames)
{
    sldPictBar->setMaximum(frames > 1 ? frames : 2);
}

void PlaybackPlayer::lstFileList_Click()
{
    if (lstFileList->currentItem())
        openEntry(lstFileList->currentRow());
}

bool PlaybackPlayer::chooseLineRecording(int line)
{
    // Line n of the list shows entry n of the serial-play list: two
    // recordings with the same times have the same text and stay two.
    PlaybackState& pb = playback();
    if (line < 0 || static_cast<std::size_t>(line) >= pb.SerialPlayList.size())
        return false;
    pb.PlaybackFile = recordingOf(pb.SerialPlayList[static_cast<std::size_t>(line)]);
    return true;
}

void PlaybackPlayer::openEntry(int line)
{
    PlaybackState& pb = playback();
    chooseLineRecording(line);
    playControl()->call("QuitPlayRec", {});
    pb.PlayFrameCount = initPlayRec() == 0 ? indexFrames() : 0;
    // A line the player cannot play is reported once, when it is chosen on
    // the shown window (the openers report the first line themselves).
    if (pb.PlayFrameCount == 0 && isVisible())
        core::ShowMessage(kMessageCannotOpen);
    removePlaybackFile(m_FrameTmpFile);
    m_FrameTmpFile.clear();
    extractFrame(m_FrameTmpFile, 1);
    if (!m_FrameTmpFile.isEmpty()) {
        showFile(m_FrameTmpFile);
        lblPlayTime->setText(redrawnTimeText());
    }
    setSliderValue(1);
    setSliderMax(pb.PlayFrameCount);
    lblNum->setText(frameNumberText(sldPictBar->value(), pb.PlayFrameCount));
}

void PlaybackPlayer::sldPictBar_Change()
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
        stopClock();
        m_Playing = 0;
        core::ShowMessage(kMessageFrameUnreadable);
        return;
    }
    frameExtracted();
    showFile(m_FrameTmpFile);
    lblPlayTime->setText(redrawnTimeText());
    lblNum->setText(frameNumberText(sldPictBar->value(), pb.PlayFrameCount));
}

void PlaybackPlayer::tmrSlideShow_Timer()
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

void PlaybackPlayer::txtPictStatus_Change(const QString& line)
{
    // The status box's text is written and its step runs before the
    // writer goes on.
    txtPictStatus->setText(line);
    if (line.isEmpty() || !openFlag())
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
        chooseLineRecording(lstFileList->currentRow());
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

void PlaybackPlayer::imgPlay_Click()
{
    if (sldPictBar->maximum() <= m_PlayPos)
        m_PlayPos = 0;  // from frame 1 again
    tmrSlideShow.setEnabled(true);
    imgPause->setEnabled(true);
    imgStop->setEnabled(true);
    m_Playing = 1;
}

void PlaybackPlayer::imgPause_Click()
{
    stopClock();
    m_PauseState = 1;
    m_Playing = 0;
    imgPause->setEnabled(false);
}

void PlaybackPlayer::imgStop_Click()
{
    stopClock();
    setSliderValue(1);
    m_PauseState = 0;
    m_Playing = 0;
}

void PlaybackPlayer::stopClock()
{
    // Each tick greys Play; once nothing plays, Play must start it again.
    tmrSlideShow.setEnabled(false);
    imgPlay->setEnabled(true);
}

void PlaybackPlayer::sldPictBar_MouseDown()
{
    tmrSlideShow.setEnabled(false);  // held while the button is down
}

void PlaybackPlayer::sldPictBar_MouseUp()
{
    if (m_Playing == 1)
        tmrSlideShow.setEnabled(true);
    else
        stopClock();
}

void PlaybackPlayer::sldPictBar_Click()
{
    const bool running = tmrSlideShow.enabled();
    if (running)
        tmrSlideShow.setEnabled(false);
    else
        stopClock();
    m_PauseState = 0;
    m_Playing = 0;
    m_PlayPos = sldPictBar->value();
    if (running) {
        tmrSlideShow.setEnabled(true);
        imgPause->setEnabled(true);
        imgStop->setEnabled(true);
    }
}

bool PlaybackPlayer::eventFilter(QObject* watched, QEvent* event)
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

void PlaybackPlayer::closeEvent(QCloseEvent* event)
{
    if (unloaded_) {
        event->accept();
        return;
    }
    stopClock();
    m_Playing = 0;
    if (core::ShowMessage(kMessageCloseQuestion) != core::kAnswerOk) {
        event->ignore();
        return;
    }
    event->accept();
    core::forms::unload(QStringLiteral("frmVideo_Playback"));
    m_PlayPos = 0;
    core::forms::unload(objectName());
}

void PlaybackPlayer::unloadByCode()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    core::SessionState& s = core::session();
    PlaybackState& pb = playback();
    tmrSlideShow.setEnabled(false);
    if (s.LocalRecMode) {
        const std::size_t copies =
            std::min(pb.SerialPlayList.size(), static_cast<std::size_t>(std::max<std::int32_t>(pb.LocalRecFileCount, 0)));
        // Only copies the program fetched itself are deleted (and forgotten).
        for (std::size_t i = 0; i < copies; ++i)
            discardFetchedCopy(pb.SerialPlayList[i].FileName);
    }
    openFlag() = false;
    pb.PlaybackFile.clear();
    pb.SerialPlayList.clear();
    if (!pb.PlayTempFile.isEmpty() || s.PlaybackBusy)
        playControl()->call("QuitPlayRec", {});
    removePlaybackFile(pb.PlayTempFile);
    removePlaybackFile(m_FrameTmpFile);
    pb.PlayTempFile.clear();
    m_FrameTmpFile.clear();
    s.PlaybackBusy = false;
    s.LocalRecMode = false;
}

}  // namespace app::recording
