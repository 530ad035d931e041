// Recording and playback of the streaming control against the simulated
// type-11 camera, read back with the real tools: every GOV taken out and
// the .m4r body are MPEG-4 streams ffprobe reads; a GOV taken out is shown
// and its picture saved as a bitmap that ImageMagick's identify reads.

#include "lumo/recordplay/recorded_file_format.h"
#include "quimbrel_fixture.h"
#include "stream/control/owner_windows.h"
#include "tests/lumo/recordplay/file_size_limit.h"

#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

namespace streamtest {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Converts the file's text char by char into unsigned bytes, so that a file can be compared with
// == to the GOVs the observer copied.
Bytes bytesOf(const fs::path& file)
{
    const std::string text = kdtest::readFile(file);
    return Bytes(text.begin(), text.end());
}

// Standard output of a tool, or nothing when it is missing or fails.
std::optional<std::string> runTool(const char* tool, const QStringList& args)
{
    // findExecutable searches the PATH and gives an empty string when the tool is not there. That
    // case ends here, so a missing tool and a failing one look the same to the caller.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, args);
    // False comes back both on the 30-second timeout and when the tool never started. The second
    // wait after kill() is bounded too, so that a stuck tool costs the test at most about 35
    // seconds here.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crashed tool has to be ruled
    // out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

// Both tools are asked for up front because the long test uses ffprobe early and identify only
// near its end. It would otherwise fail late, after a whole recording had been made.
bool toolsInstalled()
{
    return !QStandardPaths::findExecutable("ffprobe").isEmpty() &&
           !QStandardPaths::findExecutable("identify").isEmpty();
}

// What ffprobe, told the file is a raw MPEG-4 stream, reads of it.
struct Probe {
    std::string codec;
    int width = 0;
    int height = 0;
    // Stays -1 when no nb_read_frames line is printed, so that a missing count cannot pass for a
    // count of zero pictures.
    int frames = -1;
};

// "-f m4v" forces the raw demuxer whatever the file is called, and "-count_frames" makes ffprobe
// read the stream through to count its pictures. With "nw=1" the section wrappers are left out and
// the output is plain key=value lines, which the loop below takes apart. Nothing is returned when
// the tool itself failed.
std::optional<Probe> probeMpeg4(const fs::path& file)
{
    const auto out = runTool("ffprobe", {"-v", "error", "-f", "m4v", "-count_frames", "-select_streams", "v:0",
                                         "-show_entries", "stream=codec_name,width,height,nb_read_frames", "-of",
                                         "default=nw=1", QString::fromStdString(file.string())});
    if (!out)
        return std::nullopt;
    Probe probe;
    // A line such as "width=320" splits into the key "width" and the value "320". The empty piece
    // after the last newline matches no key and falls through.
    for (const QString& line : QString::fromStdString(*out).split('\n')) {
        const QString key = line.section('=', 0, 0);
        const QString value = line.section('=', 1);
        if (key == "codec_name")
            probe.codec = value.toStdString();
        else if (key == "width")
            probe.width = value.toInt();
        else if (key == "height")
            probe.height = value.toInt();
        else if (key == "nb_read_frames")
            probe.frames = value.toInt();
    }
    return probe;
}

// The iteration order of a directory is unspecified, so the files are sorted. As the names begin
// with the start time, the order is also the order in time. The extension must match in lower
// case; other files in the folder are passed over.
std::vector<fs::path> recordingsIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".m4r")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Hands the whole file to the parser, not just its front. Callers assert the optional before they
// dereference it, so a header that does not parse ends the test there.
std::optional<lumo::recfile::Header> headerOf(const fs::path& file)
{
    return lumo::recfile::parseHeader(bytesOf(file));
}

class RecordingTest : public QuimbrelTest {
protected:
    // Goes through the automation dispatch by name instead of calling the C++ member, so the name
    // lookup and the argument types are tested as well. The arguments are taken by reference
    // because some methods write back into them: InitPlayRec leaves its count in args[1],
    // MakeMpegTmpfile its path in args[0]. A failed call or a result that is not I2 gives -100000,
    // which no 16-bit result can equal.
    static int callWith(CQuimbrelCtrl& control, const char* name, std::vector<Variant>& args)
    {
        Variant result;
        const InvokeError error = platform::automation::invoke(control, name, MemberKind::Method, args, result);
        EXPECT_EQ(error, InvokeError::None) << name;
        if (error != InvokeError::None || result.type() != platform::automation::VarType::I2)
            return -100000;
        return result.asI2();
    }
    // For methods that take one string. The argument list is local, so anything a method wrote
    // back would be lost; methods with output arguments need the overload above.
    static int callWith(CQuimbrelCtrl& control, const char* name, const std::string& text)
    {
        std::vector<Variant> args{Variant(text)};
        return callWith(control, name, args);
    }

    // Starts the stream, records at least `govs` GOVs into `folder` and
    // stops the recording (the stream keeps running). The GOVs recorded,
    // exactly: each one the control accepted between StartRec and StopRec.
    std::vector<Bytes> recordGovs(CQuimbrelCtrl& control, const fs::path& folder, std::size_t govs)
    {
        std::vector<Bytes> recorded;
        // Gates the observer: it is set once StartRec has answered and cleared before StopRec is
        // called, so GOVs seen outside the recording are not kept.
        bool on = false;
        control.setGovObserver([&](std::span<const std::uint8_t> gov) {
            if (on)
                recorded.emplace_back(gov.begin(), gov.end());
        });
        EXPECT_EQ(call(control, "StartStreaming"), 0);
        EXPECT_EQ(callWith(control, "StartRec", folder.string()), 0);
        on = true;
        // More GOVs than asked for may arrive before the wait ends. Callers therefore compare with
        // recorded.size() and not with the number they passed in.
        EXPECT_TRUE(kdtest::waitFor([&] { return recorded.size() >= govs; }, 20s)) << recorded.size();
        on = false;
        EXPECT_EQ(call(control, "StopRec"), 0);
        // The observer holds references to the two locals above, while the stream goes on after
        // the return. Left in place, it would be called for the next GOV with both of them gone.
        control.setGovObserver({});
        return recorded;
    }
};

// The dispids are part of the interface a host binds to, so the table pins number, name, parameter
// count and result type together. Renumbering a method breaks this test even when calls by name
// still work.
TEST_F(RecordingTest, TheRecordingAndSnapshotMethodsHaveTheirDispids)
{
    CQuimbrelCtrl& control = makeControl();
    struct Member {
        std::int32_t dispid;
        const char* name;
        std::size_t params;
    };
    const Member members[] = {
        {39, "StartRec", 1},         {40, "StopRec", 0},           {41, "DeleteRec", 1},
        {42, "InitPlayRec", 2},      {43, "MakeFirstPlayInfo", 0}, {44, "MakeNextPlayInfo", 0},
        {45, "MakeMpegTmpfile", 3},  {46, "QuitPlayRec", 0},       {47, "ShowMpegFile", 2},
        {48, "SaveImage", 1},        {49, "SaveMpegImage", 1},
    };
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        // Looked up by number and then checked for the name, which also catches two methods that
        // have swapped their dispids.
        const auto* member = control.dispatchTable().find(m.dispid, MemberKind::Method);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->name, m.name);
        EXPECT_EQ(member->params.size(), m.params);
        EXPECT_EQ(member->result, platform::automation::VarType::I2);
    }
    // The event shares its name with the method but stands in a table of its own: the method
    // StopRec has dispid 40 and no parameters, the event dispid 4 and two.
    const auto* event = control.eventTable().find(std::string_view("StopRec"));
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->dispid, 4);
    EXPECT_EQ(event->params.size(), 2u);
}

// The whole road of a recording: the simulator's stream recorded through
// the engine, walked back GOV by GOV, each GOV taken out and read by ffprobe.
TEST_F(RecordingTest, RecordedGovsAreWalkedBackOneByOne)
{
    if (!toolsInstalled())
        KD_MISSING_TOOL() << "ffprobe or identify not installed";
    startCamera();
    kdtest::TempDir folder;
    CQuimbrelCtrl& control = cameraControl();
    QWidget owner;
    // The control writes its caption to the window registered under this handle. The handle is
    // given back at the end of the test, before the widget is destroyed.
    const std::int32_t handle = stream::control::registerOwnerWindow(&owner);
    control.SetOwnerHandle(handle);
    control.SetTimeStampStyle(6);

    const std::vector<Bytes> recorded = recordGovs(control, folder.path(), 6);
    ASSERT_GE(recorded.size(), 6u);
    // recordGovs has stopped the recording already, so this second stop finds nothing to end.
    EXPECT_EQ(call(control, "StopRec"), 6) << "no recording runs";
    // The caption drops " <REC>" with the next GOV.
    owner.setWindowTitle("untouched");
    // The placeholder title disappears only when the control writes a new caption. Waiting for
    // that makes sure the next check judges a caption written after the stop, not one left from
    // the recording.
    ASSERT_TRUE(kdtest::waitFor([&] { return owner.windowTitle() != "untouched"; }, 10s));
    EXPECT_FALSE(owner.windowTitle().endsWith(" <REC>")) << owner.windowTitle().toStdString();

    // One finished recording named after the start time, holding exactly
    // the recorded GOVs back to back.
    const std::vector<fs::path> files = recordingsIn(folder.path());
    ASSERT_EQ(files.size(), 1u);
    // Only the length is compared: fourteen digits and ".m4r" make 18 characters. A name with a
    // "-n" suffix would be longer and fail.
    EXPECT_EQ(files[0].filename().string().size(), std::string("YYYYMMDDhhmmss.m4r").size()) << files[0];
    const auto header = headerOf(files[0]);
    ASSERT_TRUE(header);
    EXPECT_TRUE(lumo::recfile::isFinished(*header));
    EXPECT_EQ(header->frameCount, recorded.size());
    Bytes body;
    for (const Bytes& gov : recorded)
        body.insert(body.end(), gov.begin(), gov.end());
    const Bytes file = bytesOf(files[0]);
    // Has to be an ASSERT: the comparison below reads body.size() bytes behind the header and
    // would run past the end of a shorter file.
    ASSERT_EQ(file.size(), lumo::recfile::kHeaderSize + body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), file.begin() + lumo::recfile::kHeaderSize));
    const fs::path bodyFile = folder / "body.m4v";
    // The body is written out without the recording header, since ffprobe is told to expect a raw
    // stream from the first byte.
    writeBytes(bodyFile, body);
    const auto bodyProbe = probeMpeg4(bodyFile);
    ASSERT_TRUE(bodyProbe);
    EXPECT_EQ(bodyProbe->codec, "mpeg4");
    EXPECT_EQ(bodyProbe->width, 320);
    EXPECT_EQ(bodyProbe->height, 240);
    EXPECT_EQ(bodyProbe->frames, static_cast<int>(recorded.size()) * 2) << "two pictures per GOV";

    // Played back as a host does it: N GOVs give N elements.
    std::vector<Variant> init{Variant(files[0].string()), Variant(std::int32_t{0})};
    // The second argument goes in as 0 and comes back as the number of GOVs in the recording.
    ASSERT_EQ(callWith(control, "InitPlayRec", init), 0);
    EXPECT_EQ(init[1].asI4(), static_cast<std::int32_t>(recorded.size()));
    std::vector<Variant> none;
    ASSERT_EQ(callWith(control, "MakeFirstPlayInfo", none), 0);
    // Starts at 1 because MakeFirstPlayInfo has already made the first element. With 6 GOVs five
    // calls succeed and the sixth ends the loop. The bound stops a walk that never ends, yet
    // leaves room for up to four surplus elements, which the size check below would then report.
    for (std::size_t i = 1; i < recorded.size() + 5 && callWith(control, "MakeNextPlayInfo", none) == 0; ++i) {
    }
    ASSERT_EQ(control.playInfos().size(), recorded.size()) << "every GOV is found, no two run together";
    EXPECT_EQ(callWith(control, "MakeNextPlayInfo", none), 100) << "the end closed the play file";
    // The expected offset starts right behind the header and grows by the size of each GOV. If the
    // first two were 900 and 400 bytes long, the third would have to start at kHeaderSize + 1300.
    std::uint64_t offset = lumo::recfile::kHeaderSize;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const auto& info = control.playInfos()[i];
        EXPECT_EQ(info.offset, offset) << i;
        EXPECT_EQ(info.size, recorded[i].size()) << i;
        EXPECT_EQ(info.time.year, 0) << "GOVs carry no time";
        EXPECT_EQ(info.format, 1);
        offset += info.size;
    }

    // Each GOV taken out is the GOV recorded and a stream ffprobe reads.
    fs::path lastTmp;
    // The index counts from 1, so 0 and -1 lie before the first GOV and size + 1 lies just behind
    // the last. With 6 GOVs the refused values are 0, -1 and 7.
    for (std::int32_t index : {0, -1, static_cast<std::int32_t>(recorded.size()) + 1}) {
        std::vector<Variant> args{Variant(std::string()), Variant(index), Variant(std::string())};
        EXPECT_EQ(callWith(control, "MakeMpegTmpfile", args), 100) << index;
    }
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        // The loop counts from 0 and the method from 1, hence i + 1. The two empty strings are
        // filled in by the method, the first with the path of the file it made.
        std::vector<Variant> args{Variant(std::string()), Variant(static_cast<std::int32_t>(i + 1)),
                                  Variant(std::string())};
        ASSERT_EQ(callWith(control, "MakeMpegTmpfile", args), 0) << i;
        const fs::path tmp = args[0].asString();
        EXPECT_EQ(args[2].asString(), "00000000000000000");
        EXPECT_EQ(bytesOf(tmp), recorded[i]) << i;
        const auto probe = probeMpeg4(tmp);
        ASSERT_TRUE(probe) << i;
        EXPECT_EQ(probe->codec, "mpeg4");
        EXPECT_EQ(probe->frames, 2) << i;
        struct stat info {};
        ASSERT_EQ(::stat(tmp.c_str(), &info), 0);
        // The mask drops the file type bits of st_mode and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << "private to the user";
        // Each file is removed once it is checked, except the last, which ShowMpegFile needs
        // further down and which is removed after that.
        if (i + 1 < recorded.size())
            fs::remove(tmp);
        else
            lastTmp = tmp;
    }
    EXPECT_EQ(callWith(control, "QuitPlayRec", none), 0);
    EXPECT_TRUE(control.playInfos().empty());
    // After QuitPlayRec there is no play file to walk, so starting over needs another InitPlayRec.
    EXPECT_EQ(callWith(control, "MakeFirstPlayInfo", none), 100);

    // The latest GOV, saved raw.
    const fs::path saved = folder / "latest.m4v";
    EXPECT_EQ(callWith(control, "SaveMpegImage", saved.string()), 0);
    // Compared with the control's own latest GOV and not with recorded.back(): the stream has run
    // on since the recording stopped, as the caption check needed another GOV.
    EXPECT_EQ(bytesOf(saved), control.govCopy(control.latestGov()));
    const auto savedProbe = probeMpeg4(saved);
    ASSERT_TRUE(savedProbe);
    EXPECT_EQ(savedProbe->frames, 2);
    EXPECT_EQ(call(control, "StopStreaming"), 0);

    // The last GOV taken out, shown with the stream stopped, and its last
    // picture saved as a 24-bit bitmap of the stream's size.
    const stream::graph::SampleGrabber* const grabber = control.decodingGraph().grabber();
    ASSERT_NE(grabber, nullptr);
    // Pictures of the stopped stream may still be waiting in the event queue. They are let through
    // before the count is read, or they could be taken for pictures of the shown file.
    kdtest::pumpEvents(100ms);
    const std::uint64_t shownBefore = grabber->pictures();
    std::vector<Variant> show{Variant(lastTmp.string()), Variant(std::int16_t{1})};
    ASSERT_EQ(callWith(control, "ShowMpegFile", show), 0);
    // The wait below goes on using this pointer, so the test must stop here if the control has
    // built another graph.
    ASSERT_EQ(control.decodingGraph().grabber(), grabber) << "the stream's format: the graph is kept";
    // A GOV holds two pictures. Waiting for both makes sure that the bitmap saved next is the last
    // one and not the first.
    ASSERT_TRUE(kdtest::waitFor([&] { return grabber->pictures() >= shownBefore + 2; }, 10s));
    const fs::path bitmap = folder / "shown.bmp";
    ASSERT_EQ(callWith(control, "SaveImage", bitmap.string()), 0);
    // identify prints the depth per channel, so 8 with three colour channels is the 24-bit bitmap.
    // When the tool fails, value_or supplies a text that shows up in the mismatch instead of an
    // exception.
    EXPECT_EQ(runTool("identify", {"-format", "%m %w %h %z %r %A %[channels]", QString::fromStdString(bitmap.string())})
                  .value_or("identify failed"),
              "BMP3 320 240 8 DirectClass sRGB  False srgb");
    fs::remove(lastTmp);

    EXPECT_EQ(callWith(control, "DeleteRec", files[0].string()), 0);
    EXPECT_FALSE(fs::exists(files[0]));
    EXPECT_EQ(callWith(control, "DeleteRec", files[0].string()), 4) << "already gone";
    stream::control::unregisterOwnerWindow(handle);
}

TEST_F(RecordingTest, ARecordingInProgressIsMarkedAndKeptFromPlayAndDeletion)
{
    startCamera();
    kdtest::TempDir folder;
    CQuimbrelCtrl& control = cameraControl();
    QWidget owner;
    const std::int32_t handle = stream::control::registerOwnerWindow(&owner);
    control.SetOwnerHandle(handle);
    control.SetTimeStampStyle(6);
    int govs = 0;
    control.setGovObserver([&](std::span<const std::uint8_t>) { ++govs; });
    ASSERT_EQ(call(control, "StartStreaming"), 0);
    ASSERT_EQ(callWith(control, "StartRec", folder.path().string()), 0);
    EXPECT_EQ(callWith(control, "StartRec", folder.path().string()), 9) << "one recording at a time";
    // Two GOVs are awaited here because the count is checked after the stop to be at least 2.
    ASSERT_TRUE(kdtest::waitFor([&] { return govs >= 2; }, 10s));
    owner.setWindowTitle("untouched");
    ASSERT_TRUE(kdtest::waitFor([&] { return owner.windowTitle() != "untouched"; }, 10s));
    EXPECT_TRUE(owner.windowTitle().endsWith(" <REC>")) << owner.windowTitle().toStdString();

    // The path is taken while the recording is open, and the same file is then tried three times:
    // for playing and deletion during the recording, and for playing again after it.
    const fs::path file = control.recordPlay().recordingPath();
    ASSERT_FALSE(file.empty());
    std::vector<Variant> init{Variant(file.string()), Variant(std::int32_t{0})};
    EXPECT_EQ(callWith(control, "InitPlayRec", init), 4) << "a file being recorded is not played";
    EXPECT_EQ(callWith(control, "DeleteRec", file.string()), 4) << "nor deleted";
    EXPECT_EQ(call(control, "StopRec"), 0);
    // The same arguments that were refused a moment ago are accepted now, which shows that the
    // running recording was the reason and not the file.
    EXPECT_EQ(callWith(control, "InitPlayRec", init), 0);
    EXPECT_GE(init[1].asI4(), 2);
    // InitPlayRec answers 9 while a play file is open, just as StartRec does while a recording
    // runs. The open file has to be closed with QuitPlayRec first.
    EXPECT_EQ(callWith(control, "InitPlayRec", init), 9) << "a play file is open";
    std::vector<Variant> none;
    EXPECT_EQ(callWith(control, "QuitPlayRec", none), 0);
    EXPECT_EQ(callWith(control, "InitPlayRec", init), 0) << "QuitPlayRec closed it";
    EXPECT_EQ(call(control, "StopStreaming"), 0);
    stream::control::unregisterOwnerWindow(handle);
}

TEST_F(RecordingTest, StartRecNeedsAnExistingFolder)
{
    kdtest::TempDir folder;
    kdtest::writeFile(folder / "plain.txt", "not a folder");
    // No camera and no stream are started here: StartRec judges only the folder and can open a
    // recording before any GOV arrives.
    CQuimbrelCtrl& control = makeControl();
    struct Case {
        std::string folder;
        int expected;
    };
    const Case cases[] = {
        {"", 101},
        {(folder / "missing").string(), 101},
        {(folder / "plain.txt").string(), 101},
        {folder.path().string(), 0},
        {folder.path().string() + "/", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(callWith(control, "StartRec", c.folder), c.expected);
        if (c.expected == 0) {
            // The folder given with a trailing slash must lead to the same parent folder as the
            // one given without.
            EXPECT_EQ(control.recordPlay().recordingPath().parent_path(), folder.path());
            EXPECT_EQ(call(control, "StopRec"), 0);
        }
        // Holds for each case: a refused StartRec opened nothing, and an accepted one was stopped
        // just above.
        EXPECT_EQ(call(control, "StopRec"), 6);
    }
}

// Names have one-second resolution: a recording started in a second whose
// name is taken gets the next free "-n" name and leaves the other file be.
TEST_F(RecordingTest, ARecordingNeverOverwritesAFileOfTheSameSecond)
{
    kdtest::TempDir folder;
    CQuimbrelCtrl& control = makeControl();
    // Every name the next seconds can give is taken already.
    std::map<fs::path, std::string> taken;
    const std::time_t now = std::time(nullptr);
    // Takes four names in a row, so the clock may move on during the test. Begun at 10:00:00, it
    // occupies the names of seconds 00 to 03, and a recording started in any of them meets a taken
    // name.
    for (int s = 0; s < 4; ++s) {
        const std::time_t at = now + s;
        std::tm local{};
        ::localtime_r(&at, &local);
        char name[32];
        std::strftime(name, sizeof name, "%Y%m%d%H%M%S.m4r", &local);
        // Each file gets a text of its own, so the last loop notices an overwritten file as well
        // as two that changed places.
        taken[folder / name] = "earlier recording " + std::to_string(s);
        kdtest::writeFile(folder / name, taken[folder / name]);
    }
    ASSERT_EQ(callWith(control, "StartRec", folder.path().string()), 0);
    const fs::path first = control.recordPlay().recordingPath();
    ASSERT_EQ(call(control, "StopRec"), 0);
    // Started right after the first, usually within the same second, so it has to avoid the first
    // recording's name in addition to the prepared ones.
    ASSERT_EQ(callWith(control, "StartRec", folder.path().string()), 0);
    const fs::path second = control.recordPlay().recordingPath();
    ASSERT_EQ(call(control, "StopRec"), 0);

    EXPECT_NE(first, second);
    for (const fs::path& made : {first, second}) {
        EXPECT_EQ(taken.count(made), 0u) << made;
        EXPECT_EQ(made.extension(), ".m4r");
        EXPECT_NE(made.stem().string().find('-'), std::string::npos) << made;
        // Neither recording received a GOV, yet each file must have a header that parses.
        EXPECT_TRUE(headerOf(made).has_value()) << made;
    }
    for (const auto& [path, text] : taken)
        EXPECT_EQ(kdtest::readFile(path), text) << path;
}

// The engine ends a recording by itself (low disk space, a failed write):
// the host hears StopRec with the engine's code, StopRec then answers 6,
// and the file keeps a finished header counting the GOVs that landed.
TEST_F(RecordingTest, TheEnginesOwnEndOfARecordingIsReported)
{
    struct Case {
        const char* what;
        bool fullDisk;  // else a file-size limit makes the next write fail
        std::int32_t code;
        // The error number of the failed write, EFBIG for the size limit, and 0 when the engine
        // stopped because of the free space.
        std::int32_t moreInfo;
    };
    const Case cases[] = {
        {"free space below the stop threshold", true, 0, 0},
        {"a write fails", false, 1, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startCamera();
        kdtest::TempDir folder;
        CQuimbrelCtrl& control = cameraControl();
        std::vector<std::pair<std::int32_t, std::int32_t>> stopped;
        // qOverload picks the StopRec that takes two integers, which is the event's signal and not
        // the method a host calls to stop.
        QObject::connect(&control, qOverload<std::int32_t, std::int32_t>(&CQuimbrelCtrl::StopRec),
                         [&](std::int32_t code, std::int32_t moreInfo) { stopped.emplace_back(code, moreInfo); });
        // Collects the dispids of the events fired to the host, to show that the stop arrives
        // there too and not only at the C++ signal.
        std::vector<int> fired;
        QObject::connect(&control, &platform::automation::AutomationObject::eventFired,
                         [&](std::int32_t dispid, const QString&, const auto&) { fired.push_back(dispid); });
        // The observer runs after the record hook: a GOV seen while the
        // recording is still open has landed in the file.
        std::uint32_t landed = 0;
        control.setGovObserver([&](std::span<const std::uint8_t>) {
            // When the engine ends the recording on a GOV, recording() is already false as the
            // observer sees it, so that GOV is left out. This is what allows the count to be
            // compared exactly with the header's frameCount.
            landed += control.recordPlay().recording() ? 1 : 0;
        });
        ASSERT_EQ(call(control, "StartStreaming"), 0);
        ASSERT_EQ(callWith(control, "StartRec", folder.path().string()), 0);
        const fs::path file = control.recordPlay().recordingPath();
        ASSERT_TRUE(kdtest::waitFor([&] { return landed >= 2; }, 10s));
        {
            // The inner block bounds the life of the limit: it ends before the file is examined
            // and before the next case. In the free-space case the optional stays empty.
            std::optional<recordingtest::FileSizeLimit> limit;
            if (c.fullDisk) {
                // Reports 10485760 as the free space, whatever the disk really has, so the
                // threshold can be tested without filling a disk.
                control.recordPlay().recordingEngine().setFreeSpaceProvider(
                    [](const fs::path&) { return 10.0 * 1024 * 1024; });
            } else {
                // Leaves room for 10 more bytes, too few for the next GOV, whose write then fails
                // with EFBIG. The header lies within the present size, so it can still be
                // rewritten when the recording is closed.
                limit.emplace(fs::file_size(file) + 10);
                ASSERT_TRUE(limit->active());
            }
            ASSERT_TRUE(kdtest::waitFor([&] { return !stopped.empty(); }, 10s));
            EXPECT_EQ(call(control, "StopStreaming"), 0);
        }
        // Gives a second StopRec time to arrive, so that the count of one below means it was
        // reported once and not merely once so far.
        kdtest::pumpEvents(50ms);
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_EQ(stopped[0], std::make_pair(c.code, c.moreInfo));
        EXPECT_NE(std::find(fired.begin(), fired.end(), stream::control::kEventStopRec), fired.end());
        EXPECT_FALSE(control.recordPlay().recording());
        EXPECT_EQ(call(control, "StopRec"), 6);
        const auto header = headerOf(file);
        ASSERT_TRUE(header);
        EXPECT_TRUE(lumo::recfile::isFinished(*header));
        EXPECT_EQ(header->frameCount, landed);
        std::vector<Variant> init{Variant(file.string()), Variant(std::int32_t{0})};
        ASSERT_EQ(callWith(control, "InitPlayRec", init), 0);
        // The count handed to a player must agree with the GOVs that landed, even though neither
        // recording was ended by the host.
        EXPECT_EQ(init[1].asI4(), static_cast<std::int32_t>(landed));
    }
}

// A host that lets go of the control while it streams and records loses
// nothing: the recording is closed with its header finished.
TEST_F(RecordingTest, ARecordingOpenWhenTheControlGoesIsFinished)
{
    startCamera();
    kdtest::TempDir folder;
    // Owned by the test itself instead of being fetched from the fixture, because it has to be
    // destroyed in the middle of a recording. The camera settings are therefore made by hand.
    auto control = std::make_unique<CQuimbrelCtrl>();
    control->SetRemoteIPAddress(sim->address());
    control->SetCameraPort(sim->port());
    control->SetRtspPort(responder->port());
    control->SetRtpRecvPort(0);
    control->SetTimeout(200);
    control->rtspClient()->setCloseWaits(0ms, 0ms);
    std::vector<Bytes> landed;
    control->setGovObserver([&](std::span<const std::uint8_t> gov) {
        if (control->recordPlay().recording())
            landed.emplace_back(gov.begin(), gov.end());
    });
    ASSERT_EQ(call(*control, "StartStreaming"), 0);
    ASSERT_EQ(callWith(*control, "StartRec", folder.path().string()), 0);
    const fs::path file = control->recordPlay().recordingPath();
    ASSERT_TRUE(kdtest::waitFor([&] { return landed.size() >= 3; }, 10s));
    // Destroys the control with both the stream and the recording still running; neither StopRec
    // nor StopStreaming is called before it.
    control.reset();

    const auto header = headerOf(file);
    ASSERT_TRUE(header);
    EXPECT_TRUE(lumo::recfile::isFinished(*header));
    EXPECT_EQ(header->frameCount, landed.size());
    // The file must be exactly the header plus the GOVs seen, so a GOV cut off by the closing
    // would show as surplus bytes.
    std::uintmax_t size = lumo::recfile::kHeaderSize;
    for (const Bytes& gov : landed)
        size += gov.size();
    EXPECT_EQ(fs::file_size(file), size);
}


// A recording killed on the way keeps the header it was created with (zero
// times, no count): it is not played, named on its own or in a pattern; a
// closed one beside it is.
TEST_F(RecordingTest, ARecordingNeverClosedIsNotPlayed)
{
    kdtest::TempDir folder;
    // The same GOV follows both headers, so a difference in the answers can come only from the
    // header.
    const std::vector<std::uint8_t> gov{0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0x10, 0x20, 0x30};
    // Builds a recording without the engine: the header first, the GOV right behind it. The stream
    // is closed as the lambda returns, so the file is complete on disk before it is played.
    const auto write = [&](const std::string& name, std::span<const std::uint8_t> header) {
        const fs::path path = folder.path() / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
        out.write(reinterpret_cast<const char*>(gov.data()), static_cast<std::streamsize>(gov.size()));
        return path;
    };
    const fs::path unfinished = write("20261217100000.m4r", lumo::recfile::newHeaderBytes());
    lumo::recfile::Header closed;
    closed.firstFrame = {2026, 12, 4, 17, 10, 0, 0, 0};
    closed.lastFrame = closed.firstFrame;
    // One GOV follows the header, so the count is 1, and InitPlayRec has to return this number for
    // the closed file.
    closed.frameCount = 1;
    const fs::path finished = write("20261217110000.m4r", lumo::recfile::headerBytes(closed));

    struct Case {
        const char* what;
        std::string name;
        int result;
        std::int32_t count;
    };
    // The two patterns differ in what they match: "*100000.m4r" finds only the unfinished file and
    // is refused, while "*.m4r" finds both and counts just the one GOV of the finished file.
    const Case cases[] = {
        {"never closed, named", unfinished.string(), 4, -7},
        {"never closed, named in other case", (folder.path() / "20261217100000.M4R").string(), 4, -7},
        {"never closed, the only match of a pattern", (folder.path() / "*100000.m4r").string(), 4, -7},
        {"closed, named", finished.string(), 0, 1},
        {"a pattern over both", (folder.path() / "*.m4r").string(), 0, 1},
    };
    CQuimbrelCtrl& control = makeControl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count goes in as -7, a value no recording can give, so a refused call can be seen to
        // leave the argument alone. With 0 an untouched argument would look like an empty
        // recording.
        std::vector<Variant> init{Variant(c.name), Variant(std::int32_t{-7})};
        EXPECT_EQ(callWith(control, "InitPlayRec", init), c.result);
        EXPECT_EQ(init[1].asI4(), c.count);
        std::vector<Variant> none;
        // Answers 0 even when InitPlayRec was refused, so it can follow each case. Without it the
        // file opened by the "closed, named" case would make the next InitPlayRec answer 9.
        EXPECT_EQ(callWith(control, "QuitPlayRec", none), 0);
    }
}

}  // namespace
}  // namespace streamtest
