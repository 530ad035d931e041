// A stand-in external controller program for the tests: it logs its
// program name and arguments and every message it gets on its link (descriptor 3) to the
// file $KDM5U_CONTROLLER_LOG, one line each, and acts as
// $KDM5U_CONTROLLER_SCRIPT says, a list of words done in order:
//
//   link:<id>        sends WM_USER with <id> (decimal; 0 ends the link)
//   send:<msg>:<w>   sends message <msg> with wParam <w> (decimal)
//   short            sends a datagram too short to be a message
//   exit             ends at once, without ending the link (a crash)
//   ignore-close     from now on SC_CLOSE is logged and ignored
//
// After the script it reads its link until SC_CLOSE (unless ignored) or
// the link's end, and never longer than 30 s. Log lines: "arg<N> <word>",
// "msg <message> <wParam> <lParam> <text>" (hexadecimal) and "eof".

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kWmUser = 0x400;
constexpr std::uint32_t kWmSysCommand = 0x112;
constexpr std::uint32_t kScClose = 0xF060;
constexpr int kLink = 3;

FILE* logFile = nullptr;

void logLine(const std::string& line)
{
    if (!logFile)
        return;
    std::fputs((line + "\n").c_str(), logFile);
    std::fflush(logFile);
}

void sendRecord(std::uint32_t message, std::uint32_t wParam)
{
    std::uint8_t record[12] = {};
    const std::uint32_t words[3] = {message, wParam, 0};
    for (int w = 0; w < 3; ++w)
        for (int b = 0; b < 4; ++b)
            record[w * 4 + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
    if (::send(kLink, record, sizeof record, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof record))
        logLine("send failed");
}

std::uint32_t wordAt(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* path = std::getenv("KDM5U_CONTROLLER_LOG"))
        logFile = std::fopen(path, "a");
    for (int i = 0; i < argc; ++i)
        logLine("arg" + std::to_string(i) + " " + argv[i]);

    bool ignoreClose = false;
    std::istringstream script(std::getenv("KDM5U_CONTROLLER_SCRIPT") ? std::getenv("KDM5U_CONTROLLER_SCRIPT") : "");
    for (std::string word; script >> word;) {
        if (word.rfind("link:", 0) == 0) {
            sendRecord(kWmUser, static_cast<std::uint32_t>(std::stoul(word.substr(5))));
        } else if (word.rfind("send:", 0) == 0) {
            const std::size_t colon = word.find(':', 5);
            sendRecord(static_cast<std::uint32_t>(std::stoul(word.substr(5, colon - 5))),
                       static_cast<std::uint32_t>(std::stoul(word.substr(colon + 1))));
        } else if (word == "short") {
            ::send(kLink, "abcde", 5, MSG_NOSIGNAL);
        } else if (word == "exit") {
            logLine("exit");
            return 0;
        } else if (word == "ignore-close") {
            ignoreClose = true;
        }
    }

    for (int waited = 0; waited < 300; ++waited) {
        pollfd p{kLink, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        std::uint8_t buffer[1024];
        const ssize_t n = ::recv(kLink, buffer, sizeof buffer, 0);
        if (n <= 0) {
            logLine("eof");
            return 0;
        }
        if (n < 12)
            continue;
        char line[128];
        std::snprintf(line, sizeof line, "msg %X %X %X ", wordAt(buffer), wordAt(buffer + 4), wordAt(buffer + 8));
        logLine(line + std::string(reinterpret_cast<const char*>(buffer) + 12, static_cast<std::size_t>(n) - 12));
        if (wordAt(buffer) == kWmSysCommand && wordAt(buffer + 4) == kScClose && !ignoreClose)
            return 0;
    }
    logLine("timeout");
    return 0;
}
