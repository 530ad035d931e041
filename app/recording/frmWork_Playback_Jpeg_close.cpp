// The JPEG player: Save As of the shown frame.

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/safe_file_move.h"
#include "app/core/session_state.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/player_link.h"
#include "app/recording/playback_state.h"
#include "platform/presenter/presenter.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace app::recording {

namespace {

namespace fs = std::filesystem;

constexpr int kMessageReplaceFile = 201;

fs::path pathOf(const QString& file)
{
    return fs::path(QFile::encodeName(file).toStdString());
}


}  // namespace

void frmWork_Playback_Jpeg::Mn_SaveAs_Click()
{
    const core::SessionState& s = core::session();
    // The replace question is the player's own (below).
    const std::optional<QString> chosen = platform::presenter::chooseSaveFile(
        this, QString(), QString::fromStdString(s.AppPath.string()), QStringLiteral("JPEG(*.jpg)"), false);
    if (chosen && !chosen->isEmpty() && !m_FrameTmpFile.isEmpty()) {
        // The frame file moves, never copied; its old name stays in
        // m_FrameTmpFile and names nothing from now on. An existing file is
        // replaced only when the operator agrees, and never lost.
        core::saveSnapshotFile(pathOf(m_FrameTmpFile), pathOf(*chosen), [&chosen] {
            return core::ShowMessage(kMessageReplaceFile, *chosen) == core::kAnswerOk;
        });
    }
    std::error_code ignored;
    if (!s.AppPath.empty())
        fs::current_path(s.AppPath, ignored);
}

}  // namespace app::recording
