// pdfmark: the links, destinations, bookmarks and document information
// that documents made for Distiller give, taken into the open document.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ps/object.h"

// Per document: whether the document's bookmarks replaced the outline,
// and the entries of its information dictionary (key, text bytes) in the
// order first given.
struct PDFMarkState {
    bool outline_taken = false;
    std::vector<std::pair<std::string, std::string>> info;
};
extern PDFMarkState PDFWrite_Marks;

// At the start of a document.
void PDFWrite_ResetMarks();
// The pdfmark operator's body: kind ANN, DEST, OUT or DOCINFO with its
// key/value pairs; nothing without an open document.
void PDFWrite_Mark(const char* kind, const PSObject* pairs, int count);
// The document's information entries (/Title, /Author, ...) into the
// information dictionary being written, as text strings of the object.
void PDFWrite_PutDocumentInfo();

// What the preview takes of a /Link annotation's pairs: where it goes
// ("#name" for a destination of this document, the URI of a web link,
// "run:" and the file for a Launch action, which the preview only starts
// when the user confirms) and its /Rect in the current user space. False
// for anything else.
bool PDFMark_PreviewLink(const PSObject* pairs, int count, std::string* target, double rect[4]);
// The name a /DEST pdfmark's pairs give the destination; empty when none.
std::string PDFMark_DestinationName(const PSObject* pairs, int count);
