#pragma once
// The JPEG player: plays the recordings of the serial-play list one after
// the other, frame by frame, on its own camera control instance picJpeg,
// which it uses as a viewer of files (and through which the browser
// fetches camera-side recordings, so it gets the camera's address, password
// and time-out at load).
//
// What it shares with the MPEG-4 player is in PlaybackPlayer. Split by
// concern: frmWork_Playback_Jpeg.cpp (load, measuring a frame, fitting),
// frmWork_Playback_Jpeg_close.cpp (Save As of the shown frame),
// jpeg_openers.cpp (the two openers the browser calls).

#include "app/recording/playback_player.h"
#include "platform/automation/variant.h"

#include <cstdint>

class QAction;
class QMenu;

namespace app::core {
class HostedControl;
}

namespace app::recording {

class frmWork_Playback_Jpeg : public PlaybackPlayer {
    Q_OBJECT

public:
    frmWork_Playback_Jpeg();
    ~frmWork_Playback_Jpeg() override;

    core::HostedControl* picJpeg;
    QMenu* Mn_File;
    QAction* Mn_SaveAs;

    // Event procedures, reached by the window's signals and by tests.
    void picJpeg_MouseDown(int Button, const QPoint& globalPosition);
    void Mn_SaveAs_Click();

    // Fits the window to the picture of `jpegFile`, with margins in twips.
    void fitToPicture(const QString& jpegFile, int marginHeight, int marginWidth);
    void fitWindow(const QString& file, int marginHeight, int marginWidth) override
    {
        fitToPicture(file, marginHeight, marginWidth);
    }
    core::HostedControl* playControl() const override { return picJpeg; }

protected:
    QString redrawnTimeText() const override;
    bool& openFlag() const override;
    const char* extractMember() const override { return "MakeJpegTmpfile"; }
    const char* showMember() const override { return "ShowJpegFile"; }
    // Measures the extracted frame and refits the window to a new width.
    void frameExtracted() override;

private:
    void Form_Load();
    void onControlEvent(const QString& name, const std::vector<platform::automation::Variant>& args);
};

// Registers the player's loader and its two openers.
void registerJpegPlayer();

// The openers (registered under kOpenJpegPlayback / kOpenJpegPlaybackWait).
void OpenJpegPlayback();
void OpenJpegPlaybackWait();

}  // namespace app::recording
