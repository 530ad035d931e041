// Image mode (JPEG or MPEG-4), MPEG-4 settings and the multicast settings.

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

// Registers the handlers that read and change the image mode and MPEG-4 settings and that report
// the multicast settings, all held in the shared CameraState. Setters take their parameters from
// offset 12 and answer with a bare result word; getters write the word at 4 and the stored values
// behind it. The multicast mode, group and port reported here are the same fields that
// get_comp_data_multicast uses.
constexpr std::int16_t kOk = 0;
constexpr std::int16_t kCameraFailure = 2;

// The void return lets a handler refuse and leave in a single return statement.
void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

}  // namespace

void addImageModeCommands(CommandTable& table)
{
    table.add(headerCommand(code::kGetImageMode, "get_image_mode", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, s.imageMode);
                            }));
    table.add(headerCommand(code::kSetImageMode, "set_image_mode", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t mode = q.reader().u16(12);
                                // Modes 0 and 1 are accepted; 2 or more gets result 2 and the
                                // current mode stays.
                                if (mode > 1)
                                    return result(r, kCameraFailure);
                                s.imageMode = mode;
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kSetMpeg4Param, "set_mpeg4_param", 20,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                // Both words are stored as received, with no range check, and
                                // get_mpeg4_param returns them unchanged.
                                s.mpeg4FramerateMode = in.u16(12);
                                s.mpeg4Bitrate = in.u16(14);
                                result(r, kOk);
                            }));
    table.add(headerCommand(code::kGetMpeg4Param, "get_mpeg4_param", 16,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                // The values start at 8, not directly after the result word; this
                                // handler writes nothing at 6.
                                w.u16(8, s.mpeg4FramerateMode);
                                w.u16(10, s.mpeg4Bitrate);
                            }));
    table.add(headerCommand(code::kGetMulticastMode, "get_multicast_mode", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, s.multicastMode);
                                for (std::size_t i = 0; i < 4; ++i)
                                    w.u8(8 + i, s.multicastGroup[i]);
                                w.u16(12, s.multicastAt12);
                                w.u16(14, s.multicastAt14);
                                // The cast keeps the 16 bits of the port: 50000 is written as
                                // -15536, which reads back as 50000 when taken as unsigned.
                                w.i16(16, static_cast<std::int16_t>(s.multicastPort));
                                w.u8(18, s.multicastTtl);
                            }));
}

}  // namespace camsim
