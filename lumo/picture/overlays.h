#pragma once
// Picture overlays of the camera control: the time stamp drawn into every
// live picture and, for cameras of types 11 and 20, the motion lattice (the
// cells set for motion detection and the cells where motion was seen).
//
// The time-stamp and lattice settings are one record each for the whole
// process: a setting made through one control applies to every control. They
// are guarded by one process-wide lock, which also serialises replacing a
// time-stamp font.
//
// Each camera object keeps its own time-stamp font record (TimeStampFont),
// loaded from section [TimeStampFont] of the camera control's settings file
// when the object is made and written back there when a font is chosen.

#include "lumo/picture/jfif.h"

#include <QFont>
#include <QRect>
#include <QRgb>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QPainter;
class QSize;

namespace lumo {

// ---- Time stamp ----

inline constexpr int kBackTransparent = 1;
inline constexpr int kBackOpaque = 2;

struct TimeStampSettings {
    int enable = 0;                       // 0 or 1
    QRgb textColour = qRgb(255, 255, 255);
    QRgb backColour = qRgb(0, 0, 0);
    int style = 0;                        // 0 ... 6 (timeStampText)
    int backMode = kBackOpaque;           // kBackTransparent or kBackOpaque
    int x = 10;                           // top-left corner of the text, picture pixels
    int y = 5;
};

// Non-zero enable becomes 1; a style outside 0 ... 6 becomes 1; a back mode
// other than 1 becomes 2; colour components keep their low 8 bits.
void SetTimeStampSettings(int enable, int textRed, int textGreen, int textBlue, int backRed, int backGreen,
                          int backBlue, int style, int backMode, int x, int y);

// The eleven values in the order of SetTimeStampSettings; a null output is
// skipped.
struct TimeStampOutputs {
    std::int32_t* enable = nullptr;
    std::int16_t* textRed = nullptr;
    std::int16_t* textGreen = nullptr;
    std::int16_t* textBlue = nullptr;
    std::int16_t* backRed = nullptr;
    std::int16_t* backGreen = nullptr;
    std::int16_t* backBlue = nullptr;
    std::int16_t* style = nullptr;
    std::int16_t* backMode = nullptr;
    std::int16_t* x = nullptr;
    std::int16_t* y = nullptr;
};
void GetTimeStampSettings(const TimeStampOutputs& out);

// A copy of the process-wide record.
TimeStampSettings timeStampSettings();

// The text of a time in one of the seven layouts (any other style: 1):
//   0 2002/12/13 09:05:07.89 (hundredths, truncated)  1 2002/12/13 09:05:07
//   2 13/12/2002 09:05:07   3 12/13/2002 09:05:07   4 12/13 09:05:07
//   5 09:05:07              6 09:05
QString timeStampText(const SystemTime& time, int style);

// The box the text covers with its top-left corner at (settings.x, y).
QRect timeStampBox(const QString& text, const QFont& font, int x, int y);

// One stamp laid out: its text, its box, and every pixel drawing it may
// change (the box widened by the font's largest overhangs and a margin for
// antialiased edges); all empty when the stamp is disabled. Laying out once
// and drawing the layout measures the text once.
struct TimeStampLayout {
    QString text;
    QRect box;
    QRect area;
    int ascent = 0;
};
TimeStampLayout layoutTimeStamp(const TimeStampSettings& settings, const SystemTime& time, const QFont& font);

// Draws the stamp when enabled: an opaque back mode fills the text's box with
// the back colour first; the text goes in the text colour with its top-left
// corner at (x, y).
void DrawTimeStamp(QPainter& painter, const TimeStampSettings& settings, const SystemTime& time,
                   const QFont& font);
void DrawTimeStamp(QPainter& painter, const TimeStampSettings& settings, const TimeStampLayout& layout,
                   const QFont& font);

// ---- Motion lattice ----

struct LatticeSettings {
    int enable = 0;                       // 0 or 1
    QRgb latticeColour = qRgb(128, 128, 128);
    QRgb settingColour = qRgb(255, 255, 0);
    QRgb detectionColour = qRgb(255, 0, 0);
};

// An enable outside 0 ... 1 becomes 0; components keep their low 8 bits.
void SetLatticeSettings(int enable, int latticeRed, int latticeGreen, int latticeBlue, int settingRed,
                        int settingGreen, int settingBlue, int detectionRed, int detectionGreen,
                        int detectionBlue);
LatticeSettings latticeSettings();

inline constexpr int kLatticeColumns = 20;
inline constexpr int kLatticeRows = 15;

// Draws the lattice over a picture of `picture` size when enabled: cells
// picture / (20 x 15) (integer division); in each set cell of the area mask,
// then of the detection mask, the pixels at odd x and odd y offsets take the
// setting / detection colour (cell i, or 299 - i when `reverse`, at row
// i / 20, column i % 20); then one-pixel grid lines at k x cell width
// (k = 1 ... 20) and k x cell height (k = 1 ... 15) in the lattice colour.
void DrawLattice(QPainter& painter, const QSize& picture, const LatticeSettings& settings,
                 const MotionFields& motion, bool reverse);

// Both records back to their values at start (tests).
void resetOverlaySettings();

// ---- Time-stamp font ----

// The font record with the byte layout hosts read (60 bytes, little-endian):
// height, width, escapement, orientation, weight (32-bit each); italic,
// underline, strike-out, character set, output precision, clip precision,
// quality, pitch and family (a byte each); a 32-byte face name, single-byte
// text, zero-padded (at most 31 characters and the terminating zero).
struct LogFont {
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0,
                 quality = 0, pitchAndFamily = 0;
    std::string faceName;

    friend bool operator==(const LogFont&, const LogFont&) = default;
};
inline constexpr std::size_t kLogFontSize = 60;
inline constexpr std::size_t kFaceNameSize = 32;
std::array<std::uint8_t, kLogFontSize> packLogFont(const LogFont& font);

inline constexpr const char* kTimeStampFontSection = "TimeStampFont";
// The fixed-pitch face used when the settings file names none.
inline constexpr const char* kDefaultTimeStampFace = "DejaVu Sans Mono";

// The record from [TimeStampFont] of `file`; missing keys read as the
// defaults: height -13, weight 400, character set 1, output precision 1, clip
// precision 2, quality 1, pitch and family 1, the rest 0, kDefaultTimeStampFace.
LogFont readTimeStampFont(const std::filesystem::path& file);
// Writes all 14 keys (numbers as decimal text); false when the file cannot
// be written.
bool writeTimeStampFont(const std::filesystem::path& file, const LogFont& font);

// The font a record stands for: a negative height is the character height in
// pixels, a positive one the cell height (taken as the pixel size, 13 when
// 0); weight on the 100 ... 900 scale; qualities other than 4 and 5
// (antialiased) draw without antialiasing.
QFont fontFromLogFont(const LogFont& record);
// The record of a chosen font: height -(pixel size), weight, italic,
// underline, strike-out and the face really used; the other fields from
// `base`.
LogFont logFontFromFont(const QFont& font, const LogFont& base);

// One camera object's time-stamp font: its record and the font made from it.
class TimeStampFont {
public:
    // Loads the record from the camera control's settings file.
    TimeStampFont();

    LogFont record() const;
    QFont font() const;
    std::array<std::uint8_t, kLogFontSize> packed() const { return packLogFont(record()); }

    // Replaces record and font under the font lock (no file is written).
    void replace(const LogFont& record);

private:
    LogFont record_;
    QFont font_;
};

// Asks for a font starting from `initial`; nullopt when cancelled.
using FontChooser = std::function<std::optional<QFont>(const QFont& initial)>;

// Lets `choose` pick a font for `font`: 1 when it was cancelled; else 0 after
// replacing the object's font and writing the record to [TimeStampFont] of
// `settingsFile`.
int ChooseTimeStampFont(TimeStampFont& font, const FontChooser& choose, const std::filesystem::path& settingsFile);

}  // namespace lumo
