/*
 * Runs a simulated camera on loopback UDP sockets, served by one thread that sleeps in poll()
 * until a datagram, a stop or a due send. A request goes through the engine and then the fault
 * plan, is logged, and its replies are sent at once or held in a queue by due time. The same
 * thread answers discovery and sends multicast frames. Callers on other threads read and change
 * the engine, faults, frame server and log under one mutex. start() opens the sockets before the
 * thread exists, and stop() closes them after joining it.
 */
#include "tools/camsim/simulator.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "tools/camsim/camera_engine.h"
#include "tools/camsim/commands.h"
#include "tools/camsim/frame_server.h"
#include "tools/camsim/udp_socket.h"

namespace camsim {
namespace {

using Clock = std::chrono::steady_clock;

// More than the largest IPv4 UDP payload of 65507 bytes, so a request always fits whole.
constexpr std::size_t kReceiveBufferLength = 65536;
// Bounds the reading in one round, so a flood of requests cannot hold up due replies and multicast
// frames. poll() reports what is left in the next round.
constexpr int kDatagramsPerWakeup = 64;

CameraState initialState(const SimulatorOptions& options)
{
    CameraState state;
    state.identity = options.identity;
    state.startFlag = options.startFlagSet;
    return state;
}

std::uint32_t foreignAddressFor(std::uint32_t bound)
{
    const std::uint32_t second = (127u << 24) | 2u;
    return bound == second ? second + 1 : second;
}

}  // namespace

std::string formatLogLine(const LogEntry& entry)
{
    // snprintf() cuts a head longer than 159 characters; the bytes are appended to the string, so
    // their number is not limited by this buffer.
    char head[160];
    std::snprintf(head, sizeof head, "request from %s:%u seq=%u cmd=%u %s len=%zu%s%s bytes=",
                  formatIPv4(entry.senderAddress).c_str(), static_cast<unsigned>(entry.senderPort),
                  static_cast<unsigned>(entry.sequence), static_cast<unsigned>(entry.command),
                  entry.commandName.c_str(), entry.bytes.size(), entry.malformed ? " malformed" : "",
                  entry.refused ? " refused" : "");
    std::string line = head;
    for (std::size_t i = 0; i < entry.bytes.size(); ++i) {
        // A mask shorter than the bytes leaves the remaining ones in hex instead of being read
        // past its end.
        if (i < entry.masked.size() && entry.masked[i]) {
            line += "**";
        } else {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(entry.bytes[i]));
            line += hex;
        }
    }
    return line;
}

struct Simulator::Impl {
    // Members are built in the order of their declaration, so options and frames must stay
    // declared before engine, which is made from both. The engine's command table shares this
    // FrameServer, so a frame fault set through `frames` reaches the engine's commands.
    explicit Impl(Options o)
        : options(std::move(o)),
          frames(std::make_shared<FrameServer>()),
          engine(standardCommandTable(frames), initialState(options))
    {
    }

    // Thread-only: replies held back by a delay, by due time.
    struct Pending {
        Outgoing outgoing;
        Endpoint to;
    };

    void run(std::stop_token stop);
    void receiveAll(std::span<std::uint8_t> buffer);
    void onDatagram(std::span<const std::uint8_t> bytes, Endpoint from);
    void send(const Outgoing& outgoing, Endpoint to);
    void sendDue();
    int pollTimeoutMs() const;
    void answerDiscovery();
    void sendMulticastFrame();

    Options options;
    // The port of the last successful start; with port 0 in the options the next start() tries it
    // first, so clients can find the camera again after a restart.
    std::uint16_t previousPort = 0;

    mutable std::mutex mutex;  // guards everything below up to `thread`
    mutable std::condition_variable logChanged;
    std::shared_ptr<FrameServer> frames;  // used by the engine's frame commands
    CameraEngine engine;
    FaultPlan faults;
    std::vector<LogEntry> log;
    std::function<void(const LogEntry&)> observer;
    std::string lastError;
    Endpoint bound;
    std::string foreign;

    // Opened by start() before the thread runs and closed by stop() after it has ended.
    // pushAlarm() sends through them from the caller's thread without the lock, so it must not
    // overlap start() or stop().
    UdpSocket socket;
    UdpSocket foreignSocket;
    UdpSocket discoverySocket;
    UdpSocket multicastSocket;         // the camera's address, kept on this host
    UdpSocket foreignMulticastSocket;  // the foreign address, kept on this host
    // Only the thread uses this and the sequence below. The clock's epoch as first value makes the
    // first frame due as soon as sending is on.
    Clock::time_point nextMulticast{};
    std::uint16_t multicastSequence = 0;
    std::uint64_t multicastFrames = 0;  // guarded by mutex
    std::uint64_t discoveryAnswered = 0;  // guarded by mutex
    // An eventfd that stop() writes to, because a stop request alone does not end a poll().
    int wakeFd = -1;
    std::jthread thread;
    // A multimap, since several replies may fall due at the same instant; equal keys keep the
    // order of insertion.
    std::multimap<Clock::time_point, Pending> pending;
};

void Simulator::Impl::run(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "camsim");
    std::vector<std::uint8_t> buffer(kReceiveBufferLength);
    while (!stop.stop_requested()) {
        std::array<pollfd, 3> fds{{{socket.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {discoverySocket.fd(), POLLIN, 0}}};
        const int ready = ::poll(fds.data(), fds.size(), pollTimeoutMs());
        // Checked again after the wait, so that a stop is obeyed before any further request is
        // handled.
        if (stop.stop_requested())
            break;
        // Reading sets the counter back to 0; left unread it would end every later poll() at once.
        if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t value = 0;
            [[maybe_unused]] ssize_t got = ::read(wakeFd, &value, sizeof value);
        }
        if (ready > 0 && (fds[0].revents & POLLIN) != 0)
            receiveAll(buffer);
        if (ready > 0 && (fds[2].revents & POLLIN) != 0)
            answerDiscovery();
        // Both calls run after every wake-up, whatever caused it, and compare the clock
        // themselves, so waking early does no harm.
        sendDue();
        sendMulticastFrame();
    }
    // Replies still held back are dropped here and cannot go out after a restart.
    pending.clear();
}

// Gives poll() its time-out: -1 (no limit) with nothing scheduled, 0 for something overdue, else
// the time to the earlier of the first held reply and the next multicast frame. With a reply due
// in 40 ms and a frame in 25 ms it returns 25.
int Simulator::Impl::pollTimeoutMs() const
{
    bool sending = false;
    {
        std::lock_guard lock(mutex);
        sending = engine.state().multicastSending;
    }
    if (pending.empty() && !sending)
        return -1;
    Clock::time_point due = pending.empty() ? nextMulticast : pending.begin()->first;
    if (sending && nextMulticast < due)
        due = nextMulticast;
    const auto wait = due - Clock::now();
    if (wait <= Clock::duration::zero())
        return 0;
    // Round up so that the wait never ends before the reply is due.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
}

void Simulator::Impl::receiveAll(std::span<std::uint8_t> buffer)
{
    for (int i = 0; i < kDatagramsPerWakeup; ++i) {
        Endpoint from;
        const auto length = socket.receive(buffer, from);
        // No datagram left, or a failed read, ends the round early.
        if (!length)
            return;
        onDatagram(buffer.first(*length), from);
    }
}

// Handles one request in two steps. Under the lock the engine answers, the faults are applied and
// the log entry is made; after it, waiters and the observer are told and the replies sent, so
// neither a callback nor a send holds up other threads.
void Simulator::Impl::onDatagram(std::span<const std::uint8_t> bytes, Endpoint from)
{
    std::vector<Outgoing> outgoing;
    LogEntry entry;
    std::function<void(const LogEntry&)> notify;
    {
        std::lock_guard lock(mutex);
        EngineOutcome outcome = engine.handle(bytes, from.address, from.port);
        const DecodedRequest& decoded = outcome.decoded;

        entry.time = Clock::now();
        entry.senderAddress = from.address;
        entry.senderPort = from.port;
        entry.sequence = decoded.sequence;
        entry.command = decoded.command;
        entry.commandName = requestName(decoded);
        // The log keeps the masked copy of the request together with one flag per byte, which
        // formatLogLine() needs to print "**" in those places.
        entry.bytes = maskRequest(bytes, decoded.entry);
        entry.masked.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            entry.masked[i] = isSecretByte(i, decoded.entry);
        entry.malformed =
            decoded.status == DecodeStatus::TooShort || decoded.status == DecodeStatus::Truncated;
        entry.refused = outcome.refused;
        // Set before the faults run: it says that the engine had a reply, not that one was sent.
        entry.answered = outcome.response.has_value();

        if (outcome.response) {
            for (Outgoing& o : faults.apply(decoded.command, outcome.response->reply))
                outgoing.push_back(std::move(o));
            for (const Datagram& extra : outcome.response->followUps) {
                for (Outgoing& o : faults.apply(decoded.command, extra)) {
                    // The follow-up delay applies only where the fault plan set none; the two are
                    // not added. With a follow-up delay of 20 ms and a fault delay of 500 ms the
                    // datagram leaves after 500 ms.
                    if (o.delay.count() == 0)
                        o.delay = outcome.response->followUpDelay;
                    outgoing.push_back(std::move(o));
                }
            }
        }
        log.push_back(entry);
        // Copied under the lock and called after it, so the observer may itself call methods that
        // lock, such as log(). It runs on the simulator's thread and must not call stop(), which
        // would make the thread join itself.
        notify = observer;
    }
    // The replies are sent further down, so a thread woken by waitForRequests() may run before the
    // answer has left.
    logChanged.notify_all();
    if (notify)
        notify(entry);

    // One time for the whole batch: replies with the same delay get the same due time and so keep
    // their order in `pending`.
    const auto now = Clock::now();
    for (Outgoing& o : outgoing) {
        if (o.delay.count() > 0)
            pending.emplace(now + o.delay, Pending{std::move(o), from});
        else
            send(o, from);
    }
}

void Simulator::Impl::send(const Outgoing& outgoing, Endpoint to)
{
    const UdpSocket& via = outgoing.fromForeignAddress ? foreignSocket : socket;
    via.sendTo(outgoing.bytes, to);  // an invalid foreign socket drops the reply
}

// Answers commands 15 and 14 and skips other or shorter requests without counting them. The
// replies leave by the main socket, so their sender is the camera's own address and port and not
// the discovery address.
void Simulator::Impl::answerDiscovery()
{
    std::array<std::uint8_t, 64> request{};
    for (int i = 0; i < kDatagramsPerWakeup; ++i) {
        Endpoint from;
        const auto length = discoverySocket.receive(request, from);
        if (!length)
            return;
        const WireReader in(std::span(request.data(), *length));
        const std::uint16_t command = in.u16(2);
        if (*length < 8 || (command != 15 && command != 14))
            continue;
        Datagram reply;
        bool shortReply = false;
        bool wrongSequence = false;
        {
            std::lock_guard lock(mutex);
            const CameraState& st = engine.state();
            shortReply = st.discoveryShortReplies;
            wrongSequence = st.discoveryWrongSequence;
            WireWriter w(reply);
            // The cast lets the altered sequence wrap: 65535 becomes 0.
            w.u16(0, static_cast<std::uint16_t>(in.u16(0) + (wrongSequence ? 1 : 0)));
            w.u16(2, 0);
            if (command == 15) {
                const std::uint32_t self = bound.address;
                const std::array<std::uint8_t, 4> address{static_cast<std::uint8_t>(self >> 24),
                                                          static_cast<std::uint8_t>(self >> 16),
                                                          static_cast<std::uint8_t>(self >> 8),
                                                          static_cast<std::uint8_t>(self)};
                w.bytes(4, address);
            } else {
                w.bytes(4, st.multicastGroup);
                w.u32(8, st.multicastPort);
                w.u32(12, st.multicastTtl);
            }
            ++discoveryAnswered;
        }
        // Six bytes end in the middle of the four-byte address or group that starts at offset 4.
        if (shortReply)
            reply.resize(6);
        socket.sendTo(reply, from);
    }
}

// Sends at most one frame per call, as a header datagram followed by its pages. The state is read
// and the frame built under the lock, because request handling uses the same FrameServer; the
// sending happens after it.
void Simulator::Impl::sendMulticastFrame()
{
    const auto now = Clock::now();
    FrameServer::PushedFrame frame;
    Endpoint group;
    bool foreignSender = false;
    {
        std::lock_guard lock(mutex);
        const CameraState& st = engine.state();
        if (!st.multicastSending || now < nextMulticast)
            return;
        // Counted from now and not from the missed due time, so a late round sends one frame and
        // no burst: at 100 ms per frame, waking 250 ms late still gives one. The minimum of 1 ms
        // keeps a period of 0 from turning the loop into a busy wait.
        nextMulticast = now + std::chrono::milliseconds(std::max(st.multicastFrameMs, 1));
        frame = frames->buildPushedFrame(st);
        group.address = (static_cast<std::uint32_t>(st.multicastGroup[0]) << 24) |
                        (static_cast<std::uint32_t>(st.multicastGroup[1]) << 16) |
                        (static_cast<std::uint32_t>(st.multicastGroup[2]) << 8) | st.multicastGroup[3];
        group.port = st.multicastPort;
        foreignSender = st.multicastFromForeign;
        ++multicastFrames;
    }
    if ((group.address >> 28) != 0xE)
        return;  // only a multicast group, kept on this host, is sent to
    const UdpSocket& via = foreignSender ? foreignMulticastSocket : multicastSocket;
    // Header and pages of a frame share one number. The first frame has 1, and after 65535 comes
    // 0.
    const std::uint16_t sequence = ++multicastSequence;
    Datagram header;
    WireWriter h(header);
    h.u16(0, sequence);
    h.u16(2, kHeaderPacketMark);
    // The length field is a signed 16-bit word, so the header block must not exceed 32767 bytes.
    h.i16(4, static_cast<std::int16_t>(frame.headerBlock.size()));
    h.u16(6, 0);
    h.bytes(8, frame.headerBlock);
    via.sendTo(header, group);
    for (Datagram& page : frame.pages) {
        // The page is already filled; only its first two words are overwritten.
        WireWriter w(page);
        w.u16(0, sequence);
        w.u16(2, 252);
        via.sendTo(page, group);
    }
}

// The map is sorted by due time, so the loop can end at the first entry still in the future. One
// that falls due meanwhile waits for the next round, whose poll() then has a time-out of 0.
void Simulator::Impl::sendDue()
{
    const auto now = Clock::now();
    while (!pending.empty() && pending.begin()->first <= now) {
        send(pending.begin()->second.outgoing, pending.begin()->second.to);
        pending.erase(pending.begin());
    }
}

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// Joins the thread before Impl goes, since run() uses its members to the end.
Simulator::~Simulator() { stop(); }

// Opens every socket first, then publishes the addresses, and starts the thread last, so the
// thread finds everything in place. The main socket and a requested discovery socket are required;
// the foreign and multicast sockets are optional, and start() succeeds without them.
bool Simulator::start()
{
    Impl& d = *impl_;
    if (d.thread.joinable()) {
        std::lock_guard lock(d.mutex);
        d.lastError = "already running";
        return false;
    }
    // Closes all sockets on any failure, so a failed start holds no port and can be repeated.
    auto fail = [&d](std::string message) {
        d.socket.close();
        d.foreignSocket.close();
        d.discoverySocket.close();
        d.multicastSocket.close();
        d.foreignMulticastSocket.close();
        std::lock_guard lock(d.mutex);
        d.lastError = std::move(message);
        return false;
    };

    const auto address = parseIPv4(d.options.bindAddress);
    if (!address)
        return fail("not an IPv4 address: " + d.options.bindAddress);
    if (!isLoopback(*address))
        return fail("refusing to bind " + d.options.bindAddress +
                    ": the simulator is a loopback test peer (use 127.0.0.0/8)");

    std::string error;
    const std::uint16_t wanted = d.options.port != 0 ? d.options.port : d.previousPort;
    d.socket = UdpSocket::bind({*address, wanted}, &error);
    // Falls back to any free port only when the earlier one is taken and the options name none; a
    // fixed port that is taken is an error.
    if (!d.socket.valid() && d.options.port == 0 && wanted != 0)
        d.socket = UdpSocket::bind({*address, 0}, &error);
    if (!d.socket.valid())
        return fail("cannot bind " + d.options.bindAddress + ": " + error);

    const std::uint32_t foreignAddress = foreignAddressFor(*address);
    // The camera's port number is tried first, so that a foreign reply differs from a real one in
    // its address alone.
    d.foreignSocket = UdpSocket::bind({foreignAddress, d.socket.local().port}, &error);
    if (!d.foreignSocket.valid())
        d.foreignSocket = UdpSocket::bind({foreignAddress, 0}, &error);

    // Multicast frames leave from the camera's (or the foreign) address by
    // the loopback interface and never beyond this host.
    d.multicastSocket = UdpSocket::bind({*address, 0}, &error);
    // A socket whose multicast cannot be kept on this host is closed, so that nothing is sent
    // through it.
    if (!d.multicastSocket.valid() || !d.multicastSocket.keepMulticastLocal(*address))
        d.multicastSocket.close();
    d.foreignMulticastSocket = UdpSocket::bind({foreignAddress, 0}, &error);
    if (!d.foreignMulticastSocket.valid() || !d.foreignMulticastSocket.keepMulticastLocal(*address))
        d.foreignMulticastSocket.close();
    if (d.options.discoveryPort != 0) {
        const auto discovery = parseIPv4(d.options.discoveryAddress);
        if (!discovery || !isLoopback(*discovery))
            return fail("refusing discovery on " + d.options.discoveryAddress + ": use a 127.0.0.0/8 address");
        d.discoverySocket = UdpSocket::bind({*discovery, d.options.discoveryPort}, &error, true);
        if (!d.discoverySocket.valid())
            return fail("cannot bind discovery " + d.options.discoveryAddress + ": " + error);
    }

    // A start that failed later may have left the event open; it is used again.
    if (d.wakeFd < 0)
        d.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.wakeFd < 0)
        return fail("cannot create the wake-up event");

    {
        std::lock_guard lock(d.mutex);
        d.bound = d.socket.local();
        d.foreign = d.foreignSocket.valid() ? formatIPv4(d.foreignSocket.local().address) : "";
        d.lastError.clear();
    }
    d.previousPort = d.socket.local().port;
    d.thread = std::jthread([&d](std::stop_token stop) { d.run(stop); });
    return true;
}

// May be called repeatedly or without a start. The bound address, log and state stay, so port()
// and log() still answer afterwards.
void Simulator::stop()
{
    Impl& d = *impl_;
    if (d.thread.joinable()) {
        // The request comes before the write: the thread woken by the event must already see it,
        // or it would go back to sleep.
        d.thread.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(d.wakeFd, &one, sizeof one);
        d.thread.join();
    }
    d.socket.close();
    d.foreignSocket.close();
    d.discoverySocket.close();
    d.multicastSocket.close();
    d.foreignMulticastSocket.close();
    if (d.wakeFd >= 0)
        ::close(d.wakeFd);
    d.wakeFd = -1;
}

bool Simulator::running() const { return impl_->thread.joinable(); }

// The processor time used by the simulator's thread alone; 0 when it is not running or its clock
// cannot be read.
std::chrono::nanoseconds Simulator::cpuTime() const
{
    if (!impl_->thread.joinable())
        return std::chrono::nanoseconds(0);
    clockid_t clock{};
    timespec used{};
    if (pthread_getcpuclockid(impl_->thread.native_handle(), &clock) != 0 || clock_gettime(clock, &used) != 0)
        return std::chrono::nanoseconds(0);
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

std::uint16_t Simulator::port() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->bound.port;
}

std::string Simulator::address() const
{
    std::lock_guard lock(impl_->mutex);
    return formatIPv4(impl_->bound.address);
}

std::string Simulator::foreignAddress() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->foreign;
}

std::string Simulator::lastError() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->lastError;
}

std::vector<LogEntry> Simulator::log() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

void Simulator::clearLog()
{
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

// Counts the entries now in the log, including those from before the call: with three logged,
// waiting for four needs one more request. clearLog() starts the count again.
bool Simulator::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(impl_->mutex);
    return impl_->logChanged.wait_for(lock, timeout, [&] { return impl_->log.size() >= count; });
}

void Simulator::setRequestObserver(std::function<void(const LogEntry&)> observer)
{
    std::lock_guard lock(impl_->mutex);
    impl_->observer = std::move(observer);
}

CameraState Simulator::state() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->engine.state();
}

// Replaces the whole state, so whatever the engine changed since an earlier state() call is lost;
// updateState() changes single fields in place.
void Simulator::setState(const CameraState& state)
{
    std::lock_guard lock(impl_->mutex);
    impl_->engine.state() = state;
}

// `change` runs under the lock, which is not recursive: calling a locking method of the simulator
// from inside it would deadlock.
void Simulator::updateState(const std::function<void(CameraState&)>& change)
{
    std::lock_guard lock(impl_->mutex);
    change(impl_->engine.state());
}

bool Simulator::startFlag() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->engine.state().startFlag;
}

// Only raises the start flag; the thread, the sockets and the rest of the state carry on.
void Simulator::reboot()
{
    updateState([](CameraState& s) { s.startFlag = true; });
}

// A level outside 0 to kPasswordLevels - 1 is ignored, as it would index past the password table.
void Simulator::setPassword(int level, std::string_view password, bool enabled)
{
    if (level < 0 || level >= kPasswordLevels)
        return;
    updateState([&](CameraState& s) {
        s.passwords[static_cast<std::size_t>(level)] = {enabled, makePassword(password)};
    });
}

void Simulator::setRequiredLevel(int command, int level)
{
    updateState([&](CameraState& s) { s.requiredLevel[static_cast<std::uint16_t>(command)] = level; });
}

void Simulator::addCommand(CommandEntry entry)
{
    std::lock_guard lock(impl_->mutex);
    impl_->engine.commands().add(std::move(entry));
}

// This and the other fault setters act on requests handled afterwards; replies already held in
// `pending` are not changed.
void Simulator::dropReplies(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.drop(count, command);
}

void Simulator::delayReplies(std::chrono::milliseconds delay, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.delay(delay, command);
}

void Simulator::duplicateReplies(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.duplicate(count, command);
}

void Simulator::answerFromForeignAddress(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.foreignAddress(count, command);
}

void Simulator::sendStaleSequenceFirst(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.staleSequenceFirst(count, command);
}

void Simulator::truncateReplies(std::size_t length, int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.truncate(length, count, command);
}

void Simulator::oversizeReplies(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.oversize(count, command);
}

void Simulator::markStartFlagInReplies(int count, int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.startFlagWord(count, command);
}

// Forced results and refusals are kept by the engine and not by the fault plan, which is why
// clearFaults() has to reset both.
void Simulator::forceResultWord(int command, std::int16_t result)
{
    std::lock_guard lock(impl_->mutex);
    impl_->engine.forceResult(static_cast<std::uint16_t>(command), result);
}

void Simulator::refuseCommand(int command)
{
    std::lock_guard lock(impl_->mutex);
    impl_->engine.refuse(static_cast<std::uint16_t>(command));
}

// Faults live in three places, cleared under one lock so that no request meets a half-cleared mix.
void Simulator::clearFaults()
{
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
    impl_->engine.clearPolicies();
    impl_->frames->clearFaults();
}

// Sends one alarm to each loopback target and returns how many sends succeeded. ClaimsForeign
// writes the foreign address into the alarm but sends from the camera's socket; ForeignAddress
// sends from the foreign socket but names the camera.
std::size_t Simulator::pushAlarm(std::int16_t type, AlarmSender sender)
{
    std::vector<CameraState::AlarmTarget> targets;
    std::uint32_t camera = 0;
    std::uint32_t foreign = 0;
    {
        // Targets and addresses are copied so that the sends below run without the lock.
        std::lock_guard lock(impl_->mutex);
        targets = impl_->engine.state().alarmTargets;
        camera = impl_->bound.address;
        foreign = impl_->foreignSocket.valid() ? impl_->foreignSocket.local().address : 0;
    }
    const std::uint32_t named = sender == AlarmSender::ClaimsForeign ? foreign : camera;
    const UdpSocket& via = sender == AlarmSender::ForeignAddress ? impl_->foreignSocket : impl_->socket;
    Datagram alarm;
    WireWriter w(alarm);
    w.u16(0, 0);
    w.u16(2, 0x0990);
    const std::array<std::uint8_t, 4> address{static_cast<std::uint8_t>(named >> 24),
                                              static_cast<std::uint8_t>(named >> 16),
                                              static_cast<std::uint8_t>(named >> 8), static_cast<std::uint8_t>(named)};
    w.bytes(4, address);
    w.u16(8, 0);
    w.i16(10, type);
    std::size_t sent = 0;
    for (const CameraState::AlarmTarget& target : targets) {
        if (!isLoopback(target.address))
            continue;  // a loopback test peer pushes to loopback only
        if (via.sendTo(alarm, {target.address, target.port}))
            ++sent;
    }
    return sent;
}

std::uint64_t Simulator::multicastFramesSent() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->multicastFrames;
}

// Counts answered requests only; those answerDiscovery() skips are left out.
std::uint64_t Simulator::discoveryRequests() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->discoveryAnswered;
}

std::uint64_t Simulator::framesServed() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->frames->framesServed();
}

// The frame faults from here on go to the FrameServer, which request handling and multicast on the
// simulator's thread use too, hence the lock.
void Simulator::repeatFrames(std::size_t count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->repeatFrames(count);
}

void Simulator::answerFrameStatus(std::uint16_t status, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->answerStatus(status, count);
}

// Takes no lock itself, because answerFrameStatus() locks the same non-recursive mutex.
void Simulator::frameStatusNeverReady(std::uint16_t status)
{
    answerFrameStatus(status, kAlways);
}

void Simulator::loseFramePage(int page, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->losePage(page, count);
}

void Simulator::duplicateFramePage(int page, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->duplicatePage(page, count);
}

void Simulator::sendFramePageUnderWrongSequence(int page, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->wrongSequenceOnPage(page, count);
}

void Simulator::truncateFramePage(int page, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->truncatePage(page, count);
}

void Simulator::numberFramePageOutOfRange(int page, int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->pageNumberOutOfRange(page, count);
}

void Simulator::oversizeFrameHeader(int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->oversizeHeader(count);
}

void Simulator::answerResendGone(int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->answerResendGone(count);
}

void Simulator::answerResendWithoutPage(int count)
{
    std::lock_guard lock(impl_->mutex);
    impl_->frames->answerResendWithoutPage(count);
}

}  // namespace camsim
