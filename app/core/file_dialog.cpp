/*
 * Runs the file and folder choosers and remembers one folder for the whole process. ShowFileDialog
 * turns the caller's NUL-separated filter into Qt's form, hands the remembered folder to the
 * presenter and replaces it only after a path that is not blank comes back. BrowseForFolder
 * neither reads nor changes that folder.
 */
#include "app/core/file_dialog.h"

#include "app/core/text_helpers.h"
#include "platform/presenter/presenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <optional>

namespace app::core {

namespace {

QString& folderOfLastFile()
{
    static QString folder;
    return folder;
}

}  // namespace

QString nameFiltersFrom(const QString& filter)
{
    QStringList parts = filter.split(QChar(u'\0'));
    QStringList filters;
    // "Sounds", NUL, "*.wav;*.mp3", NUL splits into three parts, the last one empty: i = 0 gives
    // "Sounds (*.wav *.mp3)", and i = 2 ends the loop because a description without a partner is
    // not read.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (patterns.isEmpty())
            continue;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            filters.append(description);
        else if (description.isEmpty())
            filters.append(QStringLiteral("(%1)").arg(patterns));
        else
            filters.append(QStringLiteral("%1 (%2)").arg(description, patterns));
    }
    return filters.join(QStringLiteral(";;"));
}

QString ShowFileDialog(int mode, QWidget* owner, const QString& title, const QString& filter)
{
    QString& folder = folderOfLastFile();
    // This fills the shared variable itself, so even a cancelled first dialog leaves the current
    // folder recorded.
    if (folder.isEmpty())
        folder = QDir::currentPath();
    QCoreApplication::processEvents();

    std::optional<QString> chosen;
    if (mode == kOpenFile)
        chosen = platform::presenter::chooseOpenFile(owner, title, folder, nameFiltersFrom(filter));
    else if (mode == kSaveFile)
        chosen = platform::presenter::chooseSaveFile(owner, title, folder, nameFiltersFrom(filter));
    else
        return {};
    if (!chosen)
        return {};
    const QString path = TrimBlanks(*chosen);
    if (path.isEmpty())
        return {};
    folder = DirectoryOf(path);
    return path;
}

QString fileDialogFolder()
{
    return folderOfLastFile();
}

void resetFileDialogFolderForTests()
{
    folderOfLastFile().clear();
}

QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder)
{
    const QString start =
        !startFolder.isEmpty() && QFileInfo::exists(startFolder) ? startFolder : QDir::homePath();
    const std::optional<QString> chosen = platform::presenter::chooseFolder(owner, title, start);
    if (!chosen)
        return {};
    const QFileInfo info(*chosen);
    // A path that is not an existing folder is answered like a cancel.
    return info.isDir() ? *chosen : QString();
}

}  // namespace app::core
