// The filter layer under the decoding graph: the one-buffer allocator, the
// streaming thread's command hand-shake and buffer loop, pin connections and
// the graph's render and state order. Test filters stand in for the real
// ones so that every outcome of a fill or a delivery can be chosen.
#include "stream/graph/filter_graph.h"
#include "stream/graph/memory_allocator.h"
#include "stream/graph/source_stream.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace {

using namespace stream::graph;
using namespace std::chrono_literals;

// The tag becomes the single format byte, so videoType(1) and videoType(2) share major and subtype
// and differ only there. The connection tests use this to build video types that an exact
// comparison tells apart.
MediaType videoType(int tag = 0)
{
    MediaType t;
    t.major = MajorType::Video;
    t.subtype = Subtype::Rgb32;
    t.format = {static_cast<std::uint8_t>(tag)};
    return t;
}

MediaType audioType()
{
    MediaType t;
    t.major = MajorType::Audio;
    t.subtype = Subtype::AdpcmG726;
    return t;
}

// Waits (bounded) until pred() holds, checking under `mutex`.
template <typename Pred>
bool eventually(std::mutex& mutex, std::condition_variable& cv, Pred pred, std::chrono::milliseconds limit = 5s)
{
    // The predicate runs with `mutex` held, so it must read the guarded fields directly. Calling
    // something that locks the same mutex, such as TestSink::count(), would lock a non-recursive
    // mutex twice.
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, pred);
}

// A source pin whose stream is scripted through `fill`. The counters are atomic so that a test can
// read them while streaming goes on.
class TestStream : public SourceStream {
public:
    TestStream(Filter& filter, MediaType type) : SourceStream(filter, "Out"), type_(std::move(type)) {}
    // Called here and not left to the base class: after this destructor `fill` and the counters
    // are gone, and virtual calls no longer reach the overrides below.
    ~TestStream() override { inactive(); }

    // The default stream has no end, since it never returns kFalse. The short sleep keeps it from
    // spinning and flooding the sink's list.
    std::function<Result(MediaSample&)> fill = [](MediaSample& s) {
        s.setLength(1);
        std::this_thread::sleep_for(1ms);
        return kOk;
    };
    std::atomic<int> deliverErrors{0};
    std::atomic<int> phaseReports{0};
    std::atomic<int> startPlays{0};
    std::atomic<int> threadEnds{0};

    std::optional<MediaType> mediaType(int position) const override
    {
        return position == 0 ? std::optional(type_) : std::nullopt;
    }
    // Compares the major type alone, so the pin takes video types it does not offer itself. With
    // the default source, videoType(5) passes although position 0 offers videoType(0).
    bool checkMediaType(const MediaType& t) const override { return t.major == type_.major; }

protected:
    Result fillBuffer(MediaSample& s) override { return fill(s); }
    void onThreadStartPlay() override { ++startPlays; }
    void onThreadDestroy() override { ++threadEnds; }
    void onDeliverError(Result) override { ++deliverErrors; }
    void onPhaseTimes(const MediaSample&, const PhaseTimes&) override { ++phaseReports; }
    Result decideBufferSize(AllocatorProperties& wanted) override
    {
        // With a single buffer every sample passes through the same memory, which the delivery
        // test checks by comparing data pointers.
        wanted.buffers = 1;
        wanted.bufferSize = 64;
        return kOk;
    }

private:
    MediaType type_;
};

class TestSource : public Filter {
public:
    explicit TestSource(MediaType type = videoType()) : Filter("Test Source"), out(*this, std::move(type)) {}
    // Stops the filter while `out` still exists; members are destroyed after this body has run.
    ~TestSource() override { stop(); }
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &out : nullptr; }
    TestStream out;
};

// A sink that records what arrives and lets the test choose the result of each delivery. `mutex`
// guards `received` and `endsOfStream`, and `changed` is notified after either one grows.
class TestSink : public Filter {
public:
    // The two pointers serve to compare identity, not to read through later: the buffer is reused
    // for following samples. That is why the first byte is copied on arrival.
    struct Received {
        const MediaSample* sample;
        const std::uint8_t* data;
        std::uint8_t first;
        FilterState stateAtReceive;
    };

    TestSink() : Filter("Test Sink"), in(*this) {}
    ~TestSink() override { stop(); }
    int pinCount() const override { return 1; }
    Pin* pin(int i) override { return i == 0 ? &in : nullptr; }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Received> received;
    int endsOfStream = 0;
    // Gets the zero-based position of the sample in `received`, which keeps counting over a stop
    // and a new run.
    std::function<Result(int index)> answer = [](int) { return kOk; };
    // When set, the input takes exactly this type and also offers it at position 0. When empty, it
    // takes any video type and offers none. It has to be set before connecting to have an effect
    // on the connection.
    std::optional<MediaType> accepted;  // only this type when set

    // Takes the mutex itself, so it is for use outside the predicates passed to eventually().
    std::size_t count()
    {
        std::lock_guard lock(mutex);
        return received.size();
    }

    class Input : public InputPin {
    public:
        explicit Input(TestSink& owner) : InputPin(owner, "In"), owner_(owner) {}
        bool checkMediaType(const MediaType& t) const override
        {
            return owner_.accepted ? t == *owner_.accepted : t.major == MajorType::Video;
        }
        std::optional<MediaType> mediaType(int position) const override
        {
            return position == 0 && owner_.accepted ? owner_.accepted : std::nullopt;
        }
        Result receive(const SampleRef& s) override
        {
            int index;
            {
                std::lock_guard lock(owner_.mutex);
                index = static_cast<int>(owner_.received.size());
                // An empty sample is recorded with a first byte of 0, so its stale contents are
                // not mistaken for data. The filter state is noted at this moment because the test
                // later checks the order in which filters were started.
                owner_.received.push_back({s.get(), s->data(), s->length() ? s->data()[0] : std::uint8_t{0},
                                           owner_.state()});
            }
            owner_.changed.notify_all();
            // Runs after the lock is released, so a scripted answer may look at the sink's guarded
            // fields or take its time without blocking the test thread.
            return owner_.answer(index);
        }
        Result endOfStream() override
        {
            {
                std::lock_guard lock(owner_.mutex);
                ++owner_.endsOfStream;
            }
            owner_.changed.notify_all();
            return kOk;
        }

    private:
        TestSink& owner_;
    };
    // Declared last, so it is built after the mutex, the list and `answer` that its methods reach
    // through owner_, and is destroyed before them.
    Input in;
};

// Collects graph events for later checks. The delivery function captures `this`, so a log must
// outlive the graph it is given to; the tests declare it before the graph for that reason.
struct EventLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MediaEvent> events;

    MediaEventQueue::Delivery delivery()
    {
        return [this](const MediaEvent& e) {
            {
                std::lock_guard lock(mutex);
                events.push_back(e);
            }
            changed.notify_all();
        };
    }
    // Waits for the event, since it may arrive after the call that caused it has returned. A code
    // that never comes costs the full five seconds before the answer is false.
    bool has(long code)
    {
        return eventually(mutex, changed, [&] {
            for (const auto& e : events)
                if (e.code == code)
                    return true;
            return false;
        });
    }
};

// ---- The allocator ----

TEST(Allocator, HandsOutItsOneBufferOnlyAfterItCameBack)
{
    MemoryAllocator allocator;
    AllocatorProperties actual;
    ASSERT_EQ(allocator.setProperties({1, 409600}, actual), kOk);
    ASSERT_EQ(allocator.commit(), kOk);
    SampleRef first = allocator.getBuffer(0ms);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->capacity(), 409600u);
    const std::uint8_t* bytes = first->data();
    EXPECT_FALSE(allocator.getBuffer(20ms)) << "the only buffer is out";
    // The properties are valid in themselves, so the refusal can only come from the committed
    // state.
    EXPECT_EQ(allocator.setProperties({2, 10}, actual), kWrongState) << "no change while committed";

    // A waiter gets the buffer as soon as it comes back.
    auto waiter = std::async(std::launch::async, [&] { return allocator.getBuffer(30000ms); });
    // Makes sure the other thread is already blocked when the buffer is released. Without this the
    // release could come first, and getBuffer() would find a free buffer without waiting.
    ASSERT_TRUE(kdtest::waitFor([&] { return allocator.waiters() == 1; }, 20s)) << "the waiter waits for the buffer";
    // Dropping the last reference is what returns the buffer to the allocator; there is no
    // separate release call.
    first.reset();
    SampleRef again = waiter.get();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data(), bytes) << "the same buffer, reused";
    EXPECT_EQ(again->length(), 0u) << "a reused buffer comes back empty";
}

TEST(Allocator, DecommitWakesWaitersAndFreesBuffersAsTheyReturn)
{
    // Held by pointer so that the test can destroy the allocator while a sample is still out.
    auto allocator = std::make_unique<MemoryAllocator>();
    AllocatorProperties actual;
    ASSERT_EQ(allocator->setProperties({1, 64}, actual), kOk);
    ASSERT_EQ(allocator->commit(), kOk);
    SampleRef held = allocator->getBuffer(0ms);
    ASSERT_TRUE(held);
    auto waiter = std::async(std::launch::async, [&] { return allocator->getBuffer(30000ms); });
    ASSERT_TRUE(kdtest::waitFor([&] { return allocator->waiters() == 1; }, 20s)) << "the waiter waits for a buffer";
    allocator->decommit();
    // The limit here is shorter than the waiter's own 30 seconds, so a waiter that finishes in
    // time was woken by decommit() and did not merely time out.
    ASSERT_EQ(waiter.wait_for(20s), std::future_status::ready) << "decommit must wake the waiter";
    EXPECT_FALSE(waiter.get());
    EXPECT_FALSE(allocator->getBuffer(0ms));
    // The sample outlives its allocator; giving it back must be safe.
    allocator.reset();
    // Writes to the sample after its allocator is gone, then drops the last reference, so both use
    // and return are exercised without an owner.
    held->setLength(3);
    held.reset();
}

TEST(Allocator, RefusesPropertiesWithoutBuffers)
{
    MemoryAllocator allocator;
    AllocatorProperties actual;
    EXPECT_EQ(allocator.setProperties({0, 64}, actual), kInvalidArgument);
    EXPECT_EQ(allocator.setProperties({1, 0}, actual), kInvalidArgument);
    // Both attempts above were refused, so there are still no valid properties and commit() has
    // nothing to allocate from.
    EXPECT_EQ(allocator.commit(), kNoAllocator);
}

TEST(MediaSample, RefusesDataPastItsCapacityAndClearsThePadding)
{
    MediaSample sample(8);
    const std::vector<std::uint8_t> nine(9, 0xAA), eight(8, 0xBB);
    // One byte over the capacity of 8 is refused as a whole: the length stays 0 and nothing is cut
    // to fit. Exactly eight bytes are accepted.
    EXPECT_FALSE(sample.assign(nine));
    EXPECT_EQ(sample.length(), 0u);
    ASSERT_TRUE(sample.assign(eight));
    for (std::size_t i = 0; i < MediaSample::kPadding; ++i)
        ASSERT_EQ(sample.data()[8 + i], 0) << "padding byte " << i;
}

// ---- The streaming thread ----

struct Chain {
    // `events` comes before `graph` because the graph's delivery function points into it; in this
    // order the log is destroyed after the graph.
    EventLog events;
    FilterGraph graph{GraphLog{}, events.delivery()};
    std::shared_ptr<TestSource> source = std::make_shared<TestSource>();
    std::shared_ptr<TestSink> sink = std::make_shared<TestSink>();

    Chain()
    {
        graph.addFilter(source, "source");
        graph.addFilter(sink, "sink");
        EXPECT_EQ(graph.connectDirect(source->out, sink->in), kOk);
    }
};

TEST(SourceStream, AnswersCommandsByTheirCodes)
{
    // Each command is sent twice, each time to a fresh chain: once while samples flow and once
    // after the stream has ended. Command 7, for example, must give kUnexpected in the first case
    // and kNotImplemented in the second.
    struct Case {
        int command;
        Result whileStreaming;
        Result afterTheStreamEnded;
    };
    const Case cases[] = {
        {SourceStream::kPause, kOk, kOk},
        {SourceStream::kRun, kOk, kOk},
        {SourceStream::kInitialise, kUnexpected, kNotImplemented},  // only the first one counts
        {7, kUnexpected, kNotImplemented},
        {-1, kUnexpected, kNotImplemented},
    };
    for (const Case& c : cases) {
        for (const bool ended : {false, true}) {
            Chain chain;
            std::atomic<bool> end{false};
            chain.source->out.fill = [&](MediaSample& s) {
                s.setLength(1);
                std::this_thread::sleep_for(1ms);
                return end ? kFalse : kOk;
            };
            // Pausing is enough to start the streaming thread, so the commands can be tested
            // without running the graph.
            ASSERT_EQ(chain.graph.pause(), kOk);
            if (ended) {
                end = true;
                // Waits until the sink has seen the end of the stream; otherwise the command could
                // still meet the buffer loop and get the answer meant for streaming.
                ASSERT_TRUE(eventually(chain.sink->mutex, chain.sink->changed,
                                       [&] { return chain.sink->endsOfStream >= 1; }));
            }
            EXPECT_EQ(chain.source->out.command(c.command), ended ? c.afterTheStreamEnded : c.whileStreaming)
                << "command " << c.command << (ended ? " after the end" : " while streaming");
            // The streaming thread reads `end` by reference, so it has to be finished before this
            // round's variables go away.
            EXPECT_EQ(chain.graph.stop(), kOk);
        }
    }
}

TEST(SourceStream, DeliversFilledSamplesByReferenceUntilTheStreamEnds)
{
    Chain chain;
    std::atomic<int> filled{0};
    chain.source->out.fill = [&](MediaSample& s) {
        const int n = filled++;
        // The calls numbered 0 to 4 fill samples and the sixth returns kFalse, which ends the
        // stream without a delivery. Later calls would return kFalse too, so the total stays at
        // five.
        if (n >= 5)
            return kFalse;
        s.setLength(1);
        s.data()[0] = static_cast<std::uint8_t>(n);
        return kOk;
    };
    ASSERT_EQ(chain.graph.run(), kOk);
    ASSERT_TRUE(eventually(chain.sink->mutex, chain.sink->changed, [&] { return chain.sink->endsOfStream >= 1; }));
    chain.graph.stop();
    ASSERT_EQ(chain.sink->received.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // The first bytes run from 0 to 4 although all five samples used the same memory, so each
        // was received before the next fill overwrote it.
        EXPECT_EQ(chain.sink->received[i].first, i);
        // One buffer, handed on by reference each time.
        EXPECT_EQ(chain.sink->received[i].data, chain.sink->received[0].data);
        EXPECT_EQ(chain.sink->received[i].stateAtReceive, FilterState::Running)
            << "the sink runs before the source delivers";
    }
    // One report for each delivered sample; the fill that ended the stream adds none.
    EXPECT_EQ(chain.source->out.phaseReports.load(), 5);
    EXPECT_GE(chain.source->out.startPlays.load(), 1);
}

TEST(SourceStream, AFailedFillAbortsTheStreamWithAnEvent)
{
    Chain chain;
    chain.source->out.fill = [](MediaSample&) { return kOutOfMemory; };
    ASSERT_EQ(chain.graph.run(), kOk);
    ASSERT_TRUE(eventually(chain.sink->mutex, chain.sink->changed, [&] { return chain.sink->endsOfStream >= 1; }));
    // This must come before the lock below, because has() takes the same mutex.
    ASSERT_TRUE(chain.events.has(event::kErrorAbort));
    std::lock_guard lock(chain.events.mutex);
    // The event carries the result of the failed fill as its first parameter.
    for (const auto& e : chain.events.events)
        if (e.code == event::kErrorAbort)
            EXPECT_EQ(e.param1, kOutOfMemory);
    EXPECT_EQ(chain.sink->count(), 0u);
}

TEST(SourceStream, AFailedDeliveryIsReportedAndStreamingGoesOn)
{
    Chain chain;
    // The second and third samples fail. Waiting for six received samples then proves that the
    // thread went on after two failures in a row.
    chain.sink->answer = [](int index) { return index == 1 || index == 2 ? kFail : kOk; };
    ASSERT_EQ(chain.graph.run(), kOk);
    ASSERT_TRUE(eventually(chain.sink->mutex, chain.sink->changed, [&] { return chain.sink->received.size() >= 6; }));
    chain.graph.stop();
    EXPECT_EQ(chain.source->out.deliverErrors.load(), 2);
}

TEST(SourceStream, StopEndsTheThreadAndRunStartsItAgain)
{
    Chain chain;
    for (int round = 0; round < 3; ++round) {
        // The sink's list grows over all rounds, so each round waits for three samples more than
        // it started with.
        const std::size_t before = chain.sink->count();
        ASSERT_EQ(chain.graph.run(), kOk);
        ASSERT_TRUE(eventually(chain.sink->mutex, chain.sink->changed,
                               [&] { return chain.sink->received.size() >= before + 3; }))
            << "round " << round;
        ASSERT_EQ(chain.graph.stop(), kOk);
        const std::size_t stopped = chain.sink->count();
        // Samples come only from the streaming thread: once it has ended,
        // nothing more can arrive.
        EXPECT_EQ(chain.source->out.threadEnds.load(), round + 1) << "stop returns after the thread has ended";
        EXPECT_EQ(chain.sink->count(), stopped) << "nothing arrives after stop returned";
        // Stopping decommits the allocator but leaves it with the pin, so the next run() can use
        // the connection as it is.
        EXPECT_TRUE(chain.source->out.allocator() && !chain.source->out.allocator()->committed());
    }
}

// ---- Connections ----

TEST(Pins, RefuseConnectionsTheyCannotMake)
{
    // `act` prepares the pins, makes the attempt and returns its result, which the loop compares
    // with `expected`. Each case gets its own graph and filters, so a connection or a running
    // state cannot leak into the next.
    struct Case {
        const char* what;
        std::function<Result(FilterGraph&, TestSource&, TestSink&)> act;
        Result expected;
    };
    const Case cases[] = {
        {"a proposed type the input refuses",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             k.accepted = videoType(1);
             const MediaType other = videoType(2);
             // The type is passed explicitly, so this tests a refused proposal, while the calls
             // without a third argument let the pins agree on a type.
             return g.connectDirect(s.out, k.in, &other);
         },
         kTypeNotAccepted},
        {"no type both sides take",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             k.accepted = audioType();  // the source offers and takes video only
             return g.connectDirect(s.out, k.in);
         },
         kNoAcceptableTypes},
        {"the input's own type when the output's is refused",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             // The source offers videoType(0), which this input refuses. The input's own offer,
             // videoType(5), is then tried, and the source takes it because it checks only the
             // major type.
             k.accepted = videoType(5);
             const Result r = g.connectDirect(s.out, k.in);
             EXPECT_EQ(s.out.connectionType(), videoType(5));
             return r;
         },
         kOk},
        {"a second connection",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             EXPECT_EQ(g.connectDirect(s.out, k.in), kOk);
             return g.connectDirect(s.out, k.in);
         },
         kAlreadyConnected},
        {"disconnecting a running filter",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             EXPECT_EQ(g.connectDirect(s.out, k.in), kOk);
             EXPECT_EQ(g.run(), kOk);
             const Result r = g.disconnect(s.out);
             g.stop();
             // A refused disconnect must leave the connection as it was.
             EXPECT_TRUE(s.out.isConnected());
             return r;
         },
         kNotStopped},
        {"connecting a running filter",
         [](FilterGraph& g, TestSource& s, TestSink& k) {
             // Only the sink is started, and directly, not through the graph: one running side is
             // enough to refuse the connection.
             k.run();
             const Result r = g.connectDirect(s.out, k.in);
             k.stop();
             return r;
         },
         kNotStopped},
    };
    for (const Case& c : cases) {
        EventLog events;
        FilterGraph graph(GraphLog{}, events.delivery());
        auto source = std::make_shared<TestSource>();
        auto sink = std::make_shared<TestSink>();
        graph.addFilter(source, "source");
        graph.addFilter(sink, "sink");
        EXPECT_EQ(c.act(graph, *source, *sink), c.expected) << c.what;
    }
}

TEST(FilterGraph, RendersThroughItsFactoriesAndLeavesNothingBehindWhenItCannot)
{
    EventLog events;
    FilterGraph graph(GraphLog{}, events.delivery());
    int made = 0;
    // Declines anything but video by returning null, so the audio pin below finds no filter to
    // render it.
    graph.addFactory([&](const MediaType& type) -> std::shared_ptr<Filter> {
        if (type.major != MajorType::Video)
            return nullptr;
        ++made;
        return std::make_shared<TestSink>();
    });
    auto video = std::make_shared<TestSource>(videoType());
    auto audio = std::make_shared<TestSource>(audioType());
    graph.addFilter(video, "video");
    graph.addFilter(audio, "audio");

    EXPECT_EQ(graph.render(video->out), kOk);
    EXPECT_TRUE(video->out.isConnected());
    EXPECT_EQ(made, 1);
    // The two sources and the one sink the factory made.
    EXPECT_EQ(graph.filterCount(), 3u);

    EXPECT_EQ(graph.render(audio->out), kCannotRender);
    EXPECT_FALSE(audio->out.isConnected());
    // The count is unchanged after the failed render, so no half-connected filter stays in the
    // graph.
    EXPECT_EQ(graph.filterCount(), 3u);
    EXPECT_EQ(graph.render(video->out), kAlreadyConnected);
}

TEST(FilterGraph, ReportsAPauseAsAnEvent)
{
    Chain chain;
    ASSERT_EQ(chain.graph.pause(), kOk);
    EXPECT_EQ(chain.graph.state(), FilterState::Paused);
    EXPECT_TRUE(chain.events.has(event::kPaused));
    chain.graph.stop();
}

}  // namespace
