// The RTSP reply reader on arbitrary connection bytes.
//
// The bytes are read as a run of replies, the way the client reads a
// connection: each reader takes what belongs to its reply and leaves the rest
// for the next. The same bytes are read three times: whole, one byte at a
// time, and in chunks whose sizes come from the input; every reading must
// give the same replies at the same places.
//
// Checked: a reader never takes more than it is given, takes nothing once
// done or malformed, and is done or malformed or wants more at the end; a
// done reply's body is its announced length cut at the limit; no kept field holds a control character; the status maps to 0 or a
// refusal code in both dialects.

#include "lumo/camera/rtsp_reply.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_check.h"

namespace {

using lumo::RtspReplyReader;

struct Reading {
    std::vector<std::size_t> ends;  // where each reply ended
    std::vector<RtspReplyReader::State> states;
    std::vector<lumo::RtspReply> replies;
};

bool hasControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

void checkReply(const RtspReplyReader& reader)
{
    const lumo::RtspReply& r = reader.reply();
    check(r.body.size() <= lumo::RtspReplyLimits::kMaxBody);
    check(r.body.size() <= r.contentLength);
    if (reader.done()) {
        check(r.body.size() == std::min(r.contentLength, lumo::RtspReplyLimits::kMaxBody));
        check(reader.bodyCut() == (r.contentLength > lumo::RtspReplyLimits::kMaxBody));
        check(r.status >= 0 && r.status <= 999);
        for (auto dialect : {lumo::RtspDialect::CameraControl, lumo::RtspDialect::StreamingControl}) {
            const int result = lumo::rtspStatusResult(dialect, r.status);
            check(result == 0 || (result <= -202 && result >= -505));
        }
    }
    check(!hasControl(r.session) && !hasControl(r.serverPort));
    check(r.contentType >= -1 && r.contentType < 3);
}

// Reads the bytes as a run of replies, feeding chunks of the given sizes
// (cycled; 0 means "the rest").
Reading read(std::span<const std::uint8_t> bytes, const std::vector<std::size_t>& chunks)
{
    Reading out;
    RtspReplyReader reader;
    std::size_t at = 0;
    std::size_t chunk = 0;
    while (at < bytes.size()) {
        const std::size_t want = chunks[chunk++ % chunks.size()];
        const std::size_t size = want == 0 ? bytes.size() - at : std::min(want, bytes.size() - at);
        const std::size_t used = reader.feed(bytes.subspan(at, size));
        check(used <= size);
        at += used;
        checkReply(reader);
        if (reader.done() || reader.malformed()) {
            check(reader.feed(bytes.subspan(at)) == 0);
            out.ends.push_back(at);
            out.states.push_back(reader.state());
            out.replies.push_back(reader.reply());
            if (reader.malformed())
                return out;
            reader.reset();
        } else {
            check(used == size);
        }
    }
    out.ends.push_back(at);
    out.states.push_back(reader.state());
    out.replies.push_back(reader.reply());
    return out;
}

bool same(const lumo::RtspReply& a, const lumo::RtspReply& b)
{
    return a.status == b.status && a.cseq == b.cseq && a.contentLength == b.contentLength &&
           a.contentType == b.contentType && a.session == b.session && a.serverPort == b.serverPort && a.body == b.body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the chunk sizes of the third reading.
    const std::vector<std::size_t> chunks{static_cast<std::size_t>(data[0] % 7 + 1), static_cast<std::size_t>(data[0] / 7 % 31 + 1)};
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);

    const Reading whole = read(bytes, {0});
    const Reading single = read(bytes, {1});
    const Reading chunked = read(bytes, chunks);
    for (const Reading* other : {&single, &chunked}) {
        check(other->ends == whole.ends);
        check(other->states == whole.states);
        check(other->replies.size() == whole.replies.size());
        for (std::size_t i = 0; i < whole.replies.size(); ++i)
            check(same(other->replies[i], whole.replies[i]));
    }
    return 0;
}
