// Picture commands: camera information registers, JPEG mode and frame rate,
// frame size, compression (scale factor) and the capture queries.

#include <utility>

#include "tools/camsim/commands.h"

namespace camsim {
namespace {

constexpr std::int16_t kOk = 0;
constexpr std::int16_t kRefused = 1;
// The bound is inclusive: set_jpeg_mode stores code 29 and refuses 30.
constexpr std::uint16_t kHighestFrameRateCode = 29;

// Writes the result word and nothing else. It returns void, so a handler can write the word and
// leave in one return statement.
void result(Response& r, std::int16_t word) { r.writer().i16(kReplyResultOffset, word); }

// Sizes set_frame_size accepts: the three standard sizes and the native
// sizes of the cameras that report them.
constexpr FrameSize kAcceptedSizes[] = {
    {160, 120}, {320, 240}, {640, 480}, {176, 112}, {352, 240}, {704, 480},
};

}  // namespace

// The handlers capture nothing and work only on the CameraState passed to each call, which is how
// a set command and its query meet: set_jpeg_mode stores the code get_capt_speed reports, and
// set_scale_factor the value get_scale_factor reports.
void addPictureCommands(CommandTable& table)
{
    table.add(headerCommand(code::kSetCameraInfo, "set_camera_info", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                const std::uint16_t item = in.u16(12);
                                // The item indexes cameraInfo below, so this test must come first.
                                // It is unsigned, so one comparison covers the whole range, and
                                // kCameraInfoItems itself is the first value refused.
                                if (item >= kCameraInfoItems)
                                    return result(r, kRefused);
                                // Read as signed, and get_camera_info writes it back as signed, so
                                // a value such as -5 survives the round trip.
                                s.cameraInfo[item] = in.i16(14);
                                result(r, kOk);
                            }));

    // Reply: result word, the item echoed at 6, the value at 8.
    table.add(headerCommand(code::kGetCameraInfo, "get_camera_info", 14,
                            [](const Request& q, CameraState& s, Response& r) {
                                const std::uint16_t item = q.reader().u16(12);
                                // A refused query returns with only the result word written; the
                                // echoed item and the value are left out.
                                if (item >= kCameraInfoItems)
                                    return result(r, kRefused);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, item);
                                w.i16(8, s.cameraInfo[item]);
                            }));

    table.add(headerCommand(code::kSetCcdDefault, "set_ccd_default", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                // Replaces all the registers at once and leaves the defaults as
                                // they are, so the command can be repeated with the same outcome.
                                s.cameraInfo = s.cameraInfoDefaults;
                                result(r, kOk);
                            }));

    table.add(headerCommand(code::kSetJpegMode, "set_jpeg_mode", 16,
                            [](const Request& q, CameraState& s, Response& r) {
                                const WireReader in = q.reader();
                                const std::uint16_t rateCode = in.u16(14);
                                // The rate code is tested before either field is written, so a
                                // refused request changes neither the mode nor the rate. The mode
                                // word is stored as it comes.
                                if (rateCode > kHighestFrameRateCode)
                                    return result(r, kRefused);
                                s.jpegMode = in.u16(12);
                                s.frameRateCode = rateCode;
                                result(r, kOk);
                            }));

    // The answer is at offset 8: 1 accepted, 0 a size the camera does not
    // have, 2 refused. The word at 4 stays 0.
    {
        CommandEntry entry = headerCommand(
            code::kSetFrameSize, "set_frame_size", 16,
            [](const Request& q, CameraState& s, Response& r) {
                const WireReader in = q.reader();
                // Width comes first, then height, and both must match one entry of the table: 320
                // by 240 is accepted, while 240 by 320 matches nothing, answers 0 at offset 8 and
                // leaves the current size in place.
                const FrameSize wanted{in.u16(12), in.u16(14)};
                bool accepted = false;
                for (const FrameSize& size : kAcceptedSizes)
                    accepted = accepted || size == wanted;
                if (accepted)
                    s.frameSize = wanted;
                WireWriter w = r.writer();
                // Written as 0 for an unknown size too, so a client has to look at offset 8 to
                // learn the outcome.
                w.i16(4, kOk);
                w.i16(8, accepted ? 1 : 0);
            });
        entry.resultOffset = 8;
        // Here 0 already stands for a size the camera does not have, and 1 means success, so a
        // refusal needs a value of its own.
        entry.refusedValue = 2;
        table.add(std::move(entry));
    }

    // The answer is at offset 6: 1 accepted, 0 a bad value (accepted: 1..99),
    // 2 refused. The word at 4 stays 0.
    {
        CommandEntry entry = headerCommand(
            code::kSetScaleFactor, "set_scale_factor", 14,
            [](const Request& q, CameraState& s, Response& r) {
                const std::uint16_t value = q.reader().u16(12);
                // Both ends are included. A value of 100 gives 0 at offset 6 and the earlier
                // factor stays.
                const bool accepted = value >= 1 && value <= 99;
                if (accepted)
                    s.scaleFactor = value;
                WireWriter w = r.writer();
                w.i16(4, kOk);
                w.i16(6, accepted ? 1 : 0);
            });
        entry.resultOffset = 6;
        entry.refusedValue = 2;
        table.add(std::move(entry));
    }

    table.add(headerCommand(code::kGetScaleFactor, "get_scale_factor", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                // Offset 6 holds the factor here, but in the set_scale_factor
                                // reply the same offset holds the verdict.
                                w.u16(6, s.scaleFactor);
                            }));

    table.add(headerCommand(code::kGetCaptSpeed, "get_capt_speed", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                // The stored code goes out as it is, with no conversion to a rate.
                                w.u16(6, s.frameRateCode);
                            }));

    table.add(headerCommand(code::kGetCaptSize, "get_capt_size", 12,
                            [](const Request&, CameraState& s, Response& r) {
                                // Taken once, so that width and height in the reply come from the
                                // same answer.
                                const FrameSize size = captureSize(s);
                                WireWriter w = r.writer();
                                w.i16(4, kOk);
                                w.u16(6, size.width);
                                w.u16(8, size.height);
                            }));
}

}  // namespace camsim
