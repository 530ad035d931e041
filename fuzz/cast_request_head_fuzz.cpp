// Arbitrary bytes as what a viewer sends the cast server, read by the
// request-head reader in chunks whose sizes come from the input: the result
// never depends on how the bytes were cut, the head never outgrows the
// bound, a complete head ends with an empty line, and a valid request line
// is a method token, a target without spaces or control bytes, and a
// version.
//
// Input: one byte that seeds the chunk sizes, one byte for the size bound
// (16 to 4096 in steps of 16), then the bytes sent.

#include "stream/cast/request_head.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "fuzz_check.h"

using namespace stream::cast;

namespace {

void checkRequest(const RequestHeadReader& reader)
{
    if (reader.state() != HeadState::Complete) {
        check(!reader.request().valid);
        return;
    }
    const std::string_view head = reader.head();
    check(head.size() >= 2 && head.back() == '\n');
    check(head.ends_with("\n\n") || head.ends_with("\n\r\n"));
    check(head.front() != '\r' && head.front() != '\n');
    const RequestLine request = reader.request();
    if (!request.valid)
        return;
    check(!request.target.empty());
    for (const char c : request.target)
        check(static_cast<unsigned char>(c) > 0x20 && c != 0x7F);
    check(request.major >= 0 && request.major <= 9 && request.minor >= 0 && request.minor <= 9);
    if (request.method == RequestMethod::Get)
        check(head.starts_with("GET "));
    if (request.method == RequestMethod::Head)
        check(head.starts_with("HEAD "));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    std::uint32_t seed = data[0] | 1u;
    const std::size_t limit = 16 * (std::size_t{data[1]} + 1);
    const std::span<const std::uint8_t> sent(data + 2, size - 2);

    RequestHeadReader whole(limit);
    whole.feed(sent);
    check(whole.head().size() <= limit);
    checkRequest(whole);

    RequestHeadReader chunked(limit);
    std::size_t at = 0;
    while (at < sent.size()) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t chunk = 1 + (seed >> 16) % 64;
        const std::size_t n = chunk < sent.size() - at ? chunk : sent.size() - at;
        chunked.feed(sent.subspan(at, n));
        at += n;
    }
    check(chunked.state() == whole.state());
    check(chunked.head() == whole.head());
    const RequestLine a = whole.request(), b = chunked.request();
    check(a.valid == b.valid && a.method == b.method && a.target == b.target && a.major == b.major &&
          a.minor == b.minor);

    // The first line alone, as the parser sees it.
    if (whole.state() == HeadState::Complete) {
        std::string_view line = whole.head().substr(0, whole.head().find('\n'));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        check(parseRequestLine(line).valid == a.valid);
    }
    return 0;
}
