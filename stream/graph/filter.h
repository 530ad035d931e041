#pragma once
// The filter base: a named unit of the graph with pins and a state (stopped,
// paused, running). State changes walk the connected pins: leaving "stopped"
// makes them active (an output starts its streaming thread), returning to it
// makes them inactive (the thread ends); pause and run are passed on too.
//
// A filter reports events (end of stream, errors, a new picture size) to the
// graph it joined; the graph hands them to its owner on the GUI thread.

#include "stream/graph/pin.h"
#include "stream/graph/result_codes.h"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace stream::graph {

enum class FilterState { Stopped, Paused, Running };

// Event codes a filter or the graph raises (the system's event numbers).
namespace event {
constexpr long kComplete = 0x01;
constexpr long kUserAbort = 0x02;
constexpr long kErrorAbort = 0x03;
constexpr long kVideoSizeChanged = 0x0A;
constexpr long kPaused = 0x0E;
}  // namespace event

class EventSink {
public:
    virtual ~EventSink() = default;
    // Any thread.
    virtual void notifyEvent(long code, long param1, long param2) = 0;
};

class Filter {
public:
    explicit Filter(std::string name);
    virtual ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    // The name the filter was given when it joined the graph, else its own.
    std::string name() const;
    FilterState state() const { return state_.load(); }

    // Stop: every connected pin becomes inactive; the first error is
    // returned. Pause from stopped: every connected pin becomes active (the
    // first error ends it). Run: pauses first when stopped.
    virtual Result stop();
    virtual Result pause();
    virtual Result run();

    virtual int pinCount() const = 0;
    virtual Pin* pin(int index) = 0;
    Pin* findPin(std::string_view name);

    void joinGraph(EventSink* graph, std::string name);
    EventSink* graph() const { return graph_; }
    void notifyEvent(long code, long param1, long param2);

protected:
    // Taken by state changes; subclasses take it for their own state too.
    std::recursive_mutex& filterLock() { return lock_; }

private:
    std::recursive_mutex lock_;
    std::atomic<FilterState> state_{FilterState::Stopped};
    std::string name_;
    EventSink* graph_ = nullptr;
};

}  // namespace stream::graph
