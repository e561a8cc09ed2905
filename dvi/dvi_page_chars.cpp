// Characters of a page: real fonts collect into the pending string, which
// is drawn as one run; virtual fonts run their packets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dvi/dvi_message.h"
#include "dvi/dvi_page.h"
#include "dvi/stop_points.h"
#include "dvi/tex_font.h"

namespace {

constexpr int DVI_TRACE_STRINGS = 4;

// The registers of one running packet, in DVI units. They are separate from the page's registers,
// so moves inside a packet do not shift the page's position.
struct VFFrame {
    int32_t h, v, w, x, y, z;
};

// The size of local font `number` of a virtual font drawn at `scale`, as
// TeX's VF readers compute it.
int32_t local_scale(const VF_LocalFont& local, int32_t scale)
{
    return TeX_Scale_Fix(local.fix_scale, scale);
}

void trace_fonts(const TeXFont* font, const uint32_t* codes, int count)
{
    if (!(DVI_Trace & DVI_TRACE_FONTS))
        return;
    std::string text = "Fonts: " + font->name + " -> ";
    for (int i = 0; i < count && text.size() < 127; ++i)
        text.push_back(static_cast<char>(codes[i] & 255));
    DVI_Message(text);
}

// Appends the characters to the pending string, drawing it first whenever they cannot join it.
// Drawing is thus put off: the last characters stay pending until a later DVI_Show_String.
int32_t real_font_chars(DVI_PageState* s, TeXFont* font, int32_t scale, const uint32_t* codes,
                        int count, int32_t h, int32_t v, int first_stop)
{
    DVI_PendingString& p = s->pending;
    if (p.count > 0 && (p.font != font || p.scale != scale || p.v != v))
        DVI_Show_String(s);
    // Small moves such as kerns stay in the string, as char_h keeps each true position. With 5000
    // expected, h = 6024 still joins and h = 6025 splits. The difference is taken in 64 bits
    // because that of two int32_t values can overflow.
    if (p.count > 0 && std::abs(static_cast<int64_t>(h) - p.expected_h) > DVI_STRING_SPLIT_DISTANCE) {
        if (DVI_Trace & DVI_TRACE_FONTS)
            DVI_Message("Split Char String At X Delta ="
                        + std::to_string(static_cast<int64_t>(h) - p.expected_h));
        DVI_Show_String(s);
    }
    for (int i = 0; i < count; ++i) {
        // A string with no move, font or baseline change for 256
        // characters is drawn and a new one begun.
        if (p.count == DVI_PENDING_LIMIT)
            DVI_Show_String(s);
        if (p.count == 0) {
            p.font = font;
            p.scale = scale;
            p.v = v;
            p.start_h = h;
        }
        p.codes[p.count] = static_cast<uint8_t>(codes[i] & 255);
        p.char_h[p.count] = h;
        p.stop_index[p.count] = first_stop < 0 ? -1 : first_stop + i;
        ++p.count;
        h = DVI_Add(h, TeX_Scale_Fix(TeX_Font_Fix_Width(font, codes[i]), scale));
        p.expected_h = h;
        // The show engine advances by its own widths, so a character that
        // advances by nothing in TeX must end the string.
        if (TeX_Font_Width(font, codes[i]) <= 1) {
            if (DVI_Trace & DVI_TRACE_FONTS)
                DVI_Message("WARNING: Split glyph stream after ZERO width character in font: "
                            + font->name);
            DVI_Show_String(s);
        }
    }
    return h;
}

void vf_error(const char* format, int a, int b, const TeXFont* font)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    DVI_Message(text + font->name);
}

// A character whose packet draws no glyph before a rule (a glyph the
// virtual font makes of rules, as fontinst's box for a missing one): its
// stop point stands on the rule's box instead of the font's em box, and
// the word's end marker after it at the rule's right end.
void place_stop_on_rule(DVI_PageState* s, int stop, double x, double y, double width, double height)
{
    StopPointList* list = s->stops;
    if (!list || stop < 0 || stop >= list->count)
        return;
    DVI_Message("WARNING: Compute Stop Point for syntized char");
    StopPoint& p = list->points[static_cast<size_t>(stop)];
    p.x = static_cast<int32_t>(x);
    p.y = static_cast<int32_t>(y);
    p.height = static_cast<int16_t>(std::min(32000.0, height));
    // The next point is moved only if it is the end marker of the word; if it belongs to a
    // following character, it keeps its place.
    if (stop + 1 < STOP_POINT_LIMIT && list->points[static_cast<size_t>(stop) + 1].code == STOP_RUN_END)
        list->points[static_cast<size_t>(stop) + 1].x = static_cast<int32_t>(x + width);
}

// The commands of one character packet, with local registers starting at
// (h, v) and local font 0.
void run_packet(DVI_PageState* s, TeXFont* font, int32_t scale, uint32_t code,
                const std::vector<uint8_t>& packet, int32_t h, int32_t v, int stop, int32_t baseline)
{
    VFFrame r{h, v, 0, 0, 0, 0};
    VFFrame stack[DVI_VF_STACK_FRAMES];
    int depth = 0;
    const VF_LocalFont* local = font->local_fonts[0].font ? &font->local_fonts[0] : nullptr;
    size_t pos = 0;
    bool glyph_drawn = false;
    // Reads n bytes, highest first; bytes past the end of the packet count as 0. Signed values of
    // 1 to 3 bytes get their upper bits filled: the single byte 246 has its top bit set and
    // becomes -10. Four bytes already fill the value, and a shift by 32 would be undefined.
    auto get = [&](int n, bool is_signed) -> int32_t {
        uint32_t value = 0;
        for (int i = 0; i < n; ++i)
            value = (value << 8) | (pos < packet.size() ? packet[pos++] : 0);
        if (is_signed && n < 4 && n > 0 && (value & (1u << (8 * n - 1))))
            value |= ~0u << (8 * n);
        return static_cast<int32_t>(value);
    };
    auto draw_char = [&](uint32_t c, bool move) {
        if (!local) {
            DVI_Message("ERROR: There is no current DVI font");
            return;
        }
        glyph_drawn = true;
        int32_t lscale = local_scale(*local, scale);
        // Goes back through DVI_VF_Chars, so a local font may itself be virtual. Only a character
        // on the page character's own baseline keeps the stop point: with the baseline at 1000, an
        // accent at v = 800 passes -1.
        int32_t after = DVI_VF_Chars(s, local->font, lscale, &c, 1, r.h, r.v,
                                         r.v == baseline ? stop : -1, baseline);
        if (move)
            r.h = after;
    };
    while (pos < packet.size() && !s->stopped) {
        int op = packet[pos++];
        if (op <= 128) {
            draw_char(op == 128 ? static_cast<uint32_t>(get(1, false)) : op, true);
        } else if (op == 133) {
            draw_char(static_cast<uint32_t>(get(1, false)), false);
        } else if (op == 132 || op == 137) {
            // Packet dimensions are relative to the font's size and become DVI units by the scale.
            // A rule that comes out below 1 either way is not drawn, but opcode 132 still moves by
            // its width.
            int32_t height = TeX_Scale_Fix(get(4, true), scale);
            int32_t width = TeX_Scale_Fix(get(4, true), scale);
            if (height >= 1 && width >= 1) {
                DVI_Show_String(s);
                ++s->rules;
                // Cut toward zero as hh and vv are, so that rules from packets and rules of the
                // page at the same position meet in the same device unit.
                const double x = std::trunc(r.h / s->hdiv), y = std::trunc(r.v / s->vdiv);
                const double w = DVI_Rule_Extent(width, s->hdiv), ht = DVI_Rule_Extent(height, s->vdiv);
                // This has to be tested before glyph_drawn is set: the first mark of the packet
                // decides, and later rules leave the stop point alone.
                if (!glyph_drawn)
                    place_stop_on_rule(s, stop, x, y, w, ht);
                glyph_drawn = true;
                DVI_Rule(s, x, y, w, ht);
            }
            if (op == 132)
                r.h = DVI_Add(r.h, width);
        } else if (op == 138) {
        } else if (op == 139 || op == 140 || (op >= 247 && op <= 249)) {
            DVI_Message("ERROR: invalid BOP/EOP/PRE/POST/POSTPOST in VF: " + font->name);
        } else if (op == 141) {
            // Pushes beyond three frames are counted but not saved, which keeps the pops paired.
            // After a fourth push the next pop only lowers depth from 4 to 3, and the one after it
            // restores stack[2].
            if (++depth > DVI_VF_STACK_FRAMES) {
                if (depth == DVI_VF_STACK_FRAMES + 1)
                    DVI_Message("ERROR: VF Stack overflow in Font: " + font->name);
            } else {
                stack[depth - 1] = r;
            }
        } else if (op == 142) {
            if (depth == 0)
                DVI_Message("ERROR: VF Stack underflow in Font: " + font->name);
            else if (depth-- <= DVI_VF_STACK_FRAMES)
                r = stack[depth];
        } else if ((op >= 143 && op <= 146) || (op >= 157 && op <= 160)) {
            int32_t amount = TeX_Scale_Fix(get(op >= 157 ? op - 156 : op - 142, true), scale);
            int32_t& reg = op >= 157 ? r.v : r.h;
            reg = DVI_Add(reg, amount);
        } else if (op >= 147 && op <= 170) {
            // w0..w4 and x0..x4 move right, y0..y4 and z0..z4 down; down1..4
            // sit between x and y.
            int base = op < 157 ? (op < 152 ? 147 : 152) : (op < 166 ? 161 : 166);
            int32_t* reg = op < 152 ? &r.w : op < 157 ? &r.x : op < 166 ? &r.y : &r.z;
            // The register keeps the amount already scaled, so the form without parameters can
            // reuse it directly. Opcode 163 reads 163 - 161 = 2 bytes into y and moves down by it.
            if (op > base)
                *reg = TeX_Scale_Fix(get(op - base, true), scale);
            int32_t& moved = op < 157 ? r.h : r.v;
            moved = DVI_Add(moved, *reg);
        } else if (op >= 171 && op <= 238) {
            uint32_t number = op <= 234 ? static_cast<uint32_t>(op - 171)
                                        : static_cast<uint32_t>(get(op - 234, false));
            local = number < VF_LOCAL_FONTS && font->local_fonts[number].font
                ? &font->local_fonts[number] : nullptr;
        } else if (op >= 239 && op <= 242) {
            int32_t length = get(op - 238, false);
            // Specials in packets are reported, not run. A four-byte length can come out negative
            // and then takes the rest of the packet; otherwise n is held to the bytes left, so pos
            // cannot pass the end.
            size_t n = length < 0 ? packet.size() - pos : std::min<size_t>(length, packet.size() - pos);
            char head[96];
            std::snprintf(head, sizeof head, "Font %s special(%d): ", font->name.c_str(), length);
            DVI_Message(std::string("WARNING ") + head
                        + std::string(reinterpret_cast<const char*>(packet.data() + pos),
                                      std::min<size_t>(n, 99)));
            pos += n;
        } else {
            vf_error("ERROR: Unsupported code %d in char %d of VF font: ", op,
                     static_cast<int>(code), font);
        }
    }
    if (depth != 0)
        DVI_Message("WARNING: VF Stack not empty at end of VF-code of font: " + font->name);
}

}  // namespace

int32_t DVI_VF_Chars(DVI_PageState* s, TeXFont* font, int32_t scale, const uint32_t* codes,
                         int count, int32_t h, int32_t v, int first_stop, int32_t baseline)
{
    if (!font) {
        DVI_Message("ERROR: There is no current DVI font");
        return h;
    }
    trace_fonts(font, codes, count);
    if (!font->is_virtual)
        return real_font_chars(s, font, scale, codes, count, h, v, first_stop);
    // Packets and this method call each other, so a virtual font that names itself as a local font
    // would recurse without end; the limit stops it and returns h unmoved.
    if (s->vf_depth >= VF_NESTING_LIMIT) {
        DVI_Message("ERROR: Virtual fonts nested too deeply in font: " + font->name);
        return h;
    }
    ++s->vf_depth;
    for (int i = 0; i < count; ++i) {
        // A character without a packet draws nothing and does not advance h. DVI_Set_Chars works
        // out its positions by the same rule, and the two must agree or stop points drift from the
        // glyphs.
        const std::vector<uint8_t>* packet = TeX_Font_Packet(font, codes[i]);
        if (!packet)
            continue;
        run_packet(s, font, scale, codes[i], *packet, h, v, first_stop < 0 ? -1 : first_stop + i,
                   baseline);
        // The advance comes from the font's own width for the character, not from where the
        // packet's moves ended.
        h = DVI_Add(h, TeX_Scale_Fix(TeX_Font_Fix_Width(font, codes[i]), scale));
    }
    --s->vf_depth;
    return h;
}

int32_t DVI_Set_Chars(DVI_PageState* s, TeXFont* font, int32_t scale, const uint32_t* codes,
                      int count, int32_t h, int32_t v)
{
    int first_stop = -1;
    // If this does not hold, first_stop stays -1 and the characters are drawn without stop points.
    // The bound on count protects the fixed array below.
    if (s->stops && font && count > 0 && count <= DVI_MAX_CHARS_LIMIT) {
        // Each character's h as the page sets it (a virtual font's
        // character without a packet sets nothing).
        int32_t char_h[DVI_MAX_CHARS_LIMIT];
        int32_t at = h;
        for (int i = 0; i < count; ++i) {
            char_h[i] = at;
            if (!font->is_virtual || TeX_Font_Packet(font, codes[i]))
                at = DVI_Add(at, TeX_Scale_Fix(TeX_Font_Fix_Width(font, codes[i]), scale));
        }
        // Recorded before drawing, because the pending string stores the indices of these points
        // and place_stop_on_rule may move a point while its packet runs.
        first_stop = Record_Stop_Run(s->stops, font, codes, char_h, count, at, v, scale, s->hdiv, s->vdiv);
    }
    return DVI_VF_Chars(s, font, scale, codes, count, h, v, first_stop, v);
}

void DVI_Show_String(DVI_PageState* s)
{
    DVI_PendingString& p = s->pending;
    if (p.count == 0 || !p.font) {
        p.count = 0;
        return;
    }
    // The run refers to the arrays of the pending string instead of copying them. They are
    // overwritten by the next characters, so a target must take what it needs during the call.
    DVI_TextRun run;
    run.font = p.font;
    run.scale = p.scale;
    run.v = p.v;
    run.start_h = p.start_h;
    run.end_h = p.expected_h;
    run.count = p.count;
    run.codes = p.codes;
    run.char_h = p.char_h;
    run.stop_index = p.stop_index;
    run.x = p.start_h / s->hdiv;
    run.y = p.v / s->vdiv;
    // The subtraction is done in double, as the difference of two far apart int32_t values could
    // overflow. From 65536 to 196608 with hdiv 65536 the width is 2.
    run.width = (static_cast<double>(p.expected_h) - p.start_h) / s->hdiv;
    run.size = p.scale / s->vdiv;
    // Device y grows downward, so the box reaches from above the baseline to below it: a size of
    // 10 gives 7.5 above and 2.5 below.
    if (s->anchor.tracker_count > 0) {
        // Until the show engine reports glyph boxes, a run counts as its
        // em box on the baseline.
        DVI_Rect box{run.x, run.y - run.size * 0.75, run.x + run.width, run.y + run.size * 0.25};
        DVI_Track_Box(s, box, p.v, true);
    }
    if (s->target && s->target->text_run)
        s->target->text_run(s->target->context, run);
    if (DVI_Trace & DVI_TRACE_STRINGS)
        DVI_Message("String: " + std::string(reinterpret_cast<const char*>(p.codes), p.count));
    // The count alone marks the string as empty; font, scale and positions keep old values until
    // the next character sets them.
    p.count = 0;
}

double DVI_Rule_Extent(int32_t units, double divisor)
{
    // With a divisor of 65536, 100000 units are about 1.53 and give 2, while 100 units give 1.
    return std::max(1.0, std::ceil(units / divisor));
}

void DVI_Rule(DVI_PageState* s, double x, double y, double width, double height)
{
    s->specials_since_char = 0;
    // y is the bottom edge of the rule, so its box extends upward to y - height. The last argument
    // tells the trackers that this is no glyph box.
    if (s->anchor.tracker_count > 0)
        DVI_Track_Box(s, DVI_Rect{x, y - height, x + width, y}, 0, false);
    if (s->target && s->target->rule)
        s->target->rule(s->target->context, x, y, width, height);
}
