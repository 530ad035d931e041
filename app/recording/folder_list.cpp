/*
 * Shows the subfolders of one folder and moves between folders, and works out mount points for a
 * drive choice. Activating an entry builds an absolute target and hands it to setPath(), which
 * checks it, stores it in path_, refills the list and then emits changed().
 */
#include "app/recording/folder_list.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace app::recording {

namespace {

constexpr const char* kParentEntry = "..";

}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (!item)
            return;
        const QString name = item->text();
        // From "/media/card", the entry ".." leads to "/media" and the entry "clips" to
        // "/media/card/clips".
        const QString target = name == QLatin1String(kParentEntry) ? QFileInfo(path_).dir().absolutePath()
                                                                    : QDir(path_).absoluteFilePath(name);
        setPath(target);
    });
}

bool FolderList::setPath(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable() || !QDir(folder).isReadable())
        return false;
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // Setting the same folder again still refills the list, which picks up new subfolders, but
    // emits nothing. The signal comes after fill(), so a receiver finds path and entries already
    // matching.
    const bool moved = absolute != path_;
    path_ = absolute;
    fill();
    if (moved)
        emit changed();
    return true;
}

void FolderList::fill()
{
    clear();
    const QDir dir(path_);
    if (!dir.isRoot())
        addItem(QLatin1String(kParentEntry));
    addItems(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name));
}

QString mountOf(const QString& path)
{
    const QStorageInfo storage(path);
    return storage.isValid() ? storage.rootPath() : QStringLiteral("/");
}

QStringList mountedFolders()
{
    QStringList folders;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        const QString root = storage.rootPath();
        if (!storage.isValid() || !storage.isReady())
            continue;
        if (root.startsWith(QLatin1String("/proc")) || root.startsWith(QLatin1String("/sys")) ||
            root.startsWith(QLatin1String("/dev")))
            continue;
        // A mount point can appear more than once when file systems are stacked on it; it is
        // listed once.
        if (!folders.contains(root))
            folders.append(root);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

}  // namespace app::recording
