// The document-level parts of a PDF that EndDoc writes, in this order.
#pragma once

// Objects 2, 4, 1, the encryption dictionary and 3 with the destinations.
void PDFWrite_WriteDocumentObjects();
// The cross-reference table from the object index, and the trailer;
// encryption ends with it.
void PDFWrite_WriteXrefAndTrailer();
