#include "dvi/pk_glyph.h"

#include <algorithm>
#include <cstdint>

#include "dvi/dvi_message.h"

namespace {

constexpr int PK_XXX1 = 240;
constexpr int PK_XXX4 = 243;
constexpr int PK_YYY = 244;
constexpr int PK_NO_OP = 246;
constexpr int PK_BITMAP_DYN_F = 14;

void pk_error(const char* text)
{
    DVI_Message(std::string("PKDecode ERROR: ") + text);
}

// Big-endian numbers pulled from the input; a byte past its end reads as 0
// and sets `ended`, so a caller checks once after a group of fields.
struct PullReader {
    const PK_Input& input;
    size_t pos = 0;
    bool ended = false;

    int byte()
    {
        if (ended)
            return -1;
        int value = input.next_byte(input.context);
        if (value < 0) {
            ended = true;
            return -1;
        }
        ++pos;
        return value;
    }
    uint32_t unsigned_n(int n)
    {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 8) | static_cast<uint32_t>(std::max(byte(), 0));
        return value;
    }
    int32_t signed_n(int n)
    {
        uint32_t value = unsigned_n(n);
        if (n < 4 && (value & (1u << (8 * n - 1))))
            value |= ~0u << (8 * n);
        return static_cast<int32_t>(value);
    }
    void skip(int64_t n)
    {
        while (n-- > 0 && byte() >= 0) {
        }
    }
};

// Nybbles of the packed raster, high nybble first; past the end of the
// data every nybble reads as 0 and `exhausted` is set.
struct NybbleReader {
    PullReader& in;
    int saved = -1;
    bool exhausted = false;

    int next()
    {
        if (saved >= 0) {
            int value = saved;
            saved = -1;
            return value;
        }
        int byte = in.byte();
        if (byte < 0) {
            exhausted = true;
            return 0;
        }
        saved = byte & 15;
        return byte >> 4;
    }
};

// The run-count decoding of the PK format, with the pending repeat count.
struct RunReader {
    NybbleReader nybbles;
    int dyn_f;
    int64_t repeat = 0;
    bool damaged = false;  // a repeat count where none may be: stop

    // A run count, with the repeat count that may come before it. The
    // repeat count is read at most once per row and never nests: a repeat
    // nybble where a number must follow is a damaged raster (reading it by
    // recursion, as the format's description does, let a long stretch of
    // them use up the stack).
    int64_t packed_number()
    {
        int i = nybbles.next();
        if (i < 14)
            return number_from(i);
        if (repeat != 0)
            return refuse_repeat();
        repeat = 1;
        if (i == 14 && (repeat = plain_number()) == 0)
            return 0;
        return plain_number();
    }

private:
    int64_t plain_number()
    {
        int i = nybbles.next();
        return i < 14 ? number_from(i) : refuse_repeat();
    }

    int64_t refuse_repeat()
    {
        pk_error("recursive repeat count in pk file");
        damaged = true;
        return 0;
    }

    // The number whose first nybble is i (below 14).
    int64_t number_from(int i)
    {
        if (i == 0) {
            int64_t j;
            do {
                j = nybbles.next();
                ++i;
            } while (j == 0 && !nybbles.exhausted);
            // More than 8 nybbles cannot come from a real raster; stop
            // before the value overflows.
            i = std::min(i, 8);
            while (i-- > 0)
                j = j * 16 + nybbles.next();
            return j - 15 + (13 - dyn_f) * 16 + dyn_f;
        }
        if (i <= dyn_f)
            return i;
        return (i - dyn_f - 1) * 16 + nybbles.next() + dyn_f + 1;
    }
};

// Blackens pixels from..from+count-1 of one row: whole bytes at once, as
// the long runs of large glyphs (and of hostile ones) would otherwise cost
// a step per pixel.
void set_bits(std::vector<uint8_t>& raster, size_t row_start, uint32_t from, uint32_t count)
{
    uint32_t x = from;
    const uint32_t end = from + count;
    for (; x < end && x % 8 != 0; ++x)
        raster[row_start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    if (end - x >= 8) {
        uint32_t whole = (end - x) / 8;
        std::fill_n(raster.begin() + static_cast<std::ptrdiff_t>(row_start + x / 8), whole, uint8_t{0xFF});
        x += whole * 8;
    }
    for (; x < end; ++x)
        raster[row_start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

void decode_bitmap(PullReader& in, PK_Glyph* glyph)
{
    int bits_left = 0;
    int byte = 0;
    for (uint32_t y = 0; y < glyph->height; ++y) {
        size_t row_start = size_t(y) * glyph->row_bytes;
        for (uint32_t x = 0; x < glyph->width; ++x) {
            if (bits_left == 0) {
                byte = in.byte();
                if (byte < 0) {
                    pk_error("packet ends before its raster");
                    return;
                }
                bits_left = 8;
            }
            --bits_left;
            if (byte & (1 << bits_left))
                glyph->raster[row_start + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
    }
}

void decode_runs(PullReader& in, PK_Glyph* glyph, bool black)
{
    RunReader runs{NybbleReader{in}, glyph->dyn_f};
    const uint32_t w = glyph->width, h = glyph->height;
    uint32_t row = 0, column = 0;
    while (row < h) {
        int64_t count = runs.packed_number();
        if (runs.damaged)
            return;
        if (runs.nybbles.exhausted) {
            pk_error("packet ends before its raster");
            return;
        }
        if (count < 0)
            count = 0;
        while (count > 0 && row < h) {
            uint32_t step = static_cast<uint32_t>(std::min<int64_t>(count, w - column));
            if (black)
                set_bits(glyph->raster, size_t(row) * glyph->row_bytes, column, step);
            column += step;
            count -= step;
            if (column < w)
                continue;
            // A finished row, then as many copies as the repeat count asks,
            // but never more than the rows that are left.
            size_t row_start = size_t(row) * glyph->row_bytes;
            int64_t copies = std::min<int64_t>(runs.repeat, h - row - 1);
            if (runs.repeat > copies)
                pk_error("more bits than required");
            for (int64_t k = 1; k <= copies; ++k)
                std::copy_n(glyph->raster.begin() + row_start, glyph->row_bytes,
                            glyph->raster.begin() + row_start + k * glyph->row_bytes);
            row += static_cast<uint32_t>(copies) + 1;
            runs.repeat = 0;
            column = 0;
        }
        if (count > 0)
            pk_error("more bits than required");
        black = !black;
    }
}

// Skips the commands allowed before a flag byte; the flag byte, or -1.
int read_flag_byte(PullReader& in)
{
    int opcode;
    while ((opcode = in.byte()) >= 0) {
        if (opcode < PK_XXX1)
            return opcode;
        if (opcode <= PK_XXX4) {
            int n = opcode - PK_XXX1 + 1;
            int64_t length = n == 4 ? in.signed_n(4) : in.unsigned_n(n);
            in.skip(length);
        } else if (opcode == PK_YYY) {
            in.skip(4);
        } else if (opcode != PK_NO_OP) {
            DVI_Message("PKDecode Error: unexpected PK command");
        }
    }
    return -1;
}

// An escapement in whole pixels as a 16.16 fixed-point value. The
// extended short form allows 65535 pixels, which does not fit: such a
// glyph is damaged, and its escapement is held at the largest value.
int32_t scaled_escapement(uint32_t pixels)
{
    constexpr uint32_t kLargest = INT32_MAX >> 16;
    if (pixels > kLargest) {
        pk_error("escapement too large");
        return INT32_MAX;
    }
    return static_cast<int32_t>(pixels << 16);
}

void read_preamble(PullReader& in, PK_Glyph* g)
{
    int form = g->flag & 7;
    int64_t overhead;
    if (form <= 3) {
        g->packet_length = (g->flag & 3) * 256u + in.unsigned_n(1);
        g->code = in.unsigned_n(1);
        g->packet_end = in.pos + uint64_t(g->packet_length);
        g->tfm_width = static_cast<int32_t>(in.unsigned_n(3));
        g->dx = scaled_escapement(in.unsigned_n(1));
        g->width = in.unsigned_n(1);
        g->height = in.unsigned_n(1);
        g->hoff = in.signed_n(1);
        g->voff = in.signed_n(1);
        overhead = 3;
    } else if (form <= 6) {
        g->packet_length = (g->flag & 3) * 65536u + in.unsigned_n(2);
        g->code = in.unsigned_n(1);
        g->packet_end = in.pos + uint64_t(g->packet_length);
        g->tfm_width = static_cast<int32_t>(in.unsigned_n(3));
        g->dx = scaled_escapement(in.unsigned_n(2));
        g->width = in.unsigned_n(2);
        g->height = in.unsigned_n(2);
        g->hoff = in.signed_n(2);
        g->voff = in.signed_n(2);
        overhead = 4;
    } else {
        g->packet_length = in.unsigned_n(4);
        g->code = in.unsigned_n(4);
        g->packet_end = in.pos + uint64_t(g->packet_length);
        g->tfm_width = in.signed_n(4);
        g->dx = in.signed_n(4);
        g->dy = in.signed_n(4);
        g->width = in.unsigned_n(4);
        g->height = in.unsigned_n(4);
        g->hoff = in.signed_n(4);
        g->voff = in.signed_n(4);
        overhead = 11;
    }
    if (int64_t(g->packet_length) - overhead == 0)
        pk_error("packet length too small");
}

}  // namespace

size_t PK_Decode_Glyph(const PK_Input& input, PK_Glyph* glyph)
{
    *glyph = PK_Glyph{};
    PullReader in{input};
    int flag = read_flag_byte(in);
    if (flag < 0)
        return 0;
    glyph->flag = flag;
    glyph->dyn_f = flag >> 4;
    read_preamble(in, glyph);
    if (in.ended) {
        pk_error("packet ends inside its preamble");
        return 0;
    }
    uint64_t row_bytes = (uint64_t(glyph->width) + 7) / 8;
    if (glyph->width > INT32_MAX || glyph->height > INT32_MAX ||
        row_bytes * glyph->height > PK_MAX_RASTER_BYTES) {
        pk_error("glyph raster too large");
        return 0;
    }
    glyph->row_bytes = static_cast<uint32_t>(row_bytes);
    glyph->raster.assign(row_bytes * glyph->height, 0);
    if (glyph->width == 0 || glyph->height == 0)
        return in.pos;
    if (glyph->dyn_f == PK_BITMAP_DYN_F)
        decode_bitmap(in, glyph);
    else
        decode_runs(in, glyph, (flag & 8) != 0);
    return in.pos;
}

size_t PK_Decode_Glyph(const uint8_t* data, size_t size, PK_Glyph* glyph)
{
    struct Span {
        const uint8_t* data;
        size_t size;
        size_t pos;
    } span{data, size, 0};
    PK_Input input{[](void* context) {
                       auto* s = static_cast<Span*>(context);
                       return s->pos < s->size ? static_cast<int>(s->data[s->pos++]) : -1;
                   },
                   &span};
    return PK_Decode_Glyph(input, glyph);
}
