// Interpreter objects in PDF object syntax, and the objects the prolog
// hands to the writer to store (PDFWrite.SaveObject).
#pragma once

#include "ps/object.h"
#include "ps/stream.h"

// Booleans, numbers, names (executable ones without "/"), operators by
// name, strings, arrays and procedures, dictionaries. Extended objects
// write nothing; other types are reported and written as nothing. Nesting
// deeper than PDFWRITE_OBJECT_DEPTH (an array that holds itself) is
// reported and cut there.
void PDFWrite_PutObject(const PSObject& object, PSStream* s);
constexpr int PDFWRITE_OBJECT_DEPTH = 64;

// A new object of the document holding the object: its number, 0 when no
// document is open.
int PDFWrite_SaveObject(const PSObject& object);
