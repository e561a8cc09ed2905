// Constructors of the encode filters: eexecEncode, LZWEncode, FlateEncode
// and NullEncode.
#include <vector>

#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/filter_codec.h"
#include "ps/filters/eexec.h"
#include "ps/filters/flate.h"
#include "ps/filters/lzw_encode.h"
#include "ps/message.h"
#include "ps/opstack.h"

using namespace pellix::ps;

namespace {

// Encodes the bytes written to a filter slot as eexec cipher, eexec hexadecimal text, LZW or Flate
// data, or copies them unchanged. Constructors check their operands without popping them, then
// hand the target and a new encoder to InstallEncoder, which owns the encoder from then on. After
// that each flush passes the slot's buffer through encode, and closing the slot calls finish for
// the tail. A procedure given to NullEncode has no encoder: procedure_flush runs it to pass on the
// data and to obtain the next buffer.
class EexecFilterEncoder : public FilterEncoder {
public:
    explicit EexecFilterEncoder(uint16_t key) : cipher_(key) {}
    void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) override {
        // Enciphers in place, so the slot's own buffer is overwritten; encode_flush rewinds the
        // buffer afterwards, and the plain bytes are gone.
        cipher_.encode(data);
        out.insert(out.end(), data.begin(), data.end());
    }
    void finish(std::vector<uint8_t>&) override {}

private:
    EexecEncoder cipher_;
};

// The enciphered bytes as hexadecimal text in lines of 64 digits; the last
// line is ended at close.
class EexecHexFilterEncoder : public FilterEncoder {
public:
    explicit EexecHexFilterEncoder(uint16_t key) : cipher_(key) {}
    void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) override {
        static const char digits[] = "0123456789ABCDEF";
        cipher_.encode(data);
        for (uint8_t byte : data) {
            out.push_back(static_cast<uint8_t>(digits[byte >> 4]));
            out.push_back(static_cast<uint8_t>(digits[byte & 15]));
            // The column survives from one flush to the next, so line breaks don't depend on
            // buffer boundaries. It grows by 2, so kLine must stay even or this test would never
            // match. 40 bytes give 80 digits: a newline after 64, then column_ is 16.
            if ((column_ += 2) == kLine) {
                out.push_back('\n');
                column_ = 0;
            }
        }
    }
    void finish(std::vector<uint8_t>& out) override {
        // Ends only a partial line: after exactly 32 bytes column_ is back at 0 and the newline is
        // already out.
        if (column_) out.push_back('\n');
    }

private:
    static constexpr int kLine = 64;
    EexecEncoder cipher_;
    int column_ = 0;
};

class LzwFilterEncoder : public FilterEncoder {
public:
    void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) override { lzw_.encode(data, out); }
    void finish(std::vector<uint8_t>& out) override { lzw_.finish(out); }

private:
    LzwLiteralEncoder lzw_;
};

class FlateFilterEncoder : public FilterEncoder {
public:
    explicit FlateFilterEncoder(int level) : flate_(level, FilterMessages()) {}
    void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) override {
        received_ = received_ || !data.empty();
        flate_.encode(data, out);
    }
    void finish(std::vector<uint8_t>& out) override {
        // With no data at all the target gets no bytes, not even an empty compressed stream; only
        // the message is posted.
        if (!received_) {
            PS_Message("WARNING: Closing null filled FlateEncode filter", nullptr);
            return;
        }
        flate_.finish(out);
    }

private:
    FlateEncoder flate_;
    bool received_ = false;
};

class CopyEncoder : public FilterEncoder {
public:
    void encode(std::span<uint8_t> data, std::vector<uint8_t>& out) override {
        out.insert(out.end(), data.begin(), data.end());
    }
    void finish(std::vector<uint8_t>&) override {}
};

// A procedure target receives each buffer as a string and true, and leaves
// the string the next bytes are written into.
int procedure_flush(PSStream* s) {
    // The string refers to the buffered bytes without copying them, so the procedure has to use
    // them before the buffer is written again.
    PSObject data = PS_make(PS_STRING, static_cast<uint32_t>(s->cur - s->start));
    data.value.string = reinterpret_cast<char*>(s->start);
    // Taken before the pointers are reset, because the position depends on them.
    int32_t written = PS_fileposition(s);
    // Falls back to the slot's own buffer before running the procedure, so the slot has a valid
    // place to write if the procedure fails or returns an empty string.
    s->start = s->cur = s->buffer;
    s->end = s->start + PS_STREAM_BUFFER;
    s->position_base = written + PS_STREAM_BUFFER;
    if (PS_push(data) || PS_push(PS_make_bool(true))) return -1;
    // The depth below the two operands just pushed. With 3 operands before the call it is 3, and
    // the procedure must leave at least 4, with a string on top.
    int count = PS_ocount - 2;
    int32_t error = PS_execobject(Filter_Procedure(s), nullptr);
    if (error || PS_ocount <= count || PS_typeof(PS_top()) != PS_STRING) {
        // An error from the execution itself is passed on as -1 without raising a second one here.
        if (!error) PS_error(PSE_typecheck, nullptr, &data);
        return -1;
    }
    PSObject next = PS_top();
    --PS_ocount;
    if (next.length > 0) {
        s->start = s->cur = reinterpret_cast<unsigned char*>(next.value.string);
        s->end = s->start + next.length;
    }
    // position_base is the position plus the room left: with 300 bytes written and a 100-byte
    // string it becomes 400, so the position still reads 300.
    s->position_base = written + static_cast<int32_t>(s->end - s->cur);
    return 0;
}

// target key on the stack: pops neither; the target is below the key.
int32_t target_below(int depth, PSObject* target) {
    // A target at depth 1 needs at least two operands on the stack.
    if (PS_ocount <= depth) return PSE_stackunderflow;
    *target = PS_top(depth);
    return 0;
}

}  // namespace

namespace {

// target key on the stack, for either form of eexec output.
template <class Encoder>
int32_t eexec_filter(PSStream* s) {
    PSObject target;
    if (int32_t error = target_below(1, &target)) return error;
    // Strings are refused here although Prepare_FilterTarget would accept them.
    if (PS_typeof(PS_top()) != PS_INTEGER || PS_typeof(target) != PS_FILE) return PSE_typecheck;
    // Only the low 16 bits of the key count: 65537 acts as 1.
    auto key = static_cast<uint16_t>(PS_top().value.integer);
    return InstallEncoder(s, target, new Encoder(key), 2);
}

}  // namespace

// target key /eexecEncode filter file
int32_t Filter_NewEexecEncode(PSStream* s) { return eexec_filter<EexecFilterEncoder>(s); }

// target key (the same operands as eexecEncode)
int32_t Filter_NewEexecHexEncode(PSStream* s) { return eexec_filter<EexecHexFilterEncoder>(s); }

// target /LZWEncode filter file
int32_t Filter_NewLZWEncode(PSStream* s) {
    PSObject target;
    if (int32_t error = target_below(0, &target)) return error;
    // The target's type is left to Prepare_FilterTarget, so a string works here as well as a file.
    return InstallEncoder(s, target, new LzwFilterEncoder, 1);
}

// target /FlateEncode filter file
int32_t Filter_NewFlateEncode(PSStream* s) {
    PSObject target;
    if (int32_t error = target_below(0, &target)) return error;
    if (PS_typeof(target) != PS_FILE) return PSE_typecheck;
    return InstallEncoder(s, target, new FlateFilterEncoder(PS_FlateLevel()), 1);
}

// target [dict] /NullEncode filter file
int32_t Filter_NewNullEncode(PSStream* s) {
    // The dictionary is only counted so that it gets popped; its entries are not read.
    int used = PS_ocount > 0 && PS_typeof(PS_top()) == PS_DICT ? 1 : 0;
    PSObject target;
    if (int32_t error = target_below(used, &target)) return error;
    if (!PS_is_procedure(target)) return InstallEncoder(s, target, new CopyEncoder, used + 1);
    s->flags = PS_STREAM_NOREAD;
    Filter_SetProcedure(s, target);
    // Does by hand what InstallEncoder does for the other targets: an empty buffer with all its
    // room free, hence position 0. The operands are popped last, once nothing can fail.
    s->end = s->start + PS_STREAM_BUFFER;
    s->position_base = PS_STREAM_BUFFER;
    s->flush = procedure_flush;
    PS_ocount -= used + 1;
    return 0;
}
