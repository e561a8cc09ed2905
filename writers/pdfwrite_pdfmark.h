// pdfmark: the links, destinations and bookmarks that documents made for
// Distiller give, taken into the open document.
#pragma once

#include <vector>

#include "ps/object.h"

// Per document: the outline items still waiting for children, and whether
// the document's bookmarks replaced the outline.
struct PDFMarkState {
    std::vector<int> open_children;
    bool outline_taken = false;
};
extern PDFMarkState PDFWrite_Marks;

// At the start of a document.
void PDFWrite_ResetMarks();
// The pdfmark operator's body: kind ANN, DEST or OUT with its
// key/value pairs; nothing without an open document.
void PDFWrite_Mark(const char* kind, const PSObject* pairs, int count);
