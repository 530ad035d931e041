#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> pattern(std::size_t n, std::uint32_t seed = 7)
{
    return std::vector<std::uint8_t>(n, static_cast<std::uint8_t>(seed));
}

// A declaration is no definition.
int declared(int);

}  // namespace
