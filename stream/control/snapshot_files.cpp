/*
 * Builds a bitmap file in memory from a 24-bit picture, and writes or reads whole files through
 * POSIX descriptors. bitmapFileBytes() touches no file; its result is a plain byte vector that
 * writeWholeFile() can take. Both file functions hold their descriptor in an Fd, so each early
 * return closes it, and both retry a call that a signal interrupted.
 */
#include "stream/control/snapshot_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

namespace stream::control {

namespace {

// Stores the low byte first, as the bitmap format requires on any host: 0x1234 becomes 34 12. The
// vector must already reach past the written bytes.
void putU16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Closes on every path out.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool closeChecked()
    {
        const int result = ::close(fd);
        // Cleared even when close() failed, so the destructor does not close the same number again
        // after it may have been reused.
        fd = -1;
        return result == 0;
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> bitmapFileBytes(const graph::Dib24& picture)
{
    if (picture.width <= 0 || picture.height <= 0)
        return std::nullopt;
    const std::size_t stride = graph::Dib24::stride(picture.width);
    const std::size_t height = static_cast<std::size_t>(picture.height);
    // Dividing instead of multiplying keeps the test itself from overflowing; height is above zero
    // by the check above. With a height of 1000 the largest stride accepted is 4294967241 / 1000 =
    // 4294967 bytes.
    if (stride > (std::numeric_limits<std::uint32_t>::max() - kBitmapHeadersSize) / height)
        return std::nullopt;
    const std::size_t pixelBytes = stride * height;
    if (picture.bits.size() < pixelBytes)
        return std::nullopt;

    std::vector<std::uint8_t> file;
    try {
        file.assign(kBitmapHeadersSize + pixelBytes, 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // The buffer starts zeroed, so header fields not set here, such as the compression, stay 0.
    file[0] = 'B';
    file[1] = 'M';
    putU32(file, 2, static_cast<std::uint32_t>(file.size()));
    putU32(file, 10, static_cast<std::uint32_t>(kBitmapHeadersSize));
    putU32(file, 14, 40);
    putU32(file, 18, static_cast<std::uint32_t>(picture.width));
    putU32(file, 22, static_cast<std::uint32_t>(picture.height));  // positive: bottom-up rows
    putU16(file, 26, 1);
    putU16(file, 28, 24);
    std::copy_n(picture.bits.begin(), pixelBytes, file.begin() + static_cast<std::ptrdiff_t>(kBitmapHeadersSize));
    return file;
}

bool writeWholeFile(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (path.empty())
        return false;
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
    if (file.fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that makes no progress counts as a failure, otherwise the loop could spin
        // forever. The bytes written so far stay in the file.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a delayed write error only at close, so its result decides success
    // too.
    return file.closeChecked();
}

BoundedRead readWholeFile(const std::string& path, std::size_t limit)
{
    BoundedRead result;
    if (path.empty())
        return result;
    // Without O_NONBLOCK opening a pipe would wait for a writer.
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    // The check is made on the open descriptor, so it describes the very file that is read below.
    // The status is still FileError on this return.
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return result;
    try {
        result.bytes.resize(limit + 1);
    } catch (const std::bad_alloc&) {
        result.status = ReadStatus::OutOfMemory;
        return result;
    }
    // One byte more than the limit tells a file that is too long.
    std::size_t done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(file.fd, result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.bytes.clear();
            return result;
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // With a limit of 100 the buffer has 101 bytes: 100 bytes read give Read, 101 give TooLong.
    result.bytes.resize(done);
    if (done == 0)
        result.status = ReadStatus::Empty;
    else if (done > limit)
        result.status = ReadStatus::TooLong;
    else
        result.status = ReadStatus::Read;
    // Bytes are handed out only together with the status Read.
    if (result.status != ReadStatus::Read)
        result.bytes.clear();
    return result;
}

}  // namespace stream::control
