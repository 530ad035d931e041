#include "app/liveview/snapshot_taking.h"

#include "app/core/forms.h"
#include "app/core/hosted_control.h"
#include "app/core/numbered_messages.h"
#include "app/core/session_state.h"
#include "app/liveview/frm_Main_ControlBig.h"
#include "app/liveview/frm_snapshot.h"
#include "app/liveview/snapshot_files.h"
#include "app/liveview/snapshot_slots.h"

namespace app::liveview {

namespace fs = std::filesystem;

namespace {

constexpr int kMessageAllSlotsTaken = 205;

std::uint64_t mainWindowHandle()
{
    QWidget* main = core::forms::loaded<frm_Main_ControlBig>();
    return main ? static_cast<std::uint64_t>(main->winId()) : 0;
}

// A slot's name reaches the file system only as a plain file name.
bool plainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar::Null);
}

}  // namespace

bool snapshotSlotFree()
{
    return lowestFreeSlot(core::session().SnapSlotUsed) != 0;
}

fs::path snapshotTempFile(int slot)
{
    const core::SessionState& s = core::session();
    if (slot < 1 || slot > kSnapshotSlotCount)
        return {};
    const QString& name = s.SnapFileNames[static_cast<std::size_t>(slot)];
    if (!plainName(name))
        return {};
    return s.AppPath / (name + QLatin1String(kSnapshotTempExtension)).toStdString();
}

int TakeSnapshot()
{
    core::SessionState& s = core::session();
    const int slot = lowestFreeSlot(s.SnapSlotUsed);
    if (slot == 0 || !s.Connected)
        return 0;
    const bool mpeg = s.MpegMode == 1;
    s.SnapFileNames[static_cast<std::size_t>(slot)] = snapshotTempName(mpeg, mainWindowHandle(), slot);
    const fs::path file = snapshotTempFile(slot);
    // The file exists, private, before the control writes into it; a
    // failure here shows as the control's failure to write.
    createPrivateSnapshotFile(file);
    core::HostedControl* live = mpeg ? core::Quimbrel1() : core::Lumo1();
    s.Result = live ? live->call("SaveImage", {file.string()}) : core::kCallFailed;
    s.Result = 0;

    const QString formName = snapshotFormName(slot);
    // A window of a free slot is never loaded; one left over goes first, so
    // that the load below runs afresh.
    core::forms::unload(formName);
    core::forms::setLoader(formName, [formName] { return new frmSnap(formName); });
    auto* window = core::forms::get<frmSnap>(formName);
    if (!window || window->closedWhileLoading()) {
        core::forms::unload(formName);
        return 0;
    }
    window->show();
    s.SnapSlotUsed[static_cast<std::size_t>(slot)] = -1;
    if (!snapshotSlotFree())
        core::ShowMessage(kMessageAllSlotsTaken);
    return slot;
}

}  // namespace app::liveview
