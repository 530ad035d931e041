#pragma once
// Result codes of the command channel, the commands and the checked wrappers.
// Non-negative results are successes (many commands return a value or the
// camera's result word).

namespace lumo {

enum ChannelCode : int {
    kOk = 0,
    kNoReply = -1,          // send failed, or nothing matching came back
    kRefused = -2,          // the camera's result word refused the command
    kNoFrameBuffer = -3,
    kSocketLibrary = -4,
    kBadAddress = -5,       // opening: the address text names no IPv4 address
    kNoSocket = -6,
    kNotNonBlocking = -7,
    kBadSizeCode = -10,     // cl_set_frame_size: unknown size code, nothing sent
    kFrameSizeRejected = -41,   // set_frame_size answered 0 at offset 8
    kScaleRejected = -53,       // set_scale_factor answered 0 at offset 6
    kBadAddressText = -90,  // set-address wrappers: text does not parse
    kBadArgument = -100,    // a missing output, an empty text, a negative port
    kNotConnected = -200,
    kAlreadyConnected = -201,
};

}  // namespace lumo
