#pragma once
// The MPEG-4 player: plays the local .m4r recordings of the serial-play
// list on its streaming control instance picMpeg4, which indexes a
// recording, writes each item (one GOV) to a temporary file and decodes and
// shows it. Everything but the control, the fixed-size picture and its
// one-time fit, the empty time label and the 33 ms clock is the shared
// player's (PlaybackPlayer). The picture has no menu and takes no mouse
// input; the control gets only its time-out, no address, password or
// time-stamp settings.

#include "app/recording/playback_player.h"

namespace app::recording {

class frmWork_Playback_Mpeg : public PlaybackPlayer {
    Q_OBJECT

public:
    frmWork_Playback_Mpeg();
    ~frmWork_Playback_Mpeg() override;

    core::HostedControl* picMpeg4;
    QFrame* shpUnderMP;  // the picture area beneath picMpeg4

    // Fits the window once around the fixed-size picture; the margins and
    // the item are not looked at.
    void fitWindow(const QString& file, int marginHeight, int marginWidth) override;
    core::HostedControl* playControl() const override { return picMpeg4; }

protected:
    QString redrawnTimeText() const override { return QString(); }
    bool& openFlag() const override;
    const char* extractMember() const override { return "MakeMpegTmpfile"; }
    const char* showMember() const override { return "ShowMpegFile"; }

private:
    void Form_Load();
};

// Registers the player's loader and its opener (kOpenMpegPlaybackWait).
void registerMpegPlayer();

// Opens PlaybackFile in the MPEG-4 player, indexing it while the wait
// notice shows; a recording that cannot be opened gives message 234.
void OpenMpegPlaybackWait();

}  // namespace app::recording
