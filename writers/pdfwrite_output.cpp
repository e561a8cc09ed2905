/*
 * Turns numbers, names, strings and markup into the bytes of an export, all of them leaving
 * through PDFWrite_PutByte. Most functions write to the stream they are given; the string and
 * title writers use PDFWrite.content_stream instead and do nothing while there is none. Format,
 * encryption, current object and CR flag are read from PDFWrite at each call, so they must be set
 * before the call they should affect. Encrypted titles are encrypted first and escaped afterwards,
 * so that the escapes stay readable syntax.
 */
#include "writers/pdfwrite_output.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/gstate.h"
#include "ps/message.h"
#include "writers/five_digit_real.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_state.h"

namespace {

const char hex_digits[] = "0123456789ABCDEF";

// Sends the bytes as they are: unlike PDFWrite_PutString it adds no CR before a line feed and
// leaves last_line_end alone.
void put_text(PSStream* s, const char* text) {
    while (*text) PDFWrite_PutByte(s, *text++);
}

bool has_exponent(const char* text) { return std::strchr(text, 'e') != nullptr; }

// The numbers the five-digit path leaves come here: to_chars gives
// printf's characters for the same format and precision ("%.5g" is general
// with 5 digits, "%g" with 6, "%f" fixed with 6) without its format parsing
// and locale, which took a tenth of a long export.
void format_real(char* text, size_t size, double value, std::chars_format format, int precision) {
    // One byte is held back for the terminating zero, which to_chars does not write. If the number
    // does not fit, the text becomes empty rather than unterminated.
    const std::to_chars_result r = std::to_chars(text, text + size - 1, value, format, precision);
    *(r.ec == std::errc() ? r.ptr : text) = '\0';
}

template <class Integer>
void put_integer(PSStream* s, Integer value) {
    // A 64-bit value needs at most 20 characters with its sign; no terminator is written, so the
    // loop runs to r.ptr.
    char text[24];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    for (const char* p = text; p < r.ptr; ++p) PDFWrite_PutByte(s, *p);
}

bool name_escaped(unsigned char b) {
    // Zero has to be caught here, since strchr would also find the terminator of its list. A blank
    // is escaped too: "A B" comes out as "A#20B".
    if (b <= 0x20 || b >= 0x7F) return true;
    return std::strchr("#%()/<>[]{}", b) != nullptr;
}

void put_pdf_string(PSStream* s, const unsigned char* bytes, int length) {
    PDFWrite_PutByte(s, '(');
    for (int i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        if (b == 0 || b < 0x20 || b >= 0x7F) {
            // Three digits are written even for small values, so a digit that follows in the text
            // can't be read as part of the escape. Byte 0xE9 (233) gives 3, 5, 1, thus \351; a
            // line feed gives \012.
            const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + (b >> 3 & 7)),
                                  static_cast<char>('0' + (b & 7)), '\0'};
            put_text(s, octal);
        } else {
            if (b == '(' || b == ')' || b == '\\') PDFWrite_PutByte(s, '\\');
            PDFWrite_PutByte(s, b);
        }
    }
    PDFWrite_PutByte(s, ')');
}

void put_svg_text(PSStream* s, const unsigned char* bytes, int length) {
    char ref[16];
    for (int i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        if (b < 0x20) {
            // Control bytes are no XML characters; they travel in the
            // private-use plane so a reader can still tell them apart.
            std::snprintf(ref, sizeof ref, "&#x%x;", b + 0xE0000);
            put_text(s, ref);
        } else if (b == '&') {
            put_text(s, "&amp;");
        } else if (b == '<') {
            put_text(s, "&lt;");
        } else if (b == '>') {
            put_text(s, "&gt;");
        } else if (b >= 0x7F) {
            std::snprintf(ref, sizeof ref, "&#x%x;", b);
            put_text(s, ref);
        } else {
            PDFWrite_PutByte(s, b);
        }
    }
}

// Titles are converted in a work area of this many bytes.
constexpr int TITLE_WORK = 512;

}  // namespace

// Besides adding the CR, this records in last_line_end the position just after each line feed;
// line ends sent by PDFWrite_PutByte or put_text are not recorded.
void PDFWrite_PutString(PSStream* s, const char* text) {
    for (; *text; ++text) {
        if (*text == '\n') {
            if (PDFWrite.cr_flag) PDFWrite_PutByte(s, '\r');
            PDFWrite_PutByte(s, '\n');
            PDFWrite.last_line_end = PS_fileposition(s);
        } else {
            PDFWrite_PutByte(s, *text);
        }
    }
}

void PDFWrite_PutReal(PSStream* s, double value) {
    // A page description can overflow its coordinates; "inf" or "nan"
    // would make the whole file unreadable.
    if (!std::isfinite(value)) {
        PS_Message("WARNING: There is invalid floating shipped to PDF", nullptr);
        value = 0;
    }
    // Readers take reals up to about 3.4e38 (a 32-bit float); beyond it the
    // number would not fit the format at all.
    if (std::fabs(value) > FLT_MAX) {
        PS_Message("WARNING: There is invalid floating shipped to PDF", nullptr);
        value = value > 0 ? FLT_MAX : -FLT_MAX;
    }
    // The general format turns to an exponent below 0.0001, so smaller values must be gone before
    // it is used. This also keeps a "-0" out of the file.
    if (value < 0.0001 && value > -0.0001) {
        PDFWrite_PutByte(s, '0');
        return;
    }
    // The longest text is -FLT_MAX with six decimals: a sign, 39 digits, the point and 6 decimals,
    // 47 characters in all.
    char text[64];
    if (PDFWrite_FiveDigitReal(value, text)) {
        put_text(s, text);
        return;
    }
    // The formats are tried from short to long until no exponent is left. 123456 would be
    // 1.2346e+05 with five digits but is 123456 with six; 1234567 needs an exponent with either
    // and goes on to the fixed format.
    format_real(text, sizeof text, value, std::chars_format::general, 5);
    if (has_exponent(text)) format_real(text, sizeof text, value, std::chars_format::general, 6);
    if (has_exponent(text)) {
        // Six decimals of nothing would only lengthen the file: 1234567.0
        // is written 1234567. A whole number beyond a 32-bit integer keeps
        // its ".0": without it a reader takes it for an integer, and
        // refuses it as out of range.
        format_real(text, sizeof text, value, std::chars_format::fixed, 6);
        if (std::strchr(text, '.')) {
            // The zeros are cleared from the end, and the point stops the loop at the latest. If
            // it stops there, all six decimals are cleared already, so putting '0' back at end[1]
            // leaves a terminated text: 3000000000 becomes "3000000000.0".
            char* end = text + std::strlen(text) - 1;
            while (*end == '0') *end-- = 0;
            if (*end == '.') {
                if (std::fabs(value) > INT32_MAX)
                    end[1] = '0';
                else
                    *end = 0;
            }
        }
    }
    if (has_exponent(text)) PS_Message("WARNING: There is invalid floating shipped to PDF", nullptr);
    put_text(s, text);
}

void PDFWrite_PutRealSp(PSStream* s, double value) {
    PDFWrite_PutReal(s, value);
    PDFWrite_PutByte(s, ' ');
}

void PDFWrite_PutMatrix(PSStream* s, const Matrix& m) {
    for (float v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) PDFWrite_PutRealSp(s, v);
}

void PDFWrite_PutInt(PSStream* s, int value) { put_integer(s, value); }

void PDFWrite_PutLong(PSStream* s, long value) { put_integer(s, value); }

// The masks keep the low eight bits, so a negative or larger value still yields two digits.
void PDFWrite_PutHexByte(PSStream* s, int byte) {
    PDFWrite_PutByte(s, hex_digits[(byte >> 4) & 15]);
    PDFWrite_PutByte(s, hex_digits[byte & 15]);
}

void PDFWrite_PutName(PSStream* s, const char* text) {
    PDFWrite_PutByte(s, '/');
    PDFWrite_PutNameBytes(s, text);
}

void PDFWrite_PutNameBytes(PSStream* s, const char* text) {
    // The bytes are read as unsigned, so those from 0x80 on compare as large values and not as
    // negative ones.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (name_escaped(*p)) {
            PDFWrite_PutByte(s, '#');
            PDFWrite_PutHexByte(s, *p);
        } else {
            PDFWrite_PutByte(s, *p);
        }
    }
}

void PDFWrite_PutTextBytes(const unsigned char* bytes, int length) {
    PSStream* s = PDFWrite.content_stream;
    if (!s || length < 0) return;
    if (PDFWrite.format == PDFWRITE_SVG)
        put_svg_text(s, bytes, length);
    else
        put_pdf_string(s, bytes, length);
}

void PDFWrite_PutTextString(const unsigned char* bytes, int length) {
    PSStream* s = PDFWrite.content_stream;
    if (!s || length < 0) return;
    unsigned char work[TITLE_WORK];
    const bool big = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    const bool little = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (big || little) {
        // The byte order mark is taken off the count and an odd last byte is dropped: 7 bytes give
        // 3 - 1 = 2 units. A title of the mark alone has no units, counts as mapped and is written
        // as an empty string.
        int units = length / 2 - 1;
        if (units > TITLE_WORK) units = TITLE_WORK;  // longer titles are cut
        bool mapped = true;
        for (int i = 0; i < units && mapped; ++i) {
            const unsigned char* u = bytes + 2 + 2 * i;
            const unsigned unit = big ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]);
            const int code = PDFDoc_CodeOf(unit);
            // One unit without a code ends the attempt; what work holds by then is discarded and
            // the title is written from its original bytes.
            if (code < 0) mapped = false;
            work[i] = static_cast<unsigned char>(code);
        }
        if (mapped) {
            // Encryption works in place on the raw codes; PDFWrite_PutTextBytes then escapes
            // whatever bytes result.
            if (PDFWrite.encrypt) PDFCrypt_EncryptBuffer(PDFWrite.current_object, work, units);
            PDFWrite_PutTextBytes(work, units);
            return;
        }
        const int n = 2 + 2 * units;
        // The object's key has to be set up before the first byte, as PDFCrypt_CryptByte takes the
        // bytes one by one. The two mark bytes are encrypted with the rest.
        if (PDFWrite.encrypt) PDFCrypt_ObjectKey(PDFWrite.current_object);
        PDFWrite_PutByte(s, '<');
        for (int i = 0; i < n; ++i)
            PDFWrite_PutHexByte(s, PDFWrite.encrypt ? PDFCrypt_CryptByte(bytes[i]) : bytes[i]);
        PDFWrite_PutByte(s, '>');
        return;
    }
    // Without encryption the title goes out at full length. The encrypted path works on a copy,
    // which leaves the caller's bytes unchanged but holds at most TITLE_WORK of them.
    if (!PDFWrite.encrypt) {
        PDFWrite_PutTextBytes(bytes, length);
        return;
    }
    const int n = length < TITLE_WORK ? length : TITLE_WORK;
    std::memcpy(work, bytes, static_cast<size_t>(n));
    PDFCrypt_EncryptBuffer(PDFWrite.current_object, work, n);
    PDFWrite_PutTextBytes(work, n);
}

std::string SVGWrite_Markup(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') out += c;
        }
    }
    return out;
}

// put_text stops at a zero byte; SVGWrite_Markup has dropped any zeros, so the rest of the text
// still comes through.
void SVGWrite_PutMarkup(PSStream* s, const std::string& text) { put_text(s, SVGWrite_Markup(text).c_str()); }

void SVGWrite_PutTitleText(const unsigned char* bytes, int length) {
    PSStream* s = PDFWrite.content_stream;
    if (!s || length < 0) return;
    const bool big = length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    const bool little = length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (!big && !little) {
        SVGWrite_PutMarkup(s, std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)));
        return;
    }
    char ref[16];
    // Starts behind the byte order mark and takes whole units, so an odd last byte is ignored.
    for (int i = 2; i + 1 < length; i += 2) {
        const unsigned unit = big ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]);
        if (unit < 32 || unit > 126) {
            std::snprintf(ref, sizeof ref, "&#x%x;", unit);
            put_text(s, ref);
        } else {
            // Printable ASCII still passes through the markup step, because '<', '&' and the
            // quotes are in this range.
            SVGWrite_PutMarkup(s, std::string(1, static_cast<char>(unit)));
        }
    }
}

void SVGWrite_PutColor(PSStream* s) {
    const PackedColor c = PS_GState.color;
    PDFWrite_PutByte(s, '#');
    PDFWrite_PutHexByte(s, Color_Red(c));
    PDFWrite_PutHexByte(s, Color_Green(c));
    PDFWrite_PutHexByte(s, Color_Blue(c));
}

void SVGWrite_PutMatrix(PSStream* s, const Matrix& m) {
    put_text(s, "matrix(");
    const float v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (int i = 0; i < 6; ++i) {
        // The blank goes between the numbers and not after the last, unlike in PDFWrite_PutMatrix.
        if (i) PDFWrite_PutByte(s, ' ');
        PDFWrite_PutReal(s, v[i]);
    }
    PDFWrite_PutByte(s, ')');
}

