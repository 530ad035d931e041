#pragma once
// The camera index file inf.$$$ of the program folder: section "filename",
// keys "1" to "N", each value NAME "," FILE "," TT "," for one camera
// connection file of the folder. The main control window rebuilds it and
// fills its camera list and the session's camera tables from it.

#include <QString>
#include <QStringList>

#include <filesystem>

namespace app::core::camera_index {

inline constexpr const char* kSection = "filename";

struct Entry {
    QString name;
    QString file;  // the file name without folder
    QString type;  // two digits, "99" when not known
};

// The index value of one entry, with its trailing comma.
QString entryValue(const Entry& entry);

// The camera connection files of `folder` that the list takes: every
// "*.dat" (extension in any case) whose first line is `commentLine` exactly
// (and not empty) and whose [camera] NAME is not empty, ordered by the
// number in the file name (lumo2.dat before lumo10.dat), then by name. At
// most 256: further files are left out. A file whose entry the index cannot
// hold as it is (a comma, line break or NUL in the camera name or the file
// name, a file name that is no valid text, an entry longer than the
// readers' 255 bytes) is left out, never split.
std::vector<Entry> scanFolder(const std::filesystem::path& folder, const QString& commentLine);

// Rebuilds `indexFile` from the files of `folder`: the section is cleared
// and the entries written as keys 1 to N, then read back into the session
// (CameraFiles, CameraTypes; CameraFileCount when N is not 0). Returns the
// camera names in list order.
QStringList rebuild(const std::filesystem::path& folder, const std::filesystem::path& indexFile,
                    const QString& commentLine);

// rebuild() for the program: the camera files of the program folder into
// its index file inf.$$$, marked by the UI text [comment] 1.
QStringList rebuildProgramIndex();

// The entries of the index from key "1" up to the first empty or missing
// key, at most 257.
std::vector<Entry> read(const std::filesystem::path& indexFile);

}  // namespace app::core::camera_index
