/*
 * Builds the document's bookmark tree in a memory pool of its own and writes it as linked PDF
 * outline objects. Items arrive in document order, either with an explicit level or with a count
 * of children from which the level is derived. The last item at each level is remembered, which is
 * enough to attach the next one as a sibling or a first child, and missing parents are generated.
 * Writing waits until the destinations can be resolved, because leaf items that point nowhere are
 * left out. PDFWrite_ResetOutlines empties the tree and the pool together.
 */
#include "writers/pdfwrite_outline.h"

#include <cstring>
#include <vector>

#include "ps/message.h"
#include "ps/vm.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

namespace {

struct OutlineState {
    bool ready = false;
    VMTYPE pool{};
    int mark = -1;
    PDFOutlineItem* root = nullptr;
    int root_level = 0;
    // The newest item at each level of the current branch; entries deeper than the item added last
    // are null.
    PDFOutlineItem* last[PDF_OUTLINE_LEVELS] = {};
    // Counted items: for each item still waiting for children, from the
    // top down, how many are still to come.
    std::vector<int> open_children;
} outline;

bool ready() {
    if (outline.ready) return true;
    if (!VM_Init(&outline.pool)) return false;
    // The mark is taken while the pool is empty, so restoring to it later releases all items at
    // once.
    outline.mark = VM_Save(&outline.pool);
    outline.ready = true;
    return true;
}

PDFOutlineItem* new_item(const unsigned char* title, int length, const char* destination) {
    if (!ready() || length < 0) return nullptr;
    const size_t dest_length = std::strlen(destination);
    auto* item = static_cast<PDFOutlineItem*>(VM_Alloc(&outline.pool, 1, sizeof(PDFOutlineItem)));
    // The title is counted, not terminated. The two zero bytes added end it whether it is read as
    // bytes or as 16-bit units.
    auto* text = static_cast<unsigned char*>(VM_Alloc(&outline.pool, 1, static_cast<uint32_t>(length) + 2));
    auto* dest = static_cast<char*>(VM_Alloc(&outline.pool, 1, static_cast<uint32_t>(dest_length) + 1));
    if (!item || !text || !dest) return nullptr;
    std::memcpy(text, title, static_cast<size_t>(length));
    text[length] = text[length + 1] = 0;
    std::memcpy(dest, destination, dest_length + 1);
    *item = PDFOutlineItem{nullptr, nullptr, length, text, dest};
    return item;
}

const unsigned char unnamed[] = "(unnamed)";

// Where an item points: a named destination, an explicit page, or nowhere.
struct Target {
    const char* name = nullptr;
    int page = -1;
    bool found() const { return name || page >= 0; }
};

// A named destination with a known page wins, then the text is tried as a label. The result is not
// stored, so an item with children is resolved again when its own object is written.
Target resolve(const PDFOutlineItem* item) {
    Target t;
    const char* text = item->destination;
    if (!*text) return t;  // a generated parent points nowhere
    if (PDFWrite_DestPage(text) >= 0) {
        t.name = text;
        return t;
    }
    t.page = PDFWrite_Hooks.find_label_page ? PDFWrite_Hooks.find_label_page(text) : -1;
    if (t.page < 0) PS_Message("WARNING: There is no bookmark destination: ", text);
    return t;
}

void put_dest(PSStream* s, const Target& t) {
    if (t.name) {
        PDFWrite_PutName(s, t.name);
        return;
    }
    // The page table may grow here, and a page that has no number yet gets one, so bookmarks can
    // refer to pages still to be written.
    int32_t* entry = PDFWrite_PageEntry(t.page);
    if (entry && *entry <= 0) *entry = PDFWrite_NewObject();
    PDFWrite_PutString(s, "[");
    PDFWrite_PutInt(s, entry ? *entry : 0);
    PDFWrite_PutString(s, " 0 R /FitH null]");
}

void put_keyed_reference(PSStream* s, const char* key, int object) {
    PDFWrite_PutString(s, key);
    PDFWrite_PutInt(s, object);
    PDFWrite_PutString(s, " 0 R");
}

// The chain from first, under the object `parent` (of the item `owner`,
// none at the top level, with its own Prev and Next). Only the items that
// are written take numbers, so no reference names an object that is not
// there.
int write_chain(const PDFOutlineItem* first, int parent, int parent_prev, int parent_next, const PDFOutlineItem* owner) {
    PSStream* s = PDFWrite.object_stream;
    struct Entry {
        const PDFOutlineItem* item;
        Target target;
    };
    std::vector<Entry> written;
    for (const PDFOutlineItem* item = first; item; item = item->next_sibling) {
        const Target target = resolve(item);
        // A leaf without a target is dropped, but an item with children stays even when it points
        // nowhere itself. Filtering first means Prev and Next link only items that are written.
        if (item->first_child || target.found()) written.push_back({item, target});
    }
    int count = 0, previous = 0, first_number = 0;
    int number = written.empty() ? 0 : PDFWrite_NewObject();
    first_number = number;
    for (size_t i = 0; i < written.size(); ++i) {
        // The next sibling's number is taken before the recursion, which takes numbers of its own.
        // If A has the child A1 and is followed by B, with 10 as the next free number, then A is
        // 10, B is 11 and A1 is 12.
        const int next = i + 1 < written.size() ? PDFWrite_NewObject() : 0;
        const Entry& e = written[i];
        if (e.item->first_child) {
            // The recursive call also writes the object of this item, after its children.
            count += write_chain(e.item->first_child, number, previous, next, e.item);
        } else {
            PDFWrite_BeginObject(number);
            PDFWrite_PutString(s, "<<\n/Title ");
            PDFWrite_PutTextString(e.item->title, e.item->title_length);
            put_keyed_reference(s, "\n/Parent ", parent);
            if (previous > 0) put_keyed_reference(s, "\n/Prev ", previous);
            if (next > 0) put_keyed_reference(s, "\n/Next ", next);
            PDFWrite_PutString(s, "\n/Dest ");
            put_dest(s, e.target);
            PDFWrite_PutString(s, "\n>>\nendobj\n");
            ++count;
        }
        previous = number;
        number = next;
    }
    // The parent comes last because its First, Last and Count are known only now. BeginObject
    // records its offset, so the order in the output does not matter.
    PDFWrite_BeginObject(parent);
    if (owner) {
        PDFWrite_PutString(s, "<<\n/Title ");
        PDFWrite_PutTextString(owner->title, owner->title_length);
        const Target target = resolve(owner);
        if (target.found()) {
            PDFWrite_PutString(s, "\n/Dest ");
            put_dest(s, target);
        }
        if (parent_prev > 0) put_keyed_reference(s, "\n/Prev ", parent_prev);
        if (parent_next > 0) put_keyed_reference(s, "\n/Next ", parent_next);
    } else {
        PDFWrite_PutString(s, "<<\n/Type /Outlines");
    }
    // Parents are written closed: a negative count below the top.
    PDFWrite_PutString(s, "\n/Count ");
    PDFWrite_PutInt(s, owner ? -count : count);
    // With nothing written below it, the object has neither First nor Last. Otherwise previous
    // holds the number of the last item in the chain.
    if (first_number) {
        put_keyed_reference(s, "\n/First ", first_number);
        put_keyed_reference(s, "\n/Last ", previous);
    }
    PDFWrite_PutString(s, "\n>>\nendobj\n");
    return count;
}

}  // namespace

void PDFWrite_ResetOutlines() {
    if (!ready()) return;
    // This releases the memory of all items, so the root and the last pointers must be cleared
    // below, or the next item would be attached to released memory.
    VM_Restore(&outline.pool, outline.mark);
    outline.mark = VM_Save(&outline.pool);
    outline.root = nullptr;
    outline.root_level = 0;
    std::memset(outline.last, 0, sizeof outline.last);
    outline.open_children.clear();
}

namespace {

int add_at_level(int level, const unsigned char* title, int title_length, const char* destination);

// The counted items come in document order: the level is the depth of the
// items still waiting for children, and each takes one of them.
int add_counted(int count, const unsigned char* title, int title_length, const char* destination) {
    std::vector<int>& open = outline.open_children;
    while (!open.empty() && open.back() <= 0) open.pop_back();
    // Finished parents have been popped, so the depth is the level. Counts 2, 0, 1, 0, 0 give
    // levels 0, 1, 1, 2, 0.
    const int level = static_cast<int>(open.size());
    // Taken before the item is added, so a refused item still uses up its place and the ones after
    // it keep their levels.
    if (!open.empty()) --open.back();
    if (!add_at_level(level, title, title_length, destination)) return 0;
    // The sign of the count does not affect the nesting; only its size is used. At the deepest
    // level nothing is pushed, which keeps the next level within the array.
    if (count != 0 && level + 1 < PDF_OUTLINE_LEVELS) open.push_back(count < 0 ? -count : count);
    return 1;
}

}  // namespace

int PDFWrite_AddOutline(int level_or_count, const unsigned char* title, int title_length, const char* destination,
                        OutlineMode mode) {
    if (mode == OUTLINE_COUNTED) return add_counted(level_or_count, title, title_length, destination);
    return add_at_level(level_or_count, title, title_length, destination);
}

namespace {

// Tries four places in turn: after the last item of this level, as the root, above the root, or as
// the first child of the level above.
int add_at_level(int level, const unsigned char* title, int title_length, const char* destination) {
    if (level < 0 || level >= PDF_OUTLINE_LEVELS || !destination) return 0;
    PDFOutlineItem* item = new_item(title, title_length, destination);
    if (!item) return 0;
    if (outline.last[level]) {
        outline.last[level]->next_sibling = item;
    } else if (!outline.root) {
        outline.root = item;
        outline.root_level = level;
    } else if (level < outline.root_level) {
        // A level above the root: a generated parent takes the old root.
        PDFOutlineItem* old_root = outline.root;
        // With the root empty, the recursive call makes the generated item the new root at this
        // level. If the old root was at level 2 and an item of level 0 arrives, an "(unnamed)"
        // item takes the old root as its child and the new item follows as its sibling.
        outline.root = nullptr;
        add_at_level(level, unnamed, 9, "");
        if (!outline.root) return 0;
        outline.root->first_child = old_root;
        outline.root->next_sibling = item;
    } else if (level == 0) {
        PS_Message("WARNING: Can't bind outline: ", destination);
        return 0;
    } else {
        // Skipped levels are filled by recursion: an item of level 3 straight after one of level 0
        // gets generated parents at levels 1 and 2.
        if (!outline.last[level - 1]) add_at_level(level - 1, unnamed, 9, "");
        PDFOutlineItem* parent = outline.last[level - 1];
        if (!parent) {
            PS_Message("ERROR: Can't add an outline item of ", destination);
            return 0;
        }
        // This cannot replace an earlier child: if the parent had one at this level, last[level]
        // would be set and the sibling case above would have been taken.
        parent->first_child = item;
    }
    outline.last[level] = item;
    // Without this, a later deeper item would be attached as a sibling in the branch that has just
    // ended.
    for (int deeper = level + 1; deeper < PDF_OUTLINE_LEVELS; ++deeper) outline.last[deeper] = nullptr;
    return 1;
}

}  // namespace

const PDFOutlineItem* PDFWrite_OutlineRoot() { return outline.root; }

// Returns -1 both for a name that is not registered and for one whose page cannot be found. A page
// found through the label hook is kept in the entry.
int PDFWrite_DestPage(const char* name) {
    for (PDFDestination* d = PDFWrite.destinations; d; d = d->next) {
        if (std::strcmp(d->name, name) != 0) continue;
        if (d->page < 0 && PDFWrite_Hooks.find_label_page) d->page = PDFWrite_Hooks.find_label_page(name);
        if (d->page < 0) PS_Message("Found unresolved destination: ", name);
        return d->page;
    }
    return -1;
}

// Without any items this still writes the outlines object, with a Count of 0, so a reference to
// that number stays valid.
int PDFWrite_WriteOutlines(int outlines) {
    PS_Message("PDFWrite: ", "Store Document Outline");
    return write_chain(outline.root, outlines, 0, 0, nullptr);
}
