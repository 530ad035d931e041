#pragma once
// The texts the viewer panel shows: the numbered result codes, the capture,
// cast and registry messages, the session's notices and the question asked
// before a fired trigger stops.

#include "stream/control/viewer_road.h"

#include <optional>
#include <string>

namespace stream::control {

inline constexpr const char* kStopTriggerQuestion =
    "Trigger action is being executed now. Do you really stop it ?\n\nError code: 14";

// At most this many characters of the graph's error text go into message 300.
inline constexpr std::size_t kMaxGraphErrorChars = 160;

// The text of `message`; nothing for a code or a session notice that has
// none (such messages are not shown).
std::optional<std::string> viewerMessageText(const ViewerMessage& message);

// The text of a result code as the log line "AsfBaseErrorHandler:%d %s"
// writes it; "" for codes without one. Code 201 names no file here and 300
// carries no graph error: the log line of a real report uses
// viewerMessageText of the full message.
std::string viewerCodeText(int code);

}  // namespace stream::control
