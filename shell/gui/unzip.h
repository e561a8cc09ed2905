// Unpacking a zip archive into a folder, and downloading a URL into a
// file, for the script's installation jobs.
#pragma once

// Writes every entry of the archive below folder (with flags bit 0 set,
// every file directly into folder, its own folders dropped), making the
// folders needed. Returns the number of entries seen.
int wxUnzip(const char* archive, const char* folder, int flags);

// Copies what the URL gives into file. 1, or 0 after a message when the
// URL cannot be read.
int wxGet(const char* url, const char* file);
