#pragma once
// A filter with one input and one output pin that turns what comes in into
// what goes out. The pins ask the filter which types they take and offer;
// the output offers and takes types only while the input is connected. End
// of stream and flushes reach the filter first, then go on downstream when
// the output is connected.

#include "stream/graph/filter.h"

#include <memory>
#include <optional>
#include <string>

namespace stream::graph {

class TransformFilter : public Filter {
public:
    ~TransformFilter() override;

    int pinCount() const override { return 2; }
    Pin* pin(int index) override;

protected:
    TransformFilter(std::string name, std::string inputName, std::string outputName);

    InputPin& inputPin() const;
    OutputPin& outputPin() const;

    // Input side: the types taken, one sample on the delivering thread, and
    // a connection made (a failure undoes it) or broken.
    virtual bool checkInputType(const MediaType& type) const = 0;
    virtual Result receive(const SampleRef& sample) = 0;
    virtual Result connectInput(const MediaType&) { return kOk; }
    virtual void disconnectInput() {}
    // Run before end of stream or the beginning of a flush goes downstream.
    virtual void endingStream() {}
    virtual void beginningFlush() {}

    // Output side, asked only while the input is connected with `input`.
    virtual std::optional<MediaType> outputType(int position, const MediaType& input) const = 0;
    virtual bool checkOutputType(const MediaType& type) const = 0;

private:
    class Input;
    class Output;

    std::unique_ptr<Input> input_;
    std::unique_ptr<Output> output_;
};

}  // namespace stream::graph
