/*
 * Creates camera connection files and reads and writes single values in them. createCameraFile has
 * newFileText compose the whole text in memory first, so a refused entry leaves nothing on disk,
 * and only then claims a number and writes. Later access goes one value at a time through
 * readValue and writeValue, and small helpers interpret the stored text. No state is kept between
 * calls: the folder's content decides which number is free.
 */
#include "app/core/camera_file.h"

#include "app/core/settings_file.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <string_view>

namespace app::core::camera_file {

namespace fs = std::filesystem;

namespace {

// Characters a camera name never holds.
constexpr QStringView kForbiddenNameCharacters = u"/\\:,;*?\"<>|";

// Control characters include line breaks, so a name cannot break its line in the file. The test
// sees one UTF-16 unit at a time.
bool allowedInName(QChar c)
{
    return !c.isNull() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format
        && c != QChar::LineSeparator && c != QChar::ParagraphSeparator && !kForbiddenNameCharacters.contains(c);
}

// The 28 alarm keys in the order in which a new file receives them, with
// their new-file values.
struct AlarmKey {
    // Owned, because the key is joined at run time; the value points to a string literal.
    std::string key;
    const char* value;
};

// The suffix loop is the outer one, so the kinds alternate: MotionAlarmMsg, Alarm1Msg, Alarm2Msg,
// then the three MsgText keys. That makes 24, and the four DAlarm keys follow as a block.
std::vector<AlarmKey> newFileAlarmKeys()
{
    static const char* const kPrefixes[] = {"MotionAlarm", "Alarm1", "Alarm2"};
    static const struct {
        const char* suffix;
        const char* value;
    } kSuffixes[] = {{"Msg", "0"},  {"MsgText", "Message"}, {"Rec", "0"}, {"RecType", "0"},
                     {"Wave", "0"}, {"WavePath", ""},       {"Exe", "0"}, {"ExePath", ""}};
    std::vector<AlarmKey> keys;
    for (const auto& suffix : kSuffixes)
        for (const char* prefix : kPrefixes)
            keys.push_back({std::string(prefix) + suffix.suffix, suffix.value});
    for (const auto& [suffix, value] : {std::pair{"Wave", "0"}, {"WavePath", ""}, {"Exe", "0"}, {"ExePath", ""}})
        keys.push_back({std::string("DAlarm") + suffix, value});
    return keys;
}

// The whole text of a new file: the comment line, then every key in the
// wizard's order, which creates the sections in that order. Either the
// text or why it cannot be made.
struct NewFileText {
    std::string text;
    std::optional<CreateError> error;
};

// TYPE takes two characters: 3 becomes "03", a longer number keeps its last two digits and an
// unknown type becomes two blanks.
NewFileText newFileText(const QString& commentLine, const NewCamera& camera, WriterForm form)
{
    platform::ProfileText text = platform::ProfileText::parse(commentLine.toStdString() + "\r\n");
    std::optional<CreateError> error;
    // After the first refusal further calls do nothing, so the error names the first bad value.
    // Only the recording folder has an error of its own.
    auto set = [&](const char* section, const char* key, const QString& value) {
        if (!error && !text.set(section, key, value.toStdString(), platform::ValueForm::Plain))
            error = std::string_view(key) == "FOLDER" ? CreateError::BadFolder : CreateError::BadValue;
    };
    set(kCameraSection, "NAME", camera.name);
    set(kCameraSection, "IPAd", camera.address);
    set(kCameraSection, "TYPE",
        camera.type ? QStringLiteral("%1").arg(*camera.type, 2, 10, QLatin1Char('0')).right(2) : QStringLiteral("  "));
    if (camera.informationKnown) {
        set(kCameraSection, "Version", QString::number(camera.version));
        const bool writeId = form == WriterForm::PlainWizard;
        if (writeId)
            set(kCameraSection, "ID", camera.id);
    }
    set(kCameraSection, "FOLDER", camera.recordingFolder);
    set(kCameraSection, "REC", camera.recordOnConnect ? QStringLiteral("1") : QStringLiteral("0"));
    // The controller wizard writes this key in every case, with the list's first entry standing
    // for no choice; externalControlName turns that text back into an empty name. The plain wizard
    // leaves the key out when there is no controller.
    if (form == WriterForm::ExternalControllerWizard)
        set(kCameraSection, "ExternalControl",
            camera.externalControl.isEmpty() ? camera.externalControlFirstEntry : camera.externalControl);
    else if (!camera.externalControl.isEmpty())
        set(kCameraSection, "ExternalControl", camera.externalControl);
    if (camera.dialup) {
        set(kConnectionSection, "DIALUP", QStringLiteral("1"));
        set(kDialupSection, "CONNECT", camera.dialupEntry);
        set(kDialupSection, "AUTOCONNECT", camera.autoConnect ? QStringLiteral("1") : QStringLiteral("0"));
    } else {
        // The plain wizard spells the LAN key in lower case; the names
        // match without regard to case.
        set(kConnectionSection, form == WriterForm::ExternalControllerWizard ? "DIALUP" : "dialup",
            QStringLiteral("0"));
    }
    for (const AlarmKey& alarm : newFileAlarmKeys())
        set(kAlarmSection, alarm.key.c_str(), QString::fromLatin1(alarm.value));
    set(kStepSection, "pantil", QStringLiteral("10"));
    // The text is dropped on an error, so a partly filled file cannot be written.
    if (error)
        return {{}, error};
    return {text.serialize(), std::nullopt};
}

bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so each round goes on from `done`. An
        // interrupted call is repeated; a return of 0 counts as failure, which prevents an endless
        // loop.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Tries this many numbers past the first before giving up: far more than
// the 256 files the program keeps.
constexpr int kNumberAttempts = 100000;

}  // namespace

QString fileName(int number)
{
    return QStringLiteral("%1%2%3").arg(QLatin1String(kStem)).arg(number).arg(QLatin1String(kExtension));
}

bool isValidCameraName(const QString& name)
{
    // "." and ".." consist of allowed characters but mean folders in a path, so they are refused
    // by name.
    if (name.isEmpty() || name.size() > kNameMaxLength || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name)
        if (!allowedInName(c))
            return false;
    return true;
}

QString cleanCameraName(const QString& text)
{
    QString kept;
    for (QChar c : text)
        if (allowedInName(c))
            kept.append(c);
    // Cutting comes after the filtering, so dropped characters do not use up the length. The
    // result can still be empty or "..", which isValidCameraName refuses.
    return kept.left(kNameMaxLength);
}

bool readable(const fs::path& file)
{
    std::error_code error;
    // Opening a folder for reading would succeed, so the file type is checked first. The error
    // argument keeps a failed lookup from throwing.
    if (file.empty() || !fs::is_regular_file(file, error))
        return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString readValue(const fs::path& file, const char* section, const char* key, int buffer)
{
    return settings::readValue(file, section, key, QString(), buffer);
}

bool writeValue(const fs::path& file, const char* section, const char* key, const QString& value)
{
    return platform::profile::writeString(file, section, key, value.toStdString(), platform::ValueForm::Plain);
}

bool alarmFlagOn(const QString& value)
{
    return settings::leadingNumber(value) != 0.0;
}

QString externalControlName(const QString& value, const QString& firstEntryText)
{
    // An empty name means no controller, the reverse of what newFileText stores.
    return value == firstEntryText ? QString() : value;
}

QString indexTypeCode(const QString& typeValue)
{
    // Only the first two characters count. "03" stays "03", while "00" gives "99" like any number
    // not above zero.
    const int number = platform::profile::parseInt(typeValue.left(2).toStdString());
    if (number <= 0)
        return QStringLiteral("99");
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

CreateResult createCameraFile(const fs::path& folder, int fileCount, const QString& commentLine,
                              const NewCamera& camera, WriterForm form)
{
    if (!isValidCameraName(camera.name))
        return {std::nullopt, CreateError::BadName};
    const NewFileText file = newFileText(commentLine, camera, form);
    if (file.error)
        return {std::nullopt, file.error};
    // With 3 files the search starts at 4; a negative count starts it at 1. Numbers already taken
    // are stepped over, so gaps in the numbering do no harm.
    const int first = fileCount + 1 > 0 ? fileCount + 1 : 1;
    for (int number = first; number < first + kNumberAttempts; ++number) {
        const std::string name = fileName(number).toStdString();
        if (platform::paths::findIgnoringCase(folder, name))
            continue;  // another spelling of the name is the same file to the program
        const fs::path path = folder / name;
        // O_EXCL makes the check and the creation one step: if another process takes the name
        // after the lookup, EEXIST leads to the next number and its file is not overwritten. Mode
        // 0600 limits access to the owner.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            // Other errors, such as a folder without write permission, would recur with each
            // number, so the search ends here.
            return {std::nullopt, CreateError::CannotCreate};
        }
        const bool written = writeAll(fd, file.text);
        // close can report a delayed write error, so its result counts too. It runs before the
        // test so that the descriptor is released after a failed write as well.
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            std::error_code ignored;
            // A half-written file would keep its number taken and could be read as a camera.
            fs::remove(path, ignored);
            return {std::nullopt, CreateError::CannotCreate};
        }
        return {Created{path, number}, std::nullopt};
    }
    return {std::nullopt, CreateError::NoFreeNumber};
}

std::optional<QString> firstLine(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    // An empty file gives no value, whereas a file that begins with a blank line gives an empty
    // string.
    if (!std::getline(in, line) && line.empty())
        return std::nullopt;
    // The stream is binary and new files end their lines with "\r\n", so the carriage return is
    // still attached.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

}  // namespace app::core::camera_file
