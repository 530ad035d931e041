/*
 * Turns the program's arguments into simulator options or a single error message. parseCommandLine
 * starts from the loopback defaults and walks the arguments once, left to right; each branch
 * fetches its value through a shared lambda and writes into the result. The first bad argument
 * ends the walk, so a result with an error still holds the options read before it. A repeated
 * option keeps its last value, except --card-file, which adds to a list.
 */
#include "tools/camsim/cli_options.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "tools/camsim/udp_socket.h"

namespace camsim {
namespace {

// Parses into a long long first and checks T's range afterwards, so 65536 for a 16-bit port is
// refused instead of wrapping to 0. out is written only on success; a failed parse leaves the
// default there.
template <typename T>
bool parseNumber(const std::string& text, T& out)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be a number: "80x" stops at the x, so ptr falls short of end. from_chars
    // takes a minus sign but no leading blank or plus.
    if (ec != std::errc() || ptr != end || text.empty())
        return false;
    if (value < static_cast<long long>(std::numeric_limits<T>::min()) ||
        value > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
    out = static_cast<T>(value);
    return true;
}

}  // namespace

SimulatorOptions defaultProgramOptions()
{
    SimulatorOptions options;
    options.bindAddress = "127.0.0.1";
    options.port = 4000;
    return options;
}

std::string usageText()
{
    return "usage: camsim [--bind 127.0.0.1] [--port 4000] [--type-code N] [--camera-type N]\n"
           "              [--version N] [--rtsp-port N] [--card-file PATH]... [--start-flag-clear] [--log]\n"
           "Simulates a camera's UDP command protocol on a loopback address until\n"
           "SIGINT or SIGTERM. --log prints one line per request (passwords masked).\n"
           "Live frames (requests 128/129, resend 240, block 254) are always served: a\n"
           "moving test pattern at the camera's frame size; --camera-type picks the\n"
           "frame format (11, 13 and 20 send their own JPEG header block).\n"
           "--rtsp-port also serves the MPEG-4 stream \"rtsp.mpg\" over RTSP on that port\n"
           "(0: any free port), in the format of the camera's MPEG-4 settings.\n"
           "--card-file puts a copy of the file on the camera's memory card under its own\n"
           "name (list 195, fetch 196, delete 197).\n";
}

CliParse parseCommandLine(const std::vector<std::string>& args)
{
    CliParse result;
    CliOptions& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Only names starting with -- are split, and at the first '=', so a value may hold one
        // itself: --card-file=a=b gives a=b.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            hasValue = true;
        }
        // Without an inline value this consumes the next argument by advancing the loop's i. That
        // argument is taken even if it looks like an option: --bind --log tries "--log" as the
        // address.
        auto takeValue = [&]() {
            if (hasValue)
                return true;
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto fail = [&](const std::string& message) {
            result.error = message;
            return result;
        };

        // Flags refuse an inline value, so --log=1 is an error. --help does not stop the walk; a
        // bad argument after it still sets the error.
        if (name == "--log" || name == "--help" || name == "-h" || name == "--start-flag-clear") {
            if (hasValue)
                return fail(name + " takes no value");
            if (name == "--log")
                o.logRequests = true;
            else if (name == "--start-flag-clear")
                o.simulator.startFlagSet = false;
            else
                o.help = true;
        } else if (name == "--bind") {
            if (!takeValue())
                return fail("--bind needs an address");
            const auto address = parseIPv4(value);
            if (!address)
                return fail("--bind: not an IPv4 address: " + value);
            if (!isLoopback(*address))
                return fail("--bind " + value +
                            ": refused, the simulator is a loopback test peer; use an address "
                            "in 127.0.0.0/8");
            o.simulator.bindAddress = value;
        } else if (name == "--port") {
            if (!takeValue() || !parseNumber(value, o.simulator.port))
                return fail("--port needs a number from 0 to 65535");
        } else if (name == "--rtsp-port") {
            // Parsed into a local because rtspPort is optional: it stays unset on failure, and a
            // given 0 remains distinct from no option.
            std::uint16_t port = 0;
            if (!takeValue() || !parseNumber(value, port))
                return fail("--rtsp-port needs a number from 0 to 65535");
            o.rtspPort = port;
        } else if (name == "--card-file") {
            // --card-file= does supply a value, but an empty one, hence the second test.
            if (!takeValue() || value.empty())
                return fail("--card-file needs a file");
            o.cardFiles.push_back(value);
        } else if (name == "--type-code") {
            if (!takeValue() || !parseNumber(value, o.simulator.identity.typeCode))
                return fail("--type-code needs a 16-bit signed number");
        } else if (name == "--camera-type") {
            if (!takeValue() || !parseNumber(value, o.simulator.identity.cameraType))
                return fail("--camera-type needs a 16-bit signed number");
        } else if (name == "--version") {
            if (!takeValue() || !parseNumber(value, o.simulator.identity.programVersion))
                return fail("--version needs a 16-bit signed number");
        } else {
            // takeValue has not run here, so args[i] is still the argument as typed, with any
            // =value part.
            return fail("unknown option: " + args[i]);
        }
    }
    return result;
}

}  // namespace camsim
