// JPEG reading from memory over libjpeg.
//
// The library's standard error manager ends the process on a fatal error; ours
// returns to JPEG_Decode's setjmp instead, so a damaged file gives null. The
// source manager hands libjpeg the given bytes once: running out of data and
// skipping past the end are errors, never reads beyond the block.
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Platform/MemoryManager.h"

namespace {

// A progressive file may hold any number of scans, each a pass over the whole
// image; past this many the file is taken as hostile.
constexpr int kMaxScans = 1000;
// 64 pixels a bit: one 8 x 8 block per Huffman code of at least one bit.
constexpr uint64_t kMostPixelsPerByte = 64 * 8;
// Arithmetic coding can spend a ten-thousandth of a bit on a plain block, and
// its decoder reads zeros once a scan's data meet the next marker, so a file
// of a few hundred bytes decodes to any size at all. Past what Huffman coding
// could give from the same bytes, such an image is held to this many pixels.
constexpr uint64_t kMostArithmeticPixelsPastBound = uint64_t(2048) * 2048;

struct ErrorManager {
    jpeg_error_mgr standard;  // first, so libjpeg's pointer is also ours
    std::jmp_buf jump;
};

void OnJpegError(j_common_ptr cinfo) {
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    if (g_pDebugConsole) g_pDebugConsole->Output("JPEG_Decode :: %s\n", text);
    std::longjmp(err->jump, 1);
}
// Warnings (corrupt-data notes the library recovers from) are not shown.
void OnJpegMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        if (g_pDebugConsole) g_pDebugConsole->Output("JPEG_Decode :: more than %d scans\n", kMaxScans);
        std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
    }
}

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}
void SkipInput(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    if (count <= 0) return;
    if (size_t(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}
void TermSource(j_decompress_ptr) {}

// Everything JPEG_Decode owns, kept outside its frame so that a longjmp back
// into it finds the pointers as they were last set.
struct DecodeState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    uint8_t* row;
    uint32_t* pixels;
    bool created;
};

}  // namespace

uint32_t* JPEG_Decode(const void* data, int64_t size, int32_t* width, int32_t* height, bool) {
    if (width) *width = -1;
    if (height) *height = -1;
    if (!data || size < 2) return nullptr;

    DecodeState* s = static_cast<DecodeState*>(MEM_ALLOC_ZERO(sizeof(DecodeState)));
    s->cinfo.err = jpeg_std_error(&s->err.standard);
    s->err.standard.error_exit = OnJpegError;
    s->err.standard.output_message = OnJpegMessage;
    uint32_t* volatile result = nullptr;
    if (setjmp(s->err.jump) == 0) {
        jpeg_create_decompress(&s->cinfo);
        s->created = true;
        s->source.init_source = InitSource;
        s->source.fill_input_buffer = FillInput;
        s->source.skip_input_data = SkipInput;
        s->source.resync_to_restart = jpeg_resync_to_restart;
        s->source.term_source = TermSource;
        s->source.next_input_byte = static_cast<const JOCTET*>(data);
        s->source.bytes_in_buffer = size_t(size);
        s->cinfo.src = &s->source;
        s->progress.progress_monitor = OnProgress;
        s->cinfo.progress = &s->progress;

        int header;
        while ((header = jpeg_read_header(&s->cinfo, TRUE)) == JPEG_HEADER_TABLES_ONLY) {
        }
        if (header != JPEG_HEADER_OK) ERREXIT(&s->cinfo, JERR_INPUT_EOF);
        if (s->cinfo.image_width > uint32_t(kImageMaxSide) || s->cinfo.image_height > uint32_t(kImageMaxSide) ||
            int64_t(s->cinfo.image_width) * s->cinfo.image_height > kImageMaxPixels) {
            ERREXIT(&s->cinfo, JERR_IMAGE_TOO_BIG);
        }
        // Huffman coding spends at least one bit on each 8 x 8 block of a
        // full-size component (its DC code), so a file of n bytes holds at
        // most 512 n pixels; an image larger than that is refused before
        // the decompressor allocates for it. Arithmetic coding has no such
        // floor: see kMostArithmeticPixelsPastBound.
        const bool pastBound =
            uint64_t(s->cinfo.image_width) * s->cinfo.image_height > uint64_t(size) * kMostPixelsPerByte;
        if (!s->cinfo.arith_code && pastBound) {
            if (g_pDebugConsole)
                g_pDebugConsole->Output("JPEG_Decode :: a %u x %u image cannot come from %lld bytes\n",
                                        s->cinfo.image_width, s->cinfo.image_height, static_cast<long long>(size));
            std::longjmp(s->err.jump, 1);
        }
        if (pastBound && uint64_t(s->cinfo.image_width) * s->cinfo.image_height > kMostArithmeticPixelsPastBound) {
            if (g_pDebugConsole)
                g_pDebugConsole->Output(
                    "JPEG_Decode :: an arithmetic-coded %u x %u image from %lld bytes is past the %llu pixels "
                    "allowed to a file that small\n",
                    s->cinfo.image_width, s->cinfo.image_height, static_cast<long long>(size),
                    static_cast<unsigned long long>(kMostArithmeticPixelsPastBound));
            std::longjmp(s->err.jump, 1);
        }
        jpeg_start_decompress(&s->cinfo);
        const int comps = s->cinfo.output_components;
        if (comps != 1 && comps != 3 && comps != 4) ERREXIT(&s->cinfo, JERR_BAD_J_COLORSPACE);
        const uint32_t w = s->cinfo.output_width;
        const uint32_t h = s->cinfo.output_height;
        s->row = static_cast<uint8_t*>(MEM_ALLOC(int64_t(w) * comps));
        s->pixels = static_cast<uint32_t*>(MEM_ALLOC(int64_t(w) * h * 4));
        while (s->cinfo.output_scanline < h) {
            const uint32_t y = s->cinfo.output_scanline;
            JSAMPROW rows[1] = {s->row};
            if (jpeg_read_scanlines(&s->cinfo, rows, 1) != 1) ERREXIT(&s->cinfo, JERR_INPUT_EOF);
            uint32_t* out = s->pixels + size_t(y) * w;
            const uint8_t* in = s->row;
            for (uint32_t x = 0; x < w; ++x, in += comps) {
                if (comps == 1) {
                    out[x] = 0xFF000000u | uint32_t(in[0]) * 0x010101u;
                } else if (comps == 3) {
                    out[x] = 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
                } else {
                    out[x] = uint32_t(in[3]) << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
                }
            }
        }
        jpeg_finish_decompress(&s->cinfo);
        result = s->pixels;
        s->pixels = nullptr;
        if (width) *width = int32_t(w);
        if (height) *height = int32_t(h);
    }
    if (s->created) jpeg_destroy_decompress(&s->cinfo);
    MEM_FREE(s->row);
    MEM_FREE(s->pixels);
    MEM_FREE(s);
    return result;
}
