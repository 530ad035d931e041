#pragma once
// Small text helpers for input checks, fixed-length buffers and names.

#include <QString>

namespace app::core {

// True when every character of `text` is a digit 0 to 9 (an empty text
// too); any other character, also a digit of another script, is no digit.
bool IsAllDigits(const QString& text);

// The part of `text` in front of its first NUL; the text itself when it
// holds none.
QString TrimAtNul(const QString& text);

// `text` without its leading and trailing blanks (spaces only).
QString TrimBlanks(const QString& text);

// The characters behind the last "/"; the text itself when it holds none
// (so a text ending in "/" gives an empty text).
QString NameAfterLastSlash(const QString& text);

// The part of `path` up to and including its last "/"; the path itself when
// it holds none.
QString DirectoryOf(const QString& path);

}  // namespace app::core
