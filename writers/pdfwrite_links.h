// Links, named destinations and annotations, and the page object numbers
// they refer to. Links and registered annotations live for one page,
// destinations and page object numbers for the document.
#pragma once

#include "writers/pdfwrite_state.h"

// The page object number of a document page, reserved on first use; 0
// for an index outside the document's pages or without a document.
int PDFWrite_PageObject(int page);
// The table entry of a page the export renders, growing the tables when
// the document's page count was not known; none when the pool is out.
int32_t* PDFWrite_PageEntry(int page);

// Adds an annotation object the prolog wrote to the current page: the
// number, or 0 without a document.
int PDFWrite_RegisterAnnotation(int number, int value);

// The destination named name, created with an unknown page when new. With
// page >= 0 it is placed there, y (1/1000 inch below the top of the page)
// becoming points from the bottom.
PDFDestination* PDFWrite_Destination(const char* name, int page, float y);

// A link area in device units to target; "#name" targets a named
// destination. extra (none or empty: nothing) goes into the annotation.
PDFLink* PDFWrite_AddLink(int x0, int y0, int x1, int y1, const char* target, const char* extra);

// The current page's link annotations and annotation array; the array's
// object number is `array` (taken by the caller when the page has any).
void PDFWrite_WriteAnnotations(int array);

// The named destinations object, numbered `object`.
void PDFWrite_WriteDestinations(int object);
