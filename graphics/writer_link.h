// The graphics operators through which a prolog writes PDF objects itself
// (PDFWrite.PageObject, PDFWrite.SaveObject, PDFWrite.RegisterAnnotation).
// The document writer fills this table when it is installed; until then
// the operators behave as the writer does with no document open.
#pragma once

#include "ps/object.h"

struct GraphicsWriterLink {
    // The page's object number, 0 outside the document's pages.
    int (*page_object)(int page);
    // A new object holding the object, 0 without a document.
    int (*save_object)(const PSObject& object);
    // Adds an annotation object to the current page.
    int (*register_annotation)(int number, int value);
};

extern GraphicsWriterLink Graphics_WriterLink;
