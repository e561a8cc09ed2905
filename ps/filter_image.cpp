/*
 * Sets up stream slots whose refill hands out decompressed image data. The JPEG side points the
 * stream window straight at the decoder's row, while the fax side packs rows into the slot's own
 * buffer. Creation takes a slot and binds its source; the first refill captures the copy target
 * and, for JPEG, builds the decoder. The decoding state hangs on private_data until the close
 * handler deletes it, so the callbacks given to the decoders can refer to it directly. A copy
 * target has to be set before a filter's first read to take effect.
 */
#include "ps/filter_image.h"

#include <memory>
#include <span>
#include <vector>

#include "ps/filter.h"
#include "ps/filters/dct_decoder.h"
#include "ps/message.h"
#include "ps/vm.h"

using pellix::ps::CCITTFaxDecoder;
using pellix::ps::CCITTFaxParams;
using pellix::ps::DCTDecoder;

namespace {

PSStream* copy_target = nullptr;

// The copy target as a filter saw it when its data began; writes go to
// it only while that slot is still the same stream.
struct CopyTo {
    PSStream* target = nullptr;
    int16_t generation = 0;

    void capture() {
        target = copy_target;
        if (target) generation = target->generation;
    }
    // Level and generation are tested at every write because the target can be closed, or its slot
    // reused, between two rows.
    void write(const uint8_t* bytes, size_t n) const {
        if (target && target->level >= 0 && target->generation == generation && n)
            PS_write(target, reinterpret_cast<const char*>(bytes), static_cast<int>(n));
    }
};

int new_image_slot(const PSObject& source, int close_source, const char* name) {
    int slot = PS_newfile(name);
    if (slot < 0) return -1;
    PSStream* s = PS_fileptr(slot);
    s->level = static_cast<int16_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    s->flags = PS_STREAM_NOWRITE;
    s->name = const_cast<char*>(name);
    int index = 0, close_index = 0;
    // Failure gives the slot back: a negative level marks it as free, so the caller gets -1 and
    // has nothing to release.
    if (Prepare_FilterSource(source, &index, &close_index, name)) {
        s->level = -1;
        s->flags = PS_STREAM_NOREAD | PS_STREAM_NOWRITE;
        return -1;
    }
    Filter_BindSource(s, index, close_index, close_source != 0);
    return slot;
}

void image_end_data(PSStream* s) {
    // The window may still point into the decoder's row, so it is moved to the slot's own buffer,
    // empty.
    s->start = s->cur = s->end = s->buffer;
    s->end_of_data = 1;
}

void post(const std::string& text) { PS_Message(text.c_str(), nullptr); }

struct DCTState {
    std::unique_ptr<DCTDecoder> decoder;
    CopyTo copy;
    bool failed = false;
};

DCTState* dct_of(PSStream* s) { return static_cast<DCTState*>(s->private_data); }

// A false result still leaves state.decoder set, so the caller has to record the failure, or the
// next read would ask an unstarted decoder for rows.
bool start_dct(PSStream* s, DCTState& state) {
    state.copy.capture();
    auto chunks = [s]() -> std::span<const uint8_t> {
        PSStream* source = Filter_Source(s);
        if (!source || !Filter_SourceReady(source)) return {};
        std::span<const uint8_t> bytes{source->cur, static_cast<size_t>(source->end - source->cur)};
        // The whole window counts as read before the decoder has used it, so the next call fetches
        // fresh data; an empty span tells that there is none.
        source->cur = source->end;
        return bytes;
    };
    auto copy = [&state](std::span<const uint8_t> bytes) { state.copy.write(bytes.data(), bytes.size()); };
    state.decoder = std::make_unique<DCTDecoder>(chunks, post, copy);
    return state.decoder->start();  // the decoder reports why it could not start
}

struct CCITTState {
    std::unique_ptr<CCITTFaxDecoder> decoder;
    CopyTo copy;
    std::vector<uint8_t> row;
    size_t row_pos = 0;
    bool started = false;
    bool ended = false;
};

CCITTState* ccitt_of(PSStream* s) { return static_cast<CCITTState*>(s->private_data); }

int ccitt_refill(PSStream* s) {
    CCITTState& state = *ccitt_of(s);
    if (!state.started) {
        state.copy.capture();
        state.started = true;
    }
    unsigned char* out = s->buffer;
    int n = 0;
    // Rows and refills need not line up. With 216-byte rows and a 256-byte buffer, the first
    // refill takes row one and 40 bytes of row two, and row_pos = 40 makes the next one resume
    // there.
    while (n < PS_STREAM_BUFFER) {
        if (state.row_pos == state.row.size()) {
            if (state.ended || !state.decoder->next_row(state.row)) {
                state.ended = true;
                break;
            }
            state.row_pos = 0;
        }
        size_t take = std::min(state.row.size() - state.row_pos, static_cast<size_t>(PS_STREAM_BUFFER - n));
        std::copy_n(state.row.data() + state.row_pos, take, out + n);
        state.row_pos += take;
        n += static_cast<int>(take);
    }
    s->start = s->cur = out;
    s->end = out + n;
    s->position_base += n;
    if (n == 0) s->end_of_data = 1;
    return n;
}

int ccitt_close(PSStream* s) {
    delete ccitt_of(s);
    s->private_data = nullptr;
    return 0;
}

}  // namespace

void PS_SetCopyTarget(PSStream* target) { copy_target = target; }
PSStream* PS_CopyTarget() { return copy_target; }

int DCTDecodeInit(const PSObject& source, int close_source) {
    int slot = new_image_slot(source, close_source, "DCTDecode");
    if (slot < 0) return -1;
    PSStream* s = PS_fileptr(slot);
    s->private_data = new DCTState;
    s->refill = DCTDecode_Read;
    s->close = DCTDecode_Close;
    return slot;
}

int DCTDecode_Read(PSStream* s) {
    DCTState* state = dct_of(s);
    if (!state || state->failed || s->end_of_data) {
        image_end_data(s);
        return -1;
    }
    if (!state->decoder) {
        if (!Filter_Source(s)) {
            PS_Message("DCT: ", "No source");
            state->failed = true;
            image_end_data(s);
            return -1;
        }
        if (!start_dct(s, *state)) {
            state->failed = true;
            image_end_data(s);
            return -1;
        }
    }
    std::span<const uint8_t> row = state->decoder->next_row();
    if (row.empty()) {
        image_end_data(s);
        return -1;
    }
    s->start = s->cur = const_cast<unsigned char*>(row.data());
    s->end = s->start + row.size();
    s->position_base += static_cast<int32_t>(row.size());
    // The end is flagged together with the last row: for a height of 10 the tenth call delivers a
    // row and sets the flag, and an eleventh returns -1 without asking the decoder.
    if (state->decoder->rows_read() >= state->decoder->height()) s->end_of_data = 1;
    return 0;
}

int DCTDecode_Close(PSStream* s) {
    DCTState* state = dct_of(s);
    if (state && state->decoder) state->decoder->finish();
    delete state;
    s->private_data = nullptr;
    return 0;
}

int CCITTFaxDecodeInit(const PSObject& source, int close_source, int K, int encoded_byte_align, int columns,
                       int rows, int black_is_1) {
    CCITTFaxParams params;
    params.k = K;
    params.encoded_byte_align = encoded_byte_align != 0;
    params.columns = columns;
    params.rows = rows;
    params.black_is_1 = black_is_1 != 0;
    return CCITTFaxDecodeInitParams(source, close_source, params);
}

int CCITTFaxDecodeInitParams(const PSObject& source, int close_source, const CCITTFaxParams& params) {
    // Checked before a slot is taken, so a refusal leaves nothing behind. Zero rows is allowed and
    // means no row limit in the decoder.
    if (params.columns < 1 || params.columns > 1000000 || params.rows < 0) return -1;
    int slot = new_image_slot(source, close_source, "CCITTFaxDecode");
    if (slot < 0) return -1;
    PSStream* s = PS_fileptr(slot);
    auto* state = new CCITTState;
    auto bytes = [s, state]() -> int {
        PSStream* source = Filter_Source(s);
        if (!source) return -1;
        // PS_getc is needed only when the window is empty; a negative value passes through and
        // ends the decoder's input.
        int c = source->cur < source->end ? *source->cur++ : PS_getc(source);
        if (c >= 0) {
            uint8_t byte = static_cast<uint8_t>(c);
            state->copy.write(&byte, 1);
        }
        return c;
    };
    state->decoder = std::make_unique<CCITTFaxDecoder>(params, bytes, post);
    s->private_data = state;
    s->refill = ccitt_refill;
    s->close = ccitt_close;
    return slot;
}
