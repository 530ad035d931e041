// Motion detection: settings, the 300-cell area bitmap (kept as the frame
// comment's area mask), detail, action and reference base.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

// Registers pairs of set and get handlers that keep the motion detection settings in CameraState,
// plus a counter for updates of the reference base. The values are stored as received and answered
// with result 0; no handler here refuses a request. Request and reply layouts differ, so a block
// is usually read from one offset and returned at another, and a change to one side of a pair must
// leave the other side's offsets alone.
constexpr std::int16_t kOk = 0;

// The whole reply of a setter; getters write the word themselves because more data follows it.
void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

}  // namespace

void addMotionCommands(CommandTable& table)
{
    table.add(headerCommand(code::kSetMotionDetectInfo, "set_motion_detect_info", 28,
                            [](const Request& q, CameraState& s, Response& r) {
                                // Four words from 12, 14, 16 and 18.
                                for (std::size_t i = 0; i < 4; ++i)
                                    s.motionInfo[i] = q.reader().u16(12 + 2 * i);
                                // The first word doubles as the on/off switch: 0 turns detection
                                // off, any other value turns it on. The flag is derived here, so
                                // code that changes motionInfo[0] elsewhere has to update it as
                                // well.
                                s.motionDetection = s.motionInfo[0] != 0;
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetMotionDetectInfo, "get_motion_detect_info", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                for (std::size_t i = 0; i < 4; ++i)
                                    w.u16(8 + 2 * i, s.motionInfo[i]);
                            }));
    table.add(headerCommand(code::kSetAreaInfo, "set_area_info", 60,
                            [](const Request& q, CameraState& s, Response& r) {
                                // The mask starts at 20 in the request but at 12 in the reply of
                                // get_area_info; a 60-byte request has room for 40 bytes of it.
                                q.reader().copy(20, s.areaMask);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetAreaInfo, "get_area_info", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(12, s.areaMask);
                                // Brings the reply to 52 bytes even when the mask ends earlier:
                                // 300 cells of one bit need 38 bytes, which from offset 12 end at
                                // 50.
                                w.reserve(52);
                            }));
    table.add(headerCommand(code::kSetAreaDetailInfo, "set_area_detail_info", 24,
                            [](const Request& q, CameraState& s, Response& r) {
                                // Read from 16 and returned from 12; the 24-byte request has room
                                // for 8 bytes.
                                q.reader().copy(16, s.areaDetail);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetAreaDetailInfo, "get_area_detail_info", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.bytes(12, s.areaDetail);
                            }));
    table.add(headerCommand(code::kUpdateMotionDetectBase, "update_motion_detect_base", 20,
                            [](const Request&, CameraState& s, Response& r) {
                                // No picture is taken as a new base; the count just records how
                                // often the command arrived.
                                ++s.baseUpdates;
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kSetMotionDetectAction, "set_motion_detect_action", 24,
                            [](const Request& q, CameraState& s, Response& r) {
                                // Three words from 12, 14 and 16, which the getter returns at 6, 8
                                // and 10, directly after the result word and not from 8 as for the
                                // detection settings.
                                for (std::size_t i = 0; i < 3; ++i)
                                    s.motionAction[i] = q.reader().u16(12 + 2 * i);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetMotionDetectAction, "get_motion_detect_action", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                for (std::size_t i = 0; i < 3; ++i)
                                    w.u16(6 + 2 * i, s.motionAction[i]);
                            }));
}

}  // namespace camsim
