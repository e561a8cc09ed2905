// The source specials of a page, as a walk of it meets them, kept from
// walk to walk while the page's bytes stay the same. Finding the page of a
// source line walks every page up to it, and between two edits nearly all
// of them are as they were: a page kept is handed over without running its
// commands again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct DVI_Document;

// Where a special starts in the document, its text, and the vertical
// position (DVI units) the page had reached there.
using DVI_SourceSpecialVisitor = std::function<void(int64_t offset, const std::string& text, int32_t v)>;

// Hands the page's source specials to visit in order. 0 for a page outside
// the document or one that cannot be walked whole (a damaged page hands
// over those before the damage, and is walked again next time).
int DVI_Page_Source_Specials(DVI_Document* document, int page, const DVI_SourceSpecialVisitor& visit);

// While the program is idle: walks up to `pages` pages of the document
// whose source specials are not kept, so that the next search finds them
// kept. True while some are left; once all were found kept, pages whose
// bytes change with the same page table are left to the searches.
bool DVI_Prepare_Page_Source_Specials(DVI_Document* document, int pages);

// Drops what is kept of the document's pages, as its record goes.
void DVI_Forget_Page_Source_Specials(const DVI_Document* document);
