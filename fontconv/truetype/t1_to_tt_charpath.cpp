// The Type 1 charstring interpreter of the TrueType conversion (Adobe
// Type 1 Font Format, chapter 6). It records points and hints into
// TTConv instead of drawing. Faults inside a charstring are reported and
// skipped; the glyph keeps what was recorded.
#include <cmath>
#include <cstdio>

#include "fontconv/truetype/t1_to_tt.h"
#include "ps/composite.h"
#include "ps/font_procedure.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

// Charstring commands (escaped ones as 32 + the second byte).
enum : int {
    HSTEM = 1, VSTEM = 3, VMOVETO = 4, RLINETO = 5, HLINETO = 6, VLINETO = 7, RRCURVETO = 8, CLOSEPATH = 9,
    CALLSUBR = 10, RETURN = 11, ESCAPE = 12, HSBW = 13, ENDCHAR = 14, CODE15 = 15, RMOVETO = 21, HMOVETO = 22,
    VHCURVETO = 30, HVCURVETO = 31,
    DOTSECTION = 32 + 0, VSTEM3 = 32 + 1, HSTEM3 = 32 + 2, SEAC = 32 + 6, SBW = 32 + 7, DIV = 32 + 12,
    CALLOTHERSUBR = 32 + 16, POP = 32 + 17, SETCURRENTPOINT = 32 + 33,
};

TTConversion& C = TTConv;

// A value that finds the stack full is reported and dropped; the operands already there stay.
void Push(float v) {
    if (C.stackCount < TT_CHARSTRING_STACK) C.stack[C.stackCount++] = v;
    else PS_Message("Font-ERROR: ", "charstring operand stack overflow");
}

// Counts from the bottom of the stack, so Arg(0) is the operand pushed first. A missing one reads
// as 0.
float Arg(int i) { return i < C.stackCount ? C.stack[i] : 0; }

bool Have(int n, const char* command) {
    if (C.stackCount >= n) return true;
    PS_Message("Font-ERROR: too few operands for ", command);
    return false;
}

// May be called twice in a row: when the last point already ends a contour, nothing is added, so
// no empty contour arises.
void CloseContour() {
    if (C.pointCount == 0) return;
    int32_t last = C.pointCount - 1;
    if (C.contourCount > 0 && C.contourEnds[C.contourCount - 1] == last) return;
    C.contourEnds[C.contourCount++] = last;
}

// The old contour is closed before the new point is added, so its end index is the previous point.
// During flex only the position moves and no point is recorded. The side bearing counts once, in
// the first move: with x at 0 and a side bearing of 50, a move by 100 ends at 150.
void MoveTo(float dx, float dy) {
    if (!C.flexActive) CloseContour();
    C.x += dx + C.pendingSideBearing;
    C.y += dy;
    if (!C.flexActive) TTF_AddPoint(1);
    C.pendingSideBearing = 0;
}

void LineTo(float dx, float dy) {
    C.x += dx;
    C.y += dy;
    TTF_AddPoint(2);
}

const PSObject* ArrayElement(const PSObject& array, int32_t i) {
    if (!PS_is_arraylike(array) || i < 0 || uint32_t(i) >= array.length) return nullptr;
    return &array.value.array[i];
}

void RunString(const PSObject& s) {
    if (PS_typeof(s) == PS_STRING) TTF_CharPath(reinterpret_cast<const uint8_t*>(s.value.string), int32_t(s.length));
}

void CallSubr(int32_t index) {
    const PSObject* subr = ArrayElement(C.subrs, index);
    if (!subr || PS_typeof(*subr) != PS_STRING) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", index);
        PS_Message("Illegal call of unexistant subroutine: ", text);
        return;
    }
    if (TTF_Verbosity & 8) std::fprintf(stderr, "{%d:", index);
    RunString(*subr);
    if (TTF_Verbosity & 8) std::fprintf(stderr, "}");
}

void RunOtherSubr(int32_t number) {
    const PSObject* procedure = ArrayElement(C.otherSubrs, number);
    if (!procedure) return;
    const int32_t error = PS_RunFontProcedure(*procedure, C.fontDict);
    if (error) {
        char text[48];
        std::snprintf(text, sizeof text, "OtherSubrs[%d]: %s", number, PS_namestring(error));
        PS_Message("Font-ERROR: ", text);
    }
}

// The number is on top, the argument count below it, then the arguments.
void CallOtherSubr() {
    if (!Have(2, "callothersubr")) return;
    int32_t number = int32_t(C.stack[--C.stackCount]);
    int32_t count = int32_t(C.stack[--C.stackCount]);
    int32_t known = PS_is_arraylike(C.otherSubrs) ? int32_t(C.otherSubrs.length) : 0;
    // Without an OtherSubrs array the numbers 0 to 3 still count as existing, because the switch
    // below handles them itself.
    bool exists = known > 0 ? number >= 0 && number < known : number >= 0 && number <= 3;
    if (!exists) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        PS_Message("Illegal call of unexistant othersubr: ", text);
        // With an array of two entries, number 3 is reported but still runs as hint replacement.
        if (number > 3 || number < 0) return;
    }
    if (count < 0) count = 0;
    if (count > C.stackCount) count = C.stackCount;
    // The arguments go to the interpreter's stack topmost first, so that
    // the OtherSubr finds them in their charstring order.
    for (int32_t i = 0; i < count; ++i) {
        // Whole values go over as integers, since a PostScript procedure may use them where a real
        // raises typecheck.
        float v = C.stack[--C.stackCount];
        if (v == std::floor(v)) PS_push_int(int32_t(v));
        else PS_push_real(v);
    }
    switch (number) {
    case 0:  // flex end: the seven moves become one straight segment
        TTF_AddPoint(2);
        // Flex end has the arguments height, x, y. They were pushed in reverse, so the height is
        // on top; dropping it leaves x and then y for the two pops before setcurrentpoint.
        if (PS_ocount > 0) --PS_ocount;
        C.flexActive = false;
        break;
    case 1:
        C.flexActive = true;
        break;
    // Marks one of the flex moves; MoveTo has already added it to the position.
    case 2:
        break;
    case 3:  // hint replacement: stems from here on form the active set
        // The argument, a subroutine number, stays on the interpreter's stack, where the next pop
        // fetches it for callsubr.
        C.hintSetFirstH = C.hStemCount;
        C.hintSetFirstV = C.vStemCount;
        break;
    default:
        RunOtherSubr(number);
    }
}

void PopFromInterpreter() {
    if (PS_ocount == 0) {
        PS_Message("Font-ERROR: ", "Empty stack after OtherSubr");
        return;
    }
    const PSObject& top = PS_top();
    if (PS_typeof(top) == PS_INTEGER) Push(float(top.value.integer));
    else if (PS_typeof(top) == PS_REAL) Push(top.value.real);
    else {
        PS_Message("Font-ERROR: ", "invalid type returned by OtherSubr");
        return;
    }
    // Dropped only now, because top refers to the object in its stack place.
    --PS_ocount;
}

// The charstring of the glyph StandardEncoding has at code, or none.
const PSObject* StandardGlyph(int32_t code) {
    const PSObject* name = ArrayElement(C.standardEncoding, code);
    static const int32_t notdef = PS_intern(".notdef", 0);
    char text[96];
    if (!name || PS_typeof(*name) != PS_NAME || int32_t(name->value.word) == notdef) {
        std::snprintf(text, sizeof text, "No character %d in Standard encoding", code);
        PS_Message("ERROR MakeTTF: ", text);
        return nullptr;
    }
    const PSObject* glyph = C.charStrings ? PS_lookup(C.charStrings, PSKey(name->value.word)) : nullptr;
    if (!glyph || PS_typeof(*glyph) != PS_STRING) {
        std::snprintf(text, sizeof text, "No seac refered character %s in font\n", PS_namestring(int32_t(name->value.word)));
        PS_Message("ERROR MakeTTF: ", text);
        return nullptr;
    }
    return glyph;
}

// asb adx ady bchar achar seac: the base, then the accent placed at
// (adx - asb) from the composite's side bearing point.
void Seac() {
    // Both components run as complete charstrings in the same glyph context, so whatever they
    // overwrite has to be saved before or set again after them.
    if (!Have(5, "seac")) return;
    float asb = Arg(0), adx = Arg(1), ady = Arg(2);
    int32_t base = int32_t(Arg(3)), accent = int32_t(Arg(4));
    // The hsbw of each component replaces the advance and the side bearing, so the composite's own
    // values are kept here.
    float advance = C.advance;
    float sideBearing = C.pendingSideBearing;
    // The components read their operands from the bottom of the stack, so the five of seac must be
    // gone first.
    C.stackCount = 0;
    const PSObject* baseGlyph = StandardGlyph(base);
    const PSObject* accentGlyph = StandardGlyph(accent);
    if (baseGlyph) RunString(*baseGlyph);
    // The endchar of the base set ended, which would stop the accent before its first command.
    // After a truncation it stays set, so no accent is added to a full point table.
    C.ended = C.truncated;
    // The accent's own side bearing is added by its first move. With side bearing 40, asb 30 and
    // adx 200, x starts at 210 and that move adds 30, which gives 240, or 40 + 200.
    C.x = adx - asb + sideBearing;
    C.y = ady;
    if (accentGlyph) RunString(*accentGlyph);
    C.advance = advance;
    // Ends the composite's charstring too, as seac takes the place of endchar.
    C.ended = true;
}

void UnknownCode(int code) {
    char text[16];
    // Escaped codes are reported by their second byte: 37 prints as 5.
    std::snprintf(text, sizeof text, "%d", code >= 32 ? code - 32 : code);
    PS_Message(code >= 32 ? "WARNING: charpath unknown CS ESC code: " : "WARNING: charpath unknown CS code: ", text);
}

// Runs one command; the operand stack is cleared after it unless it says.
void Command(int code) {
    bool keepStack = false;
    switch (code) {
    case HSBW:
    case SBW: {
        bool full = code == SBW;
        if (!Have(full ? 4 : 2, full ? "sbw" : "hsbw")) break;
        C.advance = Arg(full ? 2 : 1);
        // The side bearing waits for the first move, which clears it; stemOffset keeps the value
        // beyond that.
        C.pendingSideBearing = C.stemOffset = Arg(0);
        if (full) C.y += Arg(1);
        break;
    }
    case RMOVETO: if (Have(2, "rmoveto")) MoveTo(Arg(0), Arg(1)); break;
    case HMOVETO: if (Have(1, "hmoveto")) MoveTo(Arg(0), 0); break;
    case VMOVETO: if (Have(1, "vmoveto")) MoveTo(0, Arg(0)); break;
    case RLINETO: if (Have(2, "rlineto")) LineTo(Arg(0), Arg(1)); break;
    case HLINETO: if (Have(1, "hlineto")) LineTo(Arg(0), 0); break;
    case VLINETO: if (Have(1, "vlineto")) LineTo(0, Arg(0)); break;
    case RRCURVETO:
        if (Have(6, "rrcurveto")) TTF_CurveTo(Arg(0), Arg(1), Arg(2), Arg(3), Arg(4), Arg(5));
        break;
    // The curve starts vertical and ends horizontal, so the first dx and the last dy are not in
    // the charstring and are passed as 0; hvcurveto is the reverse.
    case VHCURVETO: if (Have(4, "vhcurveto")) TTF_CurveTo(0, Arg(0), Arg(1), Arg(2), Arg(3), 0); break;
    case HVCURVETO: if (Have(4, "hvcurveto")) TTF_CurveTo(Arg(0), 0, Arg(1), Arg(2), 0, Arg(3)); break;
    // Nothing to record: the next move or endchar closes the contour.
    case CLOSEPATH: break;
    case ENDCHAR:
        CloseContour();
        C.ended = true;
        break;
    case CODE15: break;
    case HSTEM: if (Have(2, "hstem")) TTF_HStem(Arg(0), Arg(1)); break;
    case VSTEM: if (Have(2, "vstem")) TTF_VStem(Arg(0), Arg(1)); break;
    case HSTEM3:
        if (Have(6, "hstem3") && C.hStemCount <= TT_MAX_STEMS - 3)
            for (int i = 0; i < 6; i += 2)
                C.hStems[C.hStemCount++] = {int32_t(std::lround(Arg(i))), int32_t(std::lround(Arg(i + 1))), -1};
        break;
    case VSTEM3:
        if (Have(6, "vstem3") && C.vStemCount <= TT_MAX_STEMS - 3)
            for (int i = 0; i < 6; i += 2) TTF_VStem(Arg(i), Arg(i + 1));
        break;
    case DOTSECTION: break;
    case DIV:
        // The quotient is an operand of a later command: 700 2 div leaves 350 on the stack. A zero
        // divisor gives 0.
        keepStack = true;
        if (Have(2, "div")) {
            float divisor = C.stack[--C.stackCount];
            C.stack[C.stackCount - 1] = divisor != 0 ? C.stack[C.stackCount - 1] / divisor : 0;
        }
        break;
    case CALLSUBR:
        // Operands below the index belong to the subroutine, and what it leaves belongs to the
        // caller, so the stack is not cleared.
        keepStack = true;
        if (Have(1, "callsubr")) CallSubr(int32_t(C.stack[--C.stackCount]));
        break;
    case CALLOTHERSUBR: CallOtherSubr(); break;
    case POP:
        keepStack = true;
        PopFromInterpreter();
        break;
    // Only compares, after rounding to whole units; the position itself has been kept up to date
    // by the moves and is not changed.
    case SETCURRENTPOINT:
        if (Have(2, "setcurrentpoint") &&
            (std::lround(Arg(0)) != std::lround(C.x) || std::lround(Arg(1)) != std::lround(C.y))) {
            char text[96];
            std::snprintf(text, sizeof text, "%g,%g != %g,%g", Arg(0), Arg(1), C.x, C.y);
            PS_Message("Font-WARNING: Non-matched `setcurrentpoint' ", text);
        }
        break;
    case SEAC: Seac(); break;
    default: UnknownCode(code);
    }
    if (!keepStack) C.stackCount = 0;
}

}  // namespace

// A return command ends this level alone, while C.ended stops every level up to the outermost. The
// depth test comes before the increment, so its early exit leaves nesting balanced; the other
// exits are breaks that reach the decrement at the end.
void TTF_CharPath(const uint8_t* bytes, int32_t length) {
    if (C.nesting >= TT_MAX_NESTING) {
        PS_Message("Font-ERROR: ", "subroutines nested too deep, the glyph ends here");
        C.ended = true;
        return;
    }
    ++C.nesting;
    // Each level deciphers its own bytes from the start key, so the
    // caller's key is untouched when a subroutine returns.
    bool enciphered = C.lenIV >= 0;
    uint16_t key = TT_CHARSTRING_KEY;
    // The key advances with each cipher byte, so bytes must be taken through here one by one and
    // in order, including those whose value is not used.
    auto next = [&](int32_t& at) -> int {
        uint8_t cipher = bytes[at++];
        if (!enciphered) return cipher;
        uint8_t plain = uint8_t(cipher ^ (key >> 8));
        key = uint16_t((cipher + key) * 52845u + 22719u);
        return plain;
    };
    int32_t at = 0;
    // The first lenIV bytes carry no commands, but they are still deciphered because the key for
    // the following bytes depends on them.
    for (int32_t skip = 0; enciphered && skip < C.lenIV && at < length; ++skip) next(at);
    while (at < length && !C.ended) {
        // Tested before each command or number, so a command that adds several points starts with
        // at least five free places. Setting truncated also keeps Seac from running the accent.
        if (C.pointCount + 4 >= TT_MAX_POINTS) {
            PS_Message("ERROR MakeTTF: ", "Too many path points, truncate them");
            C.ended = C.truncated = true;
            break;
        }
        int v = next(at);
        if (v >= 32) {
            float number;
            // One byte covers -107 to 107: 32 gives -107, 139 gives 0.
            if (v <= 246) number = float(v - 139);
            else if (v <= 250) {
                if (at >= length) break;
                // Two bytes cover 108 to 1131: 247 and 0 give 108, 250 and 255 give 768 + 255 +
                // 108 = 1131.
                number = float((v - 247) * 256 + next(at) + 108);
            } else if (v <= 254) {
                if (at >= length) break;
                // The negative mirror of the range above: 251 and 0 give -108, 254 and 255 give
                // -1131.
                number = float(-(v - 251) * 256 - next(at) - 108);
            } else {
                // Byte 255 starts a signed 32-bit integer, high byte first. As a float it is exact
                // up to 2^24; larger values may be rounded.
                if (length - at < 4) break;
                uint32_t word = 0;
                for (int i = 0; i < 4; ++i) word = (word << 8) | uint32_t(next(at));
                number = float(int32_t(word));
            }
            Push(number);
            continue;
        }
        if (v == RETURN) break;
        if (v == ESCAPE) {
            if (at >= length) break;
            // Moves escaped commands past the one-byte ones: 12 12 becomes 44, which is DIV, and
            // cannot be mistaken for ESCAPE.
            v = 32 + next(at);
        }
        Command(v);
    }
    --C.nesting;
}
