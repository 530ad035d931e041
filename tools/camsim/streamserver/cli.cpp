/*
 * Turns the command line into option structures and message bytes into printable log text. The
 * parser walks the arguments as name and value pairs, checks ranges, and hands variants and fault
 * descriptions to helpers that report failure through an empty optional or false. The first bad
 * argument ends parsing with an error text, and options are handed out only when the whole line
 * was good.
 */
#include "tools/camsim/streamserver/cli.h"

#include <cstdio>

namespace camsim::streamserver {

namespace {

// Accepts a decimal number only if it uses up the whole text: "12x" stops after two of three
// characters and gives nullopt. A value too large for long makes stol throw, which ends in nullopt
// too.
std::optional<long> number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::size_t used = 0;
    try {
        const long value = std::stol(text, &used);
        return used == text.size() ? std::optional<long>(value) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::string> split(const std::string& text, char separator)
{
    // Starts with one empty part, so the result has at least one entry, and neighbouring
    // separators give empty parts: "a::b" yields "a", "" and "b".
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

struct KindName {
    const char* name;
    StepFaultKind kind;
};
// A fault kind can be chosen on the command line only if it has a row here. The names are part of
// the usage text in cli.h, so keep the two in step.
constexpr KindName kKinds[] = {
    {"refuse", StepFaultKind::Refuse},
    {"wrong-cseq", StepFaultKind::WrongCSeq},
    {"silence", StepFaultKind::Silence},
    {"other-content-type", StepFaultKind::OtherContentType},
    {"audio", StepFaultKind::AudioMedia},
    {"no-max-bit-rate", StepFaultKind::NoMaxBitRate},
    {"close", StepFaultKind::Close},
    {"oversize", StepFaultKind::Oversize},
    {"bad-content-length", StepFaultKind::BadContentLength},
    {"long-first-line", StepFaultKind::LongFirstLine},
    {"split", StepFaultKind::SplitReply},
    {"joined", StepFaultKind::JoinedReply},
};

}  // namespace

// Reads METHOD:KIND with an optional status and count. "SETUP:refuse:454:2" gives the method
// SETUP, the kind Refuse, status 454 and count 2; parts left out keep the defaults of StepFault.
std::optional<StepFault> parseFault(const std::string& text)
{
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() < 2 || parts.size() > 4 || parts[0].empty())
        return std::nullopt;
    StepFault fault;
    fault.method = parts[0] == "*" ? "" : parts[0];
    bool known = false;
    for (const KindName& k : kKinds) {
        if (parts[1] == k.name) {
            fault.kind = k.kind;
            known = true;
        }
    }
    if (!known)
        return std::nullopt;
    if (parts.size() >= 3) {
        // The parts are positional, so a count can be given only after a valid three-digit status,
        // even for a kind that needs none. An empty status part is refused by number().
        const auto status = number(parts[2]);
        if (!status || *status < 100 || *status > 999)
            return std::nullopt;
        fault.status = static_cast<int>(*status);
    } else if (fault.kind == StepFaultKind::Refuse) {
        // A refusal has to name its status code; the other kinds may go without.
        return std::nullopt;
    }
    if (parts.size() == 4) {
        const auto count = number(parts[3]);
        // Lets -1 and positive counts through and refuses zero and anything below -1.
        if (!count || *count == 0 || *count < -1)
            return std::nullopt;
        fault.count = static_cast<int>(*count);
    }
    return fault;
}

// Changes just the field of the named variant and leaves the rest alone. Repeated variants
// therefore add up, and "plain" does not undo an earlier one.
bool applyVariant(const std::string& name, asf::StreamOptions& stream)
{
    // Faults are placed a little way into the stream, after its first
    // pictures and packets.
    if (name == "plain")
        return true;
    if (name == "video-only")
        stream.audio = false;
    else if (name == "audio-only")
        stream.video = false;
    else if (name == "lost-frame-start")
        stream.lostFrameStart = 5;
    else if (name == "time-jump")
        stream.jumpAfterFrame = 5;
    else if (name == "filled-header-extension")
        stream.filledHeaderExtension = true;
    else if (name == "big-header")
        stream.bigHeader = true;
    else if (name == "bad-length-packet")
        stream.badLengthPacket = 10;
    else if (name == "foreign-stream")
        stream.foreignStreamPacket = 10;
    else
        return false;
    return true;
}

std::optional<RtpFault> parseDatagramFault(const std::string& text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string kind = text.substr(0, colon);
    // Takes everything after the first colon as the index, so "junk:5" works while "junk:5:1"
    // fails in number().
    const auto at = number(text.substr(colon + 1));
    if (!at || *at < 0)
        return std::nullopt;
    RtpFault fault;
    fault.at = static_cast<std::uint64_t>(*at);
    // Only these four kinds can be asked for by name; the other values of RtpFaultKind are refused
    // here as unknown text.
    if (kind == "junk")
        fault.kind = RtpFaultKind::Junk;
    else if (kind == "short")
        fault.kind = RtpFaultKind::Undersize;
    else if (kind == "oversize")
        fault.kind = RtpFaultKind::Oversize;
    else if (kind == "foreign-type")
        fault.kind = RtpFaultKind::WrongPayloadType;
    else
        return std::nullopt;
    return fault;
}

// Options come strictly in pairs, with no lone flags. A later option overwrites an earlier one of
// the same name, except for the two fault lists, which grow in the order given, and the variants.
CliParse parseCommandLine(const std::vector<std::string>& arguments)
{
    CliParse result;
    CliOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (i + 1 >= arguments.size()) {
            result.error = "missing value after " + name;
            return result;
        }
        const std::string& value = arguments[++i];
        // Tried for any value before the name is looked at; for text options the result is simply
        // not used. A number out of range fails its branch condition and falls to the last else,
        // so "--port 70000" is reported as a bad option.
        const auto n = number(value);
        if (name == "--address") {
            options.server.bindAddress = value;
        } else if (name == "--port" && n && *n >= 0 && *n <= 65535) {
            options.server.port = static_cast<std::uint16_t>(*n);
        } else if (name == "--session" && n && *n >= 0 && *n <= 0xFFFFFFFFL) {
            options.server.sessionId = static_cast<std::uint32_t>(*n);
        } else if (name == "--host-name") {
            options.server.hostName = value;
        } else if (name == "--rec-trigger" && n) {
            options.server.recTrigger = static_cast<int>(*n);
        } else if (name == "--lifetime" && n && *n > 0) {
            options.lifetimeSeconds = static_cast<int>(*n);
        } else if (name == "--size" && (value == "176x144" || value == "352x288")) {
            options.media.stream.width = value == "176x144" ? 176 : 352;
            options.media.stream.height = value == "176x144" ? 144 : 288;
        } else if (name == "--rate" && (value == "15" || value == "7.5")) {
            options.media.stream.halfRate = value == "7.5";
        } else if (name == "--variant") {
            if (!applyVariant(value, options.media.stream)) {
                result.error = "bad variant: " + value;
                return result;
            }
        } else if (name == "--stream-seconds" && n && *n > 0 && *n <= 3600) {
            // The limit of 3600 s gives 3600000 ms, which leaves room in an int for the
            // multiplication by 30 in writeStream.
            options.media.stream.durationMs = static_cast<int>(*n) * 1000;
        } else if (name == "--speed") {
            double speed = 0;
            try {
                std::size_t used = 0;
                speed = std::stod(value, &used);
                if (used != value.size())
                    speed = 0;
            } catch (...) {
                speed = 0;
            }
            // Written as a negated range so that "nan", which stod accepts, fails as well.
            // Unparsable text and trailing characters arrive here as 0 and fail the same way.
            if (!(speed >= 0.1 && speed <= 100)) {
                result.error = "bad speed: " + value;
                return result;
            }
            options.media.speed = speed;
        } else if (name == "--datagram-fault") {
            const auto fault = parseDatagramFault(value);
            if (!fault) {
                result.error = "bad datagram fault: " + value;
                return result;
            }
            options.media.firstPlayFaults.push_back(*fault);
        } else if (name == "--pause-lag" && n && *n >= 0 && *n <= 60000) {
            options.media.pauseLag = std::chrono::milliseconds(*n);
        } else if (name == "--silent-plays" && n && *n >= 0 && *n <= 1000) {
            options.media.silentPlays = static_cast<int>(*n);
        } else if (name == "--fault") {
            const auto fault = parseFault(value);
            if (!fault) {
                result.error = "bad fault: " + value;
                return result;
            }
            options.faults.push_back(*fault);
        } else {
            result.error = "bad option: " + name + " " + value;
            return result;
        }
    }
    // Set at this one place, so a caller can tell success by testing `options` alone.
    result.options = options;
    return result;
}

// Doubles the backslash itself, so an escape in the log cannot be mistaken for the same characters
// in the message. A tab, which has no short form here, comes out as \x09.
std::string escapedBytes(const std::string& bytes)
{
    std::string out;
    for (const char c : bytes) {
        // With a signed char, bytes from 0x80 up would be negative, and 0xFF would print as
        // \xFFFFFFFF, cut short by the buffer.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (u < 0x20 || u >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else
            out += c;
    }
    return out;
}

}  // namespace camsim::streamserver
