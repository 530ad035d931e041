#pragma once
// Numbered messages: message boxes chosen by number, their texts from the
// UI-text file ([MSG_QUESTION] 100-119, [MSG_EXCLAMATION] 201-251,
// [MSG_CRITICAL] 301-326, [MSG_INFORMATION] 401-402) and their title from
// [TITLE_BROWSER] 1. They are shown through the presenter, modal to the
// program and as plain text, so tests and hosts can answer them.

#include <QString>

namespace app::core {

// The answers a numbered message returns.
inline constexpr int kAnswerNone = 0;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;

// Messages that name what they are about: `extra` (a file or folder) is
// shown below their text, when there is one.
inline constexpr int kMessageUnusableFolder = 304;
inline constexpr int kMessageUnreadableCameraFile = 327;
inline constexpr int kMessageUnusableProgramFolder = 328;

// Shows message `number` and returns the button pressed (kAnswerOk or
// kAnswerCancel) for the questions, the OK/Cancel warnings and the
// information messages, kAnswerNone for the others. `extra` is shown above
// the text of messages 102, 104, 201 and 213, below the text of 304, 327
// and 328, and ignored by every other number. A number that names no message shows nothing and returns
// kAnswerNone (110, 111, 113, 237 among them).
int ShowMessage(int number, const QString& extra = {});

}  // namespace app::core
