/*
 * Checks how IPv4 addresses and endpoints are read from text and written back. A table drives the
 * parsing test: each text goes through both parseAddress and Endpoint::parse, and the two must
 * agree on whether it is valid. Accepted texts must also survive a round trip through addressText.
 * The remaining tests cover string views without a terminator, formatting and inequality.
 */
#include "platform/net/endpoint.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::net::Endpoint;
using platform::net::formatAddress;
using platform::net::parseAddress;

struct AddressCase {
    const char* text;
    std::optional<std::uint32_t> address;
};

TEST(EndpointTest, ParsesOnlyStrictDottedQuads)
{
    const AddressCase cases[] = {
        {"127.0.0.1", 0x7F000001},
        {"0.0.0.0", 0},
        {"255.255.255.255", 0xFFFFFFFF},
        {"192.168.10.200", 0xC0A80AC8},
        {"10.0.0.9", 0x0A000009},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1.2.3.", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1..2.3", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"1.1.1.256", std::nullopt},
        {"1.2.3.1000", std::nullopt},
        {"1.2.3.0255", std::nullopt},  // four digits, even though the value fits
        {"01.2.3.4", std::nullopt},    // leading zero: octal to other parsers
        {"1.2.3.00", std::nullopt},
        {"-1.2.3.4", std::nullopt},
        {"+1.2.3.4", std::nullopt},
        {" 1.2.3.4", std::nullopt},
        {"1.2.3.4 ", std::nullopt},
        {"1.2.3.4:80", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"a.b.c.d", std::nullopt},
        {"1.2.3.4\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseAddress(c.text), c.address);
        const auto endpoint = Endpoint::parse(c.text, 8080);
        // Stops the test on a mismatch, so the dereference of c.address below happens just when it
        // holds a value.
        ASSERT_EQ(endpoint.has_value(), c.address.has_value());
        if (endpoint) {
            EXPECT_EQ(endpoint->address, *c.address);
            EXPECT_EQ(endpoint->port, 8080);
            EXPECT_EQ(endpoint->addressText(), c.text);  // formatting gives the same text back
        }
    }
}

TEST(EndpointTest, StopsAtTheEndOfTheGivenView)
{
    // A view into a longer buffer must not be read past its end.
    const std::string_view text = std::string_view("10.1.2.34567").substr(0, 8);
    EXPECT_EQ(parseAddress(text), 0x0A010203u);
}

TEST(EndpointTest, FormatsAddressAndPort)
{
    EXPECT_EQ(formatAddress(0x7F000001), "127.0.0.1");
    EXPECT_EQ(formatAddress(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ((Endpoint{0xC0A80001, 65535}).toString(), "192.168.0.1:65535");
    EXPECT_EQ((Endpoint{}).toString(), "0.0.0.0:0");
    // One pair differs just in the port, the other just in the address, so both fields must take
    // part in the comparison.
    EXPECT_NE((Endpoint{1, 2}), (Endpoint{1, 3}));
    EXPECT_NE((Endpoint{1, 2}), (Endpoint{2, 2}));
}

}  // namespace
