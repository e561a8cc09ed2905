/*
 * Decodes a JPEG into rows of samples through libjpeg, pulling compressed bytes from a callback as
 * they are needed. start() creates the decompressor and reads the header, next_row() then yields
 * one row per call, and finish() tears it down. The libjpeg callbacks reach the same State through
 * client_data, so input, messages and the error jump all meet there. A fatal error jumps back to
 * the wrapper that made the call, which then returns false.
 */
#include "ps/filters/dct_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace pellix::ps {

// libjpeg reports fatal errors through a routine that must not return: it
// jumps back to the call into libjpeg that failed. The structures below are
// plain, so no C++ destructor is skipped by the jump.
struct DCTDecoder::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    std::jmp_buf on_error{};

    ChunkSource next_chunk;
    MessageSink message;
    CopySink copy;

    // True while cinfo holds libjpeg memory that finish() must release.
    bool created = false;
    bool started = false;
    bool ended = false;
    bool any_input = false;
    bool warned_end = false;
    std::vector<uint8_t> row;
    // Kept here because libjpeg reads these bytes after fill_input_buffer has returned.
    JOCTET end_of_image[2] = {0xFF, JPEG_EOI};
    std::string last_error;
};

namespace {

DCTDecoder::State& state_of(j_common_ptr cinfo) {
    return *static_cast<DCTDecoder::State*>(cinfo->client_data);
}

std::string libjpeg_text(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    return text;
}

[[noreturn]] void on_fatal_error(j_common_ptr cinfo) {
    DCTDecoder::State& s = state_of(cinfo);
    s.last_error = libjpeg_text(cinfo);
    s.message("ERROR-DCTDecode: " + s.last_error);
    // The jump needs a wrapper that is still running, so each one calls setjmp anew before
    // entering libjpeg.
    std::longjmp(s.on_error, 1);
}

void on_message(j_common_ptr cinfo, int level) {
    // Level -1 is a warning; higher levels are trace output.
    if (level < 0)
        state_of(cinfo).message("WARNING-DCTDecode: " + libjpeg_text(cinfo));
}

// Nothing to prepare: bytes_in_buffer starts at 0, so the first read already goes to
// fill_input_buffer.
void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr cinfo) {
    DCTDecoder::State& s = state_of(reinterpret_cast<j_common_ptr>(cinfo));
    std::span<const uint8_t> chunk = s.next_chunk();
    if (chunk.empty()) {
        if (!s.any_input) {
            s.message("ERROR-DCTDecode: Empty JPEG input");
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        }
        // A cut file: let libjpeg finish what it has, as if the image ended.
        // libjpeg asks again for every missing block; say so once.
        if (!s.warned_end) {
            s.warned_end = true;
            WARNMS(cinfo, JWRN_JPEG_EOF);
        }
        s.source.next_input_byte = s.end_of_image;
        s.source.bytes_in_buffer = 2;
        return TRUE;
    }
    s.any_input = true;
    if (s.copy)
        s.copy(chunk);
    // libjpeg reads the chunk in place, so its bytes must stay valid until next_chunk is called
    // again.
    s.source.next_input_byte = chunk.data();
    s.source.bytes_in_buffer = chunk.size();
    return TRUE;
}

// A skip may span chunks: with count 10 and 4 bytes buffered, 4 are dropped, a refill follows and
// the other 6 come from it. On a cut file each refill supplies the two marker bytes, so the loop
// still ends.
void skip_input_data(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr& src = *cinfo->src;
    while (count > 0) {
        if (src.bytes_in_buffer == 0) {
            (*src.fill_input_buffer)(cinfo);
            continue;
        }
        std::size_t step = std::min<std::size_t>(static_cast<std::size_t>(count), src.bytes_in_buffer);
        src.next_input_byte += step;
        src.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void term_source(j_decompress_ptr) {}

// Each of these runs one libjpeg step under the error jump; they hold no
// C++ objects that a jump would skip.
bool create_decompressor(DCTDecoder::State& s) {
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = on_fatal_error;
    s.errors.emit_message = on_message;
    s.cinfo.client_data = &s;
    if (setjmp(s.on_error))
        return false;
    // This call clears cinfo except for err and client_data, so those two are set before it and
    // src after it.
    jpeg_create_decompress(&s.cinfo);
    // Set before the header is read, so that finish() also releases the object after a bad header.
    s.created = true;
    s.source.init_source = init_source;
    s.source.fill_input_buffer = fill_input_buffer;
    s.source.skip_input_data = skip_input_data;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = term_source;
    s.cinfo.src = &s.source;
    jpeg_read_header(&s.cinfo, TRUE);
    jpeg_start_decompress(&s.cinfo);
    return true;
}

bool read_one_row(DCTDecoder::State& s, JDIMENSION& got) {
    if (setjmp(s.on_error))
        return false;
    JSAMPROW rows[1] = {s.row.data()};
    got = jpeg_read_scanlines(&s.cinfo, rows, 1);
    return true;
}

bool finish_decompressor(DCTDecoder::State& s) {
    if (setjmp(s.on_error))
        return false;
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

}  // namespace

DCTDecoder::DCTDecoder(ChunkSource source, MessageSink messages, CopySink copy)
    : state_(std::make_unique<State>()) {
    state_->next_chunk = std::move(source);
    state_->message = std::move(messages);
    state_->copy = std::move(copy);
}

// finish() may still read input and report messages, so whatever the callbacks refer to must
// outlive the decoder.
DCTDecoder::~DCTDecoder() { finish(); }

bool DCTDecoder::start() {
    State& s = *state_;
    if (s.started || s.ended)
        return s.started;
    if (!create_decompressor(s)) {
        s.message("DCTDecode ERROR: " + s.last_error);
        s.message("ERROR: Can't initialize JPEG filter.");
        finish();
        return false;
    }
    s.started = true;
    // row_bytes() is 0 until started is set, so the order matters; 100 pixels of 3 components give
    // 300 bytes.
    s.row.assign(row_bytes(), 0);
    return true;
}

int DCTDecoder::width() const { return state_->started ? int(state_->cinfo.output_width) : 0; }
int DCTDecoder::height() const { return state_->started ? int(state_->cinfo.output_height) : 0; }
int DCTDecoder::components() const {
    return state_->started ? state_->cinfo.output_components : 0;
}
std::size_t DCTDecoder::row_bytes() const {
    return std::size_t(width()) * std::size_t(components());
}
// Falls back to 0 once finish() has destroyed the decompressor.
int DCTDecoder::rows_read() const {
    return state_->created ? int(state_->cinfo.output_scanline) : 0;
}

std::span<const uint8_t> DCTDecoder::next_row() {
    State& s = *state_;
    if (!s.started || s.ended || s.cinfo.output_scanline >= s.cinfo.output_height)
        return {};
    JDIMENSION got = 0;
    if (!read_one_row(s, got)) {
        s.message("DCTDecode_Read ERROR: " + s.last_error);
        // With ended set, finish() skips jpeg_finish_decompress and only destroys the object.
        s.ended = true;
        finish();
        return {};
    }
    if (got == 0) {
        char text[64];
        std::snprintf(text, sizeof text, "%u/%u", s.cinfo.output_scanline, s.cinfo.output_height);
        s.message(std::string("WARNING-DCTDecodeRead: no progress reading at ") + text);
        s.ended = true;
        return {};
    }
    // The span points into the row buffer, which the next call overwrites.
    return s.row;
}

void DCTDecoder::finish() {
    State& s = *state_;
    if (!s.created)
        return;
    // Finishing reads up to the end marker; only a complete decode can.
    if (s.started && !s.ended && s.cinfo.output_scanline >= s.cinfo.output_height &&
        !finish_decompressor(s))
        s.message("DCTDecode_Read ERROR: " + s.last_error);
    jpeg_destroy_decompress(&s.cinfo);
    s.created = false;
    s.started = false;
    s.ended = true;
}

}  // namespace pellix::ps
