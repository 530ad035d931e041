#include "app/core/camera_index.h"

#include "app/core/camera_file.h"
#include "app/core/session_state.h"
#include "app/core/start_up.h"
#include "app/core/ui_text.h"
#include "platform/profile/profile_file.h"

#include <algorithm>
#include <limits>
#include <system_error>

namespace app::core::camera_index {

namespace fs = std::filesystem;

namespace {

bool hasDatExtension(const fs::path& path)
{
    return QString::fromStdString(path.extension().string()).compare(QLatin1String(camera_file::kExtension),
                                                                     Qt::CaseInsensitive)
        == 0;
}

// The number at the end of the file's stem (lumo12 -> 12); files without
// one sort after every numbered file.
long long stemNumber(const QString& fileName)
{
    const QString stem = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    qsizetype start = stem.size();
    while (start > 0 && stem[start - 1].isDigit() && stem[start - 1].unicode() < 128)
        --start;
    bool ok = false;
    const long long number = stem.mid(start).toLongLong(&ok);
    return ok ? number : std::numeric_limits<long long>::max();
}

// An entry the index can hold so that read() gives it back as it is: a
// comma in the name or the file name would end its field early and shift
// the next (the entry would open another file than the one listed), a line
// break or NUL cannot be part of a value line, and a value longer than the
// readers' buffer would be cut inside the file field.
bool indexCanHold(const Entry& entry)
{
    for (const QString& field : {entry.name, entry.file})
        for (QChar c : field)
            if (c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.isNull())
                return false;
    return entryValue(entry).toStdString().size() <= platform::profile::kClassicValueLength;
}

}  // namespace

QString entryValue(const Entry& entry)
{
    return entry.name + QLatin1Char(',') + entry.file + QLatin1Char(',') + entry.type + QLatin1Char(',');
}

std::vector<Entry> scanFolder(const fs::path& folder, const QString& commentLine)
{
    std::vector<QString> names;
    std::error_code error;
    for (const fs::directory_entry& item : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (!item.is_regular_file(ignored) || !hasDatExtension(item.path()))
            continue;
        // A name that is no valid text would be listed as another file.
        const std::string bytes = item.path().filename().string();
        const QString name = QString::fromStdString(bytes);
        if (name.toStdString() == bytes)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const long long na = stemNumber(a);
        const long long nb = stemNumber(b);
        return na != nb ? na < nb : a < b;
    });

    std::vector<Entry> entries;
    for (const QString& name : names) {
        if (entries.size() == static_cast<std::size_t>(kMaxCameraFiles))
            break;
        const fs::path path = folder / name.toStdString();
        const std::optional<QString> first = camera_file::firstLine(path);
        if (!first || first->isEmpty() || *first != commentLine)
            continue;
        const QString cameraName = camera_file::readValue(path, "CAMERA", "NAME");
        if (cameraName.isEmpty())
            continue;
        const Entry entry{cameraName, name, camera_file::indexTypeCode(camera_file::readValue(path, "CAMERA", "TYPE"))};
        if (!indexCanHold(entry))
            continue;
        entries.push_back(entry);
    }
    return entries;
}

std::vector<Entry> read(const fs::path& indexFile)
{
    const platform::ProfileText text = platform::profile::load(indexFile);
    std::vector<Entry> entries;
    for (int key = 1; key <= kMaxCameraFiles + 1; ++key) {
        const std::optional<std::string> value = text.value(kSection, std::to_string(key));
        if (!value || value->empty())
            break;
        const QString line = QString::fromStdString(value->substr(0, platform::profile::kClassicValueLength));
        entries.push_back({line.section(QLatin1Char(','), 0, 0), line.section(QLatin1Char(','), 1, 1),
                           line.section(QLatin1Char(','), 2, 2)});
    }
    return entries;
}

QStringList rebuild(const fs::path& folder, const fs::path& indexFile, const QString& commentLine)
{
    const std::vector<Entry> found = scanFolder(folder, commentLine);
    // One write: keys of files that are gone must not survive as ghosts
    // behind a shorter list.
    platform::profile::update(indexFile, [&](platform::ProfileText& text) {
        const bool had = text.removeSection(kSection);
        if (found.empty())
            return had;  // nothing to list: no index file is made for it
        text.addSection(kSection);
        int key = 0;
        for (const Entry& entry : found)
            text.set(kSection, std::to_string(++key), entryValue(entry).toStdString());
        return true;
    });

    SessionState& s = session();
    if (!found.empty())
        s.CameraFileCount = static_cast<std::int16_t>(found.size());
    s.CameraFiles.fill(QString());
    s.CameraTypes.fill(QString());
    QStringList names;
    const std::vector<Entry> listed = read(indexFile);
    for (std::size_t i = 0; i < listed.size() && i < s.CameraFiles.size(); ++i) {
        names.append(listed[i].name);
        s.CameraFiles[i] = listed[i].file;
        s.CameraTypes[i] = listed[i].type;
    }
    return names;
}

QStringList rebuildProgramIndex()
{
    const SessionState& s = session();
    return rebuild(s.AppPath, s.AppPath / kCameraIndexFileName,
                   GetLangText(QStringLiteral("comment"), QStringLiteral("1")));
}

}  // namespace app::core::camera_index
