// The rendered-image cache: pictures drawn by slow procedures (figures of
// a document) are kept as pixels, so a repaint of the preview copies them
// instead of running the procedure again.
//
// Two stores:
//  - the shared cache of ".exec2cache": a folder of BMP files with an
//    index in memory shared by every program of this user, guarded by the
//    named lock "Pellix Image Cache Lock";
//  - the figure cache of ".exec4cache": one BMP file named by the caller,
//    or a small list in this process's memory.
//
// Both act only while the page painter has raised the caching counter and
// the Win32 driver draws on a device context; otherwise the procedure just
// runs. Cache trouble never fails an operator: it is reported and the
// procedure runs as if there were no cache.
#pragma once

#include <cstdint>

#include "graphics/cache/cache_entry.h"
#include "graphics/cache/cache_bitmap.h"
#include "ps/exec.h"

// The page painter raises the counter around drawing a page into its page
// cache and sets the page's rectangle in device pixels; a picture outside
// that rectangle is drawn but not kept. The operators set the counter to 0
// while their procedure runs, so nested caching operators just run theirs.
extern int ImageCache_Caching;
struct PixelRect {
    int left, top, right, bottom;
};
extern PixelRect ImageCache_ValidRect;

// Attaches the shared index (the library's area, else our own mapping),
// and on a new index scans the cache folder. 1, or 0 once it failed: the
// cache then stays off for this process.
int ImageCache_Init();

// Looks the request up; on a hit the request receives the stored width,
// height and file number and the result holds the pixels.
bool ImageCache_Restore(CacheEntry& request, CacheBitmap* bitmap);

// Writes the picture's file and puts its entry in front, first removing
// the least recently used pictures beyond the file, size and index limits.
int ImageCache_Store(CacheEntry& entry, const CacheBitmap& bitmap);

// The body of ".exec2cache": corners in the driver's logical units,
// x0 y0 x1 y1 x2 y2 x3 y3. Returns the procedure's error id, or 0.
int32_t ImageCache_Exec(const char* source, const char* key, const float corners[8],
                        const PSObject& procedure, PSExecFrame* frame);

// The body of ".exec4cache": a name beginning with '*' selects the memory
// list, any other is the path of the BMP file.
int32_t FigureCache_Exec(const char* name, float llx, float lly, float urx, float ury,
                         const PSObject& procedure, PSExecFrame* frame);

// Makes the file's modification time now without changing its contents:
// one byte is appended and cut off again. 1, or 0 when it cannot be.
int File_Touch(const char* path);

// Lets go of the index and the lock (at the end of the program; a later
// call of ImageCache_Init attaches again).
void ImageCache_Shutdown();
