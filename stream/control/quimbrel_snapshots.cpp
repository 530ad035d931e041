// Snapshots of the streaming control: the shown picture as a bitmap file,
// the latest GOV as a raw MPEG-4 file, and a GOV file shown through the
// graph.

#include "stream/control/quimbrel_ctrl.h"

#include "stream/camera/gov_datagram.h"
#include "stream/control/snapshot_files.h"

#include <QWidget>

#include <chrono>
#include <thread>

namespace stream::control {

namespace {

// How long ShowMpegFile waits after a push that found `queued` planes
// waiting: nothing up to 5; about five pictures' time at 6; one picture's
// time for each waiting plane from 7 on.
std::chrono::milliseconds showPacing(int queued, std::uint8_t rateByte)
{
    struct Rate {
        std::uint8_t byte;
        int atSix;
        int perPlane;
    };
    static constexpr Rate kRates[] = {
        {camera::kRateByte30, 165, 33}, {camera::kRateByte15, 335, 67}, {camera::kRateByte7, 665, 133}};
    for (const Rate& r : kRates) {
        if (r.byte != rateByte)
            continue;
        if (queued <= 5)
            return {};
        return std::chrono::milliseconds(queued == 6 ? r.atSix : queued * r.perPlane);
    }
    return {};
}

// How long ShowMpegFile waits for the graph to take the next of the item's
// planes before it gives the wait up (a stopped graph): far above the
// slowest pacing interval, 133 ms.
constexpr std::chrono::milliseconds kShowStall{2000};

}  // namespace

std::int16_t CQuimbrelCtrl::SaveImage(const std::string& FileName)
{
    if (FileName.empty())
        return kSnapshotNoName;
    graph::Dib24 picture;
    if (!graph_.currentPicture(picture))
        return kSnapshotNoPicture;
    const std::optional<std::vector<std::uint8_t>> file = bitmapFileBytes(picture);
    if (!file)
        return kSnapshotFailed;
    return writeWholeFile(FileName, *file) ? kSnapshotOk : kSnapshotFileError;
}

std::int16_t CQuimbrelCtrl::SaveMpegImage(const std::string& FileName)
{
    if (latestGov_ < 1 || latestGov_ > 3)
        return kSnapshotFailed;
    const std::vector<std::uint8_t>& gov = govCopies_[static_cast<std::size_t>(latestGov_ - 1)];
    if (gov.empty())
        return kSnapshotFailed;
    return writeWholeFile(FileName, gov) ? kSnapshotOk : kSnapshotFileError;
}

std::int16_t CQuimbrelCtrl::ShowMpegFile(const std::string& FileName, std::int16_t /*NoTimeStamp*/)
{
    if (FileName.empty()) {
        if (widget())
            widget()->update();
        return kSnapshotNoName;
    }
    const BoundedRead read = readWholeFile(FileName, camera::kGovBufferSize);
    switch (read.status) {
    case ReadStatus::Read:
        break;
    case ReadStatus::OutOfMemory:
        return kSnapshotFailed;
    default:
        return kSnapshotFileError;
    }
    const std::vector<std::uint8_t>& gov = read.bytes;
    if (camera::checkGovSize(gov) != camera::GovCheck::Accepted)
        return kSnapshotFileError;

    const camera::GovFormat format = camera::govFormat(gov);
    if (format != camera::GovFormat{rateByte_, widthByte_, heightByte_}) {
        rateByte_ = format.rate;
        widthByte_ = format.width;
        heightByte_ = format.height;
        SetWindowSize(format.width == 10 ? 2 : 3);
        graphModeIndex_ = camera::graphModeOf(format);
        graph_.configureCameraFormat(graphModeIndex_);
    }
    pushPacedPlanes(gov);
    // The pacing lets the graph's queue hold the item's last few planes when
    // the pushes end; the item counts as shown once they have been decoded,
    // so that the picture saved next is the item's last one.
    graph_.waitForPushedPlanes(kShowStall);
    if (widget())
        widget()->update();
    return kSnapshotOk;
}

void CQuimbrelCtrl::pushPacedPlanes(std::span<const std::uint8_t> gov)
{
    for (const std::span<const std::uint8_t> plane : camera::splitVops(gov)) {
        int queued = 0;
        graph_.pushVideoSample(plane, &queued);
        const std::chrono::milliseconds wait = showPacing(queued, rateByte_);
        if (wait.count() > 0)
            std::this_thread::sleep_for(wait);
    }
}

}  // namespace stream::control
