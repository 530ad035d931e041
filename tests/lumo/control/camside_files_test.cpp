// Block downloads of the simulated camera's card: the file list, recorded
// files and the reference image, with lost pages asked for again, and
// names from the camera that never reach outside the download folder.

#include "camera_method_fixture.h"
#include "lumo/picture/block_download.h"
#include "test_support.h"
#include "tools/camsim/commands.h"

#include <QImage>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace lumotest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Downloads from a simulated card are driven through the control, then checked twice: by the file
// left on disk and by the requests in the simulator's log. cameraWithFiles fills the card and
// prepares the download folder, and a test adds lost pages or other faults after that and before
// the download. Lost pages are camera state, while refusals and delays are set on the simulator
// itself. The log then tells which pages were requested again and whether the transfer was
// released. Local files go under a scratch folder, so a scan of it shows stray or partial files
// too.
std::array<std::uint8_t, 32> nameField(const std::string& name)
{
    // The array starts as zeros, so a short name is padded with them. A name of 32 or more
    // characters fills the field and has no terminator: of 40 characters the first 32 are kept.
    std::array<std::uint8_t, 32> field{};
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 32), field.begin());
    return field;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file)
{
    const std::string text = kdtest::readFile(file);
    return {text.begin(), text.end()};
}

// Sorted because directory iteration has no defined order and the tests compare whole vectors.
// Folders are left out, so an empty download folder counts as no files. The folder must exist, or
// the iterator throws.
std::vector<fs::path> filesUnder(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class CamsideFilesTest : public CameraMethodTest {
protected:
    // Replaces the card's contents but no other camera state, so pages marked as lost stay marked
    // until a test clears them.
    lumo::CLumoCtrl& cameraWithFiles(const std::vector<std::pair<std::string, std::uint32_t>>& files)
    {
        sim->updateState([&](camsim::CameraState& s) {
            s.cardFiles.clear();
            for (const auto& [name, size] : files)
                s.cardFiles.push_back({nameField(name), size});
        });
        lumo::CLumoCtrl& control = controlForType(20);
        // The folder has to be there before a download: with a missing one GetLocalRecFile returns
        // 5, as LocalFileFailuresAreFailures checks.
        fs::create_directories(downloads);
        control.setDownloadFolder(downloads);
        return control;
    }

    // The resend requests (240) the camera got: transfer id and page.
    std::vector<std::pair<int, int>> resends() const
    {
        std::vector<std::pair<int, int>> asked;
        // Both values are little-endian words at bytes 12 and 14 of the request. The bytes EE EE
        // 02 00 there give the pair {0xEEEE, 2}.
        for (const camsim::LogEntry& e : sim->log())
            if (e.command == 240)
                asked.emplace_back(e.bytes[12] | (e.bytes[13] << 8), e.bytes[14] | (e.bytes[15] << 8));
        return asked;
    }
    // Counts the 254 commands whose word at byte 12 is this transfer id. The tests expect exactly
    // one per finished download.
    int releasesOf(int transferId) const
    {
        int n = 0;
        for (const camsim::LogEntry& e : sim->log())
            if (e.command == 254 && (e.bytes[12] | (e.bytes[13] << 8)) == transferId)
                ++n;
        return n;
    }

    // Must stay above downloads, whose initializer uses it: members are initialized in the order
    // they are declared.
    kdtest::TempDir scratch;
    fs::path downloads = scratch / "downloads";
};

// Each list entry takes 36 bytes, the 32-byte name field and a 4-byte size, and 60 * 36 = 2160.
TEST_F(CamsideFilesTest, FileListWithALostPageIsAskedForAgainAndWritten)
{
    // 60 files make a list of 2160 bytes: three pages.
    std::vector<std::pair<std::string, std::uint32_t>> files;
    for (int i = 0; i < 60; ++i)
        files.emplace_back("rec" + std::to_string(1000 + i) + ".rec", static_cast<std::uint32_t>(100 + i));
    lumo::CLumoCtrl& control = cameraWithFiles(files);
    sim->updateState([](camsim::CameraState& s) { s.blockPagesLost = {2}; });
    const fs::path list = scratch / "filelist.dat";
    // A list file that already exists is overwritten, unlike a recorded file, whose name must
    // still be free.
    kdtest::writeFile(list, "an older list, replaced");

    std::vector<Variant> args{std::int32_t{0}, list.string(), std::int16_t{3}, std::int16_t{250}};
    ASSERT_EQ(call(control, "GetLocalFilelist", args), 0);
    EXPECT_EQ(args[0].asI4(), 60);
    // Comparing the whole vector also fails on a page requested twice or on a request for a page
    // that did arrive.
    EXPECT_EQ(resends(), (std::vector<std::pair<int, int>>{{0xEEEE, 2}}));
    EXPECT_EQ(releasesOf(0xEEEE), 1);
    EXPECT_EQ(bytesOf(list), camsim::cardFileList(sim->state()));
}

TEST_F(CamsideFilesTest, EmptyCardGivesNoFilesAndWritesNothing)
{
    lumo::CLumoCtrl& control = cameraWithFiles({});
    const fs::path list = scratch / "filelist.dat";
    // Starts at -1 so that the 0 below proves the method wrote the count.
    std::int32_t count = -1;
    EXPECT_EQ(control.GetLocalFilelist(count, list.string(), 0, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(fs::exists(list));
    EXPECT_FALSE(received(240));
}

TEST_F(CamsideFilesTest, RecordedFileWithLostPagesArrivesWhole)
{
    // The second file is there so that the content check also shows the file was picked by name.
    lumo::CLumoCtrl& control = cameraWithFiles({{"20261217_1200.rec", 5000}, {"other.rec", 10}});
    sim->updateState([](camsim::CameraState& s) { s.blockPagesLost = {1, 3}; });

    std::vector<Variant> args{std::string("20261217_1200.rec"), std::int16_t{0}, std::int16_t{0}, std::int32_t{300}};
    ASSERT_EQ(call(control, "GetLocalRecFile", args), 0);
    EXPECT_EQ(resends(), (std::vector<std::pair<int, int>>{{0xFFFF, 1}, {0xFFFF, 3}}));
    EXPECT_EQ(releasesOf(0xFFFF), 1);
    const fs::path file = downloads / "20261217_1200.rec";
    EXPECT_EQ(bytesOf(file), camsim::cardFileContent(sim->state().cardFiles[0]));
    // The finished file must be the only one in the folder, so a leftover working file would fail
    // here.
    EXPECT_EQ(filesUnder(downloads), std::vector<fs::path>{file});
}

TEST_F(CamsideFilesTest, ASlowFirstReplyStillDelivers)
{
    lumo::CLumoCtrl& control = cameraWithFiles({{"slow.rec", 3000}});
    // The 600 ms lie between that Timeout and the 1000 passed to the call below, so holding the
    // first reply to Timeout alone would make the download fail.
    sim->delayReplies(600ms, 196);  // longer than the control's Timeout of 200 ms
    std::int16_t status = control.GetLocalRecFile("slow.rec", 0, 0, 1000);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bytesOf(downloads / "slow.rec"), camsim::cardFileContent(sim->state().cardFiles[0]));
}

// Names as the camera lists them: whatever they say, the file lands in the
// download folder under a plain name, or nothing is written at all.
TEST_F(CamsideFilesTest, HostileNamesNeverLeaveTheDownloadFolder)
{
    struct Case {
        const char* what;
        std::string name;
        std::int16_t status;
        const char* localName;  // nullptr: nothing written
    };
    // 40 characters do not fit the 32-byte name field, so this request ends with status 5 and no
    // file.
    const std::string longName(40, 'x');
    // Both kinds of slash turn into underscores while dots stay, so "a/../../b.rec" becomes
    // "a_.._.._b.rec", a single path component. A name of nothing but dots would still mean a
    // folder, and ".." becomes "_".
    const Case cases[] = {
        {"parent folder", "../x.rec", 0, ".._x.rec"},
        {"absolute path", "/tmp/abs.rec", 0, "_tmp_abs.rec"},
        {"up and over", "a/../../b.rec", 0, "a_.._.._b.rec"},
        {"only dots", "..", 0, "_"},
        {"backslashes", "..\\..\\w.rec", 0, ".._.._w.rec"},
        {"longer than the camera's field", longName, 5, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty scratch folder, because the scan below covers all of it
        // and would find the previous case's file.
        fs::remove_all(scratch.path());
        fs::create_directories(scratch.path());
        lumo::CLumoCtrl& control = cameraWithFiles({{c.name, 1500}});
        EXPECT_EQ(control.GetLocalRecFile(c.name, 0, 0, 300), c.status);
        // Stays empty when localName is null, and the comparison then demands that no file exists
        // anywhere under the scratch folder.
        std::vector<fs::path> expected;
        if (c.localName)
            expected.push_back(downloads / c.localName);
        // Nothing outside the download folder, and inside only the plain name.
        std::vector<fs::path> everything = filesUnder(scratch.path());
        EXPECT_EQ(everything, expected);
        destroy(control);
    }
    // The scan cannot see outside the scratch folder, so the absolute path is checked here. The
    // size of 1500 is that of the card file, which keeps an unrelated file of the same name from
    // failing the test.
    EXPECT_FALSE(fs::exists("/tmp/abs.rec") && fs::file_size("/tmp/abs.rec") == 1500);
}

TEST_F(CamsideFilesTest, LocalFileFailuresAreFailures)
{
    lumo::CLumoCtrl& control = cameraWithFiles({{"kept.rec", 2000}});
    // A file of that name is never replaced.
    kdtest::writeFile(downloads / "kept.rec", "mine");
    // The existing file makes the call fail with 5 and must keep its text.
    EXPECT_EQ(control.GetLocalRecFile("kept.rec", 0, 0, 300), 5);
    EXPECT_EQ(kdtest::readFile(downloads / "kept.rec"), "mine");
    // A folder that does not exist.
    control.setDownloadFolder(scratch / "missing");
    EXPECT_EQ(control.GetLocalRecFile("kept.rec", 0, 0, 300), 5);
    // A list file that cannot be created.
    std::int32_t count = 0;
    EXPECT_EQ(control.GetLocalFilelist(count, (scratch / "missing" / "list.dat").string(), 0, 0), 5);
    EXPECT_EQ(control.SaveReferenceImage((scratch / "missing" / "ref.jpg").string()), 5);
}

// A transfer whose file cannot be written whole leaves no part of it: not
// a new file, not a replaced one; the next fetch of that name then works.
TEST_F(CamsideFilesTest, AWriteThatFailsLeavesNoPartialFile)
{
    lumo::CLumoCtrl& control = cameraWithFiles({{"big.rec", 6000}});
    const fs::path image = scratch / "ref.jpg";
    kdtest::writeFile(image, "an older image");
    {
        // The limit of 1000 bytes is below both the 6000-byte recording and the 4000-byte block,
        // so these writes break off partway. It applies to this scope only, since the last fetch
        // has to succeed.
        kdtest::FileSizeLimit limit(1000);
        EXPECT_EQ(control.GetLocalRecFile("big.rec", 0, 0, 300), 5);
        // Both ways of writing: a file replaced, a new file.
        const std::vector<std::uint8_t> block(4000, 0x55);
        EXPECT_FALSE(lumo::BlockDownloader::writeLocalFile(image, block, true));
        EXPECT_FALSE(lumo::BlockDownloader::writeLocalFile(scratch / "new.bin", block, false));
    }
    EXPECT_TRUE(filesUnder(downloads).empty());
    // The older image is gone as well: a failed replacement leaves neither the old content nor
    // part of the new.
    EXPECT_FALSE(fs::exists(image));
    EXPECT_FALSE(fs::exists(scratch / "new.bin"));

    // This also depends on the cleanup: a partial big.rec left behind would occupy the name and
    // give status 5 again.
    ASSERT_EQ(control.GetLocalRecFile("big.rec", 0, 0, 300), 0);
    EXPECT_EQ(bytesOf(downloads / "big.rec"), camsim::cardFileContent(sim->state().cardFiles[0]));
}

// In these cases a refusal gives 2, a negative answer from the camera gives 6, and a download that
// starts but cannot be completed gives 5.
TEST_F(CamsideFilesTest, CameraAnswersMapToTheirStatus)
{
    struct Case {
        const char* what;
        std::function<void(camsim::Simulator&)> fault;
        const char* method;
        std::int16_t status;
    };
    const Case cases[] = {
        {"list refused", [](camsim::Simulator& s) { s.refuseCommand(195); }, "list", 2},
        {"list: camera not sending", [](camsim::Simulator& s) { s.forceResultWord(195, 0); }, "list", 6},
        {"list: sending, but no count", [](camsim::Simulator& s) { s.truncateReplies(8, 1, 195); }, "list", 5},
        {"file refused", [](camsim::Simulator& s) { s.refuseCommand(196); }, "file", 2},
        {"file not on the card", nullptr, "missing file", 6},
        {"file: a lost page never comes again",
         [](camsim::Simulator& s) {
             // Page 2 is missing and every request for it is answered as gone, so the download has
             // to give up with 5 instead of asking forever.
             s.updateState([](camsim::CameraState& st) { st.blockPagesLost = {2}; });
             s.answerResendGone(camsim::kAlways);
         },
         "file", 5},
        {"image refused", [](camsim::Simulator& s) { s.refuseCommand(130); }, "image", 2},
        {"image: camera's failure", [](camsim::Simulator& s) { s.forceResultWord(130, 4); }, "image", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearFaults();
        // Lost pages are part of the camera state and are cleared here in their own step, or the
        // case that loses page 2 would affect the image cases after it.
        sim->updateState([](camsim::CameraState& st) { st.blockPagesLost.clear(); });
        lumo::CLumoCtrl& control = cameraWithFiles({{"a.rec", 3000}});
        if (c.fault)
            c.fault(*sim);
        const std::string method = c.method;
        std::int32_t count = 0;
        // No case expects -1, so a branch that failed to set the status would be noticed.
        std::int16_t status = -1;
        if (method == "list")
            status = control.GetLocalFilelist(count, (scratch / "list.dat").string(), 0, 0);
        else if (method == "file")
            status = control.GetLocalRecFile("a.rec", 0, 0, 300);
        else if (method == "missing file")
            status = control.GetLocalRecFile("b.rec", 0, 0, 300);
        else
            status = control.SaveReferenceImage((scratch / "ref.jpg").string());
        EXPECT_EQ(status, c.status);
        destroy(control);
    }
}

TEST_F(CamsideFilesTest, ReferenceImageIsTheCamerasHeaderAndScan)
{
    lumo::CLumoCtrl& control = cameraWithFiles({});
    sim->updateState([](camsim::CameraState& s) { s.blockPagesLost = {1}; });
    const fs::path image = scratch / "reference.jpg";
    // An empty path is turned down with 101, and the resend list below shows just the one request
    // of the real download.
    EXPECT_EQ(control.SaveReferenceImage(""), 101);
    std::vector<Variant> args{image.string()};
    ASSERT_EQ(call(control, "SaveReferenceImage", args), 0);
    EXPECT_EQ(resends(), (std::vector<std::pair<int, int>>{{0xDDDD, 1}}));
    const std::vector<std::uint8_t> bytes = bytesOf(image);
    // An assertion that stops the test, because the next lines index into the bytes. FF D8 is the
    // marker that opens a JPEG stream.
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    // Header and scan as sent: with an end marker added it is the picture.
    std::vector<std::uint8_t> whole = bytes;
    whole.push_back(0xFF);
    whole.push_back(0xD9);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(whole.data(), static_cast<int>(whole.size()), "JPEG"));
    EXPECT_EQ(decoded.size(), QSize(320, 240));
}

}  // namespace
}  // namespace lumotest
