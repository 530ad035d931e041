#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The longest length <= maxBytes at which text can be cut without splitting a
// UTF-8 sequence. A cut that would fall inside a well-formed lead byte's
// sequence moves back to that lead byte; stray bytes (text that is not UTF-8)
// are cut where the limit falls.
inline std::size_t utf8CutLength(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    auto isContinuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    if (!isContinuation(maxBytes))
        return maxBytes;
    // Walk back over at most three continuation bytes to the lead byte.
    std::size_t lead = maxBytes;
    while (lead > 0 && maxBytes - lead < 3 && isContinuation(lead))
        --lead;
    const unsigned char b = static_cast<unsigned char>(text[lead]);
    std::size_t length = 0;
    if ((b & 0xE0) == 0xC0)
        length = 2;
    else if ((b & 0xF0) == 0xE0)
        length = 3;
    else if ((b & 0xF8) == 0xF0)
        length = 4;
    if (length != 0 && lead + length > maxBytes)
        return lead;
    return maxBytes;
}

// text cut to at most maxBytes without splitting a UTF-8 character.
inline std::string_view utf8Cut(std::string_view text, std::size_t maxBytes)
{
    return text.substr(0, utf8CutLength(text, maxBytes));
}

}  // namespace platform
