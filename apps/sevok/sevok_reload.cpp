#include "apps/sevok/sevok_reload.h"

#include <algorithm>

#include "apps/sevok/sevok_documents.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_state.h"

namespace sevok {

namespace {

// The version of the file that did not read whole.
DVI_ChangeStamp refused;

}  // namespace

int Reload_DVI_Document() {
    DVI_Document* document = Preview.document;
    if (!Preview.current || !document || !dvi_reload(document)) return 0;
    Invalidate_PageCache(0, "Reload_DVI_Document");
    // A rerun may have chosen another paper.
    Preview_Follow_Paper(document);
    // The same page, unless the new version is shorter.
    DVI_Slide& slide = Preview.slide;
    slide.first_page = std::max(0, std::min(slide.first_page, document->page_count - 1));
    New_Page("Reload_DVI_Document");
    return 1;
}

int Reload_If_Changed() {
    DVI_Document* document = Preview.document;
    if (!Preview.current || !document) return 0;
    const DVI_ChangeStamp stamp = DVI_Stamp_Of_Path(document->path);
    if (stamp.size < 0 || stamp == document->change_stamp || stamp == refused) return 0;
    const int reloaded = Reload_DVI_Document();
    if (!reloaded && document->change_stamp != stamp) refused = stamp;
    return reloaded;
}

}  // namespace sevok
