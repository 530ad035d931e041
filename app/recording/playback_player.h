#pragma once
// What both players do alike, on the window design they share: the
// serial-play list, indexing and extracting items through their control's
// playback members, the play clock, the status steps, the buttons and the
// slider, closing (message 106), a failed extraction (message 233) and the
// unload. A player supplies its control, its open flag in the session
// state, the names of its control's extract and show members, the text of
// its time label, and what it does once a frame has been extracted.

#include "app/core/forms.h"
#include "app/recording/player_window.h"

#include <cstdint>

namespace app::core {
class HostedControl;
}

namespace app::recording {

class PlaybackPlayer : public PlayerWindow, public core::UnloadedByCode {
    Q_OBJECT

public:
    PlaybackPlayer(const QString& formName, int controlTop);

    // Public procedure: does nothing.
    Q_INVOKABLE void Playback_FileOpen() {}
    void unloadByCode() override;

    // Event procedures, reached by the window's signals and by tests.
    void lstFileList_Click();              // opens the selected line
    void sldPictBar_Change();              // shows the slider's frame
    void sldPictBar_MouseDown();
    void sldPictBar_MouseUp();
    void sldPictBar_Click();
    void tmrSlideShow_Timer();             // one frame further
    void txtPictStatus_Change(const QString& line);  // writes a status line and runs its step
    void imgPlay_Click() override;
    void imgPause_Click() override;
    void imgStop_Click() override;

    // Sets the slider's value as the program does: clamped to its range;
    // the frame is shown only when the value changes.
    void setSliderValue(int value);
    // Sets the slider's Max for `frames` (at least 2).
    void setSliderMax(std::int32_t frames);
    // Indexes the open recording from its first item until an item fails
    // and gives the number of items indexed.
    std::int32_t indexFrames();
    // Writes item `index` to a new temporary file; its status, with the
    // file's path in `file` and the item's time in PlayFrameTime.
    std::int16_t extractFrame(QString& file, std::int32_t index);
    std::int16_t showFile(const QString& file);
    // Opens the recording PlaybackFile names for indexing; its status.
    std::int16_t initPlayRec();
    // Fits the window once the first item of a recording is on show;
    // `file` holds that item, the margins are in twips.
    virtual void fitWindow(const QString& file, int marginHeight, int marginWidth) = 0;

    // The control that plays the recordings.
    virtual core::HostedControl* playControl() const = 0;

    std::int32_t m_PlayPos = 0;    // frame shown last by the clock
    std::int32_t m_Playing = 0;    // 1 after Play
    bool m_SerialNext = false;     // the clock reached the end of a line that is not the last

protected:
    // The player's flag in the session state (JpegPlayerOpen, MpegPlayerOpen).
    virtual bool& openFlag() const = 0;
    virtual const char* extractMember() const = 0;
    virtual const char* showMember() const = 0;
    // After item m_PlayPos was written to m_FrameTmpFile, before it is shown.
    virtual void frameExtracted() {}

    // The load's common steps, in the order the players run them: the open
    // flag, the list (its first line opened), the control area and the
    // button pictures; then the buttons and states, the browser hidden and
    // the main control window enabled; last the place on the screen and the
    // stopped state.
    void beginLoad();
    // The time-out the load gives the control: the WAN value for a
    // connection of type 1, else the LAN value.
    static std::int32_t connectionTimeout();
    void resetButtonsAtLoad();
    void endLoad();

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEntry(int line);
    // Stops the play clock with Play usable.
    void stopClock();
    // PlaybackFile set to the recording of the list's `line`; false when
    // the serial-play list has no entry for it.
    bool chooseLineRecording(int line);
    bool unloaded_ = false;
    bool ticking_ = false;
};

}  // namespace app::recording
