/*
 * Interprets Type 1 font charstrings: decrypts their bytes, keeps an operand stack and turns the
 * commands into path segments, noting the glyph's width and left sidebearing on the way.
 * CharString_Begin prepares a run, then Type1_RunCharString reads numbers and commands for it.
 * Subroutines and the parts of accented characters call Type1_RunCharString again on the same run,
 * so operands, flex points, current point and the ended flag are shared between the levels, and
 * setting ended stops them all. The font's subroutines, its standard glyphs and the PostScript
 * stack are reached through the callbacks in Type1Glyphs.
 */
#include "graphics/charstring.h"

#include <cstdio>

#include "graphics/report.h"

namespace {

// Start value of the decryption. Each charstring and each subroutine is encrypted on its own, so
// every call of Type1_RunCharString begins again from it.
constexpr uint16_t CHARSTRING_KEY = 4330;

// Charstring command codes; escapes are 12 followed by the second byte.
enum : int {
    CS_HSTEM = 1, CS_VSTEM = 3, CS_VMOVETO = 4, CS_RLINETO = 5, CS_HLINETO = 6, CS_VLINETO = 7,
    CS_RRCURVETO = 8, CS_CLOSEPATH = 9, CS_CALLSUBR = 10, CS_RETURN = 11, CS_ESCAPE = 12,
    CS_HSBW = 13, CS_ENDCHAR = 14, CS_UNUSED15 = 15, CS_RMOVETO = 21, CS_HMOVETO = 22,
    CS_VHCURVETO = 30, CS_HVCURVETO = 31,
};
enum : int {
    ESC_DOTSECTION = 0, ESC_VSTEM3 = 1, ESC_HSTEM3 = 2, ESC_SEAC = 6, ESC_SBW = 7, ESC_DIV = 12,
    ESC_CALLOTHERSUBR = 16, ESC_POP = 17, ESC_SETCURRENTPOINT = 33,
};

// Ends the glyph: what a charstring that passed a limit gets.
void end_glyph(CharStringRun* run, const char* why) {
    Graphics_Report("Font-ERROR: charstring ends the glyph: ", why);
    run->ended = true;
}

void report_number(const char* text, long value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%ld", value);
    Graphics_Report(text, digits);
}

// Operand i counted from the bottom; operands the charstring did not push
// read as 0, as an empty stack slot of the format would.
float arg(const CharStringRun* run, int i) { return i < run->count ? run->stack[i] : 0.0f; }

// A full stack ends the glyph instead of dropping the number, since the commands after it would
// read the wrong operands.
void push(CharStringRun* run, float v) {
    if (run->count >= CHARSTRING_STACK) {
        end_glyph(run, "more than 128 operands");
        return;
    }
    run->stack[run->count++] = v;
}

// Between othersubrs 1 and 0 the moves are flex points: they are only stored, because a real
// moveto would break the outline in the middle.
void move_or_record(CharStringRun* run, float dx, float dy) {
    if (run->flex) {
        if (run->flex_count < CHARSTRING_FLEX_POINTS) {
            run->flex_points[run->flex_count][0] = dx;
            run->flex_points[run->flex_count][1] = dy;
        }
        // Counts on past the array's end, so that flex_end sees too many points as a mismatch just
        // as it sees too few.
        ++run->flex_count;
        return;
    }
    Path_MoveTo(run->path, dx, dy, 1);
}

// Othersubr 0: the seven recorded points become two curves; the points are
// relative, each to the one before, the first to the current point.
void flex_end(CharStringRun* run) {
    float (*p)[2] = run->flex_points;
    if (run->flex_count == CHARSTRING_FLEX_POINTS) {
        // Point 0 is only a reference point, so it is folded into point 1: (50,0) then (-40,5)
        // gives (10,5). Points 1 to 3 are then all relative to the point where the flex began, as
        // one relative curve needs.
        for (int i = 1; i <= 3; ++i) { p[i][0] += p[i - 1][0]; p[i][1] += p[i - 1][1]; }
        Path_CurveTo(run->path, p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1], 1);
        // Point 4 is left as it is: the first curve has moved the current point to point 3, which
        // is what point 4 is relative to.
        for (int i = 5; i <= 6; ++i) { p[i][0] += p[i - 1][0]; p[i][1] += p[i - 1][1]; }
        Path_CurveTo(run->path, p[4][0], p[4][1], p[5][0], p[5][1], p[6][0], p[6][1], 1);
    } else {
        Graphics_Report("WARNING: Inconsistent Flex, Use straight line", nullptr);
        int recorded = run->flex_count < CHARSTRING_FLEX_POINTS ? run->flex_count : CHARSTRING_FLEX_POINTS;
        int first = 0;
        // The reference point is not on the outline, so it is merged into the next point and gets
        // no line of its own.
        if (recorded >= 2) {
            p[1][0] += p[0][0];
            p[1][1] += p[0][1];
            first = 1;
        }
        for (int i = first; i < recorded; ++i) Path_LineTo(run->path, p[i][0], p[i][1], 1);
    }
    run->glyphs->drop(run->glyphs->context);
    run->flex = false;
}

void callothersubr(CharStringRun* run) {
    if (run->count < 2) {
        end_glyph(run, "callothersubr without its two operands");
        return;
    }
    int32_t index = static_cast<int32_t>(run->stack[--run->count]);
    int32_t n = static_cast<int32_t>(run->stack[--run->count]);
    // Tested after the index and the count itself are taken off, so n is compared with the
    // operands really left and the loop below cannot run under the stack.
    if (n < 0 || n > run->count) {
        end_glyph(run, "callothersubr with more arguments than operands");
        return;
    }
    const Type1Glyphs* g = run->glyphs;
    // Without a count from the font, the four standard entries 0 to 3 are still accepted, as they
    // are handled here.
    int32_t limit = g->othersubr_count > 0 ? g->othersubr_count : 4;
    if (index < 0 || index >= limit) {
        report_number("Illegal call of unexistant othersubr: ", index);
        run->count -= n;
        return;
    }
    // Arguments go over top first, so the first one ends on top of the PostScript stack. For "4 1
    // 3 callothersubr pop callsubr", the 4 is pushed here, comes back through pop, and subroutine
    // 4 is called.
    for (int i = 0; i < n; ++i) g->push_integer(g->context, static_cast<int32_t>(run->stack[--run->count]));
    switch (index) {
    case 0: flex_end(run); break;
    case 1: run->flex = true; run->flex_count = 0; break;
    case 2: case 3: break;  // flex point marker; hint replacement returns its argument through pop
    default: g->run_othersubr(g->context, index); break;
    }
}

void pop_from_postscript(CharStringRun* run) {
    float v = 0;
    int got = run->glyphs->pop_number(run->glyphs->context, &v);
    if (got > 0)
        push(run, v);
    else
        Graphics_Report("Font-ERROR: ", got == 0 ? "Empty stack after OtherSubr" : "invalid type returned by OtherSubr");
}

// Runs one part of an accented character on the same run, with an empty operand stack. A glyph the
// font lacks is skipped, leaving the other part to be drawn.
void run_component(CharStringRun* run, int32_t code) {
    CharStringBytes component{};
    if (!run->glyphs->standard_glyph(run->glyphs->context, code, &component)) return;
    run->count = 0;
    Type1_RunCharString(run, component.bytes, component.length);
}

// seac asb adx ady bchar achar: the base glyph at the origin, the accent
// at origin + (sbx + adx - asb, ady): adx is measured from the composite's
// left sidebearing point, as the fonts' AFM boxes and other rasterisers
// have it. The composite keeps its own width.
void seac(CharStringRun* run) {
    if (run->in_seac) {
        end_glyph(run, "seac inside an accented character's component");
        return;
    }
    float asb = arg(run, 0), adx = arg(run, 1), ady = arg(run, 2);
    int32_t base = static_cast<int32_t>(arg(run, 3)), accent = static_cast<int32_t>(arg(run, 4));
    float ox = run->path.point[0], oy = run->path.point[1];
    // The path keeps its point transformed, so it is taken back to character units. The hsbw
    // before seac moved it right by the sidebearing; subtracting that gives the composite's
    // origin.
    Matrix_ITransform(run->path.ctm, &ox, &oy);
    ox -= run->sidebearing;
    // Each component's own hsbw overwrites these two, so they are saved here and put back
    // afterwards.
    float width = run->width;
    float sidebearing = run->sidebearing;
    run->in_seac = true;
    Path_MoveTo(run->path, ox, oy, 0);
    run_component(run, base);
    if (!run->ended) {
        // The accent's hsbw will add its own sidebearing to this point. With sidebearing 50, adx
        // 120 and asb 30 the move goes to ox + 140, and the accent's 30 brings it to ox + 170,
        // that is 50 + 120.
        Path_MoveTo(run->path, ox + sidebearing + adx - asb, oy + ady, 0);
        run_component(run, accent);
    }
    run->in_seac = false;
    run->width = width;
    run->sidebearing = sidebearing;
    run->count = 0;
}

void callsubr(CharStringRun* run) {
    if (run->count < 1) {
        end_glyph(run, "callsubr without a subroutine number");
        return;
    }
    int32_t index = static_cast<int32_t>(run->stack[--run->count]);
    CharStringBytes subr{};
    if (index < 0 || index >= run->glyphs->subr_count || !run->glyphs->subr(run->glyphs->context, index, &subr)) {
        report_number("Illegal call of unexistant subroutine: ", index);
        return;
    }
    // Stops a subroutine that calls itself, directly or through others, before it exhausts the
    // native stack.
    if (run->nesting >= CHARSTRING_MAX_NESTING) {
        end_glyph(run, "subroutines nest too deep");
        return;
    }
    ++run->nesting;
    Type1_RunCharString(run, subr.bytes, subr.length);
    --run->nesting;
}

// The escape commands (12 x).
void escape(CharStringRun* run, int code) {
    switch (code) {
    case ESC_DOTSECTION: case ESC_VSTEM3: case ESC_HSTEM3: run->count = 0; break;
    case ESC_SEAC: seac(run); break;
    case ESC_SBW:
        run->width = arg(run, 2);
        run->sidebearing = arg(run, 0);
        Path_MoveTo(run->path, run->sidebearing, arg(run, 1), 1);
        run->count = 0;
        // A caller that wants only the metrics is done here, before any outline is built.
        if (run->width_only) run->ended = true;
        break;
    case ESC_DIV:
        if (run->count >= 2) {
            run->stack[run->count - 2] /= run->stack[run->count - 1];
            --run->count;
        }
        break;
    case ESC_CALLOTHERSUBR: callothersubr(run); break;
    case ESC_POP: pop_from_postscript(run); break;
    // Takes off just its two operands and moves nothing: the flex curves have already brought the
    // path to its end point.
    case ESC_SETCURRENTPOINT: run->count = run->count >= 2 ? run->count - 2 : 0; break;
    default: report_number("WARNING: charpath unknown CS ESC code: ", code); break;
    }
}

// One command byte below 32. Returns false at "return".
bool command(CharStringRun* run, int code, int escape_code) {
    const PathBuilder& p = run->path;
    switch (code) {
    case CS_RMOVETO: move_or_record(run, arg(run, 0), arg(run, 1)); break;
    case CS_HMOVETO: move_or_record(run, arg(run, 0), 0); break;
    case CS_VMOVETO: move_or_record(run, 0, arg(run, 0)); break;
    case CS_RLINETO: Path_LineTo(p, arg(run, 0), arg(run, 1), 1); break;
    case CS_HLINETO: Path_LineTo(p, arg(run, 0), 0, 1); break;
    case CS_VLINETO: Path_LineTo(p, 0, arg(run, 0), 1); break;
    case CS_RRCURVETO: {
        float x1 = arg(run, 0), y1 = arg(run, 1);
        // Charstring operands are each relative to the point before, while Path_CurveTo takes all
        // three points relative to the current point, hence the running sums.
        float x2 = x1 + arg(run, 2), y2 = y1 + arg(run, 3);
        Path_CurveTo(p, x1, y1, x2, y2, x2 + arg(run, 4), y2 + arg(run, 5), 1);
        break;
    }
    case CS_VHCURVETO: {
        // Starts vertical and ends horizontal: 10 20 30 40 gives (0,10), (20,40) and (60,40).
        float dy1 = arg(run, 0), dx2 = arg(run, 1), dy2 = arg(run, 2), dx3 = arg(run, 3);
        Path_CurveTo(p, 0, dy1, dx2, dy1 + dy2, dx2 + dx3, dy1 + dy2, 1);
        break;
    }
    case CS_HVCURVETO: {
        // Starts horizontal and ends vertical: 10 20 30 40 gives (10,0), (30,30) and (30,70).
        float dx1 = arg(run, 0), dx2 = arg(run, 1), dy2 = arg(run, 2), dy3 = arg(run, 3);
        Path_CurveTo(p, dx1, 0, dx1 + dx2, dy2, dx1 + dx2, dy2 + dy3, 1);
        break;
    }
    case CS_HSBW:
        run->width = arg(run, 1);
        run->sidebearing = arg(run, 0);
        Path_MoveTo(p, run->sidebearing, 0, 1);
        if (run->width_only) run->ended = true;
        break;
    case CS_CLOSEPATH: {
        // Type 1's closepath leaves the current point where it was.
        float x = p.point[0], y = p.point[1];
        Path_ClosePath(p);
        p.point[0] = x;
        p.point[1] = y;
        break;
    }
    // Calls and escapes return before the stack is cleared below, because subroutines, div and pop
    // leave operands for the next command.
    case CS_CALLSUBR: callsubr(run); return true;
    case CS_RETURN: return false;
    case CS_ESCAPE: escape(run, escape_code); return true;
    case CS_HSTEM: case CS_VSTEM: case CS_ENDCHAR: case CS_UNUSED15: break;
    default: report_number("WARNING: charpath unknown CS code: ", code); break;
    }
    run->count = 0;
    return true;
}

// The charstring decryption: one byte at a time, so nothing is written
// into the font's strings.
struct Decrypter {
    uint16_t r = CHARSTRING_KEY;
    // The key's next value depends on the cipher byte, so bytes must pass through in order with
    // none left out. The key wraps at 16 bits.
    uint8_t next(uint8_t cipher) {
        uint8_t plain = static_cast<uint8_t>(cipher ^ (r >> 8));
        r = static_cast<uint16_t>((cipher + r) * 52845u + 22719u);
        return plain;
    }
};

}  // namespace

// Must come before the first Type1_RunCharString of a glyph, as it clears what the last glyph
// left. Only the pointer to glyphs is kept, so the object must outlive the run.
void CharString_Begin(CharStringRun* run, const Type1Glyphs* glyphs, const PathBuilder& path) {
    *run = CharStringRun{};
    run->glyphs = glyphs;
    run->path = path;
}

float Type1_RunCharString(CharStringRun* run, const uint8_t* bytes, int32_t length) {
    Decrypter d;
    // A negative lenIV marks charstrings stored without encryption; 0 means encrypted with no
    // leading bytes to skip.
    bool encrypted = run->glyphs->lenIV >= 0;
    int32_t i = 0;
    if (encrypted) {
        if (length <= run->glyphs->lenIV) return run->width;
        // The leading bytes carry no commands, but they must still be decrypted to bring the key
        // to the right value.
        for (; i < run->glyphs->lenIV; ++i) d.next(bytes[i]);
    }
    auto next_byte = [&](int* out) {
        if (i >= length) return false;
        uint8_t b = bytes[i++];
        *out = encrypted ? d.next(b) : b;
        return true;
    };
    int v = 0;
    while (!run->ended && next_byte(&v)) {
        if (v >= 32) {
            int w = 0;
            if (v <= 246) {
                // One byte covers -107 to 107: 139 is 0 and 239 is 100.
                push(run, static_cast<float>(v - 139));
            } else if (v <= 250) {
                if (!next_byte(&w)) break;
                // Two bytes cover 108 to 1131: 248 followed by 10 is 256 + 10 + 108 = 374.
                push(run, static_cast<float>((v - 247) * 256 + w + 108));
            } else if (v <= 254) {
                if (!next_byte(&w)) break;
                // The negative counterpart, -108 to -1131: 252 followed by 10 is -374.
                push(run, static_cast<float>(-(v - 251) * 256 - w - 108));
            } else {
                // 255 is followed by a signed 32-bit integer, high byte first. As a float it is
                // exact only up to 24 bits.
                uint32_t n = 0;
                for (int k = 0; k < 4; ++k) {
                    if (!next_byte(&w)) return run->width;
                    n = (n << 8) | static_cast<uint32_t>(w);
                }
                push(run, static_cast<float>(static_cast<int32_t>(n)));
            }
            continue;
        }
        int escape_code = 0;
        // The second byte is read here, through the same decryption. A charstring that stops short
        // of it ends without running the escape.
        if (v == CS_ESCAPE && !next_byte(&escape_code)) break;
        if (!command(run, v, escape_code)) break;
    }
    return run->width;
}
