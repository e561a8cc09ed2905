// Objects as text: the one-line form of "=", "==" and the stack printer,
// the PostScript form that "writeobject" writes and that reads back as the
// same object, and the print line buffer through which everything a script
// prints reaches the message store, one line at a time.
#pragma once

#include <cstdint>
#include <string>

#include "ps/object.h"
#include "ps/stream.h"

constexpr int PS_PRINT_WIDTH = 75;

// The one-line form, in a static buffer that the next call overwrites.
const char* PS_objtext(const PSObject& object);

// Writes the PostScript form. Arrays need depth above 0 and pass depth - 1
// to their elements ("limitcheck" otherwise); dictionaries, files and
// other objects without a written form give "typecheck"; a stream that
// cannot be written gives "ioerror".
int32_t PS_writeobject(const PSObject& object, PSStream* stream, int depth);

// While stream is the target of PS_writeobject, start(length) runs before
// the bytes of a string and every byte of it is written as map(byte).
// A null stream removes the translation.
void PS_SetOutputTranslation(PSStream* stream, void (*start)(int length), int (*map)(int byte));

// Appends to the print line buffer: a line feed ends a line; a line that
// reaches the width is broken at its last blank (or, without one, where
// it stands). Each line is posted as the message ": " + line.
void PS_printwrite(const char* text, int length);
// Posts the buffered line, if any, and empties the buffer.
void PS_printflush();
// For a message hook that shows every message as one line: a line of the
// print buffer that the width broke is kept (false) until the rest of it
// arrives, then line is the whole text as printed (true). Every other
// message is passed through as text + suffix (true).
bool PS_printjoin(const char* text, const char* suffix, std::string& line);
// "[" (or "{"), the objects separated by blanks, "]" (or "}"); arrays
// among them are expanded the same way while depth is above 0, everything
// else is written in its one-line form.
std::string PS_arraytext(const PSObject* objects, int count, int depth, bool executable);
// "Operand stack: " and the whole stack, arrays in it expanded one level.
std::string PS_stacktext();
// The stack text into the print buffer, then a flush ("stack", "pstack").
void PS_printstack();

// The name of an operator value (family * 256 + index) from its family's
// table; "Unknown" when there is none.
const char* PS_operatorname(uint32_t code);
