// Device and identity commands: nop, version, MAC address, camera id and the
// start flag.

#include "tools/camsim/commands.h"

namespace camsim {

void addDeviceCommands(CommandTable& table)
{
    table.add(shortCommand(code::kNop, "nop", [](const Request&, CameraState&, Response& r) {
        r.writer().i16(kReplyResultOffset, 0);
    }));

    // The type code is the result word; camera type and program version follow.
    table.add(shortCommand(code::kGetVersion, "get_version",
                           [](const Request&, CameraState& s, Response& r) {
                               WireWriter w = r.writer();
                               w.i16(4, s.identity.typeCode);
                               w.i16(6, s.identity.cameraType);
                               w.i16(8, s.identity.programVersion);
                           }));

    // No result word: the six address bytes start at offset 4.
    table.add(shortCommand(code::kGetMacAddress, "get_mac_address",
                           [](const Request&, CameraState& s, Response& r) {
                               r.writer().bytes(4, s.macAddress);
                           }));

    // No result word: the eight id bytes start at offset 4.
    table.add(shortCommand(code::kGetCameraId, "get_camera_id",
                           [](const Request&, CameraState& s, Response& r) {
                               r.writer().bytes(4, s.cameraId);
                           }));

    table.add(headerCommand(code::kSetCameraId, "set_camera_id", 20,
                            [](const Request& q, CameraState& s, Response& r) {
                                q.reader().copy(kParameterOffset, s.cameraId);
                                r.writer().i16(kReplyResultOffset, 0);
                            }));

    // Clears the flag before the reply is built, so this reply already
    // carries a non-negative flag word.
    table.add(headerCommand(code::kClearStartFlag, "clear_start_flag", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                s.startFlag = false;
                                r.writer().i16(kReplyResultOffset, 0);
                            }));
}

}  // namespace camsim
