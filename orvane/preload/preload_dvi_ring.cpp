// The DVI bytes TeX holds back, read from TeX's own buffer. TeX writes its
// DVI through a buffer of two halves used as a ring: byte k of the file
// lives at buffer[k mod size] until its half is written out, and it only
// ever writes a whole half, the first one first (tex.web, dvi_swap). The
// first fwrite of the DVI file therefore gives the buffer's address and
// half its size, and at a pause the bytes not yet written are the ring
// read on from the end of what was written. Writes of any other shape
// (the end of the job) mean the ring is no longer known. The buffer keeps
// its size: TeX's choice of DVI movement commands depends on it.
#include "orvane/preload/preload_runner.h"

namespace orvane_preload {

void Note_Dvi_Write(const void* data, size_t length)
{
    DviRing& ring = The_Runner().dvi_ring;
    const char* bytes = static_cast<const char*>(data);
    if (ring.written == 0 && !ring.broken && !ring.start) {
        ring.start = bytes;
        ring.half = length;
    } else if (!ring.broken) {
        const char* expected = ring.start + ((ring.written / ring.half) % 2) * ring.half;
        ring.broken = bytes != expected || length != ring.half;
    }
    ring.broken = ring.broken || length == 0;
    ring.written += static_cast<int64_t>(length);
}

bool Dvi_Ring_Tail(int64_t written, std::string* tail)
{
    const DviRing& ring = The_Runner().dvi_ring;
    if (!ring.start || ring.broken || ring.written != written)
        return false;
    size_t size = 2 * ring.half;
    tail->resize(size);
    for (size_t i = 0; i < size; ++i)
        (*tail)[i] = ring.start[(static_cast<size_t>(written) + i) % size];
    return true;
}

}  // namespace orvane_preload
