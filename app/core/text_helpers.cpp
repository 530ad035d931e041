/*
 * Each helper scans a QString by UTF-16 unit and returns a piece of it or a yes/no answer; they
 * share no state.
 */
#include "app/core/text_helpers.h"

namespace app::core {

bool IsAllDigits(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

QString TrimAtNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString TrimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == QLatin1Char(' '))
        ++first;
    while (last > first && text[last - 1] == QLatin1Char(' '))
        --last;
    // For three blanks, first reaches 3 and meets last, so the length is 0 and the result is
    // empty.
    return text.mid(first, last - first);
}

QString NameAfterLastSlash(const QString& text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? text : text.mid(slash + 1);
}

QString DirectoryOf(const QString& path)
{
    // "cam/a.ini" has its slash at 3, so left(4) gives "cam/".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.left(slash + 1);
}

}  // namespace app::core
