// The MPEG-4 player on .m4r recordings of the simulated camera's GOVs
// (320 x 240 and 160 x 120, each rate byte): the items indexed against the
// intra pictures ffprobe finds, every item shown at its size, the one-time
// fit around the fixed picture,
// the empty time label, the shared states with the 33 ms clock ticked by
// hand, Play usable whenever nothing plays, and bad input: a recording
// that cannot be opened (234), an item the decoder refuses (the previous
// picture stays, the player usable).

#include "app/core/hosted_control.h"
#include "app/core/session_state.h"
#include "app/core/ui_text.h"
#include "app/recording/frmWork_Playback_Jpeg.h"
#include "app/recording/frmWork_Playback_Mpeg.h"
#include "app/recording/mpeg_player_fit.h"
#include "lumo/recordplay/recorded_file_format.h"
#include "external_tools.h"
#include "player_fixture.h"
#include "tools/camsim/rtsp/gov_encoder.h"
#include "tools/camsim/rtsp/rtsp_responder.h"
#include "tools/camsim/simulator.h"

#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>


namespace {

using namespace apptest;
using app::core::session;
using app::recording::playback;
using platform::automation::Variant;

// The last picture of one GOV as ffmpeg decodes it, as RGB rows; empty when
// ffmpeg fails.
QByteArray lastPictureOf(const QString& ffmpeg, const fs::path& scratch, const camsim::Bytes& gov, int width,
                         int height)
{
    kdtest::writeFile(scratch, std::string(gov.begin(), gov.end()));
    const auto rgb = runTool(ffmpeg, {"-nostdin", "-loglevel", "error", "-f", "m4v", "-i", QString::fromStdString(scratch.string()),
                                      "-sws_flags", "neighbor+accurate_rnd+bitexact", "-f",
                                      "rawvideo", "-pix_fmt", "rgb24", "-"});
    const qsizetype frame = qsizetype{width} * height * 3;
    if (!rgb || rgb->size() < frame || rgb->size() % frame != 0)
        return {};
    return rgb->right(frame);
}

class MpegPlayer : public PlayerTest {
protected:
    app::recording::frmWork_Playback_Mpeg* mpeg = nullptr;

    void SetUp() override
    {
        PlayerTest::SetUp();
        app::recording::registerMpegPlayer();
        session().CaptionHeight = 20;
        session().FrameWidth = 4;
    }

    // `govs` GOVs of the simulated camera's stream in `format`.
    static std::vector<camsim::Bytes> encodeGovs(const camsim::StreamFormat& format, int govs)
    {
        camsim::GovEncoder encoder(format);
        EXPECT_TRUE(encoder.valid()) << encoder.error();
        std::vector<camsim::Bytes> out;
        for (int i = 0; i < govs && encoder.valid(); ++i) {
            auto gov = encoder.nextGov();
            EXPECT_TRUE(gov) << encoder.error();
            if (!gov)
                break;
            out.push_back(std::move(*gov));
        }
        return out;
    }

    // A finished .m4r of `govs` whose header claims `claimed` items.
    static void writeM4r(const fs::path& file, const std::vector<camsim::Bytes>& govs, std::uint32_t claimed)
    {
        lumo::recfile::Header header;
        header.firstFrame = {2026, 12, 4, 17, 10, 0, 0, 0};
        header.lastFrame = {2026, 12, 4, 17, 10, 5, 0, 0};
        header.frameCount = claimed;
        const auto head = lumo::recfile::headerBytes(header);
        std::string bytes(head.begin(), head.end());
        for (const camsim::Bytes& gov : govs)
            bytes.append(gov.begin(), gov.end());
        kdtest::writeFile(file, bytes);
    }

    app::recording::frmWork_Playback_Mpeg* openMpeg(const std::vector<fs::path>& files)
    {
        chooseForPlay(files);
        playback().PlaybackMpegMode = 1;
        app::recording::callPlayerOpener(QLatin1String(app::recording::kOpenMpegPlaybackWait));
        mpeg = app::core::forms::loaded<app::recording::frmWork_Playback_Mpeg>(
            QLatin1String(app::recording::kMpegPlayer));
        if (mpeg)
            mpeg->RedrawTime();
        return mpeg;
    }

    // The picture the control shows, saved through the control. The
    // control decodes on its own thread, so the save is retried until the
    // first picture of the item is there; a null image when none came.
    QImage shownPicture()
    {
        const fs::path file = dir / "shown.bmp";
        QImage shown;
        kdtest::waitFor(
            [&] {
                fs::remove(file);
                std::vector<Variant> args{Variant(file.string())};
                if (mpeg->picMpeg4->call("SaveImage", args) != 0)
                    return false;
                shown = QImage(path(file));
                return !shown.isNull();
            },
            std::chrono::seconds(30));
        return shown;
    }

    // The picture on show, saved through the control at once: no waiting
    // for the decoding thread, the item's pictures have all passed when the
    // show returns. A null image when the save fails.
    QImage savedPicture()
    {
        const fs::path file = dir / "saved.bmp";
        fs::remove(file);
        std::vector<Variant> args{Variant(file.string())};
        if (mpeg->picMpeg4->call("SaveImage", args) != 0)
            return {};
        return QImage(path(file));
    }

    QRect twips(const QWidget* w) const { return app::recording::PlayerWindow::twipsOf(w); }
};

TEST(MpegPlayerFit, FitsTheWindowAroundTheFixedPicture)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight, controlWidth, controlHeight;
        double shapeWidth, shapeHeight, left, top, controlTop, windowWidth, windowHeight;
    };
    // Twips per pixel 15, caption 20 and frame 4 pixels.
    const Case cases[] = {
        {"the design sizes", 4800, 3600, 5300, 2175, 5300, 3850, 250, 125, 3850, 5420, 3850 + 2175 + 420},
        {"a picture as wide as the control area", 5300, 3000, 5300, 2175, 5300, 3000, 0, 0, 3000, 5420, 5595},
        {"a wider picture", 6000, 4000, 5300, 2175, 6000, 4000, 0, 0, 4000, 6120, 6595},
        {"an odd difference keeps the half", 4801, 3600, 5300, 2175, 5300, 3849.5, 249.5, 124.75, 3849.5, 5420,
         6444.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::recording::MpegFitInput in;
        in.pictureWidth = c.pictureWidth;
        in.pictureHeight = c.pictureHeight;
        in.controlWidth = c.controlWidth;
        in.controlHeight = c.controlHeight;
        in.captionHeight = 20;
        in.frameWidth = 4;
        const auto fit = app::recording::fitMpegPlayer(in);
        EXPECT_DOUBLE_EQ(fit.shapeWidth, c.shapeWidth);
        EXPECT_DOUBLE_EQ(fit.shapeHeight, c.shapeHeight);
        EXPECT_DOUBLE_EQ(fit.pictureLeft, c.left);
        EXPECT_DOUBLE_EQ(fit.pictureTop, c.top);
        EXPECT_DOUBLE_EQ(fit.controlTop, c.controlTop);
        EXPECT_DOUBLE_EQ(fit.windowWidth, c.windowWidth);
        EXPECT_DOUBLE_EQ(fit.windowHeight, c.windowHeight);
    }
}

// Each format: the items are the GOVs ffprobe finds (the header's claim is
// not trusted), each item is shown at its recorded size, and the window
// keeps the size of its one fit whatever the frame size.
TEST_F(MpegPlayer, ItemsAndPicturesMatchTheTools)
{
    const QString ffprobe = tool("ffprobe"), ffmpeg = tool("ffmpeg");
    if (ffprobe.isEmpty() || ffmpeg.isEmpty())
        KD_MISSING_TOOL() << "ffprobe or ffmpeg not installed";
    struct Case {
        int width, height, rateMode, govs, govFrames;
        std::uint32_t claimed;
    };
    const Case cases[] = {
        {320, 240, 0, 4, 3, 9}, {320, 240, 1, 3, 2, 1}, {320, 240, 2, 2, 4, 2},
        {160, 120, 0, 5, 2, 0}, {160, 120, 1, 2, 3, 7}, {160, 120, 2, 3, 1, 3},
    };
    QSize windowSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " rate " + std::to_string(c.rateMode));
        camsim::StreamFormat format;
        format.width = c.width;
        format.height = c.height;
        format.rateMode = c.rateMode;
        format.govFrames = c.govFrames;
        const auto govs = encodeGovs(format, c.govs);
        ASSERT_EQ(static_cast<int>(govs.size()), c.govs);
        const fs::path file = dir / "clip.m4r";
        writeM4r(file, govs, c.claimed);
        const fs::path body = dir / "clip.m4v";
        std::string bodyBytes;
        for (const auto& gov : govs)
            bodyBytes.append(gov.begin(), gov.end());
        kdtest::writeFile(body, bodyBytes);
        const auto types = runTool(ffprobe, {"-v", "error", "-f", "m4v", "-show_frames", "-show_entries",
                                             "frame=pict_type", "-of", "csv=p=0", path(body)});
        ASSERT_TRUE(types);
        int intra = 0;
        for (const QByteArray& line : types->split('\n'))
            intra += line.trimmed() == "I" ? 1 : 0;
        ASSERT_EQ(intra, c.govs);

        ASSERT_NE(openMpeg({file}), nullptr);
        EXPECT_EQ(playback().PlayFrameCount, intra);
        EXPECT_EQ(mpeg->lblNum->text(), QStringLiteral("1/%1").arg(intra));
        EXPECT_TRUE(mpeg->lblPlayTime->text().isEmpty());
        EXPECT_EQ(mpeg->sldPictBar->maximum(), std::max(intra, 2));
        if (windowSize.isValid())
            EXPECT_EQ(mpeg->size(), windowSize) << "every frame size gives the same window";
        windowSize = mpeg->size();
        for (int item = 1; item <= intra; ++item) {
            SCOPED_TRACE("item " + std::to_string(item));
            if (item > 1 || intra > 1)
                mpeg->sldPictBar->setValue(item);
            const QImage shown = savedPicture();
            ASSERT_EQ(shown.size(), QSize(c.width, c.height));
            const QByteArray expected =
                lastPictureOf(ffmpeg, dir / "gov.m4v", govs[static_cast<std::size_t>(item - 1)], c.width, c.height);
            ASSERT_FALSE(expected.isEmpty()) << "ffmpeg decodes the GOV";
            EXPECT_GT(psnr(shown, expected), 40.0) << "the item's last picture is on show";
            EXPECT_EQ(session().Result, 0) << "the item is shown";
            EXPECT_TRUE(mpeg->lblPlayTime->text().isEmpty());
            EXPECT_EQ(mpeg->size(), windowSize) << "never refitted";
        }
        app::core::forms::unload(QLatin1String(app::recording::kMpegPlayer));
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        EXPECT_FALSE(session().MpegPlayerOpen);
    }
}

// The window after opening: the fit with the design sizes, the caption,
// PlayPictureWidth 0 after a JPEG playback, no picture menu, the empty time
// label after RedrawTime and a switch of list line; the 33 ms clock plays
// the serial list to its end and rests on item 1 of the last line.
TEST_F(MpegPlayer, OpensFitsAndPlaysTheSerialList)
{
    camsim::StreamFormat format;
    format.govFrames = 2;
    writeM4r(dir / "a.m4r", encodeGovs(format, 3), 3);
    format.width = 160;
    format.height = 120;
    writeM4r(dir / "b.m4r", encodeGovs(format, 4), 4);

    // A JPEG playback first leaves its picture width behind.
    recordPictures(dir / "j.rec", 10, 2);
    ASSERT_NE(openPlayer({dir / "j.rec"}), nullptr);
    EXPECT_NE(playback().PlayPictureWidth, 0);
    app::core::forms::unload(QLatin1String(app::recording::kJpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));

    ASSERT_NE(openMpeg({dir / "a.m4r", dir / "b.m4r"}), nullptr);
    EXPECT_TRUE(session().MpegPlayerOpen);
    EXPECT_TRUE(session().PlaybackBusy);
    EXPECT_EQ(playback().PlayPictureWidth, 0);
    EXPECT_EQ(mpeg->windowTitle(), app::core::GetLangText("WORK_PLAYBACK_JPEG_A", "5"));
    EXPECT_EQ(twips(mpeg->shpUnderMP), QRect(0, 0, 5300, 3850));
    EXPECT_EQ(twips(mpeg->picMpeg4->widget()), QRect(250, 125, 4800, 3600));
    EXPECT_EQ(twips(mpeg->fraControl), QRect(0, 3850, 5300, 2175));
    // 5420 x 6445 twips with the caption and the frame: 361 x 430 pixels.
    EXPECT_EQ(mpeg->size(), QSize(361 - 8, 430 - 20 - 8));
    EXPECT_EQ(mpeg->tmrSlideShow.interval(), 33);
    EXPECT_FALSE(mpeg->tmrSlideShow.enabled());
    EXPECT_EQ(mpeg->findChildren<QMenu*>().size(), 0) << "no picture menu";
    EXPECT_TRUE(exists(playback().PlayTempFile));
    mpeg->lblPlayTime->setText("x");
    mpeg->RedrawTime();
    EXPECT_TRUE(mpeg->lblPlayTime->text().isEmpty());
    EXPECT_EQ(mpeg->lblNum->text(), "1/3");

    // The shared states, the clock ticked by hand, one item per tick: a.m4r
    // from its start (the first tick stays on item 1), then b.m4r from its
    // item 1 on show; play ends on the last line.
    const QSize size = mpeg->size();
    player = nullptr;
    mpeg->button_MouseDown(mpeg->imgPlay, 1);
    mpeg->button_Click(mpeg->imgPlay);
    EXPECT_TRUE(mpeg->tmrSlideShow.enabled());
    EXPECT_EQ(mpeg->m_Playing, 1);
    std::vector<QString> seen;
    int ticks = 0;
    while (mpeg->tmrSlideShow.enabled() && ticks < 100) {
        mpeg->tmrSlideShow.tick();
        ++ticks;
        EXPECT_TRUE(mpeg->lblPlayTime->text().isEmpty());
        EXPECT_EQ(mpeg->size(), size);
        seen.push_back(mpeg->lblNum->text());
    }
    EXPECT_EQ(ticks, 3 + 3);
    EXPECT_EQ(mpeg->lstFileList->currentRow(), 1);
    EXPECT_EQ(playback().PlaybackFile, path(dir / "b.m4r"));
    EXPECT_EQ(playback().PlayFrameCount, 4);
    EXPECT_EQ(mpeg->sldPictBar->value(), 1) << "rests on item 1";
    EXPECT_EQ(mpeg->txtPictStatus->text(), QString());
    EXPECT_TRUE(mpeg->imgPlay->isEnabled());
    EXPECT_FALSE(mpeg->imgStop->isEnabled());
    EXPECT_EQ(seen, (std::vector<QString>{"1/3", "2/3", "1/4", "2/4", "3/4", "1/4"}));
    EXPECT_TRUE(messages().empty());

    // A switch of list line: the time label stays empty.
    mpeg->lstFileList->setCurrentRow(0);
    EXPECT_EQ(mpeg->lblNum->text(), "1/3");
    EXPECT_TRUE(mpeg->lblPlayTime->text().isEmpty());

    // Closing asks 106; the unload ends the indexing and deletes the items.
    const QString first = playback().PlayTempFile, shown = mpeg->m_FrameTmpFile;
    EXPECT_TRUE(exists(first));
    answers.push_back(platform::presenter::Answer{platform::presenter::Button::Ok, QString()});
    mpeg->close();
    kdtest::pumpEvents(std::chrono::milliseconds(0));
    EXPECT_EQ(messages(), std::vector<int>{106});
    EXPECT_FALSE(session().MpegPlayerOpen);
    EXPECT_FALSE(session().PlaybackBusy);
    EXPECT_FALSE(exists(first));
    EXPECT_FALSE(exists(shown));
}

// The operator's way to a greyed Play, with real mouse events: play to the
// end, click the slider's groove (playback goes on from there), then press
// on the slider again and release elsewhere. Nothing plays then, and Play
// starts it again from there.
TEST_F(MpegPlayer, PlayIsUsableWheneverNothingPlays)
{
    camsim::StreamFormat format;
    format.govFrames = 2;
    writeM4r(dir / "a.m4r", encodeGovs(format, 12), 12);  // more than a page step of the slider
    ASSERT_NE(openMpeg({dir / "a.m4r"}), nullptr);
    ASSERT_TRUE(mpeg->isVisible());
    const QPoint middle(5, 5);
    QTest::mouseClick(mpeg->imgPlay, Qt::LeftButton, {}, middle);
    ASSERT_TRUE(mpeg->tmrSlideShow.enabled());
    for (int ticks = 0; mpeg->tmrSlideShow.enabled() && ticks < 100; ++ticks)
        mpeg->tmrSlideShow.tick();
    ASSERT_FALSE(mpeg->tmrSlideShow.enabled());
    ASSERT_EQ(mpeg->m_Playing, 1);

    QSlider* slider = mpeg->sldPictBar;
    const int y = slider->height() / 2;
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, y));
    ASSERT_TRUE(kdtest::waitFor([&] { return mpeg->m_Playing == 0; }, std::chrono::seconds(10)));
    ASSERT_TRUE(mpeg->tmrSlideShow.enabled()) << "the click plays on";
    mpeg->tmrSlideShow.tick();
    EXPECT_FALSE(mpeg->imgPlay->isEnabled()) << "playing";

    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(2, y));
    EXPECT_FALSE(mpeg->tmrSlideShow.enabled()) << "held while the button is down";
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    kdtest::pumpEvents(std::chrono::milliseconds(0));  // the button-up and click steps, queued by the release
    EXPECT_FALSE(mpeg->tmrSlideShow.enabled());
    EXPECT_TRUE(mpeg->imgPlay->isEnabled()) << "nothing plays: Play is usable";
    const int at = slider->value();
    QTest::mouseClick(mpeg->imgPlay, Qt::LeftButton, {}, middle);
    EXPECT_TRUE(mpeg->tmrSlideShow.enabled());
    EXPECT_EQ(mpeg->m_Playing, 1);
    mpeg->tmrSlideShow.tick();
    EXPECT_EQ(slider->value(), at + 1);
    EXPECT_TRUE(messages().empty());
}

// Bad input: a recording that cannot be opened gives 234 and no window; a
// one-item recording gives slider Max 2; an item over the decoder's limit
// keeps the previous picture and the player goes on.
TEST_F(MpegPlayer, BadInput)
{
    camsim::StreamFormat format;
    format.govFrames = 2;
    auto govs = encodeGovs(format, 3);
    ASSERT_EQ(govs.size(), 3u);
    writeM4r(dir / "good.m4r", govs, 3);
    kdtest::writeFile(dir / "text.m4r", std::string(9000, 'x'));
    const struct {
        const char* name;
        fs::path file;
    } refused[] = {{"missing", dir / "none.m4r"}, {"no recording", dir / "text.m4r"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The previous recording is on show before.
        ASSERT_NE(openMpeg({dir / "good.m4r"}), nullptr);
        prompts.clear();
        openMpeg({c.file});
        kdtest::pumpEvents(std::chrono::milliseconds(0));
        EXPECT_EQ(messages(), std::vector<int>{234});
        EXPECT_EQ(app::core::forms::loaded(QLatin1String(app::recording::kMpegPlayer)), nullptr);
        EXPECT_FALSE(session().MpegPlayerOpen);
        EXPECT_FALSE(session().PlaybackBusy);
    }

    // One item.
    prompts.clear();
    writeM4r(dir / "one.m4r", {govs[0]}, 1);
    ASSERT_NE(openMpeg({dir / "one.m4r"}), nullptr);
    EXPECT_EQ(playback().PlayFrameCount, 1);
    EXPECT_EQ(mpeg->sldPictBar->maximum(), 2);
    EXPECT_EQ(mpeg->lblNum->text(), "1/1");
    mpeg->sldPictBar->setValue(2);
    EXPECT_TRUE(mpeg->m_FrameTmpFile.isEmpty());
    EXPECT_TRUE(messages().empty());
    app::core::forms::unload(QLatin1String(app::recording::kMpegPlayer));
    kdtest::pumpEvents(std::chrono::milliseconds(0));

    // Item 2 of 66,000 bytes: over the 65,536 the control shows, within
    // the reach of the indexing's search for the next item; padding after
    // its last picture, free of start codes.
    auto big = govs;
    ASSERT_LT(big[1].size(), 66000u);
    big[1].resize(66000, 0x55);
    writeM4r(dir / "big.m4r", big, 3);
    ASSERT_NE(openMpeg({dir / "big.m4r"}), nullptr);
    EXPECT_EQ(playback().PlayFrameCount, 3);
    mpeg->sldPictBar->setValue(2);
    EXPECT_EQ(session().Result, 4) << "the control refuses the item";
    // Whether the picture shown already holds item 1's last frame depends
    // on the decoding thread, so only that a picture stays is checked.
    EXPECT_FALSE(shownPicture().isNull()) << "the previous picture stays";
    EXPECT_EQ(mpeg->lblNum->text(), "2/3");
    mpeg->sldPictBar->setValue(3);
    EXPECT_EQ(session().Result, 0);
    EXPECT_EQ(mpeg->lblNum->text(), "3/3");
    EXPECT_TRUE(messages().empty());
}

// An item far longer than the indexing's scan window (a large intra
// picture): it stays one item, refused by the control, and the items behind
// it are found and shown.
TEST_F(MpegPlayer, AnItemLongerThanTheScanWindowKeepsTheItemsBehindIt)
{
    const QString ffmpeg = tool("ffmpeg");
    if (ffmpeg.isEmpty())
        KD_MISSING_TOOL() << "ffmpeg not installed";
    camsim::StreamFormat format;
    format.govFrames = 2;
    auto govs = encodeGovs(format, 3);
    ASSERT_EQ(govs.size(), 3u);
    // Padding after the last picture, free of start codes: 1.5 windows.
    govs[1].resize(100000, 0x55);
    writeM4r(dir / "large.m4r", govs, 3);

    ASSERT_NE(openMpeg({dir / "large.m4r"}), nullptr);
    EXPECT_EQ(playback().PlayFrameCount, 3);
    EXPECT_EQ(mpeg->lblNum->text(), "1/3");
    mpeg->sldPictBar->setValue(2);
    EXPECT_EQ(session().Result, 4) << "the control refuses the item";
    EXPECT_EQ(mpeg->lblNum->text(), "2/3");
    mpeg->sldPictBar->setValue(3);
    EXPECT_EQ(session().Result, 0);
    EXPECT_EQ(mpeg->lblNum->text(), "3/3");
    const QImage shown = savedPicture();
    ASSERT_EQ(shown.size(), QSize(format.width, format.height));
    const QByteArray expected = lastPictureOf(ffmpeg, dir / "gov.m4v", govs[2], format.width, format.height);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_GT(psnr(shown, expected), 40.0);
    EXPECT_TRUE(messages().empty());
}

// A recording made by the streaming control itself from the simulated
// type-11 camera's stream: every GOV recorded is an item, and each item
// shows the last picture ffmpeg decodes of it.
TEST_F(MpegPlayer, PlaysARecordingTheStreamingControlMadeFromTheSimulatedCamera)
{
    const QString ffmpeg = tool("ffmpeg");
    if (ffmpeg.isEmpty())
        KD_MISSING_TOOL() << "ffmpeg not installed";
    camsim::SimulatorOptions options;
    options.startFlagSet = false;
    camsim::Simulator camera(options);
    camera.updateState([](camsim::CameraState& st) {
        st.identity = {12, 11, 110};
        st.frameSize = {320, 240};
    });
    ASSERT_TRUE(camera.start()) << camera.lastError();
    camsim::RtspResponderOptions rtspOptions;
    rtspOptions.formatSource = [&camera] {
        camsim::StreamFormat format = camsim::streamFormatOf(camera.state());
        format.govFrames = 3;
        return format;
    };
    camsim::RtspResponder rtsp(rtspOptions);
    ASSERT_TRUE(rtsp.start()) << rtsp.lastError();

    // Recorded through a control of its own, as the live window records.
    const fs::path folder = dir / "recorded";
    fs::create_directories(folder);
    QWidget host;
    auto* recorder = new app::core::HostedControl(&host, QStringLiteral("Recorder"),
                                                  app::core::kStreamingControlProgId,
                                                  app::core::kStreamingControlLibrary);
    recorder->put("AutoPlay", Variant(std::int32_t{0}));
    recorder->put("WindowSize", Variant(std::int32_t{2}));
    recorder->put("RemoteIPAddress", Variant(camera.address()));
    recorder->put("CameraPort", Variant(std::int32_t{camera.port()}));
    recorder->put("RtspPort", Variant(std::int32_t{rtsp.port()}));
    recorder->put("RtpRecvPort", Variant(std::int32_t{0}));
    recorder->put("Timeout", Variant(std::int32_t{2000}));
    ASSERT_EQ(recorder->call("StartStreaming", {}), 0);
    ASSERT_EQ(recorder->call("StartRec", {Variant(folder.string())}), 0);
    // Until four GOVs have begun in the file: three are whole.
    const auto recordedFile = [&]() -> fs::path {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".m4r")
                return entry.path();
        return {};
    };
    const std::string govStart("\0\0\1\0", 4);
    const auto govsBegun = [&] {
        const fs::path file = recordedFile();
        if (file.empty())
            return std::size_t{0};
        const std::string bytes = kdtest::readFile(file);
        std::size_t n = 0;
        for (std::size_t at = bytes.find(govStart, lumo::recfile::kHeaderSize); at != std::string::npos;
             at = bytes.find(govStart, at + 1))
            ++n;
        return n;
    };
    EXPECT_TRUE(kdtest::waitFor([&] { return govsBegun() >= 4; }, std::chrono::seconds(30)));
    EXPECT_EQ(recorder->call("StopRec", {}), 0);
    recorder->call("StopStreaming", {});
    delete recorder;
    const fs::path file = recordedFile();
    ASSERT_FALSE(file.empty());

    // The recording's GOVs, cut where each begins.
    const std::string bytes = kdtest::readFile(file);
    const auto header = lumo::recfile::parseHeader(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(header);
    std::vector<camsim::Bytes> govs;
    for (std::size_t at = lumo::recfile::kHeaderSize; at < bytes.size();) {
        ASSERT_EQ(bytes.compare(at, 4, govStart), 0) << "a GOV at " << at;
        std::size_t next = bytes.find(govStart, at + 1);
        if (next == std::string::npos)
            next = bytes.size();
        govs.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(next));
        at = next;
    }
    ASSERT_GE(govs.size(), 3u);
    EXPECT_EQ(header->frameCount, govs.size());

    ASSERT_NE(openMpeg({file}), nullptr);
    ASSERT_EQ(playback().PlayFrameCount, static_cast<std::int32_t>(govs.size()));
    for (std::size_t item = 1; item <= govs.size(); ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        mpeg->sldPictBar->setValue(static_cast<int>(item));
        EXPECT_EQ(session().Result, 0);
        const QImage shown = savedPicture();
        ASSERT_EQ(shown.size(), QSize(320, 240));
        const QByteArray expected = lastPictureOf(ffmpeg, dir / "gov.m4v", govs[item - 1], 320, 240);
        ASSERT_FALSE(expected.isEmpty()) << "ffmpeg decodes the GOV";
        EXPECT_GT(psnr(shown, expected), 40.0);
    }
    EXPECT_TRUE(messages().empty());
}

}  // namespace
