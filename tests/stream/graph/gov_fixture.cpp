/*
 * Makes test video in the layout of a camera's stream, together with the pictures a decoder should
 * produce from it. makeStream() has ffmpeg encode a generated pattern and then decode the same
 * file, cuts the encoded bytes into planes, and gathers them into groups that each begin with a
 * header from cameraHeader(). planesOf() takes such a group apart again, and psnr() measures how
 * close a decoded picture is to its reference. The header is 26 bytes long, a length planesOf()
 * skips blindly, so the two must change together.
 */
#include "gov_fixture.h"

#include "platform/process/child_process.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace kdtest::gov {

namespace {

bool run(const std::vector<std::string>& args, std::string* error)
{
    platform::ChildProcess ffmpeg;
    // Covers the returns below that leave while the process may still be running.
    ffmpeg.setKillOnDestroy(true);
    if (!ffmpeg.start("ffmpeg", args)) {
        if (error)
            *error = "cannot start ffmpeg: " + ffmpeg.error();
        return false;
    }
    if (!ffmpeg.waitFor(std::chrono::seconds(60))) {
        ffmpeg.terminate();
        if (error)
            *error = "ffmpeg took too long";
        return false;
    }
    // A process without an exit code counts as failed.
    if (ffmpeg.exitCode().value_or(-1) != 0) {
        if (error)
            *error = "ffmpeg failed";
        return false;
    }
    return true;
}

// A file that cannot be opened gives an empty result and no error; makeStream() notices it when it
// compares the counts.
Bytes readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool startCodeAt(const Bytes& b, std::size_t i)
{
    // Asks for a fourth byte after the 0, 0, 1 prefix, so callers may read the code's type at i +
    // 3 without a check of their own.
    return i + 3 < b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1;
}

}  // namespace

Bytes cameraHeader(std::uint8_t rateByte, std::uint8_t widthByte, std::uint8_t heightByte, int govIndex)
{
    // Video object and video object layer header (19 bytes), then the group
    // header: start code, a time code of 0 h 0 min and govIndex % 60 s, closed
    // group 0, broken link 0, and the stuffing up to the byte boundary.
    const int seconds = govIndex % 60;
    // The fields fill 24 bits: 5 for hours, 6 for minutes, a marker bit, 6 for seconds, the two
    // flags and four stuffing bits. For govIndex 61 the seconds are 1, which gives 0x001047 and
    // the bytes 00 10 47.
    const std::uint32_t bits = (0u << 19) | (0u << 13) | (1u << 12) | (static_cast<std::uint32_t>(seconds) << 6)
                               | (0u << 5) | (0u << 4) | 0x7u;
    return {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x21, 0x00, 0xC4, 0x8D, 0x08, 0x00,
            rateByte, widthByte, 0x04, heightByte, 0x14, 0x63,
            0x00, 0x00, 0x01, 0xB3,
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits)};
}

std::vector<Bytes> planesOf(const Bytes& gov)
{
    std::vector<Bytes> planes;
    if (gov.size() <= 26)
        return planes;
    const Bytes body(gov.begin() + 26, gov.end());
    std::size_t start = 0;
    // Starts at 1 because the code at 0 opens the first plane and must not close an empty one.
    // With plane codes at 0, 100 and 250 in 300 bytes, the loop cuts off 0–99 and 100–249, and the
    // rest follows after it.
    for (std::size_t i = 1; i + 3 < body.size(); ++i) {
        if (startCodeAt(body, i) && body[i + 3] == 0xB6) {
            planes.emplace_back(body.begin() + static_cast<long>(start), body.begin() + static_cast<long>(i));
            start = i;
        }
    }
    planes.emplace_back(body.begin() + static_cast<long>(start), body.end());
    return planes;
}

std::optional<Stream> makeStream(const std::filesystem::path& folder, const StreamParams& params, std::string* error)
{
    const std::string size = std::to_string(params.width) + "x" + std::to_string(params.height);
    const std::string name = "testsrc-" + size + "-" + std::to_string(params.rate);
    const auto stem = folder / (params.filter.empty() ? name : name + "-filtered");
    const std::string source = "testsrc=size=" + size + ":rate=" + std::to_string(params.rate)
                               + (params.filter.empty() ? "" : "," + params.filter);
    const auto m4v = stem.string() + ".m4v";
    const auto raw = stem.string() + ".bgra";
    // One encoder thread: with slice threads the encoder writes resync
    // markers, which the camera's layer header says are absent.
    if (!run({"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
              source, "-frames:v",
              std::to_string(params.frames), "-threads", "1", "-c:v", "mpeg4", "-profile:v", "0", "-bf", "0", "-g",
              std::to_string(params.govLength), "-q:v", std::to_string(params.quality), "-flags", "+bitexact",
              "-fflags", "+bitexact", "-f", "m4v", m4v},
             error))
        return std::nullopt;
    // The references come from decoding the encoded file, not from the original pattern, so
    // encoding losses do not count against the decoder under test.
    if (!run({"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", m4v, "-f", "rawvideo", "-pix_fmt",
              "bgra", raw},
             error))
        return std::nullopt;
    const Bytes es = readAll(m4v);
    const Bytes pixels = readAll(raw);

    Stream stream;
    stream.params = params;
    // Every plane runs from its start code to the next start code of any
    // kind (the encoder's own headers before each intra plane are dropped).
    std::vector<std::size_t> codes;
    for (std::size_t i = 0; i + 3 < es.size(); ++i)
        if (startCodeAt(es, i))
            codes.push_back(i);
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const std::size_t at = codes[k];
        if (es[at + 3] != 0xB6)
            continue;
        const std::size_t end = k + 1 < codes.size() ? codes[k + 1] : es.size();
        stream.planes.emplace_back(es.begin() + static_cast<long>(at), es.begin() + static_cast<long>(end));
        // The top two bits after the start code give the coding type, and 0 means intra: 0x10 is
        // intra, 0x50 is predicted. A plane cut off before that byte counts as not intra.
        stream.intra.push_back(at + 4 < es.size() && (es[at + 4] >> 6) == 0);
    }
    const std::size_t frameBytes = static_cast<std::size_t>(params.width) * params.height * 4;
    // Later steps index planes and pixels by frame number, so both totals must match exactly.
    if (stream.planes.size() != static_cast<std::size_t>(params.frames)
        || pixels.size() != frameBytes * params.frames) {
        if (error)
            *error = "ffmpeg made " + std::to_string(stream.planes.size()) + " planes and "
                     + std::to_string(pixels.size() / frameBytes) + " pictures";
        return std::nullopt;
    }
    for (int f = 0; f < params.frames; ++f) {
        // Format_RGB32 lies in memory as blue, green, red and a fill byte on little-endian
        // machines, which is ffmpeg's bgra order, so rows are copied unchanged. Without B planes,
        // picture f belongs to plane f.
        QImage picture(params.width, params.height, QImage::Format_RGB32);
        const std::uint8_t* src = pixels.data() + frameBytes * f;
        for (int y = 0; y < params.height; ++y)
            std::copy_n(src + static_cast<std::size_t>(y) * params.width * 4, params.width * 4, picture.scanLine(y));
        stream.reference.push_back(picture);
    }
    const std::uint8_t rateByte = params.rate >= 30 ? 0xF5 : params.rate >= 15 ? 0x7D : 0x3D;
    // The header holds the width in units of 32 and the height in units of 8, so 640 x 480 becomes
    // 20 and 60. Sizes that are not multiples lose the remainder.
    const std::uint8_t widthByte = static_cast<std::uint8_t>(params.width / 32);
    const std::uint8_t heightByte = static_cast<std::uint8_t>(params.height / 8);
    for (std::size_t p = 0; p < stream.planes.size(); ++p) {
        // Each intra plane opens a new group, numbered by the groups made so far; predicted planes
        // join the group before them. I P P I P gives groups of three and two planes.
        if (stream.intra[p])
            stream.govs.push_back(cameraHeader(rateByte, widthByte, heightByte, static_cast<int>(stream.govs.size())));
        if (stream.govs.empty()) {
            if (error)
                *error = "the stream does not begin with an intra plane";
            return std::nullopt;
        }
        stream.govs.back().insert(stream.govs.back().end(), stream.planes[p].begin(), stream.planes[p].end());
    }
    return stream;
}

double psnr(const QImage& a, const QImage& b)
{
    // Pictures that cannot be compared score 0, the worst result, so a minimum check fails on
    // them.
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures would divide by zero, so they get a fixed 99. An error of 1 in every
    // channel gives a mean of 1 and about 48.1 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace kdtest::gov
