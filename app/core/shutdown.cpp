#include "app/core/shutdown.h"

#include "app/core/forms.h"
#include "app/core/session_state.h"
#include "app/core/settings_file.h"
#include "app/core/start_up.h"

#include <QCoreApplication>

#include <system_error>

namespace app::core {

namespace fs = std::filesystem;

namespace {

void removeQuietly(const fs::path& file)
{
    std::error_code ignored;
    fs::remove(file, ignored);
}

// A snapshot slot's name becomes part of a path only as a plain file name:
// a name with a separator or "." / ".." would reach beyond the folder.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar::Null);
}

}  // namespace

void deleteProgramTempFiles(const fs::path& programFolder)
{
    const SessionState& s = session();
    for (int slot = 1; slot <= kSnapshotSlots; ++slot) {
        const QString& name = s.SnapFileNames[static_cast<std::size_t>(slot)];
        if (!plainName(name))
            continue;
        removeQuietly(programFolder / (name + QStringLiteral(".bmp")).toStdString());
        removeQuietly(programFolder / (name + QStringLiteral(".$$$")).toStdString());
    }
    removeQuietly(programFolder / kCameraIndexFileName);
}

void lowerRunningCount(const fs::path& settingsIni)
{
    const double current = settings::leadingNumber(settings::readValue(settingsIni, "MultiBoot", "Current",
                                                                       QStringLiteral("0")));
    const auto lowered = settings::roundToInt32(current - 1);
    settings::writeValue(settingsIni, "MultiBoot", "Current",
                         QString::number(lowered && *lowered > 0 ? *lowered : 0));
}

void endProgram()
{
    const SessionState& s = session();
    deleteProgramTempFiles(s.AppPath);
    lowerRunningCount(s.SettingsIni);
    forms::unload(QStringLiteral("frmHide_MsgBox"));
    // Queued, so that the closing window finishes its close first; exit, not
    // quit, since quit would offer every window a close it could refuse.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace app::core
