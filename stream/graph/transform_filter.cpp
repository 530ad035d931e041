/*
 * Connects two thin pins to the filter that owns them. Input hands samples to the filter's receive
 * and does not forward them itself, so delivering them downstream is up to the subclass; end of
 * stream and flushes it does forward. Output draws its types from the filter, based on the type
 * agreed on the input, so the input has to be connected first.
 */
#include "stream/graph/transform_filter.h"

namespace stream::graph {

class TransformFilter::Input : public InputPin {
public:
    Input(TransformFilter& owner, std::string name) : InputPin(owner, std::move(name)), owner_(owner) {}

    bool checkMediaType(const MediaType& type) const override { return owner_.checkInputType(type); }
    Result receive(const SampleRef& sample) override { return owner_.receive(sample); }
    // With the output unconnected the stream ends here and the caller gets kOk; the flush calls do
    // the same.
    Result endOfStream() override
    {
        owner_.endingStream();
        OutputPin& out = owner_.outputPin();
        return out.isConnected() ? out.deliverEndOfStream() : kOk;
    }
    Result beginFlush() override
    {
        owner_.beginningFlush();
        OutputPin& out = owner_.outputPin();
        return out.isConnected() ? out.deliverBeginFlush() : kOk;
    }
    // The filter has no hook here, unlike at the beginning of a flush.
    Result endFlush() override
    {
        OutputPin& out = owner_.outputPin();
        return out.isConnected() ? out.deliverEndFlush() : kOk;
    }

protected:
    Result completeConnect(Pin&) override { return owner_.connectInput(connectionType()); }
    void breakConnect() override { owner_.disconnectInput(); }

private:
    TransformFilter& owner_;
};

class TransformFilter::Output : public OutputPin {
public:
    Output(TransformFilter& owner, std::string name) : OutputPin(owner, std::move(name)), owner_(owner) {}

    // Offers nothing while the input is unconnected, since outputType needs the input's type.
    std::optional<MediaType> mediaType(int position) const override
    {
        const InputPin& in = owner_.inputPin();
        if (!in.isConnected())
            return std::nullopt;
        return owner_.outputType(position, in.connectionType());
    }
    bool checkMediaType(const MediaType& type) const override
    {
        return owner_.inputPin().isConnected() && owner_.checkOutputType(type);
    }

private:
    TransformFilter& owner_;
};

TransformFilter::TransformFilter(std::string name, std::string inputName, std::string outputName)
    : Filter(std::move(name)), input_(std::make_unique<Input>(*this, std::move(inputName))),
      output_(std::make_unique<Output>(*this, std::move(outputName)))
{
}

// Defined here, where Input and Output are complete types, as the unique_ptr members need in order
// to delete them.
TransformFilter::~TransformFilter() = default;

Pin* TransformFilter::pin(int index)
{
    switch (index) {
    case 0:
        return input_.get();
    case 1:
        return output_.get();
    default:
        return nullptr;
    }
}

InputPin& TransformFilter::inputPin() const
{
    return *input_;
}

OutputPin& TransformFilter::outputPin() const
{
    return *output_;
}

}  // namespace stream::graph
