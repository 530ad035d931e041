#include "platform/jpeg/row_decoder.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <memory>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace platform::jpeg::detail {

namespace {

// As TurboJPEG's scan limit: crafted progressive files cannot take unbounded
// time.
constexpr int kMaxScans = 500;
// Rows asked for per call; the decoder hands out at most one row group.
constexpr int kBatch = 16;

constexpr J_COLOR_SPACE kRgb32 = std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool warned;
};

ErrorManager& errorsOf(j_common_ptr cinfo) { return *reinterpret_cast<ErrorManager*>(cinfo->err); }

[[noreturn]] void errorExit(j_common_ptr cinfo) { std::longjmp(errorsOf(cinfo).jump, 1); }

// Warnings (level -1) make the decode fail at its end; trace messages are
// dropped. Nothing is printed.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        errorsOf(cinfo).warned = true;
}

void outputMessage(j_common_ptr) {}

void progressMonitor(j_common_ptr cinfo)
{
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        std::longjmp(errorsOf(cinfo).jump, 1);
}

// A decompressor for one file. None is kept for the next file: a
// decompressor keeps the Huffman and quantization tables of the files it has
// read, and a file that uses a table it does not define would decode with a
// table of an earlier file (so that one damaged frame could spoil the frames
// after it).
struct Decompressor {
    Decompressor()
    {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = errorExit;
        errors.pub.emit_message = emitMessage;
        errors.pub.output_message = outputMessage;
        errors.warned = false;
        progress.progress_monitor = progressMonitor;
        if (setjmp(errors.jump))
            return;  // no memory for the decompressor: `made` stays false
        jpeg_create_decompress(&cinfo);
        cinfo.progress = &progress;
        made = true;
    }
    ~Decompressor()
    {
        if (made)
            jpeg_destroy_decompress(&cinfo);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool made = false;
};

}  // namespace

bool decodeRgb32Rows(std::span<const std::uint8_t> file, int width, int height, const RowTarget& rowFor,
                   const RowsDone& done)
{
    if (file.empty() || file.size() > std::numeric_limits<unsigned long>::max() || width < 1 || height < 1)
        return false;
    // On the heap, so that what the decoder changes in it keeps its value
    // after the jump back from an error.
    const auto decompressor = std::make_unique<Decompressor>();
    if (!decompressor->made)
        return false;
    jpeg_decompress_struct* cinfo = &decompressor->cinfo;
    // Between here and the end only trivially destructible objects are made
    // in this frame, so the jump back from an error skips no destructor; the
    // callbacks run to their end before the decoder is called again. The
    // decompressor is destroyed on every way out.
    if (setjmp(decompressor->errors.jump))
        return false;
    jpeg_mem_src(cinfo, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK || cinfo->image_width != static_cast<JDIMENSION>(width)
        || cinfo->image_height != static_cast<JDIMENSION>(height))
        return false;
    // 0xffRRGGBB as a 32-bit value: blue first in memory on this machine
    // (the filler byte is written as 0xFF).
    cinfo->out_color_space = kRgb32;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 4 || cinfo->output_width != static_cast<JDIMENSION>(width)
        || cinfo->output_height != static_cast<JDIMENSION>(height))
        return false;
    JSAMPROW rows[kBatch];
    while (cinfo->output_scanline < cinfo->output_height) {
        const int first = static_cast<int>(cinfo->output_scanline);
        const int count = std::min(kBatch, height - first);
        for (int i = 0; i < count; ++i)
            rows[i] = rowFor(first + i);
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, static_cast<JDIMENSION>(count));
        if (got == 0)  // cannot happen with data in memory, but would loop
            return false;
        done(first, static_cast<int>(got));
    }
    jpeg_finish_decompress(cinfo);
    return !decompressor->errors.warned;
}

}  // namespace platform::jpeg::detail
