#pragma once
// How the browser reaches the players, by name only: the players register
// their openers here (OpenJpegPlaybackWait, OpenJpegPlayback,
// OpenMpegPlaybackWait), and their forms (frmWork_Playback_Jpeg,
// frmWork_Playback_Mpeg) offer the public operation RedrawTime through
// PlayerTimeRedraw. While a kind's opener is not registered, the browser
// fills the serial-play list and does nothing more.

#include <QString>

#include <functional>

namespace app::recording {

inline constexpr const char* kJpegPlayer = "frmWork_Playback_Jpeg";
inline constexpr const char* kMpegPlayer = "frmWork_Playback_Mpeg";
inline constexpr const char* kOpenJpegPlaybackWait = "OpenJpegPlaybackWait";
inline constexpr const char* kOpenJpegPlayback = "OpenJpegPlayback";
inline constexpr const char* kOpenMpegPlaybackWait = "OpenMpegPlaybackWait";

using PlayerOpener = std::function<void()>;

// What a player form offers the browser.
class PlayerTimeRedraw {
public:
    virtual void RedrawTime() = 0;

protected:
    ~PlayerTimeRedraw() = default;
};

// Sets (or, with an empty one, removes) the opener called `name`.
void setPlayerOpener(const QString& name, PlayerOpener opener);
bool playerOpenerRegistered(const QString& name);
// Calls the opener `name`; false when none is registered.
bool callPlayerOpener(const QString& name);
// Calls RedrawTime of the loaded player form `player`; false when it is not
// loaded or is no player.
bool redrawPlayerTime(const QString& player);
// Forgets every opener (tests).
void clearPlayerOpeners();

// The opener and the player of the kind: MPEG-4 when mpegMode is not 0.
QString waitOpenerOf(int mpegMode);
QString playerOf(int mpegMode);

}  // namespace app::recording
