#pragma once
// Fixed-size text fields that travel to the camera (passwords, the camera
// ID). The camera control puts each character into one byte of a
// single-byte encoding (ISO 8859-1) and cuts its 8-byte fields after the
// eighth byte; a character that encoding cannot carry would go out as '?'.
// So the program measures these fields in bytes of that encoding, cuts them
// only between whole characters (never inside a surrogate pair) and keeps
// typed passwords to characters the encoding carries.

#include <QString>

namespace app::core {

// True when every character of `text` has a byte of its own in the
// camera's encoding.
bool fitsWireEncoding(const QString& text);

// `text` cut to at most `bytes` encoded bytes between whole characters and
// padded with blanks to exactly that many: the program's fixed fields
// (eight-byte passwords, the nine-character camera ID field).
QString wireField(const QString& text, int bytes);

// `text` cut the same way, without padding: what an entry box keeps.
QString wireCut(const QString& text, int bytes);

}  // namespace app::core
