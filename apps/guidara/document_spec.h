// A document reference: a file name relative to the documentation
// tree (or an absolute path), optionally followed by '#' and parameters
// for its reader ("guide.pdf#page=3", "manual.pdf#nameddest").
#pragma once

#include <string>

namespace guidara {

struct DocumentSpec {
    std::string file;        // '\' turned into '/'
    std::string parameters;  // empty when none
};

// Splits at the first '#' when parameters is NULL; otherwise the whole
// reference is the file and parameters are taken as given.
DocumentSpec SplitDocumentReference(const std::string& reference, const char* parameters);

// The text after the last '.' of the file's last component; empty when
// there is none.
std::string FileExtension(const std::string& file);

// The file without its extension (and without the '.').
std::string WithoutExtension(const std::string& file);

bool IsAbsolutePath(const std::string& file);

}  // namespace guidara
