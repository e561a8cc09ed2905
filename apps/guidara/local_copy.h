// The local copy of a downloaded document: its folders and the test that
// the download arrived whole.
#pragma once

#include <string>

namespace guidara {

// 1 when the file begins with "%PDF-1" and "startxref" occurs within its
// last 1024 bytes (the whole file when shorter): a download that broke off
// lacks the trailer at the end.
int IsCompletePdf(const std::string& path);

// Creates the folders of path's directory part, parents first. Returns
// false when one cannot be made.
bool MakeFolders(const std::string& path);

}  // namespace guidara
