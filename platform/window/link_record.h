#pragma once
// Numbered messages between two programs over a message socket (one
// datagram each): three little-endian 32-bit words (message, wParam,
// lParam), optionally followed by a text that rides with the message (the
// text of a set-text message). A datagram is one record; a received
// record must be exactly the three words.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

struct LinkRecord {
    std::uint32_t message = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;

    friend bool operator==(const LinkRecord&, const LinkRecord&) = default;
};

inline constexpr std::size_t kLinkRecordSize = 12;

// The record a received datagram carries; nothing for a datagram that is
// not exactly kLinkRecordSize bytes.
std::optional<LinkRecord> readLinkRecord(std::span<const std::uint8_t> datagram);

// The datagram of `record`, with `text` after the three words.
std::vector<std::uint8_t> linkDatagram(const LinkRecord& record, std::string_view text = {});

}  // namespace platform
