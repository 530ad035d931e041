/*
 * Builds the list of recordings in a folder. recordingNames picks the files by extension,
 * readRecordings asks lumoc for the times of each and drops those it cannot use, and displayOrder
 * sorts indices, so the entries themselves stay where they are. Sorting compares ListText, so
 * entries must be filled by FormatRecordedFileTime or fillListLine first. listFolder supplies the
 * closing slash that readRecordings needs, because folder and name are simply joined.
 */
#include "app/recording/recorded_list.h"

#include "app/core/ui_text.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <system_error>

namespace app::recording {

namespace {

namespace fs = std::filesystem;

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

// The state is built on the first call and shared by every caller until the program ends. C++
// guards only its creation against concurrent calls; later access is not locked here.
PlaybackState& playback()
{
    static PlaybackState state;
    return state;
}

QString recordingOf(const RecordingListEntry& entry)
{
    return entry.FileName;
}

ListTextParts ListTextParts::fromUiText()
{
    return {core::GetLangText(QStringLiteral("TIMEUNIT_A"), QStringLiteral("1")),
            core::GetLangText(QStringLiteral("TIMEUNIT_A"), QStringLiteral("2")),
            core::GetLangText(QStringLiteral("UNIT_A"), QStringLiteral("2"))};
}

// The zero padding does more than align the text: with the same separators, comparing two results
// as text also compares them by time, which sortForDisplay relies on.
QString recordingTimeText(const lumoc::SystemTime& t, const ListTextParts& parts)
{
    const QString& date = parts.date;
    const QString& time = parts.time;
    return QStringLiteral("%1").arg(t.year, 4, 10, QLatin1Char('0')) + date + twoDigits(t.month) + date +
           twoDigits(t.day) + QLatin1Char(' ') + twoDigits(t.hour) + time + twoDigits(t.minute) + time +
           twoDigits(t.second);
}

bool FormatRecordedFileTime(RecordingListEntry& entry)
{
    return FormatRecordedFileTime(entry, ListTextParts::fromUiText());
}

bool FormatRecordedFileTime(RecordingListEntry& entry, const ListTextParts& parts)
{
    lumoc::SystemTime start, end;
    std::int32_t count = 0;
    const std::int32_t result = lumoc::GetMjpegInfo(QFile::encodeName(entry.FileName).toStdString(), start, end, count);
    if (result == lumoc::kInfoNotRecording)
        return false;
    entry.Count = count;
    if (count == 0 || result < 0)
        return false;
    entry.StartTime = start;
    entry.EndTime = end;
    fillListLine(entry, parts);
    return true;
}

void fillListLine(RecordingListEntry& entry, const ListTextParts& parts)
{
    // The part before the first "=" is kept. Entries from readRecordings carry their folder, so
    // "/rec/cam=1.rec" gives "/rec/cam".
    const qsizetype equals = entry.FileName.indexOf(QLatin1Char('='));
    entry.NamePart = equals < 0 ? QString() : entry.FileName.left(equals);
    entry.ListText = recordingTimeText(entry.StartTime, parts) + QLatin1Char(' ') + parts.between + QLatin1Char(' ') +
                     recordingTimeText(entry.EndTime, parts);
}

QString listFolder(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::optional<std::vector<QString>> recordingNames(const QString& folder, const QString& extension)
{
    std::error_code ec;
    fs::directory_iterator it(fs::path(QFile::encodeName(folder).toStdString()), ec);
    if (ec)
        return std::nullopt;
    const QByteArray suffix = QFile::encodeName(extension);
    std::vector<QString> names;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // The length test also keeps the subtraction from wrapping below zero. For "a.rec" and
        // ".rec" the comparison starts at 5 - 4 = 1.
        if (name.empty() || name.front() == '.' || name.size() <= static_cast<std::size_t>(suffix.size()) ||
            name.compare(name.size() - static_cast<std::size_t>(suffix.size()), std::string::npos,
                         suffix.constData()) != 0)
            continue;
        // A separate error code keeps one file that cannot be queried from ending the whole loop
        // through ec; that file is just skipped.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        names.push_back(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<RecordingListEntry> readRecordings(const QString& folder, const std::vector<QString>& names)
{
    const ListTextParts parts = ListTextParts::fromUiText();
    std::vector<RecordingListEntry> entries;
    entries.reserve(names.size());
    for (const QString& name : names) {
        RecordingListEntry entry;
        entry.FileName = folder + name;
        // Files that fail are left out, so the result can be shorter than `names` and the two must
        // not be matched by index.
        if (FormatRecordedFileTime(entry, parts))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::size_t> displayOrder(const std::vector<RecordingListEntry>& entries)
{
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    sortForDisplay(order, entries);
    return order;
}

void sortForDisplay(std::vector<std::size_t>& order, const std::vector<RecordingListEntry>& entries)
{
    // std::sort is not stable, so the file name settles equal lines. Each index must be below
    // entries.size().
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int byText = entries[a].ListText.compare(entries[b].ListText);
        return byText != 0 ? byText < 0 : entries[a].FileName < entries[b].FileName;
    });
}

}  // namespace app::recording
