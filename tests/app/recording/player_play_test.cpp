// The JPEG player on recordings of the simulated camera's pictures made by
// the recording engine: serial play from a chosen line, each frame count and
// every picture shown checked against ffprobe and ffmpeg; a saved frame
// read by djpeg; Save As never losing a file; bad input (no recording, a
// hostile frame count, a broken frame) reported with 234 or 233, the player
// usable afterwards; RedrawTime; closing and what the unload deletes.

#include "app/core/session_state.h"
#include "app/recording/fetched_copies.h"
#include "app/recording/folder_list.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "external_tools.h"
#include "player_fixture.h"

#include <QGroupBox>
#include <QPushButton>
#include <QListWidget>
#include <QAction>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>

#include <cmath>
#include <map>
#include <set>

namespace {

using namespace apptest;
using app::core::session;
using app::recording::playback;
using platform::presenter::Answer;
using platform::presenter::Button;

// The djpeg check further down spells this size out as "160 120", so a change here has to be made
// there as well.
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The recording's body: everything after its header.
fs::path writeBody(const fs::path& recording, const fs::path& to)
{
    // What is left is the stored JPEG frames back to back, which ffmpeg and ffprobe can read as a
    // raw mjpeg stream. A file shorter than the header makes substr throw std::out_of_range, so
    // this suits complete recordings.
    const std::string bytes = kdtest::readFile(recording);
    kdtest::writeFile(to, bytes.substr(lumo::recfile::kHeaderSize));
    return to;
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this groups the
// tests below under PlayerPlay.
class PlayerPlay : public PlayerTest {};

// ffprobe and ffmpeg supply the reference from the bare body of each recording. The player is then
// stepped by hand from row 1, and what its picture widget paints is compared with ffmpeg's pixels
// for the same file and frame number.
TEST_F(PlayerPlay, SerialPlayFromTheSecondLineMatchesTheTools)
{
    const QString ffmpeg = tool("ffmpeg"), ffprobe = tool("ffprobe"), djpeg = tool("djpeg");
    if (ffmpeg.isEmpty() || ffprobe.isEmpty() || djpeg.isEmpty())
        KD_MISSING_TOOL() << "ffmpeg, ffprobe or djpeg not installed";
    const std::vector<fs::path> files = {dir / "a.rec", dir / "b.rec", dir / "c.rec"};
    // The counts differ so that a count carried over from the previous recording shows up. The
    // picture numbers start at 0, 100 and 200, so no two recordings share a picture.
    const int frames[] = {3, 4, 5};
    for (int i = 0; i < 3; ++i)
        recordPictures(files[i], 10 + i, frames[i], kWidth, kHeight, 100 * i);

    // What the tools make of each body: the frame count and the pictures.
    std::map<QString, int> probed;
    std::map<QString, QByteArray> decoded;
    for (const fs::path& file : files) {
        const QString body = path(writeBody(file, dir / (file.stem().string() + ".mjpeg")));
        // -count_frames makes ffprobe read the stream through and count, and csv=p=0 prints the
        // bare number, which toInt can take once the newline is trimmed.
        const auto count = runTool(ffprobe, {"-v", "error", "-f", "mjpeg", "-count_frames", "-select_streams", "v:0",
                                             "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", body});
        ASSERT_TRUE(count);
        probed[path(file)] = count->trimmed().toInt();
        // Raw rgb24 output has no headers and no row padding: a picture is 160 * 120 * 3 = 57600
        // bytes, and frame n starts at byte (n - 1) * 57600. The check below relies on this
        // layout.
        const auto rgb = runTool(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "mjpeg", "-i", body, "-sws_flags",
                                          "bilinear+accurate_rnd+full_chroma_int+full_chroma_inp+bitexact", "-f",
                                          "rawvideo", "-pix_fmt", "rgb24", "-"});
        ASSERT_TRUE(rgb);
        decoded[path(file)] = *rgb;
    }

    ASSERT_NE(openPlayer(files), nullptr);
    EXPECT_EQ(playback().PlayFrameCount, probed[path(files[0])]);
    std::map<QString, std::set<int>> shown;
    // Every picture on show, at each slider change and after each tick.
    const auto check = [&] {
        // File and frame are read at the moment of the call, so the same lambda stays right when
        // serial play moves on to the next recording. Slider values count from 1.
        const QString file = playback().PlaybackFile;
        const int frame = player->sldPictBar->value();
        SCOPED_TRACE(file.toStdString() + " frame " + std::to_string(frame));
        EXPECT_EQ(playback().PlayFrameCount, probed[file]);
        // grab() gives device pixels, so the size comparison below expects a device pixel ratio of
        // 1.
        const QImage picture = player->picJpeg->widget()->grab().toImage();
        ASSERT_EQ(picture.size(), QSize(kWidth, kHeight));
        const QByteArray& rgb = decoded[file];
        const qsizetype frameBytes = kWidth * kHeight * 3;
        // Guards the slice below: frame 4 of b.rec, for example, needs 4 * 57600 = 230400 decoded
        // bytes. An ASSERT inside the lambda leaves just the lambda; the test itself runs on.
        ASSERT_GE(rgb.size(), frame * frameBytes);
        // Closeness is asked for, not equality, because two JPEG decoders may round the inverse
        // transform and the colour conversion differently.
        EXPECT_GT(psnr(picture, rgb.mid((frame - 1) * frameBytes, frameBytes)), 40.0);
        shown[file].insert(frame);
    };
    // The line is chosen before the check is connected, so slider changes caused by the choice
    // itself are not recorded in shown.
    player->lstFileList->setCurrentRow(1);
    QObject::connect(player->sldPictBar, &QSlider::valueChanged, player, check);
    click(player->imgPlay);
    int ticks = 0;
    // The limit turns a clock that does not stop into a failed expectation after the loop instead
    // of an endless test.
    while (player->tmrSlideShow.enabled() && ticks++ < 100) {
        player->tmrSlideShow.tick();
        check();
        EXPECT_EQ(player->lblNum->text(),
                  QStringLiteral("%1/%2").arg(player->sldPictBar->value()).arg(playback().PlayFrameCount));
    }
    EXPECT_FALSE(player->tmrSlideShow.enabled());
    // Exactly the second and third recordings played, every frame of each.
    ASSERT_EQ(shown.size(), 2u);
    // Starts at 1 because the first recording was skipped. Expected are {1..4} for b.rec and
    // {1..5} for c.rec; as these are sets, a frame checked twice, by the slider signal and after
    // the tick, counts once.
    for (int i = 1; i < 3; ++i) {
        std::set<int> all;
        for (int f = 1; f <= frames[i]; ++f)
            all.insert(f);
        EXPECT_EQ(shown[path(files[i])], all) << files[i];
    }
    // At rest on frame 1 of the third.
    EXPECT_EQ(playback().PlaybackFile, path(files[2]));
    // The end of the list rewinds the slider but keeps the last line chosen, so the time label is
    // that of c.rec's first picture, recorded at 12:00:00.
    EXPECT_EQ(player->sldPictBar->value(), 1);
    EXPECT_EQ(player->lstFileList->currentRow(), 2);
    EXPECT_EQ(player->lblPlayTime->text(), "2026/12/17 - 12:00:00:00");

    // The shown frame saved: a JPEG that djpeg reads, of the picture's size.
    const fs::path saved = dir / "saved frame.jpg";
    // The answer has to be queued before the menu handler runs, because the save dialog is
    // answered from this queue during the call.
    answers.push_back(Answer{Button::Ok, path(saved)});
    // The path is copied now so that the check after the save looks at the file that was on show
    // before it.
    const QString frameFile = player->m_FrameTmpFile;
    ASSERT_TRUE(exists(frameFile));
    player->Mn_SaveAs_Click();
    EXPECT_FALSE(exists(frameFile)) << "the frame is moved, not copied";
    const auto ppm = runTool(djpeg, {"-pnm", path(saved)});
    ASSERT_TRUE(ppm);
    // P6 is the binary colour format of PNM, so this one prefix proves a colour picture as well as
    // its width and height.
    EXPECT_TRUE(ppm->startsWith(QByteArray("P6\n160 120\n"))) << ppm->left(20).toStdString();
}

// Two recordings with the same times (their lines read alike) and other
// pictures, chosen in the browser: serial play shows each line its own
// recording, every frame of it.
TEST_F(PlayerPlay, SerialPlayKeepsRecordingsWithEqualTimesApart)
{
    // Hour and frame count are equal, which makes the two list lines equal; the picture numbers 0
    // and 50 make the bytes differ. nameFrames is keyed by those bytes, so identical pictures
    // would let the second name overwrite the first.
    const auto first = recordPictures(dir / "b.rec", 11, 4, kWidth, kHeight, 0);
    const auto second = recordPictures(dir / "c.rec", 11, 4, kWidth, kHeight, 50);
    auto* browser = openBrowser();
    ASSERT_NE(browser, nullptr);
    // setChecked does not emit clicked, so the click handler is called by hand on the next line.
    browser->optPictMode[1]->setChecked(true);
    browser->optPictMode_Click(1);
    browser->dirRec->setPath(path(dir.path()));
    browser->MakeFileList();
    // Four frames one second apart from 11:00:00 end at 11:00:03. The list expected is two copies
    // of that one text, which proves that the text cannot tell the recordings apart.
    ASSERT_EQ(lines(browser->lstFile), QStringList(2, line(11, 0, 0, 11, 0, 3)));
    select(browser->lstFile, {0, 1});
    browser->cmdOk_Click();
    // The browser opened the player here, not openPlayer, so the fixture's pointer must be set
    // before click and playOut use it.
    player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
        QLatin1String(app::recording::kJpegPlayer));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->lstFileList->count(), 2);
    FrameNames names;
    nameFrames(names, "b", first);
    nameFrames(names, "c", second);
    // The result is keyed by list row, as the row texts are equal. A frame whose bytes belong to
    // neither recording would appear as "?" and fail the comparison.
    const auto shown = playShowingFrames(names);
    EXPECT_EQ(shown, (std::map<int, std::set<std::string>>{{0, frameNames("b", 4)}, {1, frameNames("c", 4)}}));
    EXPECT_EQ(playback().PlaybackFile, path(dir / "c.rec"));
    EXPECT_EQ(playback().PlayFrameCount, 4);
    EXPECT_TRUE(messages().empty());
}

// A recording whose name holds * or ? is opened by that name alone, beside
// recordings that the name read as a pattern would also match.
TEST_F(PlayerPlay, ANameWithWildcardCharactersOpensThatRecordingOnly)
{
    // Read as patterns, x?.rec also matches xy.rec and x*.rec also matches xyz.rec. Windows file
    // names cannot hold these characters, so the test needs a file system that allows them.
    const struct {
        const char* name;
        const char* neighbour;
    } cases[] = {{"x?.rec", "xy.rec"}, {"x*.rec", "xyz.rec"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Separate folders keep the cases apart: in a shared one, x*.rec would also match both
        // files of the first case.
        const fs::path folder = dir / ("case " + std::to_string(n++));
        fs::create_directories(folder);
        FrameNames names;
        nameFrames(names, "named", recordPictures(folder / c.name, 10, 2, kWidth, kHeight, 0));
        // The neighbour differs in hour, length and pictures, so opening it instead would show in
        // the frame count (5 for 2) and in the names of the frames.
        nameFrames(names, "neighbour", recordPictures(folder / c.neighbour, 11, 5, kWidth, kHeight, 10));
        ASSERT_NE(openPlayer({folder / c.name}), nullptr);
        EXPECT_EQ(playback().PlayFrameCount, 2);
        EXPECT_EQ(player->lblNum->text(), "1/2");
        EXPECT_EQ(playShowingFrames(names), (std::map<int, std::set<std::string>>{{0, frameNames("named", 2)}}));
        EXPECT_TRUE(messages().empty());
        // The fixture's player pointer is not reset by the unload; the next openPlayer assigns it
        // anew, and it must not be used in between.
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

// A frame whose header claims 60000 x 60000 pixels, more than the decoder
// takes: the window is never fitted to it, whether it is the first frame
// or a later one; the frames around it fit as usual.
TEST_F(PlayerPlay, AFrameClaimingAHugeSizeLeavesTheWindowAlone)
{
    const auto jpegs = recordPictures(dir / "plain.rec", 10, 3, kWidth, kHeight);
    ASSERT_EQ(jpegs.size(), 3u);
    ASSERT_NE(openPlayer({dir / "plain.rec"}), nullptr);
    // The size the window takes for an undamaged 160 x 120 picture, kept as the reference for the
    // damaged recordings below.
    const QSize fitted = player->size();
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));

    // An index into jpegs, counted from 0, while the slider counts from 1; hence value - 1 in the
    // comparison further down.
    for (const int hostile : {0, 1}) {
        SCOPED_TRACE("hostile frame " + std::to_string(hostile + 1));
        const fs::path file = dir / ("hostile " + std::to_string(hostile) + ".rec");
        std::string bytes = kdtest::readFile(dir / "plain.rec");
        // The frame is found by its own bytes, which works because the engine stores the JPEG
        // unchanged inside the recording.
        const std::size_t frame = bytes.find(std::string(jpegs[hostile].begin(), jpegs[hostile].end()));
        ASSERT_NE(frame, std::string::npos);
        // FF C0 is the marker of a baseline JPEG's frame header. The assertion below makes sure
        // that the one found lies inside this frame; it also fails when there is none, as npos is
        // larger than any offset in the file.
        const std::size_t sof = bytes.find("\xFF\xC0", frame);
        ASSERT_LT(sof, frame + jpegs[hostile].size());
        // After the two marker bytes come two of segment length and one of sample precision, so
        // height starts at offset 5 and width at 7, both big-endian: EA60 is 60000. Four bytes
        // replace four, so nothing after them moves.
        bytes.replace(sof + 5, 4, "\xEA\x60\xEA\x60");  // height and width 60000
        kdtest::writeFile(file, bytes);
        prompts.clear();
        ASSERT_NE(openPlayer({file}), nullptr);
        EXPECT_EQ(playback().PlayFrameCount, 3);
        // A window fitted to 160 x 120 is about 353 by 362 pixels before margins, while one fitted
        // to the claimed size would be some 60000. The bound of 1000 separates the two without
        // depending on the exact layout.
        const auto small = [this] { return std::max(player->width(), player->height()) < 1000; };
        EXPECT_TRUE(small()) << "the opening";
        // With the first frame damaged, no plain picture has been fitted at the opening, so there
        // is no exact size to expect.
        if (hostile != 0) {
            EXPECT_EQ(player->size(), fitted);
        }
        // A plain frame fits the window to it; the hostile one leaves the
        // window as it was.
        for (const int value : {2, 3, 1}) {
            const QSize before = player->size();
            // The slider stands at 1 after the opening, and setValue emits valueChanged just when
            // the value changes. That is why frame 1 comes last in the order 2, 3, 1: asked for
            // first, it would load nothing.
            player->sldPictBar->setValue(value);
            EXPECT_TRUE(small()) << "frame " << value;
            if (value - 1 == hostile) {
                EXPECT_EQ(player->size(), before) << "frame " << value;
            }
        }
        // The damaged frame can still be read from the file, though not decoded, and that raises
        // neither 233 nor 234.
        EXPECT_TRUE(messages().empty());
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

// Each case queues its answers, saves frame 2 and then compares the target and the frame file with
// what those answers should lead to. The frame must end up in one of the two places.
TEST_F(PlayerPlay, SaveAsReplacesOnlyWhenConfirmed)
{
    recordPictures(dir / "a.rec", 10, 3);
    struct Case {
        const char* what;
        bool targetExists;
        std::vector<Answer> answers;  // the save dialog, then the replace question
        bool replaced;                // the target holds the frame
        bool frameKept;               // the frame file is still there
    };
    // The path is left empty here and filled into the first answer below when that answer is Ok.
    // The second answer is for the replace question, so it exists just where the target does and
    // the dialog was accepted.
    const std::vector<Case> cases = {
        {"a new name", false, {{Button::Ok, {}}}, true, false},
        {"replacing confirmed", true, {{Button::Ok, {}}, {Button::Ok, {}}}, true, false},
        {"replacing declined", true, {{Button::Ok, {}}, {Button::Cancel, {}}}, false, true},
        {"the dialog cancelled", true, {{Button::Cancel, {}}}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openPlayer({dir / "a.rec"}), nullptr);
        player->sldPictBar->setValue(2);
        const QString frameFile = player->m_FrameTmpFile;
        // Read before the save, because a successful save moves the file away.
        const std::string frame = kdtest::readFile(frameFile.toStdString());
        const fs::path target = dir / "target.jpg";
        // Clears what the case before left behind, so that targetExists alone decides whether the
        // replace question comes up.
        fs::remove(target);
        if (c.targetExists)
            kdtest::writeFile(target, "older file");
        answers.assign(c.answers.begin(), c.answers.end());
        if (answers.front().button == Button::Ok)
            answers.front().value = path(target);
        player->Mn_SaveAs_Click();
        // An answer left over would mean that a question expected by the case was not asked.
        EXPECT_TRUE(answers.empty());
        // A target that was not replaced still holds "older file", which differs from the frame,
        // so one comparison covers both outcomes. Without a target, the case must have expected
        // neither an older file nor a save.
        if (fs::exists(target))
            EXPECT_EQ(kdtest::readFile(target) == frame, c.replaced);
        else
            EXPECT_FALSE(c.targetExists || c.replaced);
        EXPECT_EQ(exists(frameFile), c.frameKept);
        // A second Save As without a frame change finds nothing to move.
        if (!c.frameKept) {
            // With the target gone no replace question can come, so a single answer is enough for
            // this save.
            fs::remove(target);
            answers.push_back(Answer{Button::Ok, path(target)});
            player->Mn_SaveAs_Click();
            EXPECT_FALSE(fs::exists(target));
        }
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

TEST_F(PlayerPlay, BadInputIsReportedAndNothingHangs)
{
    recordPictures(dir / "good.rec", 10, 3);
    // A recording whose header claims nearly 2^31 frames.
    recordPictures(dir / "hostile.rec", 11, 3);
    // The frames themselves stay untouched: the player is expected to arrive at 3 by counting
    // them, not to trust the header.
    recordings::patch(dir / "hostile.rec", lumo::recfile::kFrameCountOffset, recordings::u32le(0x7FFFFFFE));
    // A recording whose second frame is garbage of the same length: the
    // recording ends before it.
    const auto jpegs = recordPictures(dir / "garbage.rec", 12, 3);
    {
        std::string bytes = kdtest::readFile(dir / "garbage.rec");
        const std::string second(jpegs[1].begin(), jpegs[1].end());
        const std::size_t at = bytes.find(second);
        ASSERT_NE(at, std::string::npos);
        // Keeping the length leaves the third frame intact at its old place. The expected count is
        // still 1, because counting stops at the first thing that is no frame.
        for (std::size_t i = at; i < at + second.size(); ++i)
            bytes[i] = 'x';
        kdtest::writeFile(dir / "garbage.rec", bytes);
    }
    kdtest::writeFile(dir / "text.rec", std::string(9000, 'x'));
    kdtest::writeFile(dir / "short.rec", kdtest::readFile(dir / "good.rec").substr(0, 100));

    struct Case {
        const char* what;
        const char* file;
        bool opens;              // the player shows it
        std::int32_t frames;     // the count the slider and lblNum use
        std::vector<int> messages;
    };
    const std::vector<Case> cases = {
        {"no recording at all", "text.rec", false, 0, {234}},
        {"a file cut inside its header", "short.rec", false, 0, {234}},
        {"a missing file", "missing.rec", false, 0, {234}},
        {"a hostile frame count: the frames are counted", "hostile.rec", true, 3, {}},
        {"a garbage frame ends the recording", "garbage.rec", true, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        // The result is not asserted here, since for some cases the right outcome is null:
        // openPlayer looks the form up again after the opener has run.
        openPlayer({dir / c.file});
        EXPECT_EQ(messages(), c.messages);
        if (!c.opens) {
            EXPECT_EQ(player, nullptr) << "the player is unloaded";
            EXPECT_FALSE(session().PlaybackBusy);
            EXPECT_FALSE(session().JpegPlayerOpen);
            continue;
        }
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->isVisible());
        EXPECT_EQ(playback().PlayFrameCount, c.frames);
        // The slider's maximum does not go below 2. For garbage.rec, with one frame, it is 2 while
        // the label reads 1/1, so the label must come from the count and not from the slider's
        // range.
        EXPECT_EQ(player->sldPictBar->maximum(), std::max(c.frames, 2));
        EXPECT_EQ(player->lblNum->text(), QStringLiteral("1/%1").arg(c.frames));
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }

    // A frame that can no longer be read while playing (the file cut after
    // it was indexed): 233 once, the clock stops, the player goes on with
    // the frames that can be read.
    prompts.clear();
    recordPictures(dir / "cut.rec", 13, 3);
    ASSERT_NE(openPlayer({dir / "cut.rec"}), nullptr);
    // The cut must follow the opening, when three frames are already indexed. jpegs holds
    // garbage.rec's frames, whose third shows the same picture number; half its size takes the end
    // off the last frame here and leaves the first two readable.
    fs::resize_file(dir / "cut.rec", fs::file_size(dir / "cut.rec") - jpegs[2].size() / 2);
    click(player->imgPlay);
    // playOut returns its limit of 1000 when the clock is still running, so a smaller number means
    // that playing ended by itself.
    EXPECT_LT(playOut(), 1000);
    EXPECT_FALSE(player->tmrSlideShow.enabled());
    EXPECT_EQ(player->m_Playing, 0);
    EXPECT_EQ(messages(), std::vector<int>{233});
    EXPECT_TRUE(player->imgPlay->isEnabled()) << "nothing plays: Play is usable";
    EXPECT_EQ(player->sldPictBar->value(), 1) << "the end of the line is reached all the same";
    prompts.clear();
    player->sldPictBar->setValue(2);
    EXPECT_TRUE(messages().empty());
    // The total stays 3, as indexed at the opening, although the third frame can no longer be
    // read.
    EXPECT_EQ(player->lblNum->text(), "2/3");
    EXPECT_TRUE(exists(player->m_FrameTmpFile));

    // A line that is no recording inside a serial list: 234 when it is
    // chosen, by the user or by serial play; playing it shows nothing and
    // ends at once.
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));
    prompts.clear();
    ASSERT_NE(openPlayer({dir / "good.rec", dir / "text.rec"}), nullptr);
    player->lstFileList->setCurrentRow(1);
    EXPECT_EQ(playback().PlayFrameCount, 0);
    // The slider has no position for an empty recording and rests on 1, hence the label 1/0.
    EXPECT_EQ(player->lblNum->text(), "1/0");
    EXPECT_EQ(messages(), std::vector<int>{234});
    click(player->imgPlay);
    EXPECT_LT(playOut(), 1000);
    // Still a single 234: pressing Play on the empty line does not report it a second time.
    EXPECT_EQ(messages(), std::vector<int>{234});
    player->lstFileList->setCurrentRow(0);
    EXPECT_EQ(playback().PlayFrameCount, 3);
    // Playing good.rec to its end moves serial play on to text.rec, and this is where the second
    // 234 comes from.
    click(player->imgPlay);
    EXPECT_LT(playOut(), 1000);
    EXPECT_EQ(messages(), (std::vector<int>{234, 234}));
    EXPECT_EQ(player->lstFileList->currentRow(), 1);
}

TEST_F(PlayerPlay, RedrawTimeShowsTheFrameAndDropsTheListFile)
{
    // The 123 milliseconds show as 12 in the label, which has room for the first two digits.
    recordPictures(dir / "a.rec", 23, 120, 32, 24, 0, 123);
    ASSERT_NE(openPlayer({dir / "a.rec"}), nullptr);
    playback().PlayFrameTime = "20051231235959123";
    // With signals blocked the slider moves without loading frame 7, so the frame time set by hand
    // above is not overwritten. RedrawTime then has to take the time from PlayFrameTime and the
    // number from the slider.
    player->sldPictBar->blockSignals(true);
    player->sldPictBar->setValue(7);
    player->sldPictBar->blockSignals(false);
    const fs::path list = dir / "KDLocalRecLST.lst";
    kdtest::writeFile(list, "list");
    struct Case {
        QString listFile;
        bool listGone;
    };
    // The case that deletes the list file has to come last, because the two before it check that
    // the file survives an empty name and a name that does not exist.
    for (const Case& c : {Case{QString(), false}, Case{path(dir / "none.lst"), false}, Case{path(list), true}}) {
        playback().LocalRecListFile = c.listFile;
        player->RedrawTime();
        EXPECT_EQ(player->lblPlayTime->text(), "2005/12/31 - 23:59:59:12");
        EXPECT_EQ(player->lblNum->text(), "7/120");
        EXPECT_EQ(fs::exists(list), !c.listGone);
    }
    // The recording's own frame times.
    player->sldPictBar->setValue(61);
    // Frame 61 was recorded 60 seconds after 23:00:00. Here the slider's signals are on, so the
    // frame is loaded and brings its own time.
    EXPECT_EQ(player->lblPlayTime->text(), "2026/12/17 - 23:01:00:12");
}

// Each case closes the window in the middle of playing and answers the question that follows.
// Cancel must stop the clock and leave the rest open; OK must take the browser, the session flags
// and the temporary files with it.
TEST_F(PlayerPlay, ClosingAsksAndTheUnloadCleansUp)
{
    recordPictures(dir / "a.rec", 10, 3);
    recordPictures(dir / "b.rec", 11, 3);
    struct Case {
        const char* what;
        Button answer;
        bool localRecMode;
        bool fetched;  // the first line's file is a copy the program fetched
    };
    const Case cases[] = {
        {"Cancel keeps the window, playback stopped", Button::Cancel, false, false},
        {"OK closes the player and the browser", Button::Ok, false, false},
        {"OK in camera-side mode deletes the copies the program fetched", Button::Ok, true, true},
        {"OK in camera-side mode leaves a file the program did not fetch", Button::Ok, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path first = dir / "copy a.rec";
        // Made afresh for each case, also when a fetched copy takes its place in the list, so that
        // the check near the end can tell that it was left alone.
        fs::copy_file(dir / "a.rec", first, fs::copy_options::overwrite_existing);
        if (c.fetched) {
            // Follows the path of a real fetch: the file is put into a fetch folder, and
            // takeFetchedCopy turns that folder into the path of a copy known to the program. That
            // is what separates it from "copy a.rec", which has the same content.
            const std::optional<QString> folder = app::recording::newFetchFolder();
            ASSERT_TRUE(folder.has_value());
            fs::copy_file(dir / "a.rec", fs::path(folder->toStdString()) / "a.rec");
            const std::optional<QString> copy = app::recording::takeFetchedCopy(*folder);
            ASSERT_TRUE(copy.has_value());
            first = copy->toStdString();
        }
        ASSERT_NE(openBrowser(), nullptr);
        ASSERT_NE(openPlayer({first, dir / "b.rec"}), nullptr);
        EXPECT_FALSE(app::core::forms::loaded("frmVideo_Playback")->isVisible()) << "the player hides the browser";
        if (c.localRecMode) {
            // Camera-side mode: the list's first copies are the player's to delete.
            session().LocalRecMode = true;
            // Counts the first line alone, so b.rec on the second line must survive in camera-side
            // mode too.
            playback().LocalRecFileCount = 1;
        }
        click(player->imgPlay);
        player->tmrSlideShow.tick();
        player->tmrSlideShow.tick();
        // Both paths are copied before closing, because the unload empties PlayTempFile and the
        // player is gone by the time the files are checked.
        const QString tempFile = playback().PlayTempFile;
        const QString frameFile = player->m_FrameTmpFile;
        ASSERT_TRUE(exists(tempFile)) << tempFile.toStdString() << " frame " << frameFile.toStdString();
        ASSERT_TRUE(exists(frameFile));
        EXPECT_TRUE(session().PlaybackBusy);
        // Drops earlier prompts, so that the list compared below holds just the closing question,
        // 106.
        prompts.clear();
        answers.push_back(Answer{c.answer, {}});
        player->close();
        EXPECT_EQ(messages(), std::vector<int>{106});
        EXPECT_FALSE(player->tmrSlideShow.enabled());
        EXPECT_EQ(player->m_Playing, 0);
        if (c.answer == Button::Cancel) {
            EXPECT_TRUE(player->isVisible());
            EXPECT_TRUE(player->imgPlay->isEnabled()) << "nothing plays: Play is usable";
            EXPECT_TRUE(session().JpegPlayerOpen);
            EXPECT_NE(app::core::forms::loaded("frmVideo_Playback"), nullptr);
            // After Cancel the player is still loaded and has to be unloaded by hand before the
            // next case.
            app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        } else {
            EXPECT_EQ(app::core::forms::loaded(QLatin1String(app::recording::kJpegPlayer)), nullptr);
            EXPECT_EQ(app::core::forms::loaded("frmVideo_Playback"), nullptr);
            EXPECT_FALSE(session().JpegPlayerOpen);
            EXPECT_FALSE(session().PlaybackBusy);
            EXPECT_FALSE(session().LocalRecMode);
            EXPECT_TRUE(playback().SerialPlayList.empty());
            EXPECT_TRUE(playback().PlayTempFile.isEmpty());
            EXPECT_FALSE(exists(tempFile));
            EXPECT_FALSE(exists(frameFile));
            // In camera-side mode being counted is not enough: the last case has the same count
            // and mode as the one before it, yet its file stays because it was not fetched.
            EXPECT_EQ(fs::exists(first), !c.fetched) << "only a fetched copy is deleted";
            EXPECT_EQ(app::recording::isFetchedCopy(QString::fromStdString(first.string())), false);
            EXPECT_TRUE(fs::exists(dir / "copy a.rec")) << "the operator's file stays";
            EXPECT_TRUE(fs::exists(dir / "b.rec")) << "only the copies counted are deleted";
        }
        app::core::forms::unload("frmVideo_Playback");
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

TEST_F(PlayerPlay, TheOpenersLoadFitAndPlaceTheWindow)
{
    recordPictures(dir / "big.rec", 10, 2, 640, 480);
    session().CameraIP = "127.0.0.9";
    ASSERT_NE(openPlayer({dir / "big.rec"}), nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_TRUE(session().JpegPlayerOpen);
    EXPECT_TRUE(session().PlaybackBusy);
    EXPECT_EQ(player->lstFileList->count(), 1);
    EXPECT_FALSE(player->fraMsgBox->isVisibleTo(player));
    EXPECT_EQ(playback().PlayPictureWidth, 640 * 15);
    // At 9600 twips the picture is wider than the control area's 5300, so there is no centring and
    // the controls start right below it, at 480 * 15 = 7200.
    EXPECT_EQ(app::recording::PlayerWindow::twipsOf(player->fraControl), QRect(0, 480 * 15, 5300, 2175));
    EXPECT_EQ(player->picJpeg->widget()->size(), QSize(640, 480));
    EXPECT_TRUE(exists(playback().PlayTempFile));
    // Seventeen digits: date, time and three of milliseconds, here 10:00:00.000 of the first
    // picture.
    EXPECT_EQ(playback().PlayFrameTime, "20261217100000000");
    ASSERT_NE(player->screen(), nullptr);
    EXPECT_EQ(player->pos(), player->screen()->availableGeometry().topLeft()) << "the work area's corner";
    EXPECT_EQ(player->windowTitle(), uiText("WORK_PLAYBACK_JPEG_A", "1"));
    EXPECT_EQ(player->Mn_SaveAs->text(), uiText("WORK_PLAYBACK_JPEG_A", "6"));

    // The camera-side opener on the same window's successor: margins of 400
    // and 150 twips.
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));
    session().LocalRecMode = true;
    chooseForPlay({dir / "big.rec"});
    playback().FetchedRecFiles.clear();
    app::recording::OpenJpegPlayback();
    player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(QLatin1String(app::recording::kJpegPlayer));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isVisible());
    EXPECT_EQ(player->lstFileList->count(), 0) << "the browser fills the list in camera-side mode";
    EXPECT_EQ(player->width(), 640 + 150 / 15);
    // 7200 + 2175 + 400 = 9775 twips, or 651.67 pixels, which rounds to 652. The width comes out
    // even: 150 twips are 10 pixels, so 650.
    EXPECT_EQ(player->height(), static_cast<int>(std::lround((480 * 15 + 2175 + 400) / 15.0)));

    // A camera-side copy that cannot be opened: 234, the copies deleted.
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));
    session().LocalRecMode = true;
    kdtest::writeFile(dir / "fetched.rec", "not a recording");
    chooseForPlay({dir / "fetched.rec"});
    // With the file named here and the count at 1, the failed opening is expected to delete it, so
    // the path must be one that the test can lose.
    playback().FetchedRecFiles = {path(dir / "fetched.rec")};
    playback().FetchedRecFileCount = 1;
    prompts.clear();
    app::recording::OpenJpegPlayback();
    EXPECT_EQ(messages(), std::vector<int>{234});
    EXPECT_FALSE(fs::exists(dir / "fetched.rec"));
    EXPECT_FALSE(session().JpegPlayerOpen);
    EXPECT_FALSE(session().PlaybackBusy);
}

// Drives the button with a real click and checks both outcomes: the browser closes either way, but
// the player and the two session flags remain just for a readable recording.
TEST_F(PlayerPlay, TheBrowsersOpenFileButtonPlaysOrReports)
{
    recordPictures(dir / "good.rec", 10, 3);
    kdtest::writeFile(dir / "text.rec", std::string(9000, 'x'));
    struct Case {
        const char* file;
        bool plays;
        std::vector<int> messages;
    };
    const Case cases[] = {{"text.rec", false, {234}}, {"good.rec", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        session().BrowserCameraIndex = -1;
        playback().BrowserLastFolder = path(dir.path());
        auto* browser = openBrowser();
        ASSERT_NE(browser, nullptr);
        prompts.clear();
        // Queued before the click, because the file dialog opens and takes its answer while the
        // click is being handled.
        answers.push_back(Answer{Button::Ok, path(dir / c.file)});
        browser->cmdConfer->click();
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        EXPECT_EQ(messages(), c.messages);
        // The browser pointer must not be used from here on, as the button has closed that window;
        // the player is looked up by name and is null for text.rec.
        player = app::core::forms::loaded<app::recording::frmWork_Playback_Jpeg>(
            QLatin1String(app::recording::kJpegPlayer));
        EXPECT_EQ(player != nullptr, c.plays);
        EXPECT_EQ(session().PlaybackBusy, c.plays);
        EXPECT_EQ(session().JpegPlayerOpen, c.plays);
        EXPECT_EQ(app::core::forms::loaded("frmVideo_Playback"), nullptr) << "the button closes the browser";
        if (player) {
            EXPECT_TRUE(player->isVisible());
            EXPECT_EQ(player->lblNum->text(), "1/3");
            EXPECT_EQ(player->lblPlayTime->text(), "2026/12/17 - 10:00:00:00");
        }
        app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
    }
}

}  // namespace
