#pragma once
// The steps both players' openers share: loading the player and opening
// the recording for indexing, refusing a recording that cannot be played
// (message 234, the player unloaded, the browser back), and the end of an
// opening (the slider, the first item on show, the window fitted and shown).

#include <QString>

#include <cstdint>

namespace app::recording {

class PlaybackPlayer;

// Busy from here on; the player `form` loaded (its load opens the first
// list line) and PlaybackFile opened for indexing with `status`. nullptr
// when the player cannot be loaded.
PlaybackPlayer* loadPlayerAndOpen(const QString& form, std::int16_t& status);

// Message 234; the player `form` is unloaded (its unload deletes its files
// and clears PlaybackBusy and LocalRecMode, which is given back) so that
// the next choice loads it afresh; the browser comes back.
void refusePlayback(const QString& form);

// The slider for `frames`, the first item into PlayTempFile and on show,
// the window fitted with the margins and shown; 234 and false when no item
// can be had.
bool finishOpening(PlaybackPlayer& window, std::int32_t frames, int marginHeight, int marginWidth);

// The openers of local recordings: the player `form` loaded, PlaybackFile
// opened and indexed while the wait notice 3 shows (without it when the
// notice program cannot be started), its first item shown in the fitted
// window (no margins). A recording that cannot be opened or has no item is
// refused (above); the player shown, or nullptr.
PlaybackPlayer* openWithNotice(const QString& form);

}  // namespace app::recording
