/*
 * Measures, cuts and pads text for fixed fields, counting one byte for each whole character.
 */
#include "app/core/wire_text.h"

namespace app::core {

bool fitsWireEncoding(const QString& text)
{
    // Surrogates lie above 0xFF too, so a character stored as a pair fails without a test of its
    // own.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QString wireCut(const QString& text, int bytes)
{
    QString cut;
    int used = 0;
    for (qsizetype i = 0; i < text.size() && used < bytes;) {
        // One character: a surrogate pair stays whole (the control sends it
        // as one byte).
        const qsizetype length =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        cut.append(text.mid(i, length));
        i += length;
        ++used;
    }
    return cut;
}

QString wireField(const QString& text, int bytes)
{
    QString field = wireCut(text, bytes);
    int used = 0;
    // A pair counts once, by its high half, as in wireCut: "ab" in an eight-byte field counts 2
    // and gets six blanks.
    for (qsizetype i = 0; i < field.size(); ++i)
        if (!field.at(i).isLowSurrogate())
            ++used;
    field.append(QString(bytes - used, QLatin1Char(' ')));
    return field;
}

}  // namespace app::core
