#include "lumo/camera/rtp_dump_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {

RtpDumpFile::~RtpDumpFile()
{
    close();
}

void RtpDumpFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool RtpDumpFile::restart(const std::filesystem::path& path, std::uint64_t limit)
{
    close();
    limit_ = limit;
    written_ = 0;
    dropped_ = 0;
    full_ = false;
    ::unlink(path.c_str());
    if (limit == 0)
        return true;
    // Created anew, never through a link someone left in its place.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd_ >= 0;
}

bool RtpDumpFile::append(std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        return true;
    if (fd_ < 0 || full_ || payload.size() > limit_ - written_) {
        // Past the limit once, past it for good: the file keeps the stream's
        // beginning without gaps.
        full_ = full_ || fd_ >= 0;
        dropped_ += payload.size();
        return false;
    }
    std::size_t done = 0;
    while (done < payload.size()) {
        const ssize_t n = ::write(fd_, payload.data() + done, payload.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A short write leaves a cut payload: nothing after it is
            // written, so the cut one stays the file's last.
            written_ += done;
            dropped_ += payload.size() - done;
            full_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    written_ += done;
    return true;
}

}  // namespace lumo
