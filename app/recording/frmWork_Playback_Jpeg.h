#pragma once
// The JPEG player: plays the recordings of the serial-play list one after
// the other, frame by frame, on its own camera control instance picJpeg,
// which it uses as a viewer of files (and through which the browser
// fetches camera-side recordings, so it gets the camera's address, password
// and time-out at load).
//
// Split by concern: frmWork_Playback_Jpeg.cpp (load, opening a list line,
// showing a frame, the play clock, the status steps, the buttons and the
// slider, fitting), frmWork_Playback_Jpeg_close.cpp (Save As of the shown
// frame, closing and unloading), jpeg_openers.cpp (the two openers the
// browser calls).

#include "app/recording/player_window.h"
#include "platform/automation/variant.h"

#include <cstdint>

class QAction;
class QMenu;

namespace app::core {
class HostedControl;
}

namespace app::recording {

class frmWork_Playback_Jpeg : public PlayerWindow {
    Q_OBJECT

public:
    frmWork_Playback_Jpeg();
    ~frmWork_Playback_Jpeg() override;

    core::HostedControl* picJpeg;
    QMenu* Mn_File;
    QAction* Mn_SaveAs;

    // Public procedure: does nothing.
    Q_INVOKABLE void Playback_FileOpen() {}
    Q_INVOKABLE void unloadByCode();

    // Event procedures, reached by the window's signals and by tests.
    void lstFileList_Click();              // opens the selected line (OpenPlaybackFile)
    void sldPictBar_Change();              // shows the slider's frame
    void sldPictBar_MouseDown();
    void sldPictBar_MouseUp();
    void sldPictBar_Click();
    void tmrSlideShow_Timer();             // one frame further
    void txtPictStatus_Change(const QString& line);  // writes a status line and runs its step
    void picJpeg_MouseDown(int Button, const QPoint& globalPosition);
    void Mn_SaveAs_Click();
    void imgPlay_Click() override;
    void imgPause_Click() override;
    void imgStop_Click() override;

    // Sets the slider's value as the program does: clamped to its range;
    // the frame is shown only when the value changes.
    void setSliderValue(int value);
    // Sets the slider's Max for `frames` (at least 2).
    void setSliderMax(std::int32_t frames);
    // Fits the window to the picture of `jpegFile`, with margins in twips.
    void fitToPicture(const QString& jpegFile, int marginHeight, int marginWidth);
    // Indexes the open recording from its first frame until a frame fails
    // and gives the number of frames indexed.
    std::int32_t indexFrames();
    // Writes frame `index` to a new temporary file; its status, with the
    // file's path in `file` and the frame's time in PlayFrameTime.
    std::int16_t extractFrame(QString& file, std::int32_t index);
    std::int16_t showFile(const QString& file);

    std::int32_t m_PlayPos = 0;    // frame shown last by the clock
    std::int32_t m_Playing = 0;    // 1 after Play
    bool m_SerialNext = false;     // the clock reached the end of a line that is not the last

protected:
    QString redrawnTimeText() const override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void openEntry(const QString& listText);
    void onControlEvent(const QString& name, const std::vector<platform::automation::Variant>& args);
    bool unloaded_ = false;
    bool ticking_ = false;
};

// Registers the player's loader and its two openers.
void registerJpegPlayer();

// The openers (registered under kOpenJpegPlayback / kOpenJpegPlaybackWait).
void OpenJpegPlayback();
void OpenJpegPlaybackWait();

}  // namespace app::recording
