#pragma once

// The Debian tools the players' checks compare against (ffmpeg, ffprobe,
// djpeg), run to their end, and the measure of two pictures' likeness.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <optional>

namespace apptest {

// The tool's path, or an empty name when it is not installed.
inline QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QLatin1String(name));
}

// Runs a tool to its end (bounded); its standard output, nullopt on failure.
inline std::optional<QByteArray> runTool(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5000);
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Peak signal-to-noise ratio of a picture against RGB rows of its size; 0
// when the sizes differ.
inline double psnr(const QImage& shown, const QByteArray& rgb)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB888);
    const int rowBytes = a.width() * 3;
    if (rgb.size() != qsizetype{rowBytes} * a.height())
        return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* row = a.constScanLine(y);
        for (int x = 0; x < rowBytes; ++x) {
            const double d = double(row[x]) - double(static_cast<uchar>(rgb[y * rowBytes + x]));
            sum += d * d;
        }
    }
    const double mse = sum / (double(rowBytes) * a.height());
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace apptest
