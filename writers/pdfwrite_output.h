// The writer's output primitives: every byte of a PDF, SVG or PostScript
// file goes through these. Texts are written with CR LF line ends while
// the CR flag is set; numbers in one real format that never uses an
// exponent; names, strings and hexadecimal as the output format wants.
// Writing never fails visibly: output errors are the stream's.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/matrix.h"
#include "ps/stream.h"

inline void PDFWrite_PutByte(PSStream* s, int byte) {
    if (s->cur < s->end)
        *s->cur++ = static_cast<unsigned char>(byte);
    else
        PS_putc(s, byte);
}

// The text; each line feed preceded by CR while the CR flag is set.
void PDFWrite_PutString(PSStream* s, const char* text);
// Below 0.0001 in magnitude "0"; else "%.5g", falling back to "%g" and
// "%f" while the result holds an exponent.
void PDFWrite_PutReal(PSStream* s, double value);
void PDFWrite_PutRealSp(PSStream* s, double value);
// The six numbers of m, each followed by a blank.
void PDFWrite_PutMatrix(PSStream* s, const Matrix& m);
void PDFWrite_PutInt(PSStream* s, int value);
void PDFWrite_PutLong(PSStream* s, long value);
void PDFWrite_PutHexByte(PSStream* s, int byte);
// "/" and the text with delimiters, blanks, '#', controls and bytes from
// 0x7F on as "#XX".
void PDFWrite_PutName(PSStream* s, const char* text);
// The same without the "/": an executable name's text.
void PDFWrite_PutNameBytes(PSStream* s, const char* text);
// A string literal of the output format into the content stream: PDF and
// PostScript "(...)" with octal escapes, SVG as XML character data.
void PDFWrite_PutTextBytes(const unsigned char* bytes, int length);
// A PDF text string for titles into the content stream: PDFDocEncoding
// when the UTF-16 text fits it, else the UTF-16 bytes in hexadecimal;
// encrypted for the current object when encryption is on.
void PDFWrite_PutTextString(const unsigned char* bytes, int length);
// Title text of the HTML outline page into the content stream.
void SVGWrite_PutTitleText(const unsigned char* bytes, int length);
// Text and attribute values of SVG and HTML output: & < > " ' become
// character references and control bytes other than tab and line ends
// are left out (XML has no place for them); other bytes stay as they are.
std::string SVGWrite_Markup(const std::string& text);
void SVGWrite_PutMarkup(PSStream* s, const std::string& text);
// "#RRGGBB" of the current colour.
void SVGWrite_PutColor(PSStream* s);
// "matrix(a b c d e f)".
void SVGWrite_PutMatrix(PSStream* s, const Matrix& m);

// The PDFDocEncoding code of a UTF-16 unit, -1 when the encoding has none.
int PDFDoc_CodeOf(unsigned unit);
