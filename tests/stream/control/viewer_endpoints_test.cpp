// The viewer panel's effective endpoints, capture folder and file names
// (hostile server addresses, name clashes on disk) and its message texts.

#include "stream/control/viewer_endpoints.h"
#include "stream/control/viewer_messages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

using namespace stream::control;
namespace fs = std::filesystem;

// ---- effective endpoints ------------------------------------------------

StreamSettings testSettings()
{
    // The server's RTSP port 8554 differs from the client's 554, so a mix-up of the two would show
    // in the results. The server port is text here, as it is in the properties.
    StreamSettings s;
    s.captureFolder = "/home/op/Pellucor";
    s.defaultServerAddress = "127.0.0.9";
    s.defaultServerRtspPort = "8554";
    return s;  // client RTSP 554, RTP 5004, cast 8080, 3 clients, no use-specific flags
}

// As a fresh control persists them.
ViewerProperties freshProperties() { return {"", "", "default", "default", "default", "default", 0}; }

// The two aggregates are filled by position and end differently: properties close with capture
// folder and then client count, the expected endpoints with client count and then capture folder.
struct EndpointRow {
    const char* name;
    ViewerProperties properties;
    std::uint32_t useSpecificRtsp;
    std::uint32_t useSpecificRtp;
    ViewerEndpoints expected;
};

// An empty address or server port falls back to the settings. A client port of "default" becomes
// 0, or the settings' port when its use-specific flag is set, while an explicit "0" stays 0 in
// spite of the flag. A client count of 0 takes the settings' 3. A default capture folder is the
// settings' folder plus a name made from the address, but a folder that is given is used as it
// stands.
TEST(ViewerEndpoints, PropertiesOverrideTheSettingsByTheirRules)
{
    // Text that is no number gives 0 for the server and cast ports, yet the client ports fall back
    // to 554 and 5004 when flagged. Ports above 65535 become 0 and are not cut to 16 bits: 131152
    // would otherwise turn into 131152 - 131072 = 80, and 70000 into 4464.
    const EndpointRow rows[] = {
        {"fresh control", freshProperties(), 0, 0,
         {"127.0.0.9", 8554, 0, 0, 8080, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"use-specific flags", freshProperties(), 1, 1,
         {"127.0.0.9", 8554, 554, 5004, 8080, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"only the RTP flag", freshProperties(), 0, 1,
         {"127.0.0.9", 8554, 0, 5004, 8080, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"\"0\" wins over the flags", {"", "", "0", "0", "default", "default", 0}, 1, 1,
         {"127.0.0.9", 8554, 0, 0, 8080, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"numbers everywhere", {"127.0.0.2", "9554", "6000", "6002", "8090", "/data/cap", 5}, 1, 1,
         {"127.0.0.2", 9554, 6000, 6002, 8090, 5, "/data/cap"}},
        {"\"default\" in any case", {"127.0.0.2", "", "default", "default", "DeFault", "DEFAULT", 0}, 0, 0,
         {"127.0.0.2", 8554, 0, 0, 8080, 3, "/home/op/Pellucor/127.0.0.2"}},
        {"text that is no number", {"", "abc", "abc", "xyz", "abc", "default", 0}, 1, 1,
         {"127.0.0.9", 0, 554, 5004, 0, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"ports beyond 65535 are not cut to other ports", {"", "70000", "65536", "99999", "131152", "default", 0}, 0, 0,
         {"127.0.0.9", 0, 0, 0, 0, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"the highest port", {"", "65535", "65535", "65535", "65535", "default", 0}, 0, 0,
         {"127.0.0.9", 65535, 65535, 65535, 65535, 3, "/home/op/Pellucor/127.0.0.9"}},
        {"a hostile address stays inside the folder", {"../..", "", "default", "default", "default", "default", 0}, 0, 0,
         {"../..", 8554, 0, 0, 8080, 3, "/home/op/Pellucor/.._.."}},
    };
    for (const EndpointRow& row : rows) {
        // Built anew for each row, so the flags of one row can't carry over to the next.
        StreamSettings settings = testSettings();
        settings.useSpecificRtspPort = row.useSpecificRtsp;
        settings.useSpecificRtpPort = row.useSpecificRtp;
        const ViewerEndpoints got = effectiveEndpoints(row.properties, settings);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(got.serverAddress, row.expected.serverAddress);
        EXPECT_EQ(got.serverPort, row.expected.serverPort);
        EXPECT_EQ(got.clientRtspPort, row.expected.clientRtspPort);
        EXPECT_EQ(got.clientRtpPort, row.expected.clientRtpPort);
        EXPECT_EQ(got.castHttpPort, row.expected.castHttpPort);
        EXPECT_EQ(got.maxCastClients, row.expected.maxCastClients);
        EXPECT_EQ(got.captureFolder, row.expected.captureFolder);
    }
}

// Property and setting are both empty here. The address stays empty, but the folder still needs a
// last component, and the empty address yields "_".
TEST(ViewerEndpoints, WithoutAnyServerAddressTheRoadHasNone)
{
    StreamSettings settings = testSettings();
    settings.defaultServerAddress.clear();
    const ViewerEndpoints got = effectiveEndpoints(freshProperties(), settings);
    EXPECT_TRUE(got.serverAddress.empty());
    EXPECT_EQ(got.captureFolder, "/home/op/Pellucor/_");
}

// ---- folder names from addresses ----------------------------------------

struct ComponentRow {
    // A std::string and not a char pointer, because one row holds a NUL byte in the middle and a
    // pointer would end the text there.
    std::string address;
    std::string name;
};

// Letters, digits, dots and hyphens are kept in these rows, and other bytes become "_" one by one,
// so a two-byte character gives two. A name of nothing but dots becomes a single "_", while
// "../.." may stay as ".._.." because without the slash it no longer climbs.
TEST(ViewerEndpoints, ServerAddressesBecomeOneSafeFolderName)
{
    const ComponentRow rows[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"cam-01.example", "cam-01.example"},
        {"../..", ".._.."},
        {"a/b", "a_b"},
        {"a\\b", "a_b"},
        {"..", "_"},
        {".", "_"},
        {"....", "_"},
        {"", "_"},
        {"x y", "x_y"},
        {"::1", "__1"},
        {"/etc", "_etc"},
        {std::string("a\0b", 3), "a_b"},
        {"\xC3\xA9", "__"},  // é: each byte replaced
    };
    for (const ComponentRow& row : rows) {
        const std::string name = safeFolderComponent(row.address);
        EXPECT_EQ(name, row.name) << row.address;
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        // Resolves the path as text, without touching the disk. A name of ".." would turn
        // "/base/.." into "/", whose parent is not "/base".
        EXPECT_EQ((fs::path("/base") / name).lexically_normal().parent_path(), fs::path("/base"));
    }
}

// ---- capture file names -------------------------------------------------

std::tm at(int year, int month, int day, int hour, int minute, int second)
{
    // std::tm counts years from 1900 and months from 0, so 2013 is stored as 113 and May as 4. The
    // fields not set here stay 0.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

struct NameRow {
    std::tm time;
    const char* name;
};

// The year is cut to its last two digits: 1999 gives 99, 2000 gives 00 and 2107, stored as 207,
// gives 07. The folder stays empty throughout, so no suffix is added.
TEST(CaptureFileName, TwoDigitsOfEachPartOfTheLocalTime)
{
    kdtest::TempDir folder;
    const NameRow rows[] = {
        {at(2013, 5, 6, 7, 8, 9), "130506-070809.asf"},
        {at(2000, 1, 2, 3, 4, 5), "000102-030405.asf"},
        {at(1999, 12, 31, 23, 59, 59), "991231-235959.asf"},
        {at(2026, 10, 11, 12, 13, 14), "261011-121314.asf"},
        {at(2107, 2, 28, 0, 0, 0), "070228-000000.asf"},
    };
    for (const NameRow& row : rows)
        EXPECT_EQ(captureFileName(folder.path().string(), row.time), (folder / row.name).string());
}

// Asking for a name does not create the file, so the test occupies each name itself before asking
// again. The search tries the plain name first and then -1, -2 and so on, with the same time
// throughout.
TEST(CaptureFileName, AnExistingNameOfAnyKindGetsTheNextFreeSuffix)
{
    kdtest::TempDir folder;
    const std::string dir = folder.path().string();
    const std::tm t = at(2013, 1, 2, 3, 4, 5);
    const std::string base = (folder / "130102-030405").string();

    EXPECT_EQ(captureFileName(dir, t), base + ".asf");
    kdtest::writeFile(base + ".asf", "first");
    EXPECT_EQ(captureFileName(dir, t), base + "-1.asf");
    kdtest::writeFile(base + "-1.asf", "second");
    EXPECT_EQ(captureFileName(dir, t), base + "-2.asf");
    fs::create_directory(base + "-2.asf");
    // std::filesystem::exists() follows links and would call this name free. The search has to
    // look at the entry itself; with -2 a directory and -3 this link, the next free name is -4.
    fs::create_symlink(folder / "nowhere", base + "-3.asf");  // dangling: still taken
    EXPECT_EQ(captureFileName(dir, t), base + "-4.asf");
    // A free earlier name is used again; nothing that exists is ever named.
    fs::remove(base + ".asf");
    EXPECT_EQ(captureFileName(dir, t), base + ".asf");
    EXPECT_EQ(kdtest::readFile(base + "-1.asf"), "second");
}

// ---- the capture folder -------------------------------------------------

mode_t modeOf(const fs::path& p)
{
    // The mask keeps the permission bits together with set-id and sticky bits and drops the file
    // type. A failed stat() gives 0, so a folder that was not made fails the comparison with 0700.
    struct stat info {};
    return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(CaptureFolder, MissingFoldersAreMadePrivateAndExistingOnesKeepTheirMode)
{
    kdtest::TempDir folder;
    // Gives the existing parent a known mode other than 0700, so that a change to it would be
    // noticed.
    fs::permissions(folder.path(), fs::perms(0755), fs::perm_options::replace);
    const fs::path deep = folder / "a" / "b" / "c";
    EXPECT_TRUE(makeCaptureFolder(deep.string()));
    // The levels in between must be private as well, not just the last folder.
    for (const fs::path& made : {folder / "a", folder / "a" / "b", deep})
        EXPECT_EQ(modeOf(made), 0700u) << made;
    EXPECT_EQ(modeOf(folder.path()), 0755u);

    fs::permissions(deep, fs::perms(0750), fs::perm_options::replace);
    EXPECT_TRUE(makeCaptureFolder(deep.string()));  // exists: left alone
    EXPECT_EQ(modeOf(deep), 0750u);
    // The empty last part makes the path end in a slash. The folder before the slash must still be
    // created, with the same mode.
    EXPECT_TRUE(makeCaptureFolder((folder / "a" / "x" / "").string()));
    EXPECT_EQ(modeOf(folder / "a" / "x"), 0700u);
}

// Three ways to fail: no path at all, a regular file where the folder should be, and a regular
// file in the place of a parent.
TEST(CaptureFolder, AFolderThatCannotExistIsRefused)
{
    kdtest::TempDir folder;
    kdtest::writeFile(folder / "file", "x");
    EXPECT_FALSE(makeCaptureFolder(""));
    EXPECT_FALSE(makeCaptureFolder((folder / "file").string()));
    EXPECT_FALSE(makeCaptureFolder((folder / "file" / "sub").string()));
}

// ---- message texts ------------------------------------------------------

ViewerMessage code(int c, std::string path = {})
{
    // Leaves kind at its default, so the text is chosen by the code alone. kind() below sets the
    // notice, and there the code is a further number within it, as for SessionNotice.
    ViewerMessage m;
    m.code = c;
    m.path = std::move(path);
    return m;
}

ViewerMessage kind(ViewerNotice k, int c = 0)
{
    ViewerMessage m;
    m.kind = k;
    m.code = c;
    return m;
}

struct TextRow {
    // nullopt means that there is no message for the case, which the comparison tells apart from
    // an empty text.
    ViewerMessage message;
    std::optional<std::string> text;
};

TEST(ViewerMessages, EveryTextOfTheTable)
{
    const std::string noData =
        "Can't receive data from camera. Confirm state and conection of your system.\n\nError code: 8";
    const std::string noConnection =
        "Can't connect to camera. Confirm state and connection of your system.\n\nError code: 7";
    // These two notices need more than kind and code, so they are filled in before the table,
    // which takes copies of them.
    ViewerMessage port = kind(ViewerNotice::CastPortChanged);
    port.requestedPort = 8080;
    port.usedPort = 8081;
    ViewerMessage folder = kind(ViewerNotice::FolderNotCreated);
    folder.path = "/home/op/Pellucor/127.0.0.1";
    const TextRow rows[] = {
        {code(100), "Not enough memory. End other applications.\n\nError code: 3"},
        {code(201, "/cap/130102-030405.asf"),
         "Can not create \"/cap/130102-030405.asf\".\nPlease confirm your setting.\n\nError code: 11"},
        {code(203), noData},
        {code(204), noData},
        {code(211), noData},
        {code(210), noConnection},
        {code(232), std::nullopt},
        {code(233), "Can't start cast operation."},
        {code(234), "Can't stop cast operation."},
        {code(0), std::nullopt},
        {code(202), std::nullopt},
        {code(299), std::nullopt},
        {code(-1), std::nullopt},
        {folder, "Can not create \"/home/op/Pellucor/127.0.0.1\".\nPlease confirm your setting."},
        {kind(ViewerNotice::CaptureStopFailed), "An error occurred at CAPTURE process.\n\nError code: 12"},
        {port, "HTTP port:\nThe specified port 8080 is in use. It will be changed to 8081.\n\nError code: 5"},
        {kind(ViewerNotice::RegistryWriteFailed), "Registry error. Please Install Orvannel.\n\nError code: 4"},
        {kind(ViewerNotice::SessionNotice, 3),
         "Connection between camera and PC is cut off. Confirm network connection.\n\nError code: 10"},
        {kind(ViewerNotice::SessionNotice, 4), std::nullopt},
        {kind(ViewerNotice::SessionNotice, 5), "HDD free space is low.\nStop operation."},
        {kind(ViewerNotice::SessionNotice, 6), "Error occured while writing to file."},
        {kind(ViewerNotice::SessionNotice, 7), "End of stream is received."},
        {kind(ViewerNotice::SessionNotice, 8),
         "Data stream ended unexpectedly.Confirm state and connection of your system.\n\nError code: 9"},
    };
    // The texts are compared exactly, with spelling, spacing and line breaks, so a change to the
    // wording has to be made in the table too.
    for (const TextRow& row : rows)
        EXPECT_EQ(viewerMessageText(row.message), row.text)
            << static_cast<int>(row.message.kind) << " " << row.message.code;
    EXPECT_STREQ(kStopTriggerQuestion, "Trigger action is being executed now. Do you really stop it ?\n\nError code: 14");
}

struct GraphErrorRow {
    std::uint32_t errorCode;
    std::string errorText;
    std::string shownText;
};

// The limit counts UTF-8 characters, not bytes. 159 letters and a two-byte é are 160 characters in
// 161 bytes and are kept whole, while after 160 letters the é is dropped with both its bytes.
// Stray lead bytes count as one character each.
TEST(ViewerMessages, TheGraphErrorShowsItsCodeAndAtMost160Characters)
{
    const std::string a160(160, 'a');
    const std::string e = "\xC3\xA9";  // é, two bytes
    const GraphErrorRow rows[] = {
        {0x80004005u, "Unspecified error", "Unspecified error"},
        {0, "", ""},
        {0xFFFFFFFFu, a160, a160},
        {1, a160 + "b", a160},
        {2, std::string(159, 'a') + e + "bc", std::string(159, 'a') + e},
        {3, a160 + e, a160},
        {4, std::string(160, '\xE2'), std::string(160, '\xE2')},  // lead bytes: 160 characters
    };
    for (const GraphErrorRow& row : rows) {
        ViewerMessage m = code(300);
        m.errorCode = row.errorCode;
        m.errorText = row.errorText;
        char hex[16];
        // Pads to eight digits, so code 2 is shown as 00000002; with the closing NUL that takes 9
        // of the 16 bytes.
        std::snprintf(hex, sizeof hex, "%08X", row.errorCode);
        EXPECT_EQ(viewerMessageText(m), "Error in DirectShow.(DirectShow code:0x" + std::string(hex) + ")\n\n" +
                                            row.shownText + "\n\nError code: 6");
    }
}

// The log text is a plain string: where viewerMessageText() gives nullopt for codes 0 and 299,
// this gives an empty string.
TEST(ViewerMessages, TheLogTextOfACode)
{
    EXPECT_EQ(viewerCodeText(232), "") << "shown as 210 during a reconnect only";
    EXPECT_EQ(viewerCodeText(233), "Can't start cast operation.");
    EXPECT_EQ(viewerCodeText(0), "");
    EXPECT_EQ(viewerCodeText(299), "");
}

}  // namespace
