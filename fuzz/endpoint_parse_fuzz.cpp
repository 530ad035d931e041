// Addresses typed by users or read from settings and discovery replies go
// through parseAddress(). Whatever it accepts must be the canonical dotted
// quad of the value it returns.
#include "platform/net/endpoint.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto address = platform::net::parseAddress(text);
    if (address && platform::net::formatAddress(*address) != text)
        std::abort();
    return 0;
}
