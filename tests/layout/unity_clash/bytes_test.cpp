// Two sources of one folder that each define pattern(): in one unity batch
// the second one's call pattern(1300, 99) would take the first one's.
#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> pattern(int width, int height)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(width * height));
}

}  // namespace
