/*
 * Collects links, annotations and named destinations while pages are produced, and writes them
 * later as PDF objects. A link to "#name" also registers that name as a destination without a
 * page, which a later call or the label hook can place. Link annotations are written first and
 * receive their object numbers, then the page's annotation array refers to them. Page object
 * numbers are reserved in a growing table, so a destination can point at a page before that page
 * is written. Web links and destinations get their text from prolog procedures, with operands and
 * results passed on the PostScript operand stack.
 */
#include "writers/pdfwrite_links.h"

#include <cstring>

#include "ps/message.h"
#include "ps/opstack.h"
#include "writers/link_targets.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_prolog.h"

namespace {

// No export has this many pages; a larger index is refused, not grown to.
constexpr int PAGE_INDEX_LIMIT = 1 << 24;

// Doubles the capacity until page fits: from 64, page 200 needs 256. The capacity must already be
// above zero, because doubling zero would never get past page. The limit also keeps the doubling
// within an int.
bool grow_tables(int page) {
    PDFWriteState& w = PDFWrite;
    if (page >= PAGE_INDEX_LIMIT) return false;
    int capacity = w.page_capacity;
    while (capacity <= page) capacity *= 2;
    auto* objects = static_cast<int32_t*>(PDFWrite_AllocArray(static_cast<uint32_t>(capacity), 4));
    auto* written = static_cast<int32_t*>(PDFWrite_AllocArray(static_cast<uint32_t>(capacity), 4));
    // Nothing in the state has changed yet, so a failed allocation leaves the old tables in use.
    if (!objects || !written) return false;
    std::memcpy(objects, w.page_objects, static_cast<size_t>(w.page_capacity) * 4);
    std::memcpy(written, w.written_pages, static_cast<size_t>(w.page_capacity) * 4);
    w.page_objects = objects;
    w.written_pages = written;
    w.page_capacity = capacity;
    return true;
}

void put_rect(PSStream* s, const float* rect) {
    for (int i = 0; i < 4; ++i) {
        if (i) PDFWrite_PutByte(s, ' ');
        PDFWrite_PutReal(s, rect[i]);
    }
}

void put_extra(PSStream* s, const PDFLink* link) {
    if (!link->extra) return;
    PDFWrite_PutString(s, link->extra);
    PDFWrite_PutString(s, "\n");
}

// The string the prolog's PDF.HyperShell made for a web or mail link,
// written as the annotation's action entries. Other targets (another
// file, a script, a program) get no annotation.
void write_shell_link(PDFLink* link) {
    if (PDFWrite_ClassifyLink(link->target) != LinkTarget::Web) {
        PDFWrite_ReportRefusedLink(link->target);
        return;
    }
    PSStream* s = PDFWrite.object_stream;
    // Four numbers and the target make the five operands, so base is the stack height before them.
    for (int i = 0; i < 4; ++i) PS_push_real(link->rect[i]);
    PS_push_string(link->target, 0);
    const int base = PS_ocount - 5;
    if (!PDFWrite_RunNamed("PDF.HyperShell", 5)) return;
    if (PS_ocount <= base || PS_typeof(PS_top()) != PS_BOOLEAN) return;
    // The flag lies above the string, so it has to be read and popped before the string can be
    // checked.
    const bool wanted = PS_top().value.word != 0;
    --PS_ocount;
    if (wanted && PS_ocount > base && PS_typeof(PS_top()) == PS_STRING) {
        const PSObject entries = PS_top();
        --PS_ocount;
        // The number is taken only once there is something to write. A link without an annotation
        // keeps 0, and the page's array skips it.
        link->annotation = PDFWrite_NewObject();
        PDFWrite_BeginObject(link->annotation);
        PDFWrite_PutString(s, "<<\n/Type /Annot\n/Subtype /Link\n");
        put_extra(s, link);
        PS_write(s, entries.value.string, static_cast<int>(entries.length));
        PDFWrite_PutString(s, "\n>>\nendobj\n");
    }
    // Drops whatever the procedure left above the height found at the start.
    if (PS_ocount > base) PS_ocount = base;
}

void write_link(PDFLink* link) {
    PSStream* s = PDFWrite.object_stream;
    // The first character decides: "#intro" becomes a Dest with the name intro, and other targets
    // go through the prolog.
    if (link->target[0] != '#') {
        write_shell_link(link);
        return;
    }
    link->annotation = PDFWrite_NewObject();
    PDFWrite_BeginObject(link->annotation);
    PDFWrite_PutString(s, "<<\n/Type /Annot\n/Subtype /Link\n/Rect [");
    put_rect(s, link->rect);
    PDFWrite_PutString(s, "]\n");
    put_extra(s, link);
    PDFWrite_PutString(s, "/Dest ");
    PDFWrite_PutName(s, link->target + 1);
    PDFWrite_PutString(s, "\n>>\nendobj\n");
}

}  // namespace

// The pointer goes into the table itself, so it must be used before another call can grow the
// tables; after that it would refer to the old copy. A next_object of 0 means there is no
// document.
int32_t* PDFWrite_PageEntry(int page) {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object || page < 0) return nullptr;
    if (page >= w.page_capacity && !grow_tables(page)) return nullptr;
    return &w.page_objects[page];
}

// Unlike PDFWrite_PageEntry this stays within page_count and does not grow the tables. An entry of
// 0 or less counts as not yet reserved.
int PDFWrite_PageObject(int page) {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object || page < 0 || page >= w.page_count) return 0;
    int32_t& entry = w.page_objects[page];
    if (entry <= 0) entry = PDFWrite_NewObject();
    return entry;
}

int PDFWrite_RegisterAnnotation(int number, int value) {
    if (!PDFWrite.next_object) return 0;
    auto* ref = static_cast<PDFAnnotRef*>(PDFWrite_Alloc(sizeof(PDFAnnotRef)));
    if (!ref) return 0;
    ref->number = number;
    ref->value = value;
    ref->next = PDFWrite.annotations;
    PDFWrite.annotations = ref;
    return number;
}

// Names are unique in the list: a repeated name finds the existing entry, and a call with a page
// moves it there. A page of -1 just makes sure the name exists and leaves a known position alone.
PDFDestination* PDFWrite_Destination(const char* name, int page, float y) {
    if (!PDFWrite.next_object || !name) return nullptr;
    PDFDestination* d = PDFWrite.destinations;
    while (d && std::strcmp(d->name, name) != 0) d = d->next;
    if (!d) {
        d = static_cast<PDFDestination*>(PDFWrite_Alloc(sizeof(PDFDestination)));
        // The entry is linked in only after its name has been copied, so the search above can
        // compare names without a null check.
        if (!d || !(d->name = PDFWrite_CopyText(name))) return nullptr;
        d->page = -1;
        d->next = PDFWrite.destinations;
        PDFWrite.destinations = d;
    }
    if (page >= 0) {
        d->page = page;
        // With a page height of 792 points, a y of 1000 (one inch down) gives 792 - 72 = 720.
        d->y = PDFWrite_PageHeight() - y * 72.0f / 1000.0f;
    }
    return d;
}

PDFLink* PDFWrite_AddLink(int x0, int y0, int x1, int y1, const char* target, const char* extra) {
    if (!PDFWrite.next_object || !target) return nullptr;
    auto* link = static_cast<PDFLink*>(PDFWrite_Alloc(sizeof(PDFLink)));
    if (!link || !(link->target = PDFWrite_CopyText(target))) return nullptr;
    const float h = PDFWrite_PageHeight();
    // One unit is 1/1000 inch, or 0.072 points. The y values are negative below the top of the
    // page, so adding the height measures from the bottom: -1000 on a 792 point page gives 720.
    link->rect[0] = x0 * 0.072f;
    link->rect[1] = y0 * 0.072f + h;
    link->rect[2] = x1 * 0.072f;
    link->rect[3] = y1 * 0.072f + h;
    if (extra && *extra) link->extra = PDFWrite_CopyText(extra);
    // Registering the name now makes PDFWrite_WriteDestinations try to find its page, and report
    // it if there is none.
    if (target[0] == '#') PDFWrite_Destination(target + 1, -1, 0);
    link->next = PDFWrite.links;
    PDFWrite.links = link;
    return link;
}

void PDFWrite_WriteAnnotations(int array) {
    PSStream* s = PDFWrite.object_stream;
    // The annotation objects must be complete before the array starts, both because objects cannot
    // be nested and because the array needs their numbers. With array 0 they are still written.
    for (PDFLink* link = PDFWrite.links; link; link = link->next) write_link(link);
    if (!array) return;
    PDFWrite_BeginObject(array);
    PDFWrite_PutString(s, "[");
    for (const PDFLink* link = PDFWrite.links; link; link = link->next) {
        if (!link->annotation) continue;
        PDFWrite_PutInt(s, link->annotation);
        PDFWrite_PutString(s, " 0 R ");
    }
    for (const PDFAnnotRef* ref = PDFWrite.annotations; ref; ref = ref->next) {
        PDFWrite_PutInt(s, ref->number);
        PDFWrite_PutString(s, " 0 R ");
    }
    PDFWrite_PutString(s, "]\nendobj\n");
}

void PDFWrite_WriteDestinations(int object) {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    PDFWrite_BeginObject(object);
    PDFWrite_PutString(s, "<<\n");
    for (PDFDestination* d = w.destinations; d; d = d->next) {
        // A name that was linked to but not placed gets its last chance here, and the page found
        // is kept in the entry.
        if (d->page < 0 && PDFWrite_Hooks.find_label_page) d->page = PDFWrite_Hooks.find_label_page(d->name);
        int32_t* entry = d->page >= 0 ? PDFWrite_PageEntry(d->page) : nullptr;
        if (!entry) {
            PS_Message("Found unresolved destination: ", d->name);
            continue;
        }
        // The page may not have a number yet; reserving it here lets the reference be written
        // ahead of the page object.
        if (*entry <= 0) *entry = PDFWrite_NewObject();
        const int base = PS_ocount;
        PS_push_real(0);
        PS_push_real(d->y - 30);
        PS_push_real(PDFWrite_PageWidth());
        PS_push_real(d->y);
        PS_push_int(*entry);
        PS_push_string(d->name, 0);
        // The six operands are a rectangle (0, y - 30, page width, y), the page's object number
        // and the name.
        if (!PDFWrite_RunNamed("PDF.Destination", 6)) continue;
        if (PS_ocount > base && PS_typeof(PS_top()) == PS_STRING) {
            const PSObject array = PS_top();
            --PS_ocount;
            // The key is written only once the procedure has returned a string, so a failed call
            // leaves no name without a value in the dictionary.
            PDFWrite_PutName(s, d->name);
            PDFWrite_PutString(s, " << /D [");
            PS_write(s, array.value.string, static_cast<int>(array.length));
            PDFWrite_PutString(s, "] >>\n");
        }
        if (PS_ocount > base) PS_ocount = base;
    }
    PDFWrite_PutString(s, ">>\nendobj\n");
}
