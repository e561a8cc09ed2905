// The "PDFWrite" output driver: one vector writer for PDF, SVG and
// PostScript, chosen by the extension of the output path given to
// StartDoc. Devices "PDF" and "SVG". One document at a time; while no
// document is open every drawing entry point returns without writing.
//
// Coordinates arrive in device units of 1/1000 inch with y upward from
// the top edge of the page; the writer writes points (x * 0.072, and
// y * 0.072 + page height in PDF and PostScript, -y * 0.072 in SVG).
#pragma once

#include "graphics/drivers/device_driver.h"
#include "writers/pdfwrite_state.h"

extern DeviceDriver PDFWrite_Driver;

// Puts the driver into its slot of the driver table.
void PDFWrite_Install();

int PDFWrite_Attach(void* drawing_context);
// 1 when the document is open, 0 when an output file could not be created.
int PDFWrite_StartDoc(const char* path, int page_count);
int PDFWrite_EndDoc();
int PDFWrite_InitGraphics();
int PDFWrite_BeginPage(int page, float zoom, int* origin);
int PDFWrite_EndPage();
int PDFWrite_SetParam(const char* name, int value);
int PDFWrite_GetParam(const char* name, int* value);
int PDFWrite_Stroke(const PathElement* path, int count);
int PDFWrite_Fill(const PathElement* path, int count, int rule);

// The export loop's page range (document page indexes): first and last at
// the start of a job, the next page before each page is rendered.
void PDFWrite_SetRange(int first, int last);
void PDFWrite_SetNextPage(int next);

// What the export loop knows about the document, for destinations whose
// page the DVI reader did not tell (-1: unknown) and for the targets an
// SVG export registers before its first page, and the progress it shows
// while the fonts are written at the end of the document. Any may be none.
struct PDFWriteExportHooks {
    int (*find_label_page)(const char* name);
    void (*collect_targets)();
    void (*progress)(const char* text, int value);
};
extern PDFWriteExportHooks PDFWrite_Hooks;

// The XML declaration and document type at the head of every SVG file.
extern const char SVGWrite_Prologue[];

// The SVG file name of a page; one static buffer, valid until the next call.
const char* PDFWrite_OutputName(int page, bool without_folder);
// Whether the SVG files are gzip-compressed: only when the output is named
// ".svgz", whatever the compression setting (which is for PDF streams).
bool PDFWrite_SvgCompressed();
