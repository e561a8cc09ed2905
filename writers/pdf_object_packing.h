// Packing a finished PDF's small objects into compressed object streams.
//
// The writer puts every object straight into the file, so a long document
// spends much of its size on page, font, encoding and resource
// dictionaries in plain text and on a cross-reference table of twenty
// bytes an object. Once the file is complete it is rewritten: the stream
// objects are copied as they are, the others are gathered into Flate
// object streams, and a cross-reference stream replaces the table (PDF
// 1.5). Object numbers, and so every reference, stay as they were.
#pragma once

#include <string>

// Rewrites the PDF at path as above. Leaves the file as it was, and gives
// false with *why set, when it is not a file this writer made in the plain
// form (an encrypted file is left alone: its strings are keyed by object).
bool PDF_PackObjects(const std::string& path, std::string* why);
