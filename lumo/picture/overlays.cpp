/*
 * Keeps the process-wide time-stamp and lattice settings, draws both overlays with a QPainter, and
 * converts a time-stamp font between its settings-file text, its packed byte form and a QFont.
 * Setters build a complete record first and swap it in under one lock, while getters hand out
 * copies, so drawing works on a snapshot and needs no lock. A stamp passes from settings and time
 * through layoutTimeStamp to DrawTimeStamp, which must be given the font the layout was measured
 * with. Font records pass through readTimeStampFont and fontFromLogFont on loading, and through
 * logFontFromFont and writeTimeStampFont after a choice.
 */
#include "lumo/picture/overlays.h"

#include "lumo/camera/camera_settings.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_text.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace lumo {

namespace {

// Guards both settings records and every time-stamp font replacement.
std::mutex& overlayLock()
{
    // Made on first use, so it exists before any caller can lock it. The mutex is not recursive:
    // code holding it must not call timeStampSettings(), latticeSettings() or the TimeStampFont
    // accessors, which lock it again.
    static std::mutex lock;
    return lock;
}

// Returns a reference to the shared record itself, so the caller must hold overlayLock() for as
// long as it uses the reference.
TimeStampSettings& stampRecord()
{
    static TimeStampSettings record;
    return record;
}

LatticeSettings& latticeRecord()
{
    static LatticeSettings record;
    return record;
}

// Masking wraps out-of-range values instead of clamping them: 300 becomes 44 and -1 becomes 255.
QRgb rgb(int red, int green, int blue)
{
    return qRgb(red & 0xFF, green & 0xFF, blue & 0xFF);
}

std::int16_t component(int value)
{
    return static_cast<std::int16_t>(value);
}

}  // namespace

// The record is normalised in a local before the lock is taken, so a reader sees either the whole
// old record or the whole new one.
void SetTimeStampSettings(int enable, int textRed, int textGreen, int textBlue, int backRed, int backGreen,
                          int backBlue, int style, int backMode, int x, int y)
{
    TimeStampSettings s;
    s.enable = enable != 0 ? 1 : 0;
    s.textColour = rgb(textRed, textGreen, textBlue);
    s.backColour = rgb(backRed, backGreen, backBlue);
    // The fallback is style 1, not the record's initial style 0: both -1 and 7 give 1.
    s.style = (style < 0 || style > 6) ? 1 : style;
    s.backMode = backMode == kBackTransparent ? kBackTransparent : kBackOpaque;
    s.x = x;
    s.y = y;
    std::lock_guard lock(overlayLock());
    stampRecord() = s;
}

TimeStampSettings timeStampSettings()
{
    std::lock_guard lock(overlayLock());
    return stampRecord();
}

void GetTimeStampSettings(const TimeStampOutputs& out)
{
    // One snapshot feeds all outputs, so they belong to the same Set call, and the caller's slots
    // are written after the lock is released.
    const TimeStampSettings s = timeStampSettings();
    auto put = [](std::int16_t* slot, int value) {
        if (slot)
            *slot = component(value);
    };
    if (out.enable)
        *out.enable = s.enable;
    put(out.textRed, qRed(s.textColour));
    put(out.textGreen, qGreen(s.textColour));
    put(out.textBlue, qBlue(s.textColour));
    put(out.backRed, qRed(s.backColour));
    put(out.backGreen, qGreen(s.backColour));
    put(out.backBlue, qBlue(s.backColour));
    put(out.style, s.style);
    put(out.backMode, s.backMode);
    put(out.x, s.x);
    put(out.y, s.y);
}

// Style 1 has no case of its own and shares the default branch with unknown styles. snprintf
// bounds the write to the buffer and always terminates it.
QString timeStampText(const SystemTime& t, int style)
{
    char text[64];
    const int year = t.year, month = t.month, day = t.day, hour = t.hour, minute = t.minute, second = t.second;
    switch (style) {
    case 0:
        // Integer division drops the last digit of the milliseconds: 897 prints as 89 and 5 prints
        // as 00.
        std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d.%02d", year, month, day, hour, minute, second,
                      t.milliseconds / 10);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d:%02d", day, month, year, hour, minute, second);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%02d/%02d/%d %02d:%02d:%02d", month, day, year, hour, minute, second);
        break;
    case 4:
        std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d:%02d", month, day, hour, minute, second);
        break;
    case 5:
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", hour, minute, second);
        break;
    case 6:
        std::snprintf(text, sizeof text, "%02d:%02d", hour, minute);
        break;
    default:
        std::snprintf(text, sizeof text, "%d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
        break;
    }
    return QString::fromLatin1(text);
}

// The height is the font's line height, so it does not vary with the text. layoutTimeStamp
// measures its box the same way, and the two must stay in step.
QRect timeStampBox(const QString& text, const QFont& font, int x, int y)
{
    const QFontMetrics metrics(font);
    return QRect(x, y, metrics.horizontalAdvance(text), metrics.height());
}

TimeStampLayout layoutTimeStamp(const TimeStampSettings& settings, const SystemTime& time, const QFont& font)
{
    TimeStampLayout layout;
    // A disabled stamp returns the default layout, whose empty text in turn makes DrawTimeStamp do
    // nothing.
    if (!settings.enable)
        return layout;
    layout.text = timeStampText(time, settings.style);
    const QFontMetrics metrics(font);
    layout.box = QRect(settings.x, settings.y, metrics.horizontalAdvance(layout.text), metrics.height());
    layout.ascent = metrics.ascent();
    // Glyphs may reach past their advance by the font's bearings (negative
    // when they do); edges are antialiased.
    constexpr int kMargin = 2;
    // Only a negative bearing widens the area: -3 gives 2 + 3 = 5 pixels, while +1 leaves the
    // plain margin of 2.
    const int left = kMargin - std::min(0, metrics.minLeftBearing());
    const int right = kMargin - std::min(0, metrics.minRightBearing());
    layout.area = layout.box.adjusted(-left, -kMargin, right, kMargin);
    return layout;
}

// Measures the text on every call; a caller that already has the layout should use the other
// overload.
void DrawTimeStamp(QPainter& painter, const TimeStampSettings& settings, const SystemTime& time, const QFont& font)
{
    DrawTimeStamp(painter, settings, layoutTimeStamp(settings, time, font), font);
}

void DrawTimeStamp(QPainter& painter, const TimeStampSettings& settings, const TimeStampLayout& layout,
                   const QFont& font)
{
    if (!settings.enable || layout.text.isEmpty())
        return;
    // Save and restore keep the font, pen and background mode set here from leaking into the
    // caller's later drawing.
    painter.save();
    // The fill must come before the text or it would cover it. It uses the box, not the wider
    // area, so overhanging glyph edges lie outside the filled part.
    if (settings.backMode != kBackTransparent)
        painter.fillRect(layout.box, QColor(settings.backColour));
    painter.setFont(font);
    painter.setPen(QColor(settings.textColour));
    painter.setBackgroundMode(Qt::TransparentMode);
    // drawText at a point takes the baseline, not the top edge, hence the ascent: a box top of 5
    // and an ascent of 12 put the baseline at 17.
    painter.drawText(QPoint(layout.box.left(), layout.box.top() + layout.ascent), layout.text);
    painter.restore();
}

void SetLatticeSettings(int enable, int latticeRed, int latticeGreen, int latticeBlue, int settingRed,
                        int settingGreen, int settingBlue, int detectionRed, int detectionGreen, int detectionBlue)
{
    LatticeSettings s;
    // Stricter than the time stamp's enable: 2 switches the lattice off here, whereas it would
    // switch the stamp on.
    s.enable = (enable == 0 || enable == 1) ? enable : 0;
    s.latticeColour = rgb(latticeRed, latticeGreen, latticeBlue);
    s.settingColour = rgb(settingRed, settingGreen, settingBlue);
    s.detectionColour = rgb(detectionRed, detectionGreen, detectionBlue);
    std::lock_guard lock(overlayLock());
    latticeRecord() = s;
}

LatticeSettings latticeSettings()
{
    std::lock_guard lock(overlayLock());
    return latticeRecord();
}

void DrawLattice(QPainter& painter, const QSize& picture, const LatticeSettings& settings,
                 const MotionFields& motion, bool reverse)
{
    if (!settings.enable)
        return;
    // Division drops the remainder. A 650-pixel width gives 32-pixel cells, so the lattice spans
    // 640 pixels and the last 10 columns carry no cells.
    const int cw = picture.width() / kLatticeColumns;
    const int ch = picture.height() / kLatticeRows;
    constexpr int kCells = kLatticeColumns * kLatticeRows;

    // Every other pixel of a marked cell, so the picture shows through.
    auto markCells = [&](const std::array<std::uint8_t, 300>& mask, QRgb colour) {
        const QColor c(colour);
        for (int i = 0; i < kCells; ++i) {
            if (!mask[static_cast<std::size_t>(i)])
                continue;
            // Reversing turns the lattice by 180 degrees: cell 0 becomes 299, which is row 14,
            // column 19, or (608, 448) in a 640 x 480 picture.
            const int index = reverse ? kCells - 1 - i : i;
            const int left = (index % kLatticeColumns) * cw;
            const int top = (index / kLatticeColumns) * ch;
            // Starting at offset 1 keeps the marks off the grid lines, which lie at offset 0 of a
            // cell. A 32 x 32 cell gets 16 x 16 single-pixel marks.
            for (int dy = 1; dy < ch; dy += 2)
                for (int dx = 1; dx < cw; dx += 2)
                    painter.fillRect(left + dx, top + dy, 1, 1, c);
        }
    };
    markCells(motion.areaMask, settings.settingColour);
    // Drawn second on the same pixel positions, so a cell set in both masks shows the detection
    // colour.
    markCells(motion.detectionMask, settings.detectionColour);

    const QColor grid(settings.latticeColour);
    for (int k = 1; k <= kLatticeColumns; ++k)
        painter.fillRect(k * cw, 0, 1, picture.height(), grid);
    for (int k = 1; k <= kLatticeRows; ++k)
        painter.fillRect(0, k * ch, picture.width(), 1, grid);
}

void resetOverlaySettings()
{
    // One lock covers both resets. Fonts held by TimeStampFont objects are not affected.
    std::lock_guard lock(overlayLock());
    stampRecord() = TimeStampSettings{};
    latticeRecord() = LatticeSettings{};
}

// ---- Time-stamp font ----

std::array<std::uint8_t, kLogFontSize> packLogFont(const LogFont& f)
{
    // Zero-filled at the start, which supplies the padding and the terminator after the face name.
    std::array<std::uint8_t, kLogFontSize> out{};
    std::size_t pos = 0;
    for (const std::int32_t value : {f.height, f.width, f.escapement, f.orientation, f.weight}) {
        // Shifting the unsigned value writes the low byte first on any host: -13 is stored as F3
        // FF FF FF.
        const auto u = static_cast<std::uint32_t>(value);
        for (int b = 0; b < 4; ++b)
            out[pos++] = static_cast<std::uint8_t>(u >> (8 * b));
    }
    for (const std::uint8_t value : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision,
                                     f.clipPrecision, f.quality, f.pitchAndFamily})
        out[pos++] = value;
    // The face is single-byte text: characters outside Latin-1 become '?'.
    const QByteArray face = QString::fromStdString(f.faceName).toLatin1();
    // The numbers take 5 x 4 + 8 = 28 bytes, so the face starts at offset 28. At most 31 bytes are
    // copied, leaving byte 59 zero.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(face.size()), kFaceNameSize - 1);
    std::memcpy(out.data() + pos, face.constData(), n);
    return out;
}

namespace {

struct IntKey {
    const char* name;
    int def;
};

// Holds the settings-file key and default of each numeric field. The order is binding, because
// forEachIntField pairs entries with fields by position: five 32-bit fields, then eight byte
// fields.
constexpr IntKey kIntKeys[] = {
    {"Height", -13},      {"Width", 0},          {"Escapement", 0},     {"Orientation", 0},
    {"Weight", 400},      {"Italic", 0},         {"Underline", 0},      {"StrikeOut", 0},
    {"CharSet", 1},       {"OutPrecision", 1},   {"ClipPrecision", 2},  {"Quality", 1},
    {"PitchAndFamily", 1},
};

// The record's fields in the order of kIntKeys.
template <class Visit>
void forEachIntField(LogFont& f, Visit visit)
{
    std::int32_t* wide[] = {&f.height, &f.width, &f.escapement, &f.orientation, &f.weight};
    std::uint8_t* narrow[] = {&f.italic,       &f.underline,     &f.strikeOut, &f.charSet,
                              &f.outPrecision, &f.clipPrecision, &f.quality,   &f.pitchAndFamily};
    std::size_t k = 0;
    for (std::int32_t* field : wide)
        visit(kIntKeys[k++], *field);
    for (std::uint8_t* field : narrow)
        visit(kIntKeys[k++], *field);
}

// Limits the name to 31 bytes, which with a terminating zero fills the 32-byte face field.
std::string cutFaceName(std::string face)
{
    if (face.size() > kFaceNameSize - 1)
        face.resize(kFaceNameSize - 1);
    return face;
}

}  // namespace

LogFont readTimeStampFont(const std::filesystem::path& file)
{
    const platform::ProfileText text = platform::profile::load(file);
    LogFont f;
    forEachIntField(f, [&](const IntKey& key, auto& field) {
        const std::optional<std::string> value = text.value(kTimeStampFontSection, key.name);
        // A key that is present but empty counts as missing and takes its default.
        const int number = value && !value->empty() ? platform::profile::parseInt(*value) : key.def;
        field = static_cast<std::remove_reference_t<decltype(field)>>(number);
    });
    const std::optional<std::string> face = text.value(kTimeStampFontSection, "FaceName");
    f.faceName = cutFaceName(face && !face->empty() ? *face : std::string(kDefaultTimeStampFace));
    return f;
}

bool writeTimeStampFont(const std::filesystem::path& file, const LogFont& font)
{
    // forEachIntField hands out mutable references, so it needs a copy of the const argument.
    LogFont f = font;
    return platform::profile::update(file, [&](platform::ProfileText& text) {
        bool ok = true;
        forEachIntField(f, [&](const IntKey& key, auto& field) {
            // set() stands before `&& ok` so that it still runs after an earlier key has failed;
            // swapping the operands would skip the remaining keys.
            ok = text.set(kTimeStampFontSection, key.name, std::to_string(static_cast<int>(field))) && ok;
        });
        return text.set(kTimeStampFontSection, "FaceName", f.faceName) && ok;
    });
}

QFont fontFromLogFont(const LogFont& r)
{
    QFont font(QString::fromStdString(r.faceName));
    font.setStyleHint(QFont::Monospace);
    // Both signs of height end up as a pixel size: -13 gives 13, 16 gives 16, and 0 falls back to
    // 13 below.
    const int pixels = r.height < 0 ? -r.height : r.height;
    font.setPixelSize(pixels > 0 ? pixels : 13);
    // A weight of 0 or less means 400; larger values are capped, so 1200 becomes 1000.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(r.weight > 0 ? r.weight : 400, 1, 1000)));
    font.setItalic(r.italic != 0);
    font.setUnderline(r.underline != 0);
    font.setStrikeOut(r.strikeOut != 0);
    font.setStyleStrategy(r.quality == 4 || r.quality == 5 ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

// Size and face come from QFontInfo, which describes the font Qt matched, so a size chosen in
// points still yields pixels. The negative height converts back to the same pixel size in
// fontFromLogFont.
LogFont logFontFromFont(const QFont& font, const LogFont& base)
{
    const QFontInfo info(font);
    LogFont r = base;
    r.height = -info.pixelSize();
    r.weight = font.weight();
    r.italic = font.italic() ? 1 : 0;
    r.underline = font.underline() ? 1 : 0;
    r.strikeOut = font.strikeOut() ? 1 : 0;
    r.faceName = cutFaceName(info.family().toStdString());
    return r;
}

// font_ is built from record_, which relies on record_ being declared first in the class.
TimeStampFont::TimeStampFont() : record_(readTimeStampFont(cameraSettingsPath())), font_(fontFromLogFont(record_)) {}

LogFont TimeStampFont::record() const
{
    std::lock_guard lock(overlayLock());
    return record_;
}

QFont TimeStampFont::font() const
{
    std::lock_guard lock(overlayLock());
    return font_;
}

void TimeStampFont::replace(const LogFont& record)
{
    // The font is built before locking, so the lock covers just the two assignments that keep
    // record and font matched.
    QFont font = fontFromLogFont(record);
    std::lock_guard lock(overlayLock());
    record_ = record;
    font_ = std::move(font);
}

int ChooseTimeStampFont(TimeStampFont& font, const FontChooser& choose, const std::filesystem::path& settingsFile)
{
    // An empty chooser counts as a cancel. font() returns a copy and releases the lock, so
    // overlays can still be drawn while the chooser runs.
    const std::optional<QFont> chosen = choose ? choose(font.font()) : std::nullopt;
    if (!chosen)
        return 1;
    // The current record serves as the base, so fields a QFont does not supply here, such as
    // character set and quality, carry over.
    const LogFont record = logFontFromFont(*chosen, font.record());
    font.replace(record);
    writeTimeStampFont(settingsFile, record);
    return 0;
}

}  // namespace lumo
