#pragma once
// Test pictures and the real JPEG tools (cjpeg, djpeg, rdjpgcom, ImageMagick
// convert) run as child processes with bounded waits.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace jpegtest {

struct Rgb {
    int r, g, b;
};

// Four horizontal bands: red on top, then green, grey, and blue at the
// bottom. Flat areas survive JPEG with small errors, so the pixels in a band
// (away from its edges) can be compared closely, and the band order shows
// which way up the rows are and which byte is red.
inline Rgb bandColour(int y, int height)
{
    const int band = y * 4 / height;
    switch (band) {
    case 0: return {255, 0, 0};
    case 1: return {0, 255, 0};
    case 2: return {128, 128, 128};
    default: return {0, 0, 255};
    }
}

// True when row y lies at least `margin` rows away from a band edge.
inline bool inBandInterior(int y, int height, int margin)
{
    for (int edge = 1; edge < 4; ++edge) {
        const int boundary = edge * height / 4;
        if (std::abs(y - boundary) < margin || std::abs(y + 1 - boundary) < margin)
            return false;
    }
    return true;
}

inline QImage bandImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        const Rgb c = bandColour(y, height);
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor(c.r, c.g, c.b));
    }
    return image;
}

// Binary PPM (P6) of an image.
inline std::string ppmBytes(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    std::string out = "P6\n" + std::to_string(image.width()) + " " + std::to_string(image.height()) + "\n255\n";
    for (int y = 0; y < image.height(); ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<std::size_t>(image.width()) * 3);
    return out;
}

struct ToolRun {
    bool found = false;     // the tool is installed
    bool finished = false;  // it ended within the time-out
    int exitCode = -1;
    QByteArray out;
};

// Runs an installed tool with an argument vector (no shell), at most
// `timeoutMs`; a tool that does not end in time is killed.
inline ToolRun runTool(const QString& tool, const QStringList& args, int timeoutMs = 20000)
{
    ToolRun run;
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return run;
    run.found = true;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForStarted(5000))
        return run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    return run;
}

inline bool toolInstalled(const QString& tool) { return !QStandardPaths::findExecutable(tool).isEmpty(); }

inline QString qpath(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace jpegtest
