// The camera control's RTP receive path after the socket: each datagram's
// kept part (rtpPayload) appended to the dump file under its limit.
//
// Input: a limit byte (the dump limit is 64 times it; 0 switches the dump
// off), then records of [length: u16 little-endian][length bytes], one per
// datagram.
//
// Checked: the kept part is the bytes after the first 80 E2 that leaves room
// for a 12-byte header, else the whole datagram; the file holds exactly the
// kept parts of the first datagrams that fit, in order, never more than the
// limit; written and dropped bytes add up to everything kept.

#include "lumo/camera/rtp_dump_file.h"
#include "lumo/camera/rtp_packet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_check.h"

namespace {

// The dump file of this run; it goes when the fuzzer ends.
struct DumpFile {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("rtp_receive_fuzz-" + std::to_string(::getpid()) + ".b");
    ~DumpFile()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

const std::filesystem::path& dumpPath()
{
    static const DumpFile file;
    return file.path;
}

void checkPayload(std::span<const std::uint8_t> datagram, const lumo::RtpPayload& payload)
{
    std::size_t first = datagram.size();
    for (std::size_t i = 0; i + lumo::kRtpHeaderSize <= datagram.size(); ++i) {
        if (datagram[i] == 0x80 && datagram[i + 1] == 0xE2) {
            first = i;
            break;
        }
    }
    if (first == datagram.size()) {
        check(!payload.marked && payload.bytes.data() == datagram.data() && payload.bytes.size() == datagram.size());
    } else {
        check(payload.marked && payload.headerOffset == first);
        check(payload.bytes.data() == datagram.data() + first + lumo::kRtpHeaderSize);
        check(payload.bytes.size() == datagram.size() - first - lumo::kRtpHeaderSize);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(data[0]) * 64;
    lumo::RtpDumpFile dump;
    check(dump.restart(dumpPath(), limit));

    std::vector<std::uint8_t> expected;
    std::uint64_t kept = 0;
    bool full = false;
    std::size_t at = 1;
    while (at + 2 <= size) {
        const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        const std::span<const std::uint8_t> datagram(data + at + 2, length);
        at += 2 + length;
        const lumo::RtpPayload payload = lumo::rtpPayload(datagram);
        checkPayload(datagram, payload);
        kept += payload.bytes.size();
        const bool written = dump.append(payload.bytes);
        if (payload.bytes.empty())
            continue;
        full = full || limit == 0 || expected.size() + payload.bytes.size() > limit;
        check(written == !full);
        if (!full)
            expected.insert(expected.end(), payload.bytes.begin(), payload.bytes.end());
    }
    dump.close();
    check(dump.written() == expected.size() && dump.written() <= limit);
    check(dump.written() + dump.droppedBytes() == kept);
    if (limit == 0) {
        check(!std::filesystem::exists(dumpPath()));
    } else {
        std::ifstream in(dumpPath(), std::ios::binary);
        const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        check(file == expected);
    }
    return 0;
}
