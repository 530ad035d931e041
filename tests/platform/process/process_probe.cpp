// Test helper started by the process layer's tests.
//
//   process_probe report <file> [args...]  writes what it was given to <file>
//   process_probe exit <code>              exits with that code
//   process_probe ignore-term <file>       ignores SIGTERM, creates <file>,
//                                          then sleeps up to 30 s
//   process_probe echo3                    reads one message from
//                                          descriptor 3 and sends it back
//                                          there after "got:"
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string openDescriptors()
{
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return "?";
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const int fd = std::atoi(e->d_name);
        if (fd != own)
            fds.push_back(fd);
    }
    closedir(dir);
    std::string out;
    for (int fd : fds)
        out += std::to_string(fd) + ",";
    return out;
}

std::string statusField(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return line.substr(line.find_first_not_of(" \t", prefix.size()));
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "report") == 0) {
        // Gather first: opening the report file adds a descriptor.
        const std::string fds = openDescriptors();
        char cwd[4096] = "?";
        if (!getcwd(cwd, sizeof cwd))
            std::strcpy(cwd, "?");
        std::string report;
        report += "fds=" + fds + "\n";
        report += "cwd=" + std::string(cwd) + "\n";
        report += "sigblk=" + statusField("SigBlk") + "\n";
        report += "sigign=" + statusField("SigIgn") + "\n";
        // Arguments with a length prefix, so any byte passes unchanged.
        for (int i = 0; i < argc; ++i)
            report += "arg" + std::to_string(std::strlen(argv[i])) + ":" + argv[i] + "\n";
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out << report;
        return out ? 0 : 3;
    }
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "ignore-term") == 0) {
        signal(SIGTERM, SIG_IGN);
        std::ofstream(argv[2]) << "ready\n";
        for (int i = 0; i < 300; ++i)
            usleep(100 * 1000);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "echo3") == 0) {
        char buffer[256];
        const ssize_t n = read(3, buffer, sizeof buffer);
        if (n < 0)
            return 4;
        const std::string reply = "got:" + std::string(buffer, static_cast<size_t>(n));
        return write(3, reply.data(), reply.size()) == static_cast<ssize_t>(reply.size()) ? 0 : 5;
    }
    std::fprintf(stderr, "usage: process_probe report|exit|ignore-term|echo3 ...\n");
    return 2;
}
