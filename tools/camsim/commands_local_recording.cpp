// Camera-side recording on the memory card, the card's recordings list, the
// camera's clock and the block-download openings (file list, recorded file,
// reference image: the reply the camera gives before the pages).

#include "tools/camsim/commands.h"

#include <algorithm>

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kBusy = 1;      // start while recording, stop while not
constexpr std::int16_t kNoSuchFile = 2;

void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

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
                                w.u16(6, s.localRecStatus);
                                if (s.localRecording && !s.cardFiles.empty())
                                    w.bytes(8, s.cardFiles.back().name);
                                else
                                    w.reserve(40);
                                for (std::size_t i = 0; i < s.localRecTime.size(); ++i)
                                    w.u16(40 + 2 * i, s.localRecTime[i]);
                            }));
    table.add(headerCommand(code::kDelLocalRecFile, "del_local_recfile", 52,
                            [](const Request& q, CameraState& s, Response& r) {
                                const auto name = nameField(q, 12);
                                auto it = std::find_if(s.cardFiles.begin(), s.cardFiles.end(),
                                                       [&](const auto& f) { return f.name == name; });
                                if (it == s.cardFiles.end())
                                    return result(r, kNoSuchFile);
                                s.cardFiles.erase(it);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kDelLocalRecFileAll, "del_local_recfile_all", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                s.cardFiles.clear();
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kSetLocalRecInfo, "set_local_rec_info", 224,
                            [](const Request& q, CameraState& s, Response& r) {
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
        w.bytes(300, s.cf2);
    }));

    // Block-download openings. File list: 0 at 6 and the number of files at 8.
    {
        CommandEntry entry = headerCommand(code::kGetLocalRecFileList, "get_local_rec_file_list", 20,
                                           [](const Request&, CameraState& s, Response& r) {
                                               WireWriter w = r.writer();
                                               w.u16(6, 0);
                                               w.u32(8, static_cast<std::uint32_t>(s.cardFiles.size()));
                                           });
        entry.resultOffset = 6;
        table.add(std::move(entry));
    }
    // Recorded file: 0 and its size at 8; 2 when the card has no such file.
    table.add(headerCommand(code::kGetLocalRecFile, "get_local_recfile", 64,
                            [](const Request& q, CameraState& s, Response& r) {
                                const auto name = nameField(q, 12);
                                auto it = std::find_if(s.cardFiles.begin(), s.cardFiles.end(),
                                                       [&](const auto& f) { return f.name == name; });
                                if (it == s.cardFiles.end())
                                    return result(r, kNoSuchFile);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u32(8, it->size);
                            }));
    {
        CommandEntry entry = headerCommand(code::kGetReferImage, "get_refer_image", 14,
                                           [](const Request&, CameraState&, Response& r) { r.writer().i16(6, 1); });
        entry.resultOffset = 6;
        table.add(std::move(entry));
    }
}

}  // namespace camsim
