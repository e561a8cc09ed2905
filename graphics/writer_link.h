// The graphics operators that hand their work to the document writer:
// PDFWrite.PageObject, PDFWrite.SaveObject and PDFWrite.RegisterAnnotation,
// with which a prolog writes PDF objects itself, and svgmark and svgframe
// for SVG output, and pdfmark, with which documents made for Distiller
// give their links, destinations and bookmarks. The document writer fills this table when it is
// installed; until then the operators behave as the writer does with no
// document open.
#pragma once

#include "ps/exec.h"
#include "ps/object.h"

struct GraphicsWriterLink {
    // The page's object number, 0 outside the document's pages.
    int (*page_object)(int page);
    // A new object holding the object, 0 without a document.
    int (*save_object)(const PSObject& object);
    // Adds an annotation object to the current page.
    int (*register_annotation)(int number, int value);
    // An SVG element from count objects (key/value pairs): mode > 0
    // opening, < 0 closing, 0 empty. 0 or the error a value's procedure
    // raised.
    int32_t (*svg_mark)(const char* element, const PSObject* pairs, int count, int mode, PSExecFrame* frame);
    // command Start, Next, End or Params (with its pairs).
    int (*svg_frame)(const char* command, const PSObject* pairs, int count);
    // A pdfmark of the kind (ANN, DEST, OUT, DOCINFO, ...) with its
    // key/value pairs; kinds the writer does not take are dropped.
    void (*pdf_mark)(const char* kind, const PSObject* pairs, int count);
};

extern GraphicsWriterLink Graphics_WriterLink;

// Besides the writer, whatever draws pages for the screen may take the
// pdfmarks too (the preview's links): called with each pdfmark before the
// writer gets it; none when unset.
extern void (*Graphics_MarkObserver)(const char* kind, const PSObject* pairs, int count);
