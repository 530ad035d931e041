// Picture overlays: the time stamp and the motion lattice drawn by the
// camera object over real decoded frames, checked pixel by pixel; the
// process-wide settings; the time-stamp font record and its settings file.
#include "lumo/camera/camera_settings.h"
#include "lumo/picture/lumo_camera.h"
#include "lumo/picture/overlays.h"
#include "platform/jpeg/jpeg.h"
#include "platform/paths/paths.h"
#include "platform/profile/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using lumo::CLumoCamera;

// Every colour below is far from the others and from the frame's colour.
const QColor kFrame(40, 80, 120);
const QColor kText(255, 0, 0);
const QColor kBack(0, 255, 0);

// 2002-12-13 09:05:07.891 as the camera writes it.
const std::string kStampItem = "timestamp = 20021213090507891; ";

bool nearColour(const QColor& a, const QColor& b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The bounding box of the pixels of exactly `colour`.
QRect boxOf(const QImage& image, const QColor& colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of every pixel that is not the frame's colour.
QRect overlayBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!nearColour(image.pixelColor(x, y), kFrame))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Area and detection masks packed as the camera sends them (bit c % 8 of
// byte c / 8), each followed by two bytes.
std::string maskItem(const std::vector<int>& area, const std::vector<int>& detection)
{
    std::string bytes(80, '\0');
    for (int c : area)
        bytes[static_cast<std::size_t>(c / 8)] |= static_cast<char>(1 << (c % 8));
    for (int c : detection)
        bytes[static_cast<std::size_t>(40 + c / 8)] |= static_cast<char>(1 << (c % 8));
    return "motion = 1; mask = 1;" + bytes;
}

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KDM5U_HOME", home.path().c_str(), 1);
        platform::paths::resetForTests();
        lumo::resetOverlaySettings();
        camera = std::make_unique<CLumoCamera>("overlay-test");
    }

    void TearDown() override
    {
        camera.reset();
        lumo::resetOverlaySettings();
        ::unsetenv("KDM5U_HOME");
        platform::paths::resetForTests();
    }

    void setCameraType(int type) { camera->setIdentity({12, static_cast<std::int16_t>(type), 110}); }

    // Delivers a uniform frame with `comment` and draws it; the canvas. As
    // the download does, the comment's motion items are read for cameras of
    // types 11 and 20, carried from frame to frame.
    QImage render(int width, int height, const std::string& comment, int reverse = 0)
    {
        QImage image(width, height, QImage::Format_RGB888);
        image.fill(kFrame);
        const Bytes file = platform::jpeg::encode(image, 95, comment);
        const int type = camera->GetCameraType();
        const bool motionCamera = type == 11 || type == 20;
        const lumo::FrameFacts facts{width, height, reverse != 0, static_cast<std::uint16_t>(++sequence)};
        camera->frameInfo().publish(lumo::Frame::fromFile(file, facts, motionCamera ? &motionState : nullptr));
        camera->DeliverFrame();
        camera->UpdateImage();
        camera->LockPictureSemaphore(2);
        return camera->canvas();
    }

    QFont stampFont() const { return camera->timeStampFont().font(); }

    kdtest::TempDir home;
    std::unique_ptr<CLumoCamera> camera;
    lumo::MotionFields motionState;
    int sequence = 0;
};

TEST(TimeStampText, SevenLayouts)
{
    const lumo::SystemTime t{2002, 12, 5, 13, 9, 5, 7, 891};
    const struct {
        int style;
        const char* text;
    } cases[] = {
        {0, "2002/12/13 09:05:07.89"}, {1, "2002/12/13 09:05:07"}, {2, "13/12/2002 09:05:07"},
        {3, "12/13/2002 09:05:07"},    {4, "12/13 09:05:07"},      {5, "09:05:07"},
        {6, "09:05"},                  {7, "2002/12/13 09:05:07"}, {-1, "2002/12/13 09:05:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lumo::timeStampText(t, c.style).toStdString(), c.text) << "style " << c.style;
    // Hundredths are truncated, not rounded; small years are not padded.
    EXPECT_EQ(lumo::timeStampText({7, 1, 0, 2, 3, 4, 5, 9}, 0).toStdString(), "7/01/02 03:04:05.00");
}

TEST_F(OverlayTest, SettingsAreNormalisedAndSkipMissingOutputs)
{
    lumo::TimeStampSettings defaults = lumo::timeStampSettings();
    EXPECT_EQ(defaults.enable, 0);
    EXPECT_EQ(defaults.textColour, qRgb(255, 255, 255));
    EXPECT_EQ(defaults.backColour, qRgb(0, 0, 0));
    EXPECT_EQ(defaults.style, 0);
    EXPECT_EQ(defaults.backMode, 2);
    EXPECT_EQ(defaults.x, 10);
    EXPECT_EQ(defaults.y, 5);

    const struct {
        int enable, style, backMode;
        int wantEnable, wantStyle, wantBackMode;
    } cases[] = {{1, 0, 1, 1, 0, 1}, {5, 6, 2, 1, 6, 2}, {0, 7, 0, 0, 1, 2}, {-3, -1, 3, 1, 1, 2}};
    for (const auto& c : cases) {
        lumo::SetTimeStampSettings(c.enable, 300, 1, 2, 3, 4, 255, c.style, c.backMode, -4, 700);
        std::int32_t enable = -1;
        std::int16_t v[10];
        std::fill(std::begin(v), std::end(v), std::int16_t{-1});
        lumo::GetTimeStampSettings({&enable, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]});
        EXPECT_EQ(enable, c.wantEnable);
        // Components keep their low 8 bits (300 -> 44).
        const std::int16_t want[10] = {44, 1, 2, 3, 4, 255, static_cast<std::int16_t>(c.wantStyle),
                                       static_cast<std::int16_t>(c.wantBackMode), -4, 700};
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(v[i], want[i]) << "output " << i + 1;
    }
    std::int16_t y = 0;
    lumo::GetTimeStampSettings({.y = &y});  // the others are null and skipped
    EXPECT_EQ(y, 700);

    EXPECT_EQ(lumo::latticeSettings().enable, 0);
    EXPECT_EQ(lumo::latticeSettings().latticeColour, qRgb(128, 128, 128));
    EXPECT_EQ(lumo::latticeSettings().settingColour, qRgb(255, 255, 0));
    EXPECT_EQ(lumo::latticeSettings().detectionColour, qRgb(255, 0, 0));
    for (const auto& [given, stored] : {std::pair{1, 1}, {0, 0}, {2, 0}, {-1, 0}}) {
        lumo::SetLatticeSettings(given, 1, 2, 3, 4, 5, 6, 7, 8, 9);
        EXPECT_EQ(lumo::latticeSettings().enable, stored) << given;
    }
    EXPECT_EQ(lumo::latticeSettings().detectionColour, qRgb(7, 8, 9));
}

// The stamp's box and text for every layout: in opaque mode the box the
// back colour covers is exactly the text's extent at (x, y) in the stamp
// font; in transparent mode only text pixels change and they lie inside it.
TEST_F(OverlayTest, TimeStampBoxAndTextForEveryStyle)
{
    const char* texts[] = {"2002/12/13 09:05:07.89", "2002/12/13 09:05:07", "13/12/2002 09:05:07",
                           "12/13/2002 09:05:07",    "12/13 09:05:07",      "09:05:07",
                           "09:05"};
    const QFontMetrics metrics(stampFont());
    for (int style = 0; style < 7; ++style) {
        SCOPED_TRACE(texts[style]);
        const QRect want(17, 9, metrics.horizontalAdvance(QString::fromLatin1(texts[style])), metrics.height());

        lumo::SetTimeStampSettings(1, 255, 0, 0, 0, 255, 0, style, 2, want.x(), want.y());
        const QImage opaque = render(320, 240, kStampItem);
        EXPECT_EQ(overlayBox(opaque), want);
        const QRect text = boxOf(opaque, kText);
        EXPECT_TRUE(want.contains(text)) << "text outside its box";
        EXPECT_GT(text.width(), want.width() * 3 / 4) << "text shorter than its layout";
        // Inside the box: only the two colours.
        int other = 0;
        for (int y = want.top(); y <= want.bottom(); ++y)
            for (int x = want.left(); x <= want.right(); ++x) {
                const QColor c = opaque.pixelColor(x, y);
                other += (c != kText && c != kBack) ? 1 : 0;
            }
        EXPECT_EQ(other, 0);

        lumo::SetTimeStampSettings(1, 255, 0, 0, 0, 255, 0, style, 1, want.x(), want.y());
        const QImage transparent = render(320, 240, kStampItem);
        EXPECT_TRUE(boxOf(transparent, kBack).isNull()) << "back colour drawn in transparent mode";
        EXPECT_EQ(overlayBox(transparent), boxOf(transparent, kText));
        EXPECT_EQ(boxOf(transparent, kText), text) << "same text, same pixels";
    }
    EXPECT_EQ(camera->pictureTime().year, 2002);
    EXPECT_EQ(camera->pictureTime().milliseconds, 891);
}

TEST_F(OverlayTest, DisabledStampDrawsNothingAndScaledFramesTakeItInTheShownPicture)
{
    lumo::SetTimeStampSettings(0, 255, 0, 0, 0, 255, 0, 5, 2, 10, 5);
    EXPECT_TRUE(overlayBox(render(320, 240, kStampItem)).isNull());

    // A 352 x 240 frame is shown at 320 x 240; (x, y) are in the shown picture.
    lumo::SetTimeStampSettings(1, 255, 0, 0, 0, 255, 0, 5, 2, 250, 200);
    const QImage shown = render(352, 240, kStampItem);
    ASSERT_EQ(shown.size(), QSize(320, 240));
    const QFontMetrics metrics(stampFont());
    EXPECT_EQ(overlayBox(shown), QRect(250, 200, metrics.horizontalAdvance("09:05:07"), metrics.height()));
}

// 20 x 15 cells over a 320 x 240 frame: 16 x 16 pixels each.
TEST_F(OverlayTest, LatticeMarksCellsOfTheMasksAndDrawsTheGrid)
{
    const QColor grid(0, 0, 255), setting(255, 255, 0), detection(255, 0, 255);
    lumo::SetLatticeSettings(1, 0, 0, 255, 255, 255, 0, 255, 0, 255);
    const std::string comment = kStampItem + maskItem({0, 21}, {21, 299});

    const struct {
        const char* name;
        int type, width, reverse;
        bool drawn;
    } cases[] = {
        {"type 20", 20, 320, 0, true},       {"type 11", 11, 320, 0, true}, {"type 0", 0, 320, 0, false},
        {"scaled frame", 20, 352, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCameraType(c.type);
        const QImage image = render(c.width, 240, comment, c.reverse);
        if (!c.drawn) {
            EXPECT_TRUE(overlayBox(image).isNull());
            continue;
        }
        EXPECT_EQ(camera->motionFields().motionFlag, 1);
        // Cell 0: odd offsets in the setting colour, even offsets untouched.
        EXPECT_EQ(image.pixelColor(1, 1), setting);
        EXPECT_EQ(image.pixelColor(15, 15), setting);
        EXPECT_TRUE(nearColour(image.pixelColor(2, 2), kFrame));
        EXPECT_TRUE(nearColour(image.pixelColor(1, 2), kFrame));
        EXPECT_TRUE(nearColour(image.pixelColor(0, 0), kFrame)) << "no line at 0";
        // Cell 21 (row 1, column 1): detection over setting.
        EXPECT_EQ(image.pixelColor(17, 17), detection);
        // Cell 299: the bottom-right cell.
        EXPECT_EQ(image.pixelColor(305, 225), detection);
        // Cells in no mask stay as they were.
        EXPECT_TRUE(nearColour(image.pixelColor(33, 33), kFrame));
        // Grid lines at 16, 32, ... 320 and 16, 32, ... 240.
        for (int k = 1; k < 20; ++k)
            EXPECT_EQ(image.pixelColor(k * 16, 100), grid) << "vertical " << k;
        for (int k = 1; k < 15; ++k)
            EXPECT_EQ(image.pixelColor(100, k * 16), grid) << "horizontal " << k;
        EXPECT_TRUE(nearColour(image.pixelColor(15, 100), kFrame));
        EXPECT_TRUE(nearColour(image.pixelColor(100, 17), kFrame));
    }

    // Upside down: area cell 0 lands in the bottom-right cell, and detection
    // cell 299 in the top-left one.
    setCameraType(20);
    const QImage turned = render(320, 240, comment, 1);
    EXPECT_EQ(turned.pixelColor(305, 225), setting);
    EXPECT_EQ(turned.pixelColor(1, 1), detection);

    // Disabled: nothing.
    lumo::SetLatticeSettings(0, 0, 0, 255, 255, 255, 0, 255, 0, 255);
    EXPECT_TRUE(overlayBox(render(320, 240, comment)).isNull());
}

TEST(LatticeCells, CellSizeFollowsThePicture)
{
    lumo::resetOverlaySettings();
    lumo::SetLatticeSettings(1, 0, 0, 255, 255, 255, 0, 255, 0, 0);
    lumo::MotionFields motion;
    motion.areaMask[20] = 1;  // row 1, column 0
    for (const auto& [size, cell] : {std::pair{QSize(640, 480), 32}, {QSize(160, 120), 8}}) {
        QImage image(size, QImage::Format_RGB888);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            lumo::DrawLattice(painter, size, lumo::latticeSettings(), motion, false);
        }
        EXPECT_EQ(image.pixelColor(cell, 3), QColor(0, 0, 255)) << cell;
        EXPECT_EQ(image.pixelColor(cell - 1, 3), QColor(Qt::black)) << cell;
        EXPECT_EQ(image.pixelColor(1, cell + 1), QColor(255, 255, 0)) << cell;
        EXPECT_EQ(image.pixelColor(cell - 1, 2 * cell - 1), QColor(255, 255, 0)) << cell;
    }
    lumo::resetOverlaySettings();
}

TEST(LogFontRecord, ByteLayout)
{
    lumo::LogFont f;
    f.height = -13;
    f.width = 0x01020304;
    f.escapement = 5;
    f.orientation = -1;
    f.weight = 700;
    f.italic = 1;
    f.underline = 2;
    f.strikeOut = 3;
    f.charSet = 4;
    f.outPrecision = 5;
    f.clipPrecision = 6;
    f.quality = 7;
    f.pitchAndFamily = 8;
    f.faceName = "DejaVu Sans Mono";
    const auto bytes = lumo::packLogFont(f);
    const std::uint8_t head[28] = {0xF3, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 5, 0, 0, 0, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xBC, 0x02, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 28)), "DejaVu Sans Mono");
    for (std::size_t i = 28 + 16; i < 60; ++i)
        EXPECT_EQ(bytes[i], 0) << i;

    // A face of 32 characters or more keeps 31 and the terminating zero.
    f.faceName = std::string(40, 'A');
    const auto cut = lumo::packLogFont(f);
    EXPECT_EQ(cut[58], 'A');
    EXPECT_EQ(cut[59], 0);
}

TEST_F(OverlayTest, FontRecordDefaultsAndSettingsFileRoundTrip)
{
    // No [TimeStampFont]: a 13-pixel normal fixed-pitch font.
    const lumo::LogFont defaults = camera->timeStampFont().record();
    EXPECT_EQ(defaults.height, -13);
    EXPECT_EQ(defaults.weight, 400);
    EXPECT_EQ(defaults.charSet, 1);
    EXPECT_EQ(defaults.outPrecision, 1);
    EXPECT_EQ(defaults.clipPrecision, 2);
    EXPECT_EQ(defaults.quality, 1);
    EXPECT_EQ(defaults.pitchAndFamily, 1);
    EXPECT_EQ(defaults.faceName, lumo::kDefaultTimeStampFace);
    EXPECT_EQ(QFontInfo(stampFont()).family().toStdString(), lumo::kDefaultTimeStampFace) << "font not installed";
    EXPECT_EQ(QFontInfo(stampFont()).pixelSize(), 13);
    EXPECT_TRUE(QFontInfo(stampFont()).fixedPitch());

    // Choosing a font: the record takes the font really used and all 14 keys
    // go to the settings file, next to what the file held.
    const auto file = lumo::cameraSettingsPath();
    ASSERT_TRUE(platform::profile::writeString(file, "udp", "retry", "300"));
    int asked = 0;
    QFont initialSeen;
    auto choose = [&](const QFont& initial) -> std::optional<QFont> {
        ++asked;
        initialSeen = initial;
        QFont font(lumo::kDefaultTimeStampFace);
        font.setPixelSize(17);
        font.setBold(true);
        font.setItalic(true);
        return font;
    };
    EXPECT_EQ(lumo::ChooseTimeStampFont(camera->timeStampFont(), choose, file), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QFontInfo(initialSeen).pixelSize(), 13);
    const lumo::LogFont chosen = camera->timeStampFont().record();
    EXPECT_EQ(chosen.height, -17);
    EXPECT_EQ(chosen.weight, 700);
    EXPECT_EQ(chosen.italic, 1);
    EXPECT_EQ(chosen.clipPrecision, 2) << "fields the dialog does not set are kept";
    EXPECT_EQ(QFontInfo(stampFont()).pixelSize(), 17);
    EXPECT_EQ(platform::profile::keys(file, "TimeStampFont").size(), 14u);
    EXPECT_EQ(platform::profile::readString(file, "TimeStampFont", "Height"), "-17");
    EXPECT_EQ(platform::profile::readString(file, "TimeStampFont", "Weight"), "700");
    EXPECT_EQ(platform::profile::readString(file, "TimeStampFont", "FaceName"), lumo::kDefaultTimeStampFace);
    EXPECT_EQ(platform::profile::readString(file, "udp", "retry"), "300");

    // Another object reads what was written; the record packs the same.
    CLumoCamera other("overlay-test-2");
    EXPECT_EQ(other.timeStampFont().record(), chosen);
    EXPECT_EQ(other.timeStampFont().packed(), camera->timeStampFont().packed());

    // Cancelled: 1, nothing changes.
    const auto before = kdtest::readFile(file);
    EXPECT_EQ(lumo::ChooseTimeStampFont(camera->timeStampFont(), [](const QFont&) { return std::optional<QFont>(); },
                                        file),
              1);
    EXPECT_EQ(camera->timeStampFont().record(), chosen);
    EXPECT_EQ(kdtest::readFile(file), before);
}

TEST_F(OverlayTest, FontRecordReadsHandWrittenKeys)
{
    const std::string ini = "[TimeStampFont]\r\nHeight=20\r\nWeight=0x2BC\r\nUnderline=1\r\nQuality=4\r\n"
                            "FaceName=DejaVu Sans Mono\r\n";
    kdtest::writeFile(home.path() / "lumo.ini", ini);  // found whatever its spelling
    platform::paths::resetForTests();
    CLumoCamera reader("overlay-test-3");
    const lumo::LogFont r = reader.timeStampFont().record();
    EXPECT_EQ(r.height, 20);
    EXPECT_EQ(r.weight, 700);
    EXPECT_EQ(r.underline, 1);
    EXPECT_EQ(r.quality, 4);
    EXPECT_EQ(r.charSet, 1) << "missing keys read as defaults";
    const QFont font = reader.timeStampFont().font();
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(font.styleStrategy() & QFont::NoAntialias, 0);
}

}  // namespace
