// The files a document writes (the PDF or PostScript file and its pages
// file, the SVG page files, their images and outline page): opened and
// closed here, so that the first write that did not reach the disk (a
// full disk, an I/O error) is kept with its cause. EndDoc refuses a
// document that lost a byte: a cut file must never pass for an export.
#pragma once

#include <string>

// Opens name for writing ("wb"), through gzip when asked, kept by the
// document rather than the page's save level. 0 and the slot in *index,
// else the interpreter's error with *index -1, after "WARNING: Can't
// create file: " + name; the failure counts against the document.
int PDFWrite_OpenOutput(const std::string& name, bool gzip, int* index);

// Closes the file of *index (nothing when it is -1) and sets it to -1;
// a write, flush or close that failed counts against the document.
void PDFWrite_CloseOutput(int* index);

// A file of the document that could not be written whole, and why
// (errno): posted as "ERROR: Can't write <name>: <reason>"; the first
// cause is kept.
void PDFWrite_OutputFailed(const std::string& name, int error);

// The kept cause (an errno value), 0 while every file was written whole.
// StartDoc clears it.
int PDFWrite_OutputError();
void PDFWrite_ForgetOutputError();
