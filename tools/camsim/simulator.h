#pragma once

// The camera simulator: a simulated camera answering the cameras' UDP
// command protocol on a loopback address, on its own thread. Tests start it
// in-process on an ephemeral port; the camsim program wraps it for the
// command line.
//
// Every request is logged (password bytes masked). Requests under 4 bytes,
// shorter than their command needs, or with a command code the camera does
// not know are logged and answered with nothing. Replies carry a negative
// flag word while the camera's start flag is set (at start and after
// reboot()) until clear_start_flag (176) arrives.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/camsim/camera_state.h"
#include "tools/camsim/command_table.h"
#include "tools/camsim/fault_plan.h"

namespace camsim {

struct LogEntry {
    std::chrono::steady_clock::time_point time;
    std::uint32_t senderAddress = 0;  // IPv4, host byte order
    std::uint16_t senderPort = 0;
    std::uint16_t sequence = 0;
    std::uint16_t command = 0;
    std::string commandName;          // "malformed" under 4 bytes, "unknown" outside the table
    std::vector<std::uint8_t> bytes;  // as received, secret bytes replaced by '*'
    std::vector<bool> masked;         // true where `bytes` holds a replaced byte
    bool malformed = false;           // under 4 bytes or shorter than the command needs
    bool refused = false;             // refused for its password or by refuseCommand()
    bool answered = false;            // a reply was produced (before transport faults)
};

// One line for a log entry: time-free, secrets shown as "**".
std::string formatLogLine(const LogEntry& entry);

struct SimulatorOptions {
    std::string bindAddress = "127.0.0.1";  // must lie in 127.0.0.0/8
    std::uint16_t port = 0;                 // 0: any free port
    Identity identity;
    bool startFlagSet = true;
    // Discovery responder: answers the discovery broadcasts (15 address,
    // 14 multicast settings) that reach discoveryAddress:discoveryPort
    // (a loopback broadcast address; port 0: no responder). Several
    // simulators may share one address and port.
    std::string discoveryAddress = "127.255.255.255";
    std::uint16_t discoveryPort = 0;
};

class Simulator {
public:
    using Options = SimulatorOptions;

    explicit Simulator(Options options = {});
    ~Simulator();  // stops the thread, closes the sockets
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds the sockets and starts the thread. False (see lastError()) when
    // the address is not a loopback address or binding fails. A restart
    // tries the port of the previous run first.
    bool start();
    void stop();
    bool running() const;
    // CPU time the simulator's thread has used in this run (zero when it
    // does not run): benchmarks tell the camera's work from the client's.
    std::chrono::nanoseconds cpuTime() const;
    std::uint16_t port() const;
    std::string address() const;
    // Where answerFromForeignAddress() replies come from (127.0.0.2, or
    // 127.0.0.3 when the simulator itself is bound to 127.0.0.2); empty when
    // that socket could not be bound (such replies are then dropped).
    std::string foreignAddress() const;
    std::string lastError() const;

    // Log of every request since start or clearLog().
    std::vector<LogEntry> log() const;
    void clearLog();
    // Waits until the log holds at least `count` entries.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // Called on the simulator thread after each request has been handled.
    void setRequestObserver(std::function<void(const LogEntry&)> observer);

    // Camera state (copies; changes go through the lock).
    CameraState state() const;
    void setState(const CameraState& state);
    void updateState(const std::function<void(CameraState&)>& change);
    bool startFlag() const;
    // Sets the start flag again, as a camera that has restarted.
    void reboot();
    // Sets a level's password (first 8 characters, zero-padded) and whether
    // it is enabled.
    void setPassword(int level, std::string_view password, bool enabled = true);
    // The password level `command` needs (kOpenAccess: none); see
    // the rule beside kOpenAccess in command_table.h.
    void setRequiredLevel(int command, int level);

    // Adds a command to the camera's table or replaces one.
    void addCommand(CommandEntry entry);

    // Faults. `count` is a number of reply datagrams or kAlways; `command`
    // limits a fault to replies to one command code (kAnyCommand: all).
    void dropReplies(int count = 1, int command = kAnyCommand);
    // Holds replies back; stays until clearFaults() or a delay of zero.
    void delayReplies(std::chrono::milliseconds delay, int command = kAnyCommand);
    void duplicateReplies(int count = 1, int command = kAnyCommand);
    void answerFromForeignAddress(int count = 1, int command = kAnyCommand);
    // A copy under the previous sequence number goes out before the reply.
    void sendStaleSequenceFirst(int count = 1, int command = kAnyCommand);
    void truncateReplies(std::size_t length, int count = 1, int command = kAnyCommand);
    // Pads replies with zero bytes to 2000 bytes.
    void oversizeReplies(int count = 1, int command = kAnyCommand);
    // The flag word of replies says the start flag is set (the camera's own
    // start flag stays as it is).
    void markStartFlagInReplies(int count = 1, int command = kAnyCommand);
    // The command runs as usual, then its result field carries `result`.
    void forceResultWord(int command, std::int16_t result);
    // The command does nothing and answers with its refusal value (result
    // word 1 for most commands; 2 at offset 8 for 113, 2 at offset 6 for 116).
    void refuseCommand(int command);
    // Clears the transport faults, answer policies and frame faults.
    void clearFaults();

    // Alarms pushed to every registered receiver (the address each
    // registration came from, its port): u16 sequence, u16 0x990, the
    // camera's address, two zero bytes, i16 type. Camera: from the camera's
    // address, naming it; ForeignAddress: from the foreign address, naming
    // the camera; ClaimsForeign: from the camera's address, naming the
    // foreign one. The number of datagrams sent.
    enum class AlarmSender { Camera, ForeignAddress, ClaimsForeign };
    std::size_t pushAlarm(std::int16_t type, AlarmSender sender = AlarmSender::Camera);
    // Multicast frames sent to the group so far, and discovery requests
    // answered.
    std::uint64_t multicastFramesSent() const;
    std::uint64_t discoveryRequests() const;

    // Live frames (see frame_server.h). Frames served so far, repeats of a
    // held frame included.
    std::uint64_t framesServed() const;
    // The first `count` frames are encoded as usual, then sent again in
    // turn (benchmarks: the camera's encoding off the clock); 0 ends it.
    void repeatFrames(std::size_t count);
    // Frame faults: `count` frames (kAlways: until cleared); `page` 1..page
    // count. The next `count` frame requests answer `status` (for example
    // 2 not ready, 3/4/7 ending codes, 6 MPEG mode, bit 2 busy) and send
    // no frame.
    void answerFrameStatus(std::uint16_t status, int count = 1);
    void frameStatusNeverReady(std::uint16_t status = 2);
    // The page is not sent with the frame; a resend request gets it.
    void loseFramePage(int page, int count = 1);
    void duplicateFramePage(int page, int count = 1);
    // The page goes out under the sequence number before the request's.
    void sendFramePageUnderWrongSequence(int page, int count = 1);
    // The page's data length field stays; half of its data is cut off.
    void truncateFramePage(int page, int count = 1);
    // The page's number field says page count + 1.
    void numberFramePageOutOfRange(int page, int count = 1);
    // The header packet (129) says 1400 bytes and is padded to that length.
    void oversizeFrameHeader(int count = 1);
    // The next `count` resend requests answer "gone" (0 at offset 8).
    void answerResendGone(int count = 1);
    // The next `count` resend requests answer that the page comes (1 at
    // offset 8), and it never does.
    void answerResendWithoutPage(int count = 1);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace camsim
