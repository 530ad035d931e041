/*
 * Owns one POSIX descriptor and writes to it, either at the current position or at a given offset.
 * Both write paths loop until the whole span is out, because one call may take only part of it,
 * and keep the errno of the call that failed.
 */
#include "stream/asf/asf_capture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace stream::asf {

CaptureFile::~CaptureFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool CaptureFile::create(const std::string& path)
{
    if (fd_ >= 0)
        return false;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    lastErrno_ = fd_ < 0 ? errno : 0;
    return fd_ >= 0;
}

void CaptureFile::adopt(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    lastErrno_ = 0;
}

bool CaptureFile::append(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so EIO stands in, and stopping here keeps the loop from
        // spinning.
        if (n <= 0) {
            lastErrno_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CaptureFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite leaves the file position alone, so a later append still continues at its own
        // place.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            lastErrno_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool CaptureFile::close()
{
    if (fd_ < 0)
        return true;
    bool ok = true;
    // EINVAL and EROFS mean the descriptor cannot be synced, as with some devices, and do not
    // count as failures.
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
        lastErrno_ = errno;
        ok = false;
    }
    // An fsync error is the earlier one, so a close error does not replace it.
    if (::close(fd_) != 0 && ok) {
        lastErrno_ = errno;
        ok = false;
    }
    fd_ = -1;
    return ok;
}

}  // namespace stream::asf
