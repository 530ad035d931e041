/*
 * Turns the command line into the text to show: messageNumber yields a key, uiTextFile finds the
 * file, and waitText reads it. Each step has a fallback, so bad input ends in the general text or
 * an empty string.
 */
#include "ovrel/wait_notice_text.h"

#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"

namespace ovrel {

namespace fs = std::filesystem;

int messageNumber(const QStringList& arguments)
{
    if (arguments.size() < 2)
        return 0;
    bool ok = false;
    // " 7 " gives 7, while "-3" and "abc" both give 0.
    const int number = arguments.at(1).trimmed().toInt(&ok);
    return ok && number >= 0 ? number : 0;
}

fs::path uiTextFile(const fs::path& programFolder, const fs::path& installFolder)
{
    for (const fs::path& folder : {programFolder, installFolder}) {
        if (folder.empty())
            continue;
        const auto localize = platform::paths::findIgnoringCase(folder, "localize");
        if (!localize)
            continue;
        const auto file = platform::paths::findIgnoringCase(*localize, "Lumo.ini");
        std::error_code ec;
        if (file && fs::is_regular_file(*file, ec))
            return *file;
    }
    return {};
}

QString waitText(const fs::path& uiText, int number)
{
    if (uiText.empty())
        return {};
    // A missing or empty text for number falls through to key 0.
    for (const int key : {number, 0}) {
        const std::string text = platform::profile::readString(uiText, "WAIT_A", std::to_string(key));
        if (!text.empty())
            return QString::fromStdString(text);
    }
    return {};
}

}  // namespace ovrel
