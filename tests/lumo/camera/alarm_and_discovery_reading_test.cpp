// Reading the datagrams cameras push or broadcast back: the alarm datagram
// and the discovery replies, and merging the discovery passes into the
// caller's list.

#include "lumo/camera/alarm_datagram.h"
#include "lumo/camera/discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumo::DiscoveryKind;

// Reads bytes 2 and 3 as the command 0x0990, low byte first, bytes 4 to 7 as the address in
// written order, and bytes 10 and 11 as a signed type. The cases around the limits show that 12
// and 1024 bytes are accepted while 11 and 1025 are not.
TEST(AlarmDatagram, OnlyAlarmsOfTheirLengthAreRead)
{
    struct Case {
        const char* what;
        Bytes datagram;
        std::optional<std::pair<std::string, std::int16_t>> alarm;
    };
    // The type 100 sits at byte 10 with its low byte first. Bytes 0, 1, 8 and 9 differ between the
    // accepted cases without changing what is read.
    const Bytes motion{0x34, 0x12, 0x90, 0x09, 10, 1, 2, 3, 0, 0, 100, 0};
    Bytes longest = motion;
    // The filler is 0xFF, so a reader that took the type from the end of the datagram would give
    // -1 here and not 100.
    longest.resize(1024, 0xFF);
    Bytes tooLong = motion;
    tooLong.resize(1025, 0);
    const Case cases[] = {
        {"motion detection from 10.1.2.3", motion, std::make_pair(std::string("10.1.2.3"), std::int16_t{100})},
        {"alarm input 2", {0, 0, 0x90, 0x09, 192, 168, 0, 10, 9, 9, 10, 0},
         std::make_pair(std::string("192.168.0.10"), std::int16_t{10})},
        {"negative type passed as sent", {0, 0, 0x90, 0x09, 1, 1, 1, 1, 0, 0, 0xFF, 0xFF},
         std::make_pair(std::string("1.1.1.1"), std::int16_t{-1})},
        {"1024 bytes", longest, std::make_pair(std::string("10.1.2.3"), std::int16_t{100})},
        {"1025 bytes", tooLong, std::nullopt},
        {"11 bytes", Bytes(motion.begin(), motion.end() - 1), std::nullopt},
        {"another command", {0, 0, 0x91, 0x09, 10, 1, 2, 3, 0, 0, 100, 0}, std::nullopt},
        {"command in the wrong byte order", {0, 0, 0x09, 0x90, 10, 1, 2, 3, 0, 0, 100, 0}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto alarm = lumo::parseAlarmDatagram(c.datagram);
        // Has to stop the test on a mismatch: the block below dereferences c.alarm whenever a
        // datagram was read, and that optional would then be empty.
        ASSERT_EQ(alarm.has_value(), c.alarm.has_value());
        if (alarm) {
            EXPECT_EQ(alarm->cameraAddressText(), c.alarm->first);
            EXPECT_EQ(alarm->alarmType, c.alarm->second);
        }
    }
    EXPECT_EQ(lumo::parseAlarmDatagram(motion)->cameraAddressValue(), 0x0A010203u);
}

TEST(DiscoveryReply, AnEntryOnlyFromAWholeReplyToThisPass)
{
    struct Case {
        const char* what;
        DiscoveryKind kind;
        Bytes reply;
        std::optional<Bytes> entry;
    };
    // The leading 0x21, 0x43 is the sequence 0x4321, low byte first. The entry starts at byte 4
    // and takes 4 bytes for a camera or 12 for multicast, so a whole reply needs 8 or 16 bytes and
    // the short cases stop one byte earlier.
    const Case cases[] = {
        {"camera address", DiscoveryKind::Cameras, {0x21, 0x43, 0, 0, 127, 0, 0, 9}, Bytes{127, 0, 0, 9}},
        {"camera address with more after it", DiscoveryKind::Cameras, {0x21, 0x43, 0, 0, 10, 0, 0, 9, 7, 7},
         Bytes{10, 0, 0, 9}},
        {"short of a record", DiscoveryKind::Cameras, {0x21, 0x43, 0, 0, 10, 0, 0}, std::nullopt},
        {"header only", DiscoveryKind::Cameras, {0x21, 0x43, 0, 0}, std::nullopt},
        {"another pass's sequence", DiscoveryKind::Cameras, {0x22, 0x43, 0, 0, 10, 0, 0, 9}, std::nullopt},
        {"zero address", DiscoveryKind::Cameras, {0x21, 0x43, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"multicast entry", DiscoveryKind::Multicast,
         {0x21, 0x43, 0, 0, 239, 1, 1, 1, 0x88, 0x13, 0, 0, 4, 0, 0, 0},
         Bytes{239, 1, 1, 1, 0x88, 0x13, 0, 0, 4, 0, 0, 0}},
        {"multicast entry cut short", DiscoveryKind::Multicast,
         {0x21, 0x43, 0, 0, 239, 1, 1, 1, 0x88, 0x13, 0, 0, 4, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entry = lumo::discoveryEntry(c.reply, 0x4321, c.kind);
        ASSERT_EQ(entry.has_value(), c.entry.has_value());
        if (entry)
            EXPECT_EQ(Bytes(entry->begin(), entry->end()), *c.entry);
    }
}

TEST(DiscoveryReply, PassesMergeIntoTheListOnceEachAsFarAsItHolds)
{
    const Bytes pass1{10, 0, 0, 1, 10, 0, 0, 2, 10, 0, 0, 1, 0, 0, 0, 0};
    const Bytes pass2{10, 0, 0, 3, 10, 0, 0, 2, 0, 0, 0, 0, 10, 0, 0, 4};  // stops at the zero entry
    struct Case {
        std::size_t listSize;
        Bytes expected;
    };
    // With 16 bytes the passes leave .1, .2 and .3 and one free entry. With 8 the list is full
    // after the first pass. With 7 only .1 fits, and the last three bytes stay zero because no
    // entry is written in part.
    for (const Case& c : {Case{16, {10, 0, 0, 1, 10, 0, 0, 2, 10, 0, 0, 3, 0, 0, 0, 0}},
                          Case{8, {10, 0, 0, 1, 10, 0, 0, 2}}, Case{7, {10, 0, 0, 1, 0, 0, 0}}, Case{3, {0, 0, 0}}}) {
        SCOPED_TRACE(c.listSize);
        // Both calls get this list and no count, so the second pass has to find the earlier
        // entries in the list itself.
        Bytes list(c.listSize, 0);
        lumo::mergeDiscoveryEntries(pass1, list, DiscoveryKind::Cameras);
        lumo::mergeDiscoveryEntries(pass2, list, DiscoveryKind::Cameras);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(DiscoveryTarget, TheBroadcastDestinationCanBePointedElsewhere)
{
    struct Case {
        const char* value;
        std::uint32_t address;
        std::uint16_t port;
    };
    const Case cases[] = {
        {nullptr, 0xFFFFFFFF, 4000},
        {"127.255.255.255:4711", 0x7FFFFFFF, 4711},
        {"127.0.0.1", 0xFFFFFFFF, 4000},        // no port: the default
        {"127.0.0.1:0", 0xFFFFFFFF, 4000},
        {"127.0.0.1:70000", 0xFFFFFFFF, 4000},
        {"camera:4000", 0xFFFFFFFF, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The environment belongs to the whole process, so each row replaces what the row before
        // it left, and the variable is removed after the loop for later tests.
        if (c.value)
            ::setenv(lumo::kDiscoveryTargetVariable, c.value, 1);
        else
            ::unsetenv(lumo::kDiscoveryTargetVariable);
        const auto target = lumo::discoveryTarget();
        EXPECT_EQ(target.address, c.address);
        EXPECT_EQ(target.port, c.port);
    }
    ::unsetenv(lumo::kDiscoveryTargetVariable);
}

}  // namespace
