/*
 * Turns an RGB image into a complete JPEG file in memory and splits such a file into its header
 * and its scan. encodeJpeg checks the input, derives the quantisation table and hands both to
 * compress, which alone talks to libjpeg and returns a malloc'ed buffer. libjpeg errors come back
 * by longjmp and end as an empty optional, so callers see neither exceptions nor messages.
 * splitAtScan needs no libjpeg; it walks the marker segments by their lengths.
 */
#include "tools/camsim/jpeg_encoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace camsim {
namespace {

// manager must stay the first member: libjpeg knows only its address, and onError casts that back
// to the whole trap.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's own error_exit ends the process, and a replacement must not return either, so this one
// jumps back to the setjmp in compress.
[[noreturn]] void onError(j_common_ptr cinfo)
{
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    std::longjmp(trap->jump, 1);
}

void ignoreMessage(j_common_ptr) {}

// Runs libjpeg on plain C data only: no object with a destructor lives
// between setjmp and a possible longjmp. Returns the malloc'ed file or null.
unsigned char* compress(const RgbImage& image, const JpegSettings& settings,
                        const unsigned* table, unsigned long* size)
{
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    // The error manager must be in place before jpeg_create_compress, which may already report
    // errors through it.
    cinfo.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = onError;
    trap.manager.output_message = ignoreMessage;
    unsigned char* out = nullptr;
    *size = 0;
    if (setjmp(trap.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        return nullptr;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out, size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs the input colour space and overwrites the other parameters, so the settings below must
    // come after it. jpeg_set_colorspace also resets the JFIF flag and the sampling factors.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, JCS_YCbCr);
    cinfo.write_JFIF_header = settings.jfifApp0 ? TRUE : FALSE;
    cinfo.write_Adobe_marker = FALSE;
    cinfo.JFIF_major_version = 1;
    cinfo.JFIF_minor_version = 1;
    cinfo.density_unit = 0;
    cinfo.X_density = 1;
    cinfo.Y_density = 1;
    cinfo.optimize_coding = FALSE;
    cinfo.arith_code = FALSE;
    cinfo.restart_interval = 0;
    cinfo.restart_in_rows = 0;
    cinfo.dct_method = JDCT_ISLOW;
    // A scale of 100 takes the entries unchanged, so the file carries exactly the table from
    // quantisationTable.
    jpeg_add_quant_table(&cinfo, 0, table, 100, TRUE);
    jpeg_add_quant_table(&cinfo, 1, table, 100, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;
    cinfo.comp_info[0].v_samp_factor = settings.samplingTwoByOne ? 1 : 2;
    for (int c = 1; c < 3; ++c) {
        cinfo.comp_info[c].h_samp_factor = 1;
        cinfo.comp_info[c].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // This place is fixed: jpeg_start_compress has written SOI and APP0, and the remaining headers
    // follow with the first scanline, so the comment lands right behind APP0.
    if (!settings.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, settings.comment.data(),
                          static_cast<unsigned>(settings.comment.size()));
    const int stride = image.width * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&image.pixels[cinfo.next_scanline * static_cast<unsigned>(stride)]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out;
}

}  // namespace

std::array<unsigned, 64> quantisationTable(int qualityValue)
{
    std::array<unsigned, 64> table{};
    const long q = qualityValue < 0 ? 0 : qualityValue;
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            // For q = 62 the first entry has p = 248, which gives 4 with remainder 48 and rounds
            // up to 5. For q = 6 it has p = 24, which gives 0 and is raised to 1, since a
            // quantiser of 0 is not valid.
            const long p = 4L * (u + v + 1) * q;
            long e = p / 50 + (p % 50 >= 25 ? 1 : 0);
            e = e < 1 ? 1 : (e > 255 ? 255 : e);
            table[static_cast<std::size_t>(v * 8 + u)] = static_cast<unsigned>(e);
        }
    }
    return table;
}

std::optional<Bytes> encodeJpeg(const RgbImage& image, const JpegSettings& settings)
{
    // compress addresses rows by width and height without further checks, so the pixel buffer must
    // match them exactly.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3)
        return std::nullopt;
    // A segment's 16-bit length counts its own two bytes, which leaves 65535 - 2 for the text.
    if (settings.comment.size() > 65533)
        return std::nullopt;
    const std::array<unsigned, 64> table = quantisationTable(settings.qualityValue);
    unsigned long size = 0;
    unsigned char* out = compress(image, settings, table.data(), &size);
    if (out == nullptr)
        return std::nullopt;
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

std::optional<JpegParts> splitAtScan(std::span<const std::uint8_t> file)
{
    if (file.size() < 4 || file[0] != 0xff || file[1] != 0xd8 || file[file.size() - 2] != 0xff ||
        file[file.size() - 1] != 0xd9)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 4 <= file.size()) {
        if (file[at] != 0xff)
            return std::nullopt;
        const std::uint8_t marker = file[at + 1];
        const std::size_t length = (static_cast<std::size_t>(file[at + 2]) << 8) | file[at + 3];
        // The length includes its two bytes but not the marker: APP0 at 2 with length 16 ends at 2
        // + 2 + 16 = 20, where the next segment starts.
        const std::size_t end = at + 2 + length;
        // A length below 2 cannot be valid, and a segment must not reach into the EOI marker, or
        // the scan range would be negative.
        if (length < 2 || end > file.size() - 2)
            return std::nullopt;
        if (marker == 0xda) {
            JpegParts parts;
            parts.header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(end));
            parts.scan.assign(file.begin() + static_cast<std::ptrdiff_t>(end), file.end() - 2);
            return parts;
        }
        at = end;
    }
    return std::nullopt;
}

}  // namespace camsim
