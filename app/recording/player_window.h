#pragma once
// The window design both players share: a picture area on top and a control
// area below it with the position slider, the Play, Pause and Stop image
// buttons, an inert speaker and volume strip, the time and frame labels,
// the serial-play list and the hidden status box. Positions are kept in
// twips. The pictures of the buttons follow the pointer, the presses and
// the states the player sets (m_PauseState, m_StatusPlaying); each image
// carries the number of the picture it shows in its "pictureNumber"
// property.
//
// The player decides what the buttons do: it gets the clicks of the left
// button through the virtual click procedures.

#include "app/recording/player_link.h"
#include "app/core/form_timer.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;

namespace app::recording {

// Deletes a file of the players (a frame file, a local copy); a missing
// file or an empty name is no error.
void removePlaybackFile(const QString& file);

class PlayerWindow : public QWidget, public PlayerTimeRedraw {
    Q_OBJECT

public:
    // `formName` is the window's name; `controlTop` the control area's top
    // in twips as designed.
    PlayerWindow(const QString& formName, int controlTop);
    ~PlayerWindow() override;

    QFrame* fraPictBox;
    QFrame* fraControl;
    QSlider* sldPictBar;
    QFrame* fraCtrlBase;
    QFrame* fraCtrlButton;
    QLabel* imgPlay;
    QLabel* imgPause;
    QLabel* imgStop;
    QFrame* fraMixer;
    QLabel* imgSpeaker;
    QLabel* picVolBase;
    QLabel* imgVolKnob;
    QLabel* lblPlayTime;
    QLabel* lblNum;
    QListWidget* lstFileList;
    QGroupBox* fraMsgBox;
    QLineEdit* txtPictStatus;
    core::FormTimer tmrSlideShow;  // the play clock

    // Public procedures.
    Q_INVOKABLE void LoadImage_Playback(int number);
    Q_INVOKABLE void LoadImage_Speaker(int number);
    Q_INVOKABLE void SetBaseImage();
    void RedrawTime() override;

    // Mouse procedures of the image buttons (Button: 1 left, 2 right, 4
    // middle), reached by the window's own mouse handling and by tests.
    void button_MouseMove(QLabel* button);
    void button_MouseDown(QLabel* button, int Button);
    void imgStop_MouseUp(int Button);
    // A click: acts only after a left press (m_MouseButton 1).
    void button_Click(QLabel* button);

    // The picture number a control shows; 0 when none.
    static int pictureOf(const QWidget* control);
    // The twips geometry of a control as last placed.
    static QRect twipsOf(const QWidget* control);

    std::int16_t m_PauseState = 0;  // 1 while paused
    bool m_StatusPlaying = false;   // a "PLAY" status is in force
    std::int16_t m_MouseButton = 0; // button of the last press on an image button
    QString m_FrameTmpFile;         // the file of the frame shown

protected:
    // Places `control` at `twips` in its container.
    static void placeTwips(QWidget* control, const QRect& twips);
    // The time label's text for RedrawTime.
    virtual QString redrawnTimeText() const = 0;
    virtual void imgPlay_Click() = 0;
    virtual void imgPause_Click() = 0;
    virtual void imgStop_Click() = 0;
    // A move over the window's picture resets the buttons too.
    void addResetSurface(QWidget* surface);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls(int controlTop);
    void showPicture(QLabel* image, int number);
    QLabel* pressedButton_ = nullptr;
};

}  // namespace app::recording
