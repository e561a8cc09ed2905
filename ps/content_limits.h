// How much memory document content may take: the pixels of the page it
// asks for and the interpreter's memory it allocates while it runs. A
// setting ("ContentMemoryLimit" of the PostScript section, in megabytes;
// 256 when unset), so that a document cannot make a program allocate
// gigabytes (a papersize of metres, a string of 4 GB).
#pragma once

#include <cstdint>
#include <string>

uint64_t PS_ContentMemoryLimit();

// Why a page of width × height points drawn at dpi is more than document
// content may ask for: a side that is not a positive size of at most 200
// inches (the largest page a PDF file has), or more pixels (4 bytes each)
// than the memory limit. Empty when the page may be drawn.
std::string PS_PageSizeRefusal(double width, double height, double dpi);

// "VMerror" (after a message naming the limit) when document content is
// running and an allocation of `bytes` would take the interpreter's memory
// past the limit, else 0. Small allocations are bounded by the pools'
// chunk count already and pass unchecked.
int32_t PS_ContentAllocCheck(uint64_t bytes);
