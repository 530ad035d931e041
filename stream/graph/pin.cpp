/*
 * Makes and breaks connections between pins and passes deliveries downstream. The output side
 * drives a connection: connect picks the candidate types, and attempt has the receiver check and
 * record a type before recording it on its own side. Each pin stores its own peer and type, so a
 * failure after the receiver has accepted must be undone on both. Deliveries are direct calls into
 * the connected input pin on the caller's thread, and its result is returned.
 */
#include "stream/graph/pin.h"

#include "stream/graph/filter.h"

namespace stream::graph {

Pin::Pin(Filter& filter, std::string name, PinDirection direction)
    : filter_(filter), name_(std::move(name)), direction_(direction)
{
}

Pin::~Pin() = default;

std::optional<MediaType> Pin::mediaType(int) const
{
    return std::nullopt;
}

Result Pin::completeConnect(Pin&)
{
    return kOk;
}

void Pin::setConnection(Pin* other, const MediaType& type)
{
    connected_ = other;
    type_ = other ? type : MediaType{};
}

Result Pin::disconnect()
{
    if (filter_.state() != FilterState::Stopped)
        return kNotStopped;
    if (!connected_)
        return kFalse;
    // Runs while the peer and type are still set, so an override can still read them.
    breakConnect();
    setConnection(nullptr, {});
    return kOk;
}

InputPin::InputPin(Filter& filter, std::string name) : Pin(filter, std::move(name), PinDirection::Input) {}

Result InputPin::receiveConnection(OutputPin& from, const MediaType& type)
{
    if (isConnected())
        return kAlreadyConnected;
    if (filter().state() != FilterState::Stopped)
        return kNotStopped;
    if (!checkMediaType(type))
        return kTypeNotAccepted;
    // Recorded before completeConnect, so that an override already sees the peer and the type; a
    // failure takes both back.
    setConnection(&from, type);
    const Result r = completeConnect(from);
    if (failed(r)) {
        breakConnect();
        setConnection(nullptr, {});
    }
    return r;
}

OutputPin::OutputPin(Filter& filter, std::string name) : Pin(filter, std::move(name), PinDirection::Output) {}

InputPin* OutputPin::receiver() const
{
    return static_cast<InputPin*>(connectedTo());
}

Result OutputPin::attempt(InputPin& receiver, const MediaType& type)
{
    if (!checkMediaType(type))
        return kTypeNotAccepted;
    const Result accepted = receiver.receiveConnection(*this, type);
    if (failed(accepted))
        return accepted;
    setConnection(&receiver, type);
    const Result r = completeConnect(receiver);
    if (failed(r)) {
        breakConnect();
        setConnection(nullptr, {});
        // The receiver has already recorded this connection; left in place, it would answer
        // kAlreadyConnected to the next type tried.
        receiver.disconnect();
    }
    return r;
}

Result OutputPin::connect(InputPin& receiver, const MediaType* proposed)
{
    if (isConnected() || receiver.isConnected())
        return kAlreadyConnected;
    if (filter().state() != FilterState::Stopped || receiver.filter().state() != FilterState::Stopped)
        return kNotStopped;
    if (proposed)
        return attempt(receiver, *proposed);
    // A failed attempt, whatever its code, just moves on to the next type, so the caller gets
    // kNoAcceptableTypes. Only a proposed type returns the attempt's own code.
    for (const Pin* offering : {static_cast<const Pin*>(this), static_cast<const Pin*>(&receiver)}) {
        for (int i = 0;; ++i) {
            const auto type = offering->mediaType(i);
            if (!type)
                break;
            if (succeeded(attempt(receiver, *type)))
                return kOk;
        }
    }
    return kNoAcceptableTypes;
}

Result OutputPin::deliver(const SampleRef& sample)
{
    InputPin* in = receiver();
    if (!in)
        return kNotConnected;
    return in->receive(sample);
}

Result OutputPin::deliverEndOfStream()
{
    InputPin* in = receiver();
    return in ? in->endOfStream() : kNotConnected;
}

Result OutputPin::deliverBeginFlush()
{
    InputPin* in = receiver();
    return in ? in->beginFlush() : kNotConnected;
}

Result OutputPin::deliverEndFlush()
{
    InputPin* in = receiver();
    return in ? in->endFlush() : kNotConnected;
}

}  // namespace stream::graph
