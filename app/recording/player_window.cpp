/*
 * Builds the players' window and turns mouse events on it into button pictures and virtual click
 * calls. eventFilter receives the events of the three image buttons and the reset surfaces; a
 * press sets m_MouseButton and pressedButton_, and the matching release leads through button_Click
 * to the player's own click procedure. SetBaseImage derives the resting pictures from the enabled
 * states, m_PauseState and m_StatusPlaying, so a changed state shows when it next runs.
 */
#include "app/recording/player_window.h"

#include "app/core/bitmaps.h"
#include "app/core/twips.h"
#include "app/recording/player_layout.h"
#include "app/recording/playback_state.h"

#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QSlider>

#include <filesystem>
#include <system_error>

namespace app::recording {

namespace {

QFrame* frame(QWidget* parent, const char* name, const QColor& background)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    // Without this a child widget leaves its background to the parent, and the palette colour
    // would not show.
    f->setAutoFillBackground(true);
    QPalette palette = f->palette();
    palette.setColor(QPalette::Window, background);
    f->setPalette(palette);
    return f;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

// Green text on black.
void greenOnBlack(QWidget* control)
{
    control->setAutoFillBackground(true);
    QPalette palette = control->palette();
    // The labels paint with Window and WindowText, the list with Base and Text, so setting both
    // pairs serves either.
    for (const auto role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, Qt::green);
    control->setPalette(palette);
}

const QColor kStripColour(42, 63, 85);

}  // namespace

void removePlaybackFile(const QString& file)
{
    if (file.isEmpty())
        return;
    // The overload with an error code reports a failed removal there instead of throwing, so a
    // file that cannot be deleted simply stays.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(QFile::encodeName(file).toStdString()), ignored);
}

PlayerWindow::PlayerWindow(const QString& formName, int controlTop)
    : tmrSlideShow(this, QStringLiteral("tmrSlideShow"), false, 1)
{
    setObjectName(formName);
    buildControls(controlTop);
}

PlayerWindow::~PlayerWindow() = default;

void PlayerWindow::placeTwips(QWidget* control, const QRect& twips)
{
    // The twips are kept beside the pixel geometry because whole pixels lose precision:
    // lstFileList's width of 5170 would be 344.67 pixels at 15 twips per pixel and could not be
    // read back exactly.
    control->setProperty("twipsGeometry", twips);
    control->setGeometry(core::twipsToPixels(twips));
}

QRect PlayerWindow::twipsOf(const QWidget* control)
{
    return control->property("twipsGeometry").toRect();
}

int PlayerWindow::pictureOf(const QWidget* control)
{
    return control->property("pictureNumber").toInt();
}

void PlayerWindow::buildControls(int controlTop)
{
    fraPictBox = frame(this, "fraPictBox", Qt::black);
    placeTwips(fraPictBox, QRect(0, 0, 5640, 3435));
    fraControl = new QFrame(this);
    fraControl->setObjectName(QStringLiteral("fraControl"));
    placeTwips(fraControl, QRect(0, controlTop, 5300, 2955));
    sldPictBar = new QSlider(Qt::Horizontal, fraControl);
    sldPictBar->setObjectName(QStringLiteral("sldPictBar"));
    sldPictBar->setRange(1, 10);
    sldPictBar->setPageStep(5);
    sldPictBar->setSingleStep(1);
    sldPictBar->setTickPosition(QSlider::NoTicks);
    placeTwips(sldPictBar, QRect(60, 120, 5175, 315));
    fraCtrlBase = frame(fraControl, "fraCtrlBase", kStripColour);
    placeTwips(fraCtrlBase, QRect(60, 480, 5175, 555));
    fraCtrlButton = frame(fraCtrlBase, "fraCtrlButton", kStripColour);
    placeTwips(fraCtrlButton, QRect(0, 0, 1275, 495));
    imgPlay = label(fraCtrlButton, "imgPlay");
    placeTwips(imgPlay, QRect(120, 120, 315, 315));
    imgPause = label(fraCtrlButton, "imgPause");
    placeTwips(imgPause, QRect(480, 120, 315, 315));
    imgStop = label(fraCtrlButton, "imgStop");
    placeTwips(imgStop, QRect(840, 120, 315, 300));
    fraMixer = frame(fraCtrlBase, "fraMixer", kStripColour);
    placeTwips(fraMixer, QRect(3660, 0, 1515, 495));
    imgSpeaker = label(fraMixer, "imgSpeaker");
    placeTwips(imgSpeaker, QRect(180, 120, 315, 315));
    picVolBase = label(fraMixer, "picVolBase");
    placeTwips(picVolBase, QRect(540, 120, 735, 315));
    imgVolKnob = label(picVolBase, "imgVolKnob");
    placeTwips(imgVolKnob, QRect(300, 0, 150, 315));
    lblPlayTime = label(fraControl, "lblPlayTime");
    greenOnBlack(lblPlayTime);
    placeTwips(lblPlayTime, QRect(60, 1080, 3480, 255));
    lblNum = label(fraControl, "lblNum");
    greenOnBlack(lblNum);
    placeTwips(lblNum, QRect(3540, 1080, 1695, 255));
    lstFileList = new QListWidget(fraControl);
    lstFileList->setObjectName(QStringLiteral("lstFileList"));
    lstFileList->setSelectionMode(QAbstractItemView::SingleSelection);
    greenOnBlack(lstFileList);
    placeTwips(lstFileList, QRect(60, 1320, 5170, 645));
    fraMsgBox = new QGroupBox(QStringLiteral("MsgBox"), fraControl);
    fraMsgBox->setObjectName(QStringLiteral("fraMsgBox"));
    placeTwips(fraMsgBox, QRect(60, 2040, 5175, 795));
    txtPictStatus = new QLineEdit(fraMsgBox);
    txtPictStatus->setObjectName(QStringLiteral("txtPictStatus"));

    // The buttons and the reset surfaces follow the pointer without a
    // button held.
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(fraControl), static_cast<QWidget*>(fraCtrlButton), static_cast<QWidget*>(imgPlay),
                       static_cast<QWidget*>(imgPause), static_cast<QWidget*>(imgStop)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

// A widget that is not one of the three buttons counts as a reset surface in eventFilter: moves
// over it restore the base pictures, and its events still reach it.
void PlayerWindow::addResetSurface(QWidget* surface)
{
    surface->setMouseTracking(true);
    surface->installEventFilter(this);
}

void PlayerWindow::showPicture(QLabel* image, int number)
{
    image->setPixmap(QPixmap::fromImage(core::bitmapResource(number)));
    // Set together with the pixmap, so that pictureOf keeps matching what is shown; a direct
    // setPixmap elsewhere would break that.
    image->setProperty("pictureNumber", number);
}

void PlayerWindow::LoadImage_Playback(int number)
{
    // The number alone selects the button; 1107, for example, goes to imgPause. Numbers outside
    // 1101 to 1113 change nothing.
    if (number >= 1101 && number <= 1104)
        showPicture(imgStop, number);
    else if (number >= 1105 && number <= 1109)
        showPicture(imgPause, number);
    else if (number >= 1110 && number <= 1113)
        showPicture(imgPlay, number);
}

void PlayerWindow::LoadImage_Speaker(int number)
{
    switch (number) {
    case 1131:
    case 1132:
    case 1133:
    case 1134:
        showPicture(imgSpeaker, number);
        imgVolKnob->setVisible(true);
        fraMixer->setEnabled(true);
        break;
    case 1135:
        showPicture(imgSpeaker, number);
        imgVolKnob->setVisible(false);
        fraMixer->setEnabled(false);
        break;
    case 1136:
        showPicture(picVolBase, number);
        break;
    case 1137:
        showPicture(imgVolKnob, number);
        break;
    default:
        break;
    }
}

void PlayerWindow::SetBaseImage()
{
    LoadImage_Playback(imgPlay->isEnabled() ? 1110 : 1113);
    // A disabled Pause has two pictures: 1108 with m_PauseState 1 and no PLAY status in force,
    // otherwise 1109.
    if (imgPause->isEnabled())
        LoadImage_Playback(1105);
    else
        LoadImage_Playback(m_PauseState == 1 && !m_StatusPlaying ? 1108 : 1109);
    LoadImage_Playback(imgStop->isEnabled() ? 1101 : 1104);
}

void PlayerWindow::button_MouseMove(QLabel* button)
{
    if (!button->isEnabled())
        return;
    // Resets all three first, so moving straight from one button to its neighbour leaves no
    // highlight behind.
    SetBaseImage();
    if (button == imgPlay)
        LoadImage_Playback(1111);
    else if (button == imgPause)
        LoadImage_Playback(1106);
    else if (button == imgStop)
        LoadImage_Playback(1102);
}

void PlayerWindow::button_MouseDown(QLabel* button, int Button)
{
    if (!button->isEnabled())
        return;
    // Stored before the left-button test: a right press leaves 2 here, and button_Click then
    // ignores the release.
    m_MouseButton = static_cast<std::int16_t>(Button);
    if (Button != 1)
        return;
    if (button == imgPlay)
        LoadImage_Playback(1112);
    else if (button == imgPause)
        LoadImage_Playback(1107);
    else if (button == imgStop)
        LoadImage_Playback(1103);
}

// Runs before imgStop_Click when the left button is released over Stop, so the player's procedure
// finds Pause and Stop already disabled.
void PlayerWindow::imgStop_MouseUp(int Button)
{
    if (Button != 1)
        return;
    LoadImage_Playback(1109);
    LoadImage_Playback(1104);
    imgPause->setEnabled(false);
    imgStop->setEnabled(false);
}

void PlayerWindow::button_Click(QLabel* button)
{
    // Checks the button of the press, not the enabled state, which imgStop_MouseUp has already
    // cleared for Stop.
    if (m_MouseButton != 1)
        return;
    if (button == imgPlay)
        imgPlay_Click();
    else if (button == imgPause)
        imgPause_Click();
    else if (button == imgStop)
        imgStop_Click();
}

void PlayerWindow::RedrawTime()
{
    lblPlayTime->setText(redrawnTimeText());
    lblNum->setText(frameNumberText(sldPictBar->value(), playback().PlayFrameCount));
    // Besides refreshing the labels, a redraw deletes the camera-side list file; its name stays in
    // the state, so a repeated call may find nothing to delete, which is no error.
    removePlaybackFile(playback().LocalRecListFile);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QLabel*>(watched);
    // Being a label is not enough: a label added as a reset surface must not act as a button.
    const bool isButton = button && (button == imgPlay || button == imgPause || button == imgStop);
    switch (event->type()) {
    case QEvent::MouseMove:
        if (isButton)
            button_MouseMove(button);
        else
            SetBaseImage();
        return isButton;
    case QEvent::MouseButtonPress:
        if (!isButton)
            return false;
        if (button->isEnabled()) {
            // Left is 1 and right 2; every other button counts as 4.
            button_MouseDown(button, static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton ? 1
                                     : static_cast<QMouseEvent*>(event)->button() == Qt::RightButton ? 2 : 4);
            pressedButton_ = button;
        }
        return true;
    case QEvent::MouseButtonRelease: {
        if (!isButton)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only a release on the button that took the press counts; a press on a disabled button
        // does not set pressedButton_, so its release ends here.
        if (pressedButton_ != button)
            return true;
        pressedButton_ = nullptr;
        const int number = mouse->button() == Qt::LeftButton ? 1 : mouse->button() == Qt::RightButton ? 2 : 4;
        if (button == imgStop)
            imgStop_MouseUp(number);
        // Qt sends the release to the pressed widget even when the pointer has left it; at 15
        // twips per pixel imgPlay is 21 pixels wide, so a release at x = 25 is no click.
        if (button->rect().contains(mouse->position().toPoint()))
            button_Click(button);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace app::recording
