#pragma once
// The browser's folder view and its list of mounted file systems (the
// places a drive list offered): the folder view shows the parent entry and
// the subfolders of its folder; activating one moves there. Every change of
// its folder, by the user or by code, emits changed().

#include <QComboBox>
#include <QListWidget>
#include <QString>

namespace app::recording {

class FolderList : public QListWidget {
    Q_OBJECT

public:
    explicit FolderList(QWidget* parent = nullptr);

    // The folder shown, absolute, without a trailing "/" (except "/").
    QString path() const { return path_; }
    // Moves to `folder`; false (nothing changes) when it is not a folder
    // that can be read.
    bool setPath(const QString& folder);

signals:
    void changed();

private:
    void fill();

    QString path_;
};

// The mount point holding `path` (the "drive" of a folder).
QString mountOf(const QString& path);

// The mounted file systems that hold files (no kernel or device file
// systems), sorted by their mount point.
QStringList mountedFolders();

}  // namespace app::recording
