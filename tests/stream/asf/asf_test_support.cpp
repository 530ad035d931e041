/*
 * Builds ASF headers and packets byte by byte, stands in for the session's byte source, and runs
 * outside programs for the tests. The builders nest from the inside out: putLe and append fill a
 * body, object puts the id and size before it, and headerObject wraps the finished objects.
 * Several sizes and counts can be given separately from the data they describe, so a test can also
 * make headers that contradict themselves. FakeSource hands out its bytes only as far as the test
 * has released them and counts the calls made to it. Tool runs collect both output streams in a
 * scratch file and end at a time limit.
 */
#include "asf_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

// POSIX leaves this declaration to the program; runTool passes the environment on to the tools.
extern char** environ;

namespace asftest {

using namespace stream::asf;

// Writes the low bytes of value, lowest first, and drops the rest: 1400 in two bytes becomes 0x78
// 0x05. bytes may be at most 8, since a shift by 64 is undefined.
void putLe(Bytes& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append(Bytes& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Writes the size as given without comparing it with the body, so a test can state a wrong one.
Bytes objectWithSize(const Guid& id, const Bytes& body, std::uint64_t size)
{
    Bytes out(id.begin(), id.end());
    putLe(out, size, 8);
    append(out, body);
    return out;
}

// The size counts the object's own head as well, 16 bytes of id and 8 of size.
Bytes object(const Guid& id, const Bytes& body) { return objectWithSize(id, body, 24 + body.size()); }

Bytes fileProperties(std::uint32_t prerollMs)
{
    Bytes body(16, 0xF1);  // file id
    putLe(body, 123456, 8);  // file size
    putLe(body, 0, 8);       // creation date
    putLe(body, 99, 8);      // packets
    putLe(body, 5000, 8);    // play duration
    putLe(body, 4000, 8);    // send duration
    putLe(body, prerollMs, 8);
    putLe(body, 2, 4);
    // Smallest and largest packet size. They are equal because the packets have a fixed size, and
    // tests patch them by their offset, so the fields before them must keep their widths.
    putLe(body, 1400, 4);
    putLe(body, 1400, 4);
    putLe(body, 100000, 4);
    return object(kFilePropertiesId, body);
}

Bytes headerExtension(std::uint32_t dataSize, const Bytes& data)
{
    Bytes body(16, 0x11);
    putLe(body, 6, 2);
    putLe(body, dataSize, 4);
    append(body, data);
    return object(kHeaderExtensionId, body);
}

Bytes videoFormat(std::uint32_t width, std::uint32_t height, const Bytes& codecData)
{
    Bytes bitmap;
    putLe(bitmap, 40 + codecData.size(), 4);
    putLe(bitmap, width, 4);
    putLe(bitmap, height, 4);
    putLe(bitmap, 1, 2);
    putLe(bitmap, 24, 2);
    append(bitmap, std::vector<std::uint8_t>{'M', '4', 'S', '2'});
    // Twenty bytes are written so far; the rest of the 40-byte bitmap header becomes zero. This
    // has to precede the codec data, which starts right after byte 40.
    bitmap.resize(40, 0);
    append(bitmap, codecData);
    Bytes out;
    putLe(out, width, 4);
    putLe(out, height, 4);
    out.push_back(2);
    putLe(out, bitmap.size(), 2);
    append(out, bitmap);
    return out;
}

Bytes audioFormat(std::uint16_t extraBytes)
{
    Bytes out;
    putLe(out, 0x45, 2);
    putLe(out, 1, 2);
    putLe(out, 8000, 4);
    // Bytes per second: 8000 samples of 4 bits each are 4000 bytes, so a 128-byte block lasts 32
    // ms.
    putLe(out, 4000, 4);
    putLe(out, 128, 2);
    putLe(out, 4, 2);
    putLe(out, extraBytes, 2);
    out.resize(out.size() + extraBytes, 0xEE);
    return out;
}

Bytes streamProperties(const Guid& type, int number, const Bytes& typeData, const Bytes& errorCorrection,
                       std::uint16_t extraFlags)
{
    Bytes body(type.begin(), type.end());
    // The type id already fills the first 16 bytes, so this adds just the 16 after it.
    body.resize(32, 0x22);  // error-correction type
    putLe(body, 0, 8);
    putLe(body, typeData.size(), 4);
    putLe(body, errorCorrection.size(), 4);
    // The stream number sits in the low bits of the same 16-bit field as the flags, so extraFlags
    // must leave those bits clear.
    putLe(body, static_cast<std::uint64_t>(number) | extraFlags, 2);
    putLe(body, 0, 4);
    append(body, typeData);
    append(body, errorCorrection);
    return object(kStreamPropertiesId, body);
}

Bytes codecList(int entries)
{
    Bytes body(16, 0x41);
    putLe(body, static_cast<std::uint64_t>(entries), 4);
    for (int i = 0; i < entries; ++i) {
        putLe(body, 1, 2);
        // The lengths of name and description count two-byte characters including the closing
        // zero, so 2 stands for four bytes. The codec information's length below counts bytes.
        putLe(body, 2, 2);  // name: one character and the zero
        putLe(body, 'v', 2);
        putLe(body, 0, 2);
        putLe(body, 1, 2);  // description: the zero
        putLe(body, 0, 2);
        putLe(body, 4, 2);
        append(body, std::vector<std::uint8_t>{'M', '4', 'S', '2'});
    }
    return object(kCodecListId, body);
}

Bytes headerObject(const std::vector<Bytes>& objects, int count)
{
    Bytes body;
    // A negative count means the true number of objects; another value is written as it is, even
    // if it does not match.
    putLe(body, count < 0 ? objects.size() : static_cast<std::uint64_t>(count), 4);
    body.push_back(1);
    body.push_back(2);
    for (const Bytes& o : objects)
        append(body, o);
    return object(kHeaderObjectId, body);
}

Bytes dataObjectHeader(std::uint32_t packets)
{
    Bytes out(kDataObjectId.begin(), kDataObjectId.end());
    // The size covers the 50-byte head and the packets to follow, which are not part of the
    // result: 3 packets give 4250. Widening first keeps the product from wrapping at 32 bits.
    putLe(out, 50 + std::uint64_t{packets} * 1400, 8);
    out.resize(out.size() + 16, 0xD1);
    putLe(out, packets, 8);
    putLe(out, 0x0101, 2);
    return out;
}

Bytes usualHeader()
{
    // The file properties come first because the packetizer test patches them at a fixed offset
    // after the 30-byte preamble.
    return headerObject({fileProperties(3000), headerExtension(), streamProperties(kVideoMediaId, 1, videoFormat(176, 144)),
                         streamProperties(kAudioMediaId, 2, audioFormat()), codecList(2)});
}

Bytes packet(const std::vector<Payload>& payloads, std::uint32_t sendTimeMs)
{
    Bytes out{0x82, 0, 0, 0x11, 0x5D};
    // The packet head takes 14 bytes and each payload head 17. One payload of 100 bytes thus uses
    // 131 and leaves 1269 of padding. If the payloads need more than 1400, the padding is 0 and
    // the final resize cuts off the excess.
    std::size_t used = 14;
    for (const Payload& p : payloads)
        used += 17 + p.bytes.size();
    putLe(out, used <= 1400 ? 1400 - used : 0, 2);
    putLe(out, sendTimeMs, 4);
    putLe(out, 0, 2);
    out.push_back(static_cast<std::uint8_t>(0x80 | payloads.size()));
    for (const Payload& p : payloads) {
        out.push_back(static_cast<std::uint8_t>(p.stream | (p.key ? 0x80 : 0)));
        out.push_back(static_cast<std::uint8_t>(p.objectNumber));
        putLe(out, p.offset, 4);
        // Length of the two fields that follow, object size and time, 4 bytes each.
        out.push_back(8);
        putLe(out, p.objectSize, 4);
        putLe(out, p.timeMs, 4);
        putLe(out, p.bytes.size(), 2);
        append(out, p.bytes);
    }
    out.resize(1400, 0);
    return out;
}

// --- FakeSource ------------------------------------------------------------

bool FakeSource::open(const SessionEndpoints&)
{
    ++opens;
    code = openResult ? 100 : 101;
    return openResult;
}

bool FakeSource::close()
{
    ++closes;
    code = 0;
    return true;
}

bool FakeSource::startReceive()
{
    ++starts;
    code = startResult ? 300 : 302;
    return startResult;
}

bool FakeSource::stopReceive()
{
    ++stops;
    code = 400;
    return true;
}

std::size_t FakeSource::read(std::span<std::uint8_t> destination)
{
    // served must not pass released, nor released the size of bytes, or the unsigned difference
    // wraps or the copy reads past the end. With nothing newly released the result is 0.
    const std::size_t n = std::min(destination.size(), released - served);
    if (n > 0)
        std::memcpy(destination.data(), bytes.data() + served, n);
    served += n;
    return n;
}

// --- simulator ---------------------------------------------------------------

camsim::asf::Stream simulatedStream(const camsim::asf::StreamOptions& options)
{
    std::string error;
    auto s = camsim::asf::writeStream(options, error);
    EXPECT_TRUE(s.has_value()) << error;
    // The failure is already recorded above, so the caller gets an empty stream instead of a
    // dereferenced empty optional.
    return s ? std::move(*s) : camsim::asf::Stream{};
}

// --- tools -------------------------------------------------------------------

bool haveTool(const std::string& program)
{
    const char* path = std::getenv("PATH");
    // Without a PATH just /usr/bin is searched; empty entries are skipped.
    std::stringstream dirs(path != nullptr ? path : "/usr/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

ToolRun runTool(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& scratch,
                std::chrono::seconds limit)
{
    ToolRun run;
    // The process id keeps test processes that share a scratch directory apart. Calls within one
    // process reuse the name, which works because each call truncates the file and removes it at
    // the end.
    const std::filesystem::path outFile = scratch / ("tool-output-" + std::to_string(::getpid()) + ".txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to a file, so a talkative tool cannot block on a full pipe while this side only
    // polls. Descriptor 1 must be opened before it is duplicated to 2, or errors would go to the
    // old output.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // An empty standard input keeps a tool from waiting for keys.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, which must not change until the spawn is done.
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    // The steady clock keeps the limit independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The blocking waitpid has reaped the killed child; -1 marks the timeout, so the exit
            // code keeps its initial value. A tool ended by a signal keeps it too, through
            // WIFEXITED.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ifstream in(outFile, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(outFile);
    if (status != -1 && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace asftest
