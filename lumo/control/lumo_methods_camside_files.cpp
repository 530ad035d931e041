// The camera control's downloads of camera-side files (the card's file
// list, a recorded file, the reference image) and the discovery searches.

#include "lumo/control/lumo_ctrl.h"

#include <algorithm>
#include <system_error>

namespace lumo {

std::filesystem::path CLumoCtrl::downloadFolder() const
{
    // An explicitly set folder wins. Otherwise the process's current directory is looked up at
    // each call, so the result can change between downloads if the process changes directory.
    if (!downloadFolder_.empty())
        return downloadFolder_;
    // The error_code overload reports a failed lookup through this variable instead of throwing.
    // The relative path "." is then returned.
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::filesystem::path(".") : current;
}

std::int16_t CLumoCtrl::GetLocalFilelist(std::int32_t& FileCount, const std::string& FilePass,
                                         std::int16_t BurstCount, std::int16_t BurstInterval)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        if (FilePass.empty())
            return kStatusFailed;  // nowhere to write the list
        BlockDownloader download(camera);
        std::uint32_t count = 0;
        const int result = download.DownloadFileList(count, FilePass, static_cast<std::uint16_t>(BurstCount),
                                                     static_cast<std::uint16_t>(BurstInterval));
        // Both success codes publish the count, since a card without files also counts as success.
        // On any other result FileCount is left as the caller passed it.
        if (result == 10 || result == kBlockNoFiles)
            FileCount = static_cast<std::int32_t>(count);
        // Here 10 is success and 0 is a camera failure, the reverse of GetLocalRecFile, where 0 is
        // success. The tables must stay separate.
        return mapCommandResult(result, {{10, kStatusOk},
                                         {kBlockNoFiles, kStatusOk},
                                         {2, kStatusRefused},
                                         {0, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::GetLocalRecFile(const std::string& Filename, std::int16_t BurstCount,
                                        std::int16_t BurstInterval, std::int32_t FileGetTimeOut)
{
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        BlockDownloader download(camera);
        // The caller gives only a file name. The target directory comes from downloadFolder(),
        // unlike GetLocalFilelist and SaveReferenceImage, which take their destination from the
        // caller.
        const int result =
            download.DownloadRecordedFile(Filename, downloadFolder(), static_cast<std::uint16_t>(BurstCount),
                                          static_cast<std::uint16_t>(BurstInterval), FileGetTimeOut);
        return mapCommandResult(result, {{0, kStatusOk}, {1, kStatusRefused}, {2, kStatusCameraFailure}});
    });
}

std::int16_t CLumoCtrl::SaveReferenceImage(const std::string& Filename)
{
    // Checked ahead of the name, so an empty Filename without a camera reports kStatusFailed and
    // not an argument error.
    if (!camera_)
        return kStatusFailed;
    if (Filename.empty())
        return kStatusArgument1OutOfRange;
    return withCameraChannel([&](CLumoCamera& camera) -> std::int16_t {
        BlockDownloader download(camera);
        const int result = download.DownloadReferenceImage(Filename);
        // Negative results end here as kStatusFailed and do not reach the table below, in which 1,
        // not 0, is success.
        if (result < 0)
            return kStatusFailed;
        return mapCommandResult(result, {{1, kStatusOk}, {3, kStatusRefused}}, kStatusCameraFailure);
    });
}

namespace {

std::span<std::uint8_t> searchList(std::span<std::uint8_t> list, std::int16_t bufferSize)
{
    // The list is what the caller's size names and its buffer holds.
    const std::size_t size = bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0;
    // The smaller of the two sizes is needed because span::first requires a count no larger than
    // the span. A BufferSize of 100 over a 64-byte buffer gives 64 bytes, 40 gives 40, and zero or
    // a negative size gives an empty list.
    return list.first(std::min(size, list.size()));
}

}  // namespace

std::int16_t CLumoCtrl::SearchTALMYRE(std::span<std::uint8_t> IPList, std::int16_t BufferSize, std::int16_t& Number,
                                      std::int16_t Timeout)
{
    if (!camera_)
        return kStatusFailed;
    int count = 0;
    // The search gets the camera object directly and does not go through withCameraChannel, which
    // is why the null check above has to be made here.
    const int result = searchDiscovery(*camera_, DiscoveryKind::Cameras, searchList(IPList, BufferSize), count, Timeout);
    // Number is written whether or not the search succeeded, so after a failure it holds whatever
    // count was reached, starting from 0.
    Number = static_cast<std::int16_t>(count);
    return result == kOk ? kStatusOk : kStatusFailed;
}

std::int16_t CLumoCtrl::SearchMulticastIP(std::span<std::uint8_t> IPList, std::int16_t BufferSize,
                                          std::int16_t& Number, std::int16_t Timeout)
{
    if (!camera_)
        return kStatusFailed;
    int count = 0;
    // Same steps as SearchTALMYRE with the other discovery kind, so a change to the list bounds or
    // the status mapping belongs in both.
    const int result =
        searchDiscovery(*camera_, DiscoveryKind::Multicast, searchList(IPList, BufferSize), count, Timeout);
    Number = static_cast<std::int16_t>(count);
    return result == kOk ? kStatusOk : kStatusFailed;
}

}  // namespace lumo
