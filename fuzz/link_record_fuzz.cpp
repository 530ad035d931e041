// The link record reader fed arbitrary datagrams.
//
// Checked: a record only for exactly 12 bytes; its words are the
// datagram's little-endian words; writing the record back gives the same
// bytes.

#include "platform/window/link_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the datagram's bytes, so a read past them is seen.
    const std::vector<std::uint8_t> datagram(data, data + size);
    const auto record = platform::readLinkRecord(datagram);
    check(record.has_value() == (size == platform::kLinkRecordSize));
    if (!record)
        return 0;
    check(platform::linkDatagram(*record) == datagram);
    check((record->message & 0xFF) == datagram[0] && (record->lParam >> 24) == datagram[11]);
    return 0;
}
