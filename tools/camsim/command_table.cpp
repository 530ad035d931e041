/*
 * Keeps the commands by code and turns a raw datagram into a checked request. The decoded result
 * owns neither its bytes nor its entry: the request views the caller's datagram and the entry
 * points into the table, so both must outlive it. Naming and masking accept a null entry, so
 * rejected datagrams can be logged too.
 */
#include "tools/camsim/command_table.h"

#include <utility>

namespace camsim {

// A longer text is cut to the field's size; a shorter one is followed by zero bytes.
Password makePassword(std::string_view text)
{
    Password password{};
    for (std::size_t i = 0; i < password.size() && i < text.size(); ++i)
        password[i] = static_cast<std::uint8_t>(text[i]);
    return password;
}

Password Request::password() const
{
    Password password{};
    reader().copy(kPasswordOffset, password);
    return password;
}

void CommandTable::add(CommandEntry entry)
{
    const std::uint16_t code = entry.code;
    commands_.insert_or_assign(code, std::move(entry));
}

const CommandEntry* CommandTable::find(std::uint16_t code) const
{
    auto it = commands_.find(code);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::uint16_t> CommandTable::codes() const
{
    std::vector<std::uint16_t> result;
    result.reserve(commands_.size());
    for (const auto& entry : commands_)
        result.push_back(entry.first);
    return result;
}

DecodedRequest decodeRequest(std::span<const std::uint8_t> datagram, const CommandTable& table)
{
    DecodedRequest decoded;
    if (datagram.size() < kRequestHeaderLength) {
        decoded.status = DecodeStatus::TooShort;
        return decoded;
    }
    const WireReader reader(datagram);
    decoded.sequence = reader.u16(0);
    decoded.command = reader.u16(2);
    // Looked up before the length check, so a truncated request still carries its entry and is
    // logged by name.
    decoded.entry = table.find(decoded.command);
    if (decoded.entry == nullptr) {
        decoded.status = DecodeStatus::UnknownCommand;
        return decoded;
    }
    // The table's length is raised to cover the fixed fields: requestLength 4 with a password
    // field needs 12 bytes, and 0 without one needs 4.
    std::size_t needed = decoded.entry->requestLength;
    if (decoded.entry->passwordField && needed < kParameterOffset)
        needed = kParameterOffset;
    if (needed < kRequestHeaderLength)
        needed = kRequestHeaderLength;
    if (datagram.size() < needed) {
        decoded.status = DecodeStatus::Truncated;
        return decoded;
    }
    decoded.status = DecodeStatus::Ok;
    // The sender's address and port keep their zero defaults here.
    decoded.request = Request{decoded.sequence, decoded.command, datagram};
    return decoded;
}

std::string requestName(const DecodedRequest& decoded)
{
    switch (decoded.status) {
    case DecodeStatus::TooShort:
        return "malformed";
    case DecodeStatus::UnknownCommand:
        return "unknown";
    case DecodeStatus::Truncated:
    case DecodeStatus::Ok:
        break;
    }
    return decoded.entry != nullptr ? decoded.entry->name : std::string("unknown");
}

bool isSecretByte(std::size_t offset, const CommandEntry* entry)
{
    // Tested before the entry, so bytes 4 to 11 are masked even for unknown commands and those
    // without a password field.
    if (offset >= kPasswordOffset && offset < kPasswordOffset + kPasswordLength)
        return true;
    if (entry == nullptr)
        return false;
    for (const ByteRange& range : entry->secrets) {
        // Subtracting after the first test cannot wrap, and offset + length is never formed. A
        // range at 12 of length 4 covers 12 to 15.
        if (offset >= range.offset && offset - range.offset < range.length)
            return true;
    }
    return false;
}

Datagram maskRequest(std::span<const std::uint8_t> datagram, const CommandEntry* entry)
{
    Datagram masked(datagram.begin(), datagram.end());
    for (std::size_t i = 0; i < masked.size(); ++i) {
        if (isSecretByte(i, entry))
            masked[i] = '*';
    }
    return masked;
}

}  // namespace camsim
