// Block downloads of camera-side files: the opening replies of the file list
// (195), a recorded file (196) and the reference image (130), each followed
// by the block's page packets under the opening request's sequence number
// (the reference image sends its header packet first). The pages are held
// by the frame server under the transfer id, so that resend (240) and
// release (254) serve them as they serve a frame's pages.

#include "tools/camsim/commands.h"

#include <algorithm>

#include "tools/camsim/frame_server.h"

namespace camsim {
namespace {

constexpr std::uint16_t kFileListId = 0xEEEE;
constexpr std::uint16_t kRecordedFileId = 0xFFFF;
constexpr std::uint16_t kReferenceImageId = 0xDDDD;
constexpr std::uint16_t kSending = 1;
constexpr std::int16_t kNoSuchFile = 2;

// The pages go out after the opening reply, under its sequence; the pages
// the state names as lost stay back until asked for again.
void sendPages(std::vector<Datagram> pages, const Request& q, const CameraState& s, Response& r)
{
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const int page = static_cast<int>(i + 1);
        if (std::find(s.blockPagesLost.begin(), s.blockPagesLost.end(), page) != s.blockPagesLost.end())
            continue;
        WireWriter(pages[i]).u16(0, q.sequence);
        r.followUps.push_back(std::move(pages[i]));
    }
}

// The card's transfers: a slow card holds its first pages back once.
void sendCardPages(std::vector<Datagram> pages, const Request& q, CameraState& s, Response& r)
{
    r.followUpDelay = std::chrono::milliseconds(s.cardFirstPagesDelayMs);
    s.cardFirstPagesDelayMs = 0;
    sendPages(std::move(pages), q, s, r);
}

}  // namespace

void addBlockCommands(CommandTable& table, std::shared_ptr<FrameServer> frames)
{
    // File list: u16 1 at 6 (sending) and the number of files at 8; the list
    // (card_files.cpp) follows when there is a file.
    {
        CommandEntry entry = headerCommand(code::kGetLocalRecFileList, "get_local_rec_file_list", 20,
                                           [frames](const Request& q, CameraState& s, Response& r) {
                                               WireWriter w = r.writer();
                                               w.u16(6, kSending);
                                               w.u32(8, static_cast<std::uint32_t>(s.cardFiles.size()));
                                               if (!s.cardFiles.empty())
                                                   sendCardPages(frames->holdBlock(kFileListId, cardFileList(s)), q, s, r);
                                           });
        entry.resultOffset = 6;
        entry.refusedValue = 2;
        table.add(std::move(entry));
    }
    // Recorded file: word 0, u16 1 at 6 (sending) and its size at 8, then
    // its bytes; u16 2 at 6 when the card has no such file.
    table.add(headerCommand(code::kGetLocalRecFile, "get_local_recfile", 64,
                            [frames](const Request& q, CameraState& s, Response& r) {
                                std::array<std::uint8_t, 32> name{};
                                q.reader().copy(12, name);
                                auto it = std::find_if(s.cardFiles.begin(), s.cardFiles.end(),
                                                       [&](const auto& f) { return f.name == name; });
                                WireWriter w = r.writer();
                                w.i16(kReplyResultOffset, 0);
                                if (it == s.cardFiles.end()) {
                                    w.i16(6, kNoSuchFile);
                                    return;
                                }
                                w.u16(6, kSending);
                                w.u32(8, it->size);
                                sendCardPages(frames->holdBlock(kRecordedFileId, cardFileContent(*it)), q, s, r);
                            }));
    // Reference image: i16 1 at 6, then the header packet (251) with the
    // test pattern's JPEG header and the pages of its scan data.
    {
        CommandEntry entry = headerCommand(
            code::kGetReferImage, "get_refer_image", 14, [frames](const Request& q, CameraState& s, Response& r) {
                r.writer().i16(6, 1);
                FrameServer::PushedFrame image = frames->buildPushedFrame(s);
                Datagram scan;
                for (const Datagram& page : image.pages)
                    scan.insert(scan.end(), page.begin() + static_cast<long>(kPageHeaderLength), page.end());
                Datagram header;
                WireWriter h(header);
                h.u16(0, q.sequence);
                h.u16(2, kHeaderPacketMark);
                h.i16(4, static_cast<std::int16_t>(image.headerBlock.size()));
                h.u16(6, 0);
                h.bytes(8, image.headerBlock);
                r.followUps.push_back(std::move(header));
                sendPages(frames->holdBlock(kReferenceImageId, scan), q, s, r);
            });
        entry.resultOffset = 6;
        entry.refusedValue = 3;
        table.add(std::move(entry));
    }
}

void addMulticastStreamCommands(CommandTable& table)
{
    // The stream status at 4 (1 sending, 0 multicast mode off); a renewal
    // reports the group at 8..11 and its port at 16.
    table.add(headerCommand(kGetCompDataMulticast, "get_comp_data_multicast", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                if (s.multicastMode != 1) {
                                    w.u16(4, 0);
                                    return;
                                }
                                if (q.reader().u16(12) == 1)
                                    s.multicastSending = true;
                                w.u16(4, s.multicastSending ? 1 : 0);
                                w.bytes(8, s.multicastGroup);
                                w.u16(16, s.multicastPort);
                            }));
}

}  // namespace camsim
