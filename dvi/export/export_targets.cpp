#include "dvi/export/export_targets.h"

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_page.h"
#include "dvi/preview/preview_state.h"
#include "writers/pdfwrite_links.h"

namespace {

// Thousandths of an inch below the top of the page of baseline v: TeX's
// reference point lies where the preview places it (an inch in, unless
// the script says otherwise); v counts num/den * 10^-7 m, magnified.
float thousandths_below_top(const DVI_Document& document, int32_t v) {
    double inches = document.den ? v * (static_cast<double>(document.num) / document.den) / 254000.0 : 0;
    if (document.mag > 0) inches *= document.mag / 1000.0;
    return static_cast<float>(1000.0 * (Preview.top_pt / 72.0 + inches));
}

}  // namespace

void Export_CollectTargets(DVI_Document* document) {
    if (!document) return;
    int page = 0;
    DVI_ScanHooks hooks;
    hooks.on_anchor_name = [&](int64_t, const std::string& name, int32_t v) {
        PDFWrite_Destination(name.c_str(), page, thousandths_below_top(*document, v));
    };
    for (; page < document->page_count; ++page) DVI_Scan_Page(document, page, DVI_SCAN_TARGETS, hooks);
}
