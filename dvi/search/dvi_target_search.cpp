/*
 * Both entry points rescan the document, then walk its pages with a hook called for each anchor
 * name. The lookup passes the names to a LabelMatcher, which writes its result straight into the
 * caller's record; page numbers are tried only if no anchor was taken. The collection converts
 * each anchor's height and hands it to the sink, walking the pages the document has without asking
 * the engine for more.
 */
#include "dvi/search/dvi_searches.h"

#include <cstdio>

#include "dvi/search/engine_pages.h"
#include "dvi/search/label_matcher.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/dvi_page_label.h"
#include "writers/pdfwrite_links.h"

DVI_SearchRecord Last_Target;
std::string Last_Target_Text;

namespace {

void to_writer(const char* name, int page, float y)
{
    PDFWrite_Destination(name, page, y);
}

// The distance of baseline v below the top of the page in 1/1000 inch:
// v counts from TeX's reference point, `origin_top_pt` below the top, in
// units of num/den * 10^-7 m, magnified by mag/1000.
float thousandths_below_top(const DVI_Document* document, int32_t v, float origin_top_pt)
{
    // An inch is 254000 units of 10^-7 m. With num 25400000, den 473628672 and mag 1000, v =
    // 4736287 gives 1 inch, so an origin of 72 yields 2000.
    double inches = document->den ? v * (double(document->num) / document->den) / 254000.0 : 0;
    if (document->mag > 0)
        inches *= document->mag / 1000.0;
    return static_cast<float>(1000.0 * (origin_top_pt / 72.0 + inches));
}

}  // namespace

TargetSink Collect_Target_Sink = to_writer;

int DVI_Find_Target(DVI_Document* document, DVI_SearchRecord* record, int search_all)
{
    if (!document)
        return 0;
    record->document = document;
    // A negative page means nothing taken yet; the loop and the fallback below both test it.
    record->page = -1;
    record->start = 0;
    record->left = record->top = 0;
    LabelMatcher matcher;
    Start_Label_Matcher(&matcher, record, search_all != 0);
    char heading[320];
    std::snprintf(heading, sizeof heading, "Scanning DVI file: %.255s to search label: ",
                  document->path.c_str());
    DVI_Message(heading + record->text);
    if (!DVI_Rescan_If_Changed(document))
        return 0;
    int page = 0;
    DVI_ScanHooks hooks;
    hooks.on_anchor_name = [&](int64_t, const std::string& name, int32_t v) {
        DVI_Match_Label(&matcher, page, name, v);
    };
    // The hook captures `page` by reference, so it must be the loop's own counter. The engine is
    // asked only once the known pages are used up.
    for (; page < document->page_count || More_Engine_Pages(document); ++page) {
        DVI_Scan_Page(document, page, DVI_SCAN_LABEL, hooks);
        // An approximate or nearest-line search goes on to the document's end unless it meets an
        // exact hit.
        if (record->page >= 0 && !matcher.keep_searching)
            break;
    }
    if (record->page < 0) {
        record->page = DVI_Page_By_Number(document, record->text);
        if (record->page < 0)
            return 0;
    }
    // Reached only on success, so a failed lookup leaves the last target as it was.
    Last_Target = *record;
    Last_Target_Text = record->text.substr(0, TARGET_TEXT_LIMIT);
    return 1;
}

int DVI_Collect_Targets(DVI_Document* document, float origin_top_pt)
{
    if (!document)
        return 0;
    DVI_Message("Collect targets in DVI file: " + document->path);
    if (!DVI_Rescan_If_Changed(document))
        return -1;
    int page = 0;
    DVI_ScanHooks hooks;
    hooks.on_anchor_name = [&](int64_t, const std::string& name, int32_t v) {
        if (Collect_Target_Sink)
            Collect_Target_Sink(name.c_str(), page, thousandths_below_top(document, v, origin_top_pt));
    };
    for (; page < document->page_count; ++page)
        DVI_Scan_Page(document, page, DVI_SCAN_TARGETS, hooks);
    return 1;
}

