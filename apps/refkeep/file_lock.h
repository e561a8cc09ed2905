// The lock Refkeep keeps on every loaded, writable .bib file, so that a
// second Refkeep (or anything else that asks for the lock) does not write
// the file under it. An open descriptor holding an exclusive flock; the
// lock goes when the descriptor is closed or the process ends.
#pragma once

#include <string>

// Opens (creating when missing) and locks `path`; the descriptor, or -1
// with errno set (EWOULDBLOCK: another process holds the lock).
int LockBibFile(const std::string& path);

// The system's text for the last error (errno); for a lock another
// process holds, what that means for the user.
std::string LastErrorText();
