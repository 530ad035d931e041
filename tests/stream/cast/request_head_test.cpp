// The request-head reader of the cast server: where a head ends, what its
// request line says, and the size bound, whatever way the bytes arrive.

#include "stream/cast/request_head.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace casttest {
namespace {

using stream::cast::HeadState;
using stream::cast::RequestHeadReader;
using stream::cast::RequestMethod;

// A view, not a copy, so the text must outlive the call. It goes by size, so a NUL byte inside the
// text is passed on like any other.
std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RequestHead, EndsAtTheFirstEmptyLineAndReadsTheRequestLine)
{
    struct Case {
        const char* name;
        std::string input;
        HeadState state;
        bool valid;
        RequestMethod method;
        const char* target;
    };
    // State and validity are separate answers: Complete says only that an empty line ended the
    // head, while valid says that its request line could be read. A line ends at a line feed with
    // or without a carriage return before it, so two carriage returns end nothing. The row with
    // the NUL gives its length, 19, because a plain literal would stop at that byte.
    const Case cases[] = {
        {"plain GET", "GET / HTTP/1.0\r\n\r\n", HeadState::Complete, true, RequestMethod::Get, "/"},
        {"any path, header lines", "GET /live/cam?a=1 HTTP/1.1\r\nHost: x\r\nUser-Agent: y\r\n\r\n",
         HeadState::Complete, true, RequestMethod::Get, "/live/cam?a=1"},
        {"bare line feeds", "GET /a HTTP/1.1\nHost: x\n\n", HeadState::Complete, true, RequestMethod::Get, "/a"},
        {"mixed line ends", "GET /a HTTP/1.1\r\nHost: x\n\r\n", HeadState::Complete, true, RequestMethod::Get, "/a"},
        {"empty lines before", "\r\n\r\nGET / HTTP/1.0\r\n\r\n", HeadState::Complete, true, RequestMethod::Get, "/"},
        {"HEAD", "HEAD / HTTP/1.0\r\n\r\n", HeadState::Complete, true, RequestMethod::Head, "/"},
        {"POST", "POST / HTTP/1.0\r\n\r\n", HeadState::Complete, true, RequestMethod::Other, "/"},
        {"lower-case get is another method", "get / HTTP/1.0\r\n\r\n", HeadState::Complete, true,
         RequestMethod::Other, "/"},
        {"no version", "GET /\r\n\r\n", HeadState::Complete, false, RequestMethod::Other, ""},
        {"bad version", "GET / HTTP/x.0\r\n\r\n", HeadState::Complete, false, RequestMethod::Other, ""},
        {"two spaces", "GET  / HTTP/1.0\r\n\r\n", HeadState::Complete, false, RequestMethod::Other, ""},
        {"control byte in the path", std::string("GET /a\x01 HTTP/1.0\r\n\r\n"), HeadState::Complete, false,
         RequestMethod::Other, ""},
        {"NUL in the method", std::string("GE\0T / HTTP/1.0\r\n\r\n", 19), HeadState::Complete, false,
         RequestMethod::Other, ""},
        {"no empty line yet", "GET / HTTP/1.0\r\nHost: x\r\n", HeadState::Incomplete, false, RequestMethod::Other,
         ""},
        {"CR CR is no empty line", "GET / HTTP/1.0\r\r", HeadState::Incomplete, false, RequestMethod::Other, ""},
        {"only empty lines", "\r\n\r\n\n", HeadState::Incomplete, false, RequestMethod::Other, ""},
    };
    for (const Case& c : cases) {
        // A new reader for each row, since one that has ended keeps its result.
        RequestHeadReader reader;
        EXPECT_EQ(reader.feed(bytesOf(c.input)), c.state) << c.name;
        const auto request = reader.request();
        EXPECT_EQ(request.valid, c.valid) << c.name;
        // For an invalid head the method and target in the table are only fillers and are not
        // compared.
        if (c.valid) {
            EXPECT_EQ(request.method, c.method) << c.name;
            EXPECT_EQ(request.target, c.target) << c.name;
        }
    }
}

TEST(RequestHead, ByteByByteGivesTheSameHeadAndIgnoresWhatFollows)
{
    const std::string input = "GET /x HTTP/1.1\r\nAccept: */*\r\n\r\nBODY BYTES";
    RequestHeadReader whole;
    whole.feed(bytesOf(input));
    RequestHeadReader bytewise;
    // One byte per call splits each line end and the closing empty line across calls, so the
    // reader has to remember where it was. The last ten calls bring the body, after the head is
    // already complete.
    for (std::size_t i = 0; i < input.size(); ++i)
        bytewise.feed(bytesOf(std::string_view(input).substr(i, 1)));
    EXPECT_EQ(whole.state(), HeadState::Complete);
    EXPECT_EQ(bytewise.state(), HeadState::Complete);
    // The head keeps its closing empty line and stops there, at 32 of the 42 bytes fed.
    EXPECT_EQ(whole.head(), "GET /x HTTP/1.1\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(bytewise.head(), whole.head());
    EXPECT_EQ(bytewise.request().target, "/x");
}

TEST(RequestHead, TheLimitCountsEveryByteAndEndsTheRead)
{
    const std::string head = "GET / HTTP/1.0\r\n\r\n";  // 18 bytes
    struct Case {
        std::string input;
        std::size_t limit;
        HeadState state;
    };
    // A head may fill the limit exactly: 18 bytes pass with a limit of 18. Without an end,
    // reaching the limit is already too much, because no room is left for the empty line: 63 of 64
    // bytes still wait, 64 of 64 fail.
    const Case cases[] = {
        {head, 18, HeadState::Complete},
        {head, 17, HeadState::TooLarge},
        {"\r\n" + head, 19, HeadState::TooLarge},  // skipped empty lines count too
        {"\r\n" + head, 20, HeadState::Complete},
        {std::string(100, 'A'), 64, HeadState::TooLarge},
        {std::string(63, 'A'), 64, HeadState::Incomplete},
        {std::string(64, 'A'), 64, HeadState::TooLarge},
        {std::string(64, '\n'), 64, HeadState::TooLarge},
    };
    for (const Case& c : cases) {
        RequestHeadReader reader(c.limit);
        EXPECT_EQ(reader.feed(bytesOf(c.input)), c.state) << c.input.size() << " bytes, limit " << c.limit;
        // Holds for refused input too, so a client that never ends its head cannot make the reader
        // store more than the limit.
        EXPECT_LE(reader.head().size(), c.limit);
        // Once ended, nothing changes it.
        if (c.state != HeadState::Incomplete) {
            // An own copy of the text, so the check after the second feed compares with what stood
            // here before it.
            const std::string before(reader.head());
            // The bytes fed are a whole valid head, the input most likely to restart a reader that
            // had given up with TooLarge.
            EXPECT_EQ(reader.feed(bytesOf(head)), c.state);
            EXPECT_EQ(reader.head(), before);
        }
    }
}

}  // namespace
}  // namespace casttest
