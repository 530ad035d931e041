#pragma once
// What a camera tells about itself in its version reply.

#include <cstdint>

namespace lumo {

struct CameraIdentity {
    std::int16_t typeCode = 0;        // the reply's result word
    std::int16_t cameraType = 0;      // family: 0, 3, 11, 13, 20 (0 for type codes up to 11)
    std::int16_t programVersion = 0;
};

}  // namespace lumo
