// Camera-side recording on the memory card, the card's recordings list and
// the camera's clock.

#include "tools/camsim/commands.h"

#include <algorithm>

namespace camsim {
namespace {

// Simulates recording onto the memory card through a few CameraState fields: localRecording tells
// whether a recording runs, and cardFiles lists what the card holds. Starting and stopping flip
// the flag, which the status reply and the deletion of a single file then consult. The file list
// and file download handlers read the same cardFiles, so a deletion here shows up there. The
// recording settings, the clock and the card information are stored or reported as plain values.
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBusy = 1;      // start while recording, stop while not
constexpr std::int16_t kNoSuchFile = 2;
constexpr std::int16_t kCardInUse = 3;  // deleting while the camera records onto the card

// Used as the operand of return in the refusing branches, which works because both sides are void.
void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

// Reads a fixed 32-byte file name. Names are compared as whole arrays, so the bytes after the
// visible text count as well: the same text with different padding is another file.
std::array<std::uint8_t, 32> nameField(const Request& q, std::size_t offset)
{
    std::array<std::uint8_t, 32> name{};
    q.reader().copy(offset, name);
    return name;
}

}  // namespace

void addLocalRecordingCommands(CommandTable& table)
{
    table.add(headerCommand(code::kStartLocalRec, "start_local_rec", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                // Start and stop are strict opposites: a second start in a row, or
                                // a stop with nothing running, gets 1 and changes nothing.
                                if (s.localRecording)
                                    return result(r, kBusy);
                                s.localRecording = true;
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kStopLocalRec, "stop_local_rec", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                if (!s.localRecording)
                                    return result(r, kBusy);
                                s.localRecording = false;
                                result(r, kOk);
                            }));
    // Result word 1 while recording; the status at 6, the recording's name
    // at 8..39 and the seven time fields at 40..52.
    table.add(headerCommand(code::kGetLocalRecStatus, "get_local_rec_status", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, s.localRecording ? 1 : 0);
                                // Sent as stored; it is not derived from localRecording, so the
                                // two can be set independently.
                                w.u16(6, s.localRecStatus);
                                // The last entry of cardFiles stands for the running recording.
                                // The empty check is needed because start_local_rec adds no file,
                                // and back() on an empty list is undefined.
                                if (s.localRecording && !s.cardFiles.empty())
                                    w.bytes(8, s.cardFiles.back().name);
                                else
                                    w.reserve(40);
                                // Field i goes to 40 + 2 * i, so the first is at 40 and the
                                // seventh at 52.
                                for (std::size_t i = 0; i < s.localRecTime.size(); ++i)
                                    w.u16(40 + 2 * i, s.localRecTime[i]);
                            }));
    // Deleting one file: 0 deleted, 2 no such file, 3 the card is being
    // recorded onto (1, refused, comes from the password check).
    table.add(headerCommand(code::kDelLocalRecFile, "del_local_recfile", 52,
                            [](const Request& q, CameraState& s, Response& r) {
                                const auto name = nameField(q, 12);
                                auto it = std::find_if(s.cardFiles.begin(), s.cardFiles.end(),
                                                       [&](const auto& f) { return f.name == name; });
                                // The name is looked up before the recording flag is tested:
                                // during a recording an unknown name gets 2, and a name on the
                                // card gets 3.
                                if (it == s.cardFiles.end())
                                    return result(r, kNoSuchFile);
                                if (s.localRecording)
                                    return result(r, kCardInUse);
                                // The remaining files keep their order, on which the status reply
                                // relies when it takes the last one.
                                s.cardFiles.erase(it);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kDelLocalRecFileAll, "del_local_recfile_all", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                // Clearing an empty card succeeds too, so this command has no
                                // result 2.
                                s.cardFiles.clear();
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kSetLocalRecInfo, "set_local_rec_info", 224,
                            [](const Request& q, CameraState& s, Response& r) {
                                // Kept as an opaque block: taken from offset 12 here and returned
                                // from offset 8 by get_local_rec_info.
                                q.reader().copy(12, s.localRecInfo);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetLocalRecInfo, "get_local_rec_info", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(8, s.localRecInfo);
                            }));
    table.add(headerCommand(code::kSetCurrentDatetime, "set_current_datetime", 44,
                            [](const Request& q, CameraState& s, Response& r) {
                                // The time is held as raw bytes, and get_current_datetime returns
                                // them as they were set; neither handler advances or checks them.
                                q.reader().copy(12, s.clock);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetCurrentDatetime, "get_current_datetime", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(8, s.clock);
                            }));
    table.add(headerCommand(code::kGetCfInfo, "get_cf_info", 20, [](const Request&, CameraState& s, Response& r) {
        WireWriter w = r.writer();
        w.i16(4, kOk);
        w.u16(6, s.cfCount);
        w.bytes(8, s.cf1);
        // The second block has a fixed offset, not one computed from the first, so cf1 has 292
        // bytes, 8..299, before it would run into cf2.
        w.bytes(300, s.cf2);
    }));
    // The block-download openings (195, 196, 130) are in commands_block.cpp.
}

}  // namespace camsim
