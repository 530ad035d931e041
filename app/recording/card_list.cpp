/*
 * Reads the camera's list file by record index and turns it into browser entries plus a sorted set
 * of line indices. A record's name is checked before its entry is filled, and sorting comes last,
 * once the lines are complete.
 */
#include "app/recording/card_list.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace app::recording {

namespace {

constexpr std::int32_t kMostRecordsAfterDeletion = 257;

}  // namespace

QString cardListFileName()
{
    return QStringLiteral("KD") + QStringLiteral("LocalRecLST") + QStringLiteral(".lst");
}

std::optional<QString> cardRecordingName(const lumoc::FileListInfo& record)
{
    // The search is bounded by the field's size because a name filling the whole field has no NUL.
    const void* end = std::memchr(record.Name, '\0', sizeof record.Name);
    const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - record.Name)
                                   : sizeof record.Name;
    const QByteArray name(record.Name, static_cast<qsizetype>(length));
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\\'))
        return std::nullopt;
    // The comparison is bytewise, so a name ending in ".REC" is refused.
    if (!name.endsWith(kJpegExtension))
        return std::nullopt;
    return QFile::decodeName(name);
}

CardList readCardList(const QString& listFile, std::int32_t count, CardListRule rule, const ListTextParts& parts)
{
    CardList list;
    const QByteArray file = QFile::encodeName(listFile);
    // A count of 300 becomes 257 here, while a zero or negative count skips the loop and gives an
    // empty list.
    if (rule == CardListRule::AfterDeletion)
        count = std::min(count, kMostRecordsAfterDeletion);
    for (std::int32_t i = 0; i < count; ++i) {
        lumoc::FileListInfo record{};
        // The camera's count may claim more records than the file holds:
        // the file's end ends the list.
        if (lumoc::GetFileListInfo(i, file.constData(), &record) != lumoc::kListOk)
            break;
        // Added before the name is checked, so a refused record still takes its place: if record 1
        // is refused, record 2 is still entries[2].
        list.entries.emplace_back();
        const bool last = rule == CardListRule::AfterDeletion && record.Count == 0;
        if (const std::optional<QString> name = cardRecordingName(record)) {
            RecordingListEntry& entry = list.entries.back();
            entry.CardName = *name;
            entry.StartTime = record.StartTime;
            entry.EndTime = record.EndTime;
            entry.Count = record.Count;
            fillListLine(entry, parts);
            if (!last)
                list.lines.push_back(list.entries.size() - 1);
        }
        if (last)
            break;
    }
    sortForDisplay(list.lines, list.entries);
    return list;
}

}  // namespace app::recording
