#include "dvi/page_source_specials.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "dvi/byte_hash.h"
#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page.h"

namespace {

struct KeptSpecial {
    int64_t offset = 0;  // from the page's start
    int32_t v = 0;
    std::string text;
};

// What a page was when it was walked: the engine's pages by their bytes
// (it types them again in place after an edit), a file's by its version.
// An engine's page is the same wherever it lies: an edit on an earlier
// page moves all those after it, which come out as they were but for the
// pointer back to the page before.
struct PageIdentity {
    int64_t length = -1;
    uint64_t hash = 0;
    DVI_ChangeStamp stamp;
    bool operator==(const PageIdentity&) const = default;
};

struct KeptPage {
    bool kept = false;
    bool whole = false;  // walked to its end when last walked
    PageIdentity identity;
    std::vector<KeptSpecial> specials;
};

// Source specials kept for one document at most (some 50 MB): the pages
// past it are walked each time, as a damaged one is.
constexpr size_t KEPT_SPECIALS_LIMIT = size_t{1} << 20;

struct KeptDocument {
    std::vector<KeptPage> pages;
    size_t kept_specials = 0;
    // The idle walk: where it goes on, the page table it started on, and
    // the table it last found every page kept for (0: none).
    int next_page = 0;
    uint64_t sweep_tables = 0;
    uint64_t swept_tables = 0;
};

// By document record; a record that goes is forgotten first.
std::unordered_map<const DVI_Document*, KeptDocument> documents;

// The hash of the engine's bytes [start, end) on from *hash; false when the
// engine does not hand them all over.
bool engine_bytes_hash(const DVI_Document* document, int64_t start, int64_t end, uint64_t* hash)
{
    const DVI_EngineLink* engine = document->engine;
    if (!engine->buffer || !engine->get || start < 0 || end < start || end > INT32_MAX)
        return false;
    uint64_t h = *hash;
    for (int64_t at = start; at < end;) {
        const uint8_t* bytes = nullptr;
        const int count = engine->get(engine->buffer, static_cast<int32_t>(at), &bytes);
        if (count <= 0 || !bytes)
            return false;
        const int64_t n = std::min<int64_t>(count, end - at);
        h = Byte_Hash(bytes, static_cast<size_t>(n), h);
        at += n;
    }
    *hash = h;
    return true;
}

// The page as it is now; false when it cannot be told from another.
bool identity_of(const DVI_Document* document, int page, PageIdentity* identity)
{
    const int64_t start = document->page_offsets[static_cast<size_t>(page)];
    const int64_t end = document->page_offsets[static_cast<size_t>(page) + 1];
    identity->length = end - start;
    if (!document->engine) {
        identity->stamp = document->change_stamp;
        return true;
    }
    // The bop's counts, and what follows its back pointer.
    constexpr int64_t COUNTS_END = DVI_BOP_LENGTH - 4;
    identity->hash = BYTE_HASH_START;
    if (end - start < DVI_BOP_LENGTH)
        return engine_bytes_hash(document, start, end, &identity->hash);
    return engine_bytes_hash(document, start, start + COUNTS_END, &identity->hash) &&
           engine_bytes_hash(document, start + DVI_BOP_LENGTH, end, &identity->hash);
}

bool walkable(const DVI_Document* document, int page)
{
    return page >= 0 && page < document->page_count &&
           document->page_offsets.size() > static_cast<size_t>(page) + 1;
}

KeptPage& kept_page(KeptDocument* kept, int page)
{
    if (kept->pages.size() <= static_cast<size_t>(page))
        kept->pages.resize(static_cast<size_t>(page) + 1);
    return kept->pages[static_cast<size_t>(page)];
}

// The page's record, walked again unless it is kept as the page is now.
// Returns whether it had to be walked.
bool bring_up_to_date(DVI_Document* document, int page, KeptDocument* kept)
{
    KeptPage& record = kept_page(kept, page);
    PageIdentity now;
    const bool known = identity_of(document, page, &now);
    if (record.kept && known && record.identity == now)
        return false;
    if (record.kept)
        kept->kept_specials -= record.specials.size();
    record.specials.clear();
    const int64_t start = document->page_offsets[static_cast<size_t>(page)];
    DVI_ScanHooks hooks;
    hooks.on_source_special = [&record, start](int64_t offset, const std::string& text, int32_t v) {
        record.specials.push_back({offset - start, v, text});
    };
    record.whole = DVI_Scan_Page(document, page, DVI_SCAN_SOURCE, hooks) == 1;
    record.kept = record.whole && known && kept->kept_specials + record.specials.size() <= KEPT_SPECIALS_LIMIT;
    if (record.kept)
        kept->kept_specials += record.specials.size();
    record.identity = now;
    return true;
}

// A page not kept holds no memory once its specials were handed over.
void release_if_not_kept(KeptPage* record)
{
    if (!record->kept)
        std::vector<KeptSpecial>().swap(record->specials);
}

// A fingerprint of the page table: an idle walk that found every page
// kept is not begun again while it stays the same.
uint64_t tables_of(const DVI_Document* document)
{
    uint64_t h = Byte_Hash(&document->page_count, sizeof document->page_count);
    h = Byte_Hash(document->page_offsets.data(), document->page_offsets.size() * sizeof(int64_t), h);
    h = Byte_Hash(&document->change_stamp.mtime_ns, sizeof document->change_stamp.mtime_ns, h);
    return h == 0 ? 1 : h;
}

}  // namespace

int DVI_Page_Source_Specials(DVI_Document* document, int page, const DVI_SourceSpecialVisitor& visit)
{
    if (!document || !walkable(document, page))
        return 0;
    KeptDocument& kept = documents[document];
    bring_up_to_date(document, page, &kept);
    KeptPage& record = kept_page(&kept, page);
    const int64_t start = document->page_offsets[static_cast<size_t>(page)];
    for (const KeptSpecial& special : record.specials)
        visit(start + special.offset, special.text, special.v);
    const int whole = record.whole ? 1 : 0;
    release_if_not_kept(&record);
    return whole;
}

bool DVI_Prepare_Page_Source_Specials(DVI_Document* document, int pages)
{
    if (!document || document->page_count <= 0)
        return false;
    KeptDocument& kept = documents[document];
    const uint64_t tables = tables_of(document);
    if (kept.swept_tables == tables)
        return false;
    if (kept.next_page == 0)
        kept.sweep_tables = tables;
    int walked = 0;
    while (kept.next_page < document->page_count && walked < pages) {
        const int page = kept.next_page++;
        if (!walkable(document, page) || !bring_up_to_date(document, page, &kept))
            continue;
        ++walked;
        release_if_not_kept(&kept_page(&kept, page));
    }
    if (kept.next_page < document->page_count)
        return true;
    kept.next_page = 0;
    // Pages that changed while the walk went on are walked again.
    if (kept.sweep_tables != tables)
        return true;
    kept.swept_tables = tables;
    return false;
}

void DVI_Forget_Page_Source_Specials(const DVI_Document* document)
{
    documents.erase(document);
}
