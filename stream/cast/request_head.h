#pragma once
// Reads the head of an HTTP request sent to the cast server (the request
// line and the header lines up to the blank line) from bytes as they
// arrive, with a size bound. Pure bytes-in code: no sockets, no clocks (the
// server keeps the time bound).
//
// Empty lines before the request line are skipped. Lines may end in CR LF or
// in a bare LF. The header lines are not interpreted: the cast answers every
// GET the same way, whatever it names.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace stream::cast {

inline constexpr std::size_t kRequestHeadLimit = 8192;

enum class HeadState {
    Incomplete,  // more bytes are needed
    Complete,    // the blank line arrived; request() is valid
    TooLarge,    // no blank line within the limit
};

enum class RequestMethod { Get, Head, Other };

struct RequestLine {
    bool valid = false;  // "METHOD SP TARGET SP HTTP/d.d"
    RequestMethod method = RequestMethod::Other;
    std::string_view target;
    int major = 0;
    int minor = 0;
};

// Splits and checks the first line of a head.
RequestLine parseRequestLine(std::string_view line);

class RequestHeadReader {
public:
    explicit RequestHeadReader(std::size_t limit = kRequestHeadLimit) : limit_(limit) {}

    // Takes the next received bytes and returns the new state. Once the
    // state is Complete or TooLarge, further bytes are ignored.
    HeadState feed(std::span<const std::uint8_t> bytes);
    HeadState state() const { return state_; }

    // The whole head, blank line included (skipped empty lines excluded).
    std::string_view head() const { return head_; }
    // The parsed request line; valid only when Complete.
    RequestLine request() const;

private:
    std::size_t limit_;
    std::size_t seen_ = 0;  // bytes counted against the limit, skipped lines included
    std::string head_;
    HeadState state_ = HeadState::Incomplete;
};

}  // namespace stream::cast
