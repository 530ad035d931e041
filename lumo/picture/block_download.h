#pragma once
// Block downloads of camera-side files over the command channel: the card's
// file list, one recorded file and the motion-detection reference image.
// Each is opened by its own command (195, 196, 130); the camera then sends
// the block as page packets under the opening request's sequence number
// (the reference image a header packet first). Pages that do not come are
// asked for again and the camera releases the block, exactly as for a
// frame of the live picture (PageRequester); the pages are put together by
// the same PageAssembler, with the limits of a block.
//
// Everything a packet says is checked: a page count above 65,000, a total
// length beyond the kind's buffer (3 MiB for the list and the image,
// 100 MiB for a recorded file), page data longer than the datagram and a
// header block longer than 1024 bytes fail the transfer.
//
// Local files: the list and the image go to the file the host names, which
// they replace (that is their job). A recorded file takes its name from
// the camera: only its plain file name (separators, "." and ".." made
// harmless) is used, inside the folder the host names, and an existing
// file there is never replaced. A file that cannot be created or written is
// a failure (kLocalFileFailed), never a success.
//
// The transfers run on the caller's thread and hold the channel's command
// lock while the pages come; no live download may run at the same time.

#include "lumo/camera/camera_commands.h"
#include "lumo/picture/page_requests.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace lumo {

enum BlockDownloadCode : int {
    kBlockTransferFailed = -100,
    kBlockNoFiles = -111,
    kLocalFileFailed = -120,
};

inline constexpr std::uint16_t kFileListTransferId = 0xEEEE;
inline constexpr std::uint16_t kRecordedFileTransferId = 0xFFFF;
inline constexpr std::uint16_t kReferenceImageTransferId = 0xDDDD;
inline constexpr std::size_t kSmallBlockLimit = 3 * 1024 * 1024;
inline constexpr std::size_t kRecordedFileLimit = 100 * 1024 * 1024;
inline constexpr std::size_t kBlockHeaderMax = 1024;

class BlockDownloader {
public:
    explicit BlockDownloader(CameraCommands& channel) : channel_(channel) {}

    // 10 written; -200 not connected; the opening's status (u16 at 6) when
    // it is not 1; -111 the card holds no file (nothing written); -100 the
    // transfer failed; -120 the local file failed.
    int DownloadFileList(std::uint32_t& fileCount, const std::filesystem::path& localFile,
                         std::uint16_t burstCount, std::uint16_t burstInterval);
    // 0 written to folder/plainName(cameraName); -200; -100 a name longer
    // than the camera's 32-byte field (nothing sent); the opening's word
    // when it is not 0 (1 refused), else its status (u16 at 6) when that
    // is neither 1 (sending) nor 0 (2 no such file); -100 the transfer
    // failed; -120 the local file failed (also when it exists already).
    // The pages are waited for fileTimeoutMs each.
    int DownloadRecordedFile(std::string_view cameraName, const std::filesystem::path& folder,
                             std::uint16_t burstCount, std::uint16_t burstInterval, int fileTimeoutMs);
    // 1 written; -200; the opening's status (i16 at 6) when it is not 1;
    // -100 the transfer failed (also when the first datagram is no header
    // packet); -120 the local file failed.
    int DownloadReferenceImage(const std::filesystem::path& localFile);

    // Why the last transfer failed: -20 a page is gone, -1 no answer, or
    // the refusal of a resend request; 0 otherwise.
    int endCode() const { return endCode_; }
    // Where the last recorded file went (empty before one).
    const std::filesystem::path& lastLocalFile() const { return lastLocalFile_; }
    std::uint16_t lastSequence() const { return lastSequence_; }

    // The local name of a camera-side file: its plain file name.
    static std::string localNameOf(std::string_view cameraName);
    // Writes bytes to path: replacing an existing file, or only as a new
    // file. False when the file cannot be created or fully written; a file
    // that was opened but not fully written is removed.
    static bool writeLocalFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool replace);

private:
    class LockHold;
    // Receives the pages of the transfer opened last (the caller holds the
    // command lock, which this releases before the block is released), asks
    // again for missing ones and releases the block. The block's bytes in
    // `block`, or -100.
    int receiveBlock(std::uint16_t transferId, std::size_t limit, std::vector<std::uint8_t>& block, LockHold& lock);
    // The reference image's header packet: 0 with the header, or -100.
    int receiveHeader(std::vector<std::uint8_t>& header);

    CameraCommands& channel_;
    int endCode_ = 0;
    std::uint16_t lastSequence_ = 0;
    std::filesystem::path lastLocalFile_;
    std::vector<std::uint8_t> packet_;
};

}  // namespace lumo
