// The hidden files a save makes beside the file it writes, named so that
// a later start can tell whether the process that made them is gone:
//   .pellix-<pid>-XXXXXX        a new text or copy on its way to its name
//   .pellix-<pid>-keep-<inode>  the old text of a file written in place
//                               (a hard-linked file), kept until the new
//                               text is whole
// A process killed in the middle of a save leaves them behind. The next
// load in that folder removes the first kind, and offers the second as the
// old text of the file with that inode, since that file may now hold a
// mixture of old and new text.
#pragma once

#include <sys/types.h>

#include <string>

// The marker of the temporary files a save writes through
// pellix::platform::DurableFile (a short hidden name, so that it fits
// wherever the file's own name fits).
extern const char buf_tempmarker[];

// The name under which this process keeps the old text of the file with
// this inode beside path while it writes the file in place.
std::string buf_keepname(const std::string& path, ino_t inode);

// Removes the temporaries in path's folder whose process is gone.
void buf_removestaletemps(const std::string& path);

// The kept old text of path's file (inode) that a process left when it
// died in the middle of writing the file in place; "" when there is none.
std::string buf_stalekeepcopy(const std::string& path, ino_t inode);
