/*
 * Fetches a block from the camera in three stages: an opening command whose reply decides whether
 * anything follows, the collection of page packets with missing ones requested again, and the
 * write to a local file. The three Download methods differ in command, size limit and file
 * handling, and share receiveBlock for the pages. The command lock is taken after the opening
 * exchange and given up before the camera is told that the block is done. endCode_ is cleared at
 * the start of a transfer and packet_ is reused for successive datagrams, so one object runs one
 * transfer at a time.
 */
#include "lumo/picture/block_download.h"

#include "lumo/camera/result_codes.h"
#include "lumo/camera/wire.h"
#include "platform/paths/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace lumo {

namespace {

constexpr std::uint16_t kHeaderPacketMark = 251;
constexpr std::size_t kCameraNameField = 32;
constexpr std::uint16_t kStatusSending = 1;

}  // namespace

// Holds the command lock from construction until release() or the end of
// the scope.
class BlockDownloader::LockHold {
public:
    explicit LockHold(CommandChannel& channel) : channel_(channel) { channel_.LockPackSemaphore(1); }
    ~LockHold() { release(); }
    void release()
    {
        // The flag lets release() run twice: after an early release in receiveBlock the destructor
        // does not unlock again.
        if (held_) {
            held_ = false;
            channel_.LockPackSemaphore(2);
        }
    }

private:
    CommandChannel& channel_;
    bool held_ = true;
};

namespace {

// The channel's reply time-out for the pages, restored at the end.
class ReplyWait {
public:
    ReplyWait(CommandChannel& channel, int ms) : channel_(channel), previous_(channel.replyTimeout())
    {
        channel_.setReplyTimeout(ms);
    }
    // Runs on every way out of the scope, so a failed transfer also leaves later commands their
    // usual time-out.
    ~ReplyWait() { channel_.setReplyTimeout(previous_); }

private:
    CommandChannel& channel_;
    int previous_;
};

}  // namespace

std::string BlockDownloader::localNameOf(std::string_view cameraName)
{
    return platform::paths::plainFileName(cameraName);
}

bool BlockDownloader::writeLocalFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                     bool replace)
{
    // O_EXCL makes the open fail on an existing file, while O_TRUNC empties it. O_NOFOLLOW refuses
    // a symbolic link as the last part of the path in both cases.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (replace ? O_TRUNC : O_EXCL);
    const int fd = ::open(path.c_str(), flags, 0600);
    // Returns ahead of the unlink below, so an existing file that O_EXCL refused stays untouched.
    if (fd < 0)
        return false;
    std::size_t written = 0;
    bool whole = true;
    while (whole && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is simply repeated; a short one advances written and the loop sends
        // the rest.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0)
            whole = false;
        else
            written += static_cast<std::size_t>(n);
    }
    // close stands first so that the descriptor is closed even after a failed write. Its own error
    // counts as well, since some write errors surface only there.
    whole = ::close(fd) == 0 && whole;
    // A file this call opened but could not complete is no copy of the
    // block: it goes, so that no part of one is taken for the whole or
    // stands in the way of the next transfer.
    if (!whole)
        ::unlink(path.c_str());
    return whole;
}

int BlockDownloader::receiveHeader(std::vector<std::uint8_t>& header)
{
    if (channel_.cl_rack_ack(packet_) != kOk)
        return kBlockTransferFailed;
    const wire::Reply packet(packet_);
    const auto length = packet.i16(4);
    // A missing field is rejected too, as an empty optional compares unequal to the mark. A length
    // of 0 passes and gives an empty header.
    if (packet.u16(2) != kHeaderPacketMark || !length || *length < 0 ||
        static_cast<std::size_t>(*length) > kBlockHeaderMax)
        return kBlockTransferFailed;
    const auto block = packet.span(8, static_cast<std::size_t>(*length));
    if (!block)
        return kBlockTransferFailed;
    // Copied out because packet_ is overwritten by the pages that follow.
    header.assign(block->begin(), block->end());
    return kOk;
}

int BlockDownloader::receiveBlock(std::uint16_t transferId, std::size_t limit, std::vector<std::uint8_t>& block,
                                  LockHold& lock)
{
    using Outcome = PageAssembler::Outcome;
    // Zeroed on demand: only the pages a block really has are touched.
    std::unique_ptr<std::uint8_t, decltype(&std::free)> buffer(static_cast<std::uint8_t*>(std::calloc(limit, 1)),
                                                              &std::free);
    // calloc reports a lack of memory as null, which becomes a failed transfer instead of an
    // exception.
    if (!buffer)
        return kBlockTransferFailed;
    PageAssembler pages(kBlockPageLimits);
    pages.reset(std::span(buffer.get(), limit));
    PageRequester requests(channel_, lastSequence_);

    bool failed = false;
    int counted = 0;
    // The page count is unknown until the assembler has started, so the general maximum bounds the
    // loop until then. Each received datagram counts, even a damaged or foreign one: with 10 pages
    // and one foreign packet among the first 10, the loop ends with a page still missing, and
    // resendMissing has to ask for it.
    while (!failed && counted < (pages.started() ? pages.pageCount() : kBlockPageLimits.maxPages)) {
        // A failed receive only ends the collection; if some pages came, the rest can still be
        // requested below.
        if (channel_.cl_rack_ack(packet_) != kOk)
            break;
        ++counted;
        switch (pages.accept(packet_)) {
        case Outcome::Placed:
        case Outcome::KeptAside:
        case Outcome::Damaged:  // a lost page: asked for again below
        case Outcome::Foreign:
            break;
        case Outcome::Dropped:
        case Outcome::Overflow:
        case Outcome::BadLength:
            failed = true;
            break;
        }
    }
    if (failed || !pages.started()) {
        // Silence is recorded as no reply, whereas a packet the assembler rejected leaves endCode_
        // as it was.
        if (!failed)
            endCode_ = kNoReply;
        return kBlockTransferFailed;
    }
    if (requests.resendMissing(pages, transferId, packet_, endCode_) != PageRequester::Resend::Done)
        return kBlockTransferFailed;
    // Only a complete block gets here. The failure returns above leave the unlocking to the
    // destructor of the caller's LockHold.
    lock.release();
    requests.scmd_block_data(transferId, packet_);
    pages.clearGaps();
    // The buffer has the size of the limit, so only the block's real length is copied before it is
    // freed.
    block.assign(buffer.get(), buffer.get() + pages.totalLength());
    return kOk;
}

int BlockDownloader::DownloadFileList(std::uint32_t& fileCount, const std::filesystem::path& localFile,
                                      std::uint16_t burstCount, std::uint16_t burstInterval)
{
    if (!channel_.isConnected())
        return kNotConnected;
    endCode_ = 0;
    std::array<std::uint8_t, CommandChannel::kReplyBufferSize> opening{};
    std::uint32_t count = 0;
    const int status = channel_.scmd_get_local_rec_file_list(burstCount, burstInterval, opening, count);
    if (status < 0)
        return status;
    if (status != kStatusSending)
        return status;
    // Set as soon as the camera announces the list, so the caller has the count even if the
    // transfer then fails. The returns above leave the argument unchanged.
    fileCount = count;
    if (count == 0)
        return kBlockNoFiles;

    LockHold lock(channel_);
    std::vector<std::uint8_t> block;
    if (receiveBlock(kFileListTransferId, kSmallBlockLimit, block, lock) != kOk)
        return kBlockTransferFailed;
    return writeLocalFile(localFile, block, true) ? 10 : kLocalFileFailed;
}

int BlockDownloader::DownloadRecordedFile(std::string_view cameraName, const std::filesystem::path& folder,
                                          std::uint16_t burstCount, std::uint16_t burstInterval, int fileTimeoutMs)
{
    if (!channel_.isConnected())
        return kNotConnected;
    // A name of exactly 32 bytes still passes.
    if (cameraName.size() > kCameraNameField)
        return kBadArgument;
    endCode_ = 0;
    const std::string localName = localNameOf(cameraName);
    const std::filesystem::path target = folder / localName;

    std::array<std::uint8_t, CommandChannel::kReplyBufferSize> opening{};
    const int sent = channel_.scmd_get_local_recfile(cameraName, burstCount, burstInterval, opening);
    if (sent < 0)
        return sent;
    // The reply's word refuses (1) or fails the command; with the word 0
    // the status at 6 tells whether the camera sends the file: 1 (or a
    // field left 0 or out) it does, any other value is why it does not (2
    // no such file).
    const wire::Reply reply(opening);
    const auto word = reply.i16(4);
    if (!word)
        return kNoReply;
    if (*word != 0)
        return *word;
    if (const auto status = reply.u16(6); status && *status != 0 && *status != kStatusSending)
        return *status;

    // Starts after the opening exchange, which thus keeps the ordinary time-out, and lasts through
    // the resend requests made in receiveBlock.
    ReplyWait wait(channel_, fileTimeoutMs);
    LockHold lock(channel_);
    std::vector<std::uint8_t> block;
    if (receiveBlock(kRecordedFileTransferId, kRecordedFileLimit, block, lock) != kOk)
        return kBlockTransferFailed;
    if (!writeLocalFile(target, block, false))
        return kLocalFileFailed;
    // Changed only after a complete write, so after a failure it still names the previous recorded
    // file.
    lastLocalFile_ = target;
    return kOk;
}

int BlockDownloader::DownloadReferenceImage(const std::filesystem::path& localFile)
{
    if (!channel_.isConnected())
        return kNotConnected;
    endCode_ = 0;
    std::array<std::uint8_t, CommandChannel::kReplyBufferSize> opening{};
    const int status = channel_.scmd_get_refer_image(opening);
    if (status < 0)
        return status;
    if (status != kStatusSending)
        return status;

    LockHold lock(channel_);
    std::vector<std::uint8_t> header;
    // Has to precede receiveBlock: both take the next datagram from the channel, and the header is
    // the first to come.
    if (receiveHeader(header) != kOk)
        return kBlockTransferFailed;
    std::vector<std::uint8_t> block;
    if (receiveBlock(kReferenceImageTransferId, kSmallBlockLimit, block, lock) != kOk)
        return kBlockTransferFailed;
    // The camera's header block followed by the scan data, as sent.
    block.insert(block.begin(), header.begin(), header.end());
    return writeLocalFile(localFile, block, true) ? 1 : kLocalFileFailed;
}

}  // namespace lumo
