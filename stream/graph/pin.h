#pragma once
// Pins: the connection points of filters. An output pin connects to an input
// pin of another filter with a media type both accept, and then delivers
// samples to it; the input pin's receive does the downstream filter's work
// on the delivering thread.
//
// Connecting (output side): with a fully given type, only that type is
// tried; else the output's own types in order, then the input's. The first
// type both sides accept wins. Both filters must be stopped.
//
// Thread use: connections change on the graph's thread while the filters are
// stopped; deliveries run on the upstream streaming thread.

#include "stream/graph/media_sample.h"
#include "stream/graph/media_type.h"
#include "stream/graph/result_codes.h"

#include <optional>
#include <string>

namespace stream::graph {

class Filter;
class InputPin;
class OutputPin;

enum class PinDirection { Input, Output };

class Pin {
public:
    Pin(Filter& filter, std::string name, PinDirection direction);
    virtual ~Pin();
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    const std::string& name() const { return name_; }
    PinDirection direction() const { return direction_; }
    Filter& filter() const { return filter_; }
    Pin* connectedTo() const { return connected_; }
    bool isConnected() const { return connected_ != nullptr; }
    // The type of the current connection (empty when not connected).
    const MediaType& connectionType() const { return type_; }

    // The types this pin offers, best first; nothing past the last.
    virtual std::optional<MediaType> mediaType(int position) const;
    // Whether this pin takes a connection with `type`.
    virtual bool checkMediaType(const MediaType& type) const = 0;

    // Breaks this side of the connection (the graph breaks both sides).
    // kNotStopped while the filter runs; kFalse when not connected.
    Result disconnect();

    // State changes of the owning filter, for connected pins.
    virtual Result active() { return kOk; }
    virtual Result inactive() { return kOk; }
    virtual Result pause() { return kOk; }
    virtual Result run() { return kOk; }

protected:
    // Called when a connection with `type` is being made; a failure undoes it.
    virtual Result completeConnect(Pin& other);
    virtual void breakConnect() {}

    void setConnection(Pin* other, const MediaType& type);

private:
    friend class InputPin;
    friend class OutputPin;

    Filter& filter_;
    const std::string name_;
    const PinDirection direction_;
    Pin* connected_ = nullptr;
    MediaType type_;
};

class InputPin : public Pin {
public:
    InputPin(Filter& filter, std::string name);

    // One sample from upstream; runs on the delivering thread.
    virtual Result receive(const SampleRef& sample) = 0;
    virtual Result endOfStream() { return kOk; }
    virtual Result beginFlush() { return kOk; }
    virtual Result endFlush() { return kOk; }
    // Whether receive may block for long (the system logs this after a render).
    virtual bool receiveCanBlock() const { return false; }

    // The input side of a connection request from `from`.
    Result receiveConnection(OutputPin& from, const MediaType& type);
};

class OutputPin : public Pin {
public:
    OutputPin(Filter& filter, std::string name);

    // Connects to `receiver`; `proposed` (optional) is the only type tried.
    Result connect(InputPin& receiver, const MediaType* proposed = nullptr);
    InputPin* receiver() const;

    // Hands a sample to the connected input pin; kNotConnected without one.
    Result deliver(const SampleRef& sample);
    Result deliverEndOfStream();
    Result deliverBeginFlush();
    Result deliverEndFlush();

private:
    Result attempt(InputPin& receiver, const MediaType& type);
};

}  // namespace stream::graph
