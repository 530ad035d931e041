// streamsim: the simulated stream server on loopback (cli.h): its RTSP side
// and the ASF stream it sends over RTP on each PLAY.

#include "tools/camsim/streamserver/cli.h"
#include "tools/camsim/streamserver/rtsp_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The type the standard lets a signal handler write; volatile makes the main loop read it afresh
// on each pass.
volatile sig_atomic_t g_stop = 0;

void onSignal(int)
{
    // Just sets the flag, as little else is allowed in a handler. A signal also interrupts poll(),
    // so the loop sees the flag soon.
    g_stop = 1;
}

// Commands on standard input, one a line: "rec-trigger N", "get-parameter
// NAME", "options", "close".
bool runCommand(camsim::streamserver::RtspServer& server, const std::string& line)
{
    // A command without a connection does nothing.
    if (line.rfind("rec-trigger ", 0) == 0)
        server.sendRecTrigger(std::atoi(line.c_str() + 12));
    else if (line.rfind("get-parameter ", 0) == 0)
        server.sendGetParameter(line.substr(14) + "\r\n");
    else if (line == "options")
        server.sendOptions();
    else if (line == "close")
        server.closeConnection();
    else
        return false;
    // True means the command was recognized, not that anything was sent.
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace camsim::streamserver;
    const CliParse parse = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parse.options) {
        std::fprintf(stderr, "streamsim: %s\n", parse.error.c_str());
        // Exit status 2 stands for a bad command line, 1 for a server that could not start.
        return 2;
    }
    const CliOptions& options = *parse.options;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // Each PLAY starts a new ASF stream towards the client.
    StreamServerAsfMedia media(options.media);
    // The server gets a pointer to the media object, so media is declared first and destroyed
    // after it.
    RtspServer server(options.server, &media);
    for (const StepFault& fault : options.faults)
        server.addFault(fault);
    if (!server.start()) {
        std::fprintf(stderr, "streamsim: %s\n", server.lastError().c_str());
        return 1;
    }
    std::printf("ready %u\n", static_cast<unsigned>(server.port()));
    // Standard output to a pipe is buffered in blocks, so without the flush a parent waiting for
    // the port would not see the line.
    std::fflush(stdout);

    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.lifetimeSeconds);
    // The two counters remember how much of each list is already printed. Every pass fetches the
    // full list and prints the part beyond the counter, which relies on the lists growing at their
    // end.
    std::size_t loggedRequests = 0;
    std::size_t loggedAnswers = 0;
    std::string input;
    while (g_stop == 0 && std::chrono::steady_clock::now() < end) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        // The 100 ms limit lets the loop log new messages and check the stop flag and the lifetime
        // while no input comes.
        if (::poll(&in, 1, 100) > 0) {
            char chunk[256];
            // A hang-up without data counts as zero bytes, like end of file, and ends the program.
            const ssize_t n = (in.revents & POLLIN) != 0 ? ::read(STDIN_FILENO, chunk, sizeof chunk) : 0;
            if (n <= 0)
                break;
            input.append(chunk, static_cast<std::size_t>(n));
            // One read may bring several lines or part of one. Complete lines are run in order and
            // the unfinished rest waits in `input` for the next read.
            for (std::size_t eol = input.find('\n'); eol != std::string::npos; eol = input.find('\n')) {
                const std::string line = input.substr(0, eol);
                input.erase(0, eol + 1);
                if (!runCommand(server, line))
                    std::cerr << "unknown command: " << escapedBytes(line) << "\n";
            }
        }
        const std::vector<WireMessage> requests = server.requests();
        for (; loggedRequests < requests.size(); ++loggedRequests)
            std::cerr << "request " << escapedBytes(requests[loggedRequests].bytes) << "\n";
        const std::vector<WireMessage> answers = server.answers();
        for (; loggedAnswers < answers.size(); ++loggedAnswers)
            std::cerr << "answer " << escapedBytes(answers[loggedAnswers].bytes) << "\n";
    }
    server.stop();
    return 0;
}
