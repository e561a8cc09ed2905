#include "dvi/preview/dvi_view_family.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_export.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_table.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/family_call.h"
#include "dvi/preview/hyperlink.h"
#include "dvi/preview/page_spelling.h"
#include "dvi/preview/position_history.h"
#include "dvi/preview/preview_editing.h"
#include "dvi/preview/preview_search.h"
#include "dvi/preview/preview_settings.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/source_place.h"
#include "dvi/preview/undrawn_figures.h"
#include "lokadis/lokadis.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/vm.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_outline.h"

const PSOpName DVI_OpNames[] = {
    {0, "setspecial"},        {1, "getspecial"},        {2, "dvi.setflag"},       {3, "dvi.currentflag"},
    {4, "dvi.settracestate"}, {5, "dvi.currenttracestate"}, {6, "fontenc2unicode"}, {7, "findnearestsource"},
    {8, "atomicregion"},      {9, "misspelledregion"},  {10, "dvi.hyperlink"},    {11, "dvi.setpage"},
    {12, "dvi.setpagepos"},   {13, "dvi.currentpage"},  {14, "dvi.totalpages"},   {15, "dvi.pagenumber"},
    {16, "dvi.filename"},     {17, "dvi.currentmag"},   {18, "dvi.searchtext"},   {19, "dvi.searchsrcinfo"},
    {20, "dvi.selectsrcinfo"}, {21, "searchpage"},      {22, "searchhyperlabel"}, {23, "dvi.setcaret"},
    {24, "dvi.export"},       {25, "updatewindow"},     {26, "dvi.inmath"},       {27, "with.dvi.catcodes"},
    {28, "pushdviposition"},  {29, "popdviposition"},   {30, "opendvifile"},      {31, "resetoutline"},
    {32, "refreshoutline"},   {33, "appendoutline"},    {34, "pdfoutline"},       {35, "toggleoutline"},
    {36, "OutlineForAll"},    {37, "dvi.searchtextback"}, {38, "dvi.undrawnfigure"},
    {0, nullptr},
};

PSOpFamily DVI_View_Family() { return {DVI_OpNames, DVI_Operators_Init, DVI_Operators, nullptr, nullptr, nullptr}; }

namespace {

// Identity but for TeX's ligature codes; what fontenc2unicode hands out,
// set before the family's init so that the copy tool never sees zeros.
struct CharacterMap {
    uint16_t codes[256];
    CharacterMap() { reset(); }
    void reset() {
        for (int i = 0; i < 256; ++i) codes[i] = static_cast<uint16_t>(i);
        for (int i = 0; i < 5; ++i) {
            codes[11 + i] = static_cast<uint16_t>(0xFB00 + i);
            codes[27 + i] = static_cast<uint16_t>(0xFB00 + i);
        }
    }
};
CharacterMap character_map_store;
uint16_t (&character_map)[256] = character_map_store.codes;

constexpr size_t PATH_LIMIT = 260;

bool page_in_document(int page) { return Preview.document && page >= 0 && page < Preview.document->page_count; }

int32_t count0_of(int page) {
    const DVI_Document* d = Preview.document;
    return page < static_cast<int>(d->page_count0.size()) ? d->page_count0[static_cast<size_t>(page)] : page + 1;
}

// keyword name setspecial -: the name's value, an operator, handles the
// specials that begin with the keyword.
int32_t set_special(const FamilyCall& c) {
    if (int32_t e = c.need({PS_STRING, PS_NAME})) return c.fail(e);
    PSObject value = c.at(0);
    if (!PS_load(&value)) return c.fail(PSE_undefined);
    if (PS_typeof(value) != PS_OPERATOR) return c.fail(PSE_typecheck);
    if (!Set_Special(c.text(1), static_cast<int32_t>(value.value.word))) return c.fail(PSE_limitcheck);
    c.pop(2);
    return 0;
}

// keyword getspecial name: name id 0 for a keyword without an operator.
int32_t get_special(const FamilyCall& c) {
    if (int32_t e = c.need({PS_STRING})) return c.fail(e);
    const int32_t code = Get_Special(c.text(0));
    c.pop(1);
    const int32_t id = code > DVI_SPECIAL_LAST_BUILTIN ? PS_intern(PS_operatorname(static_cast<uint32_t>(code)), 1) : 0;
    PS_push(PS_make_name(id, true));
    return 0;
}

// value index dvi.setflag -
int32_t set_flag(const FamilyCall& c) {
    if (int32_t e = c.need({PS_BOOLEAN, PS_INTEGER})) return c.fail(e);
    const int index = c.integer(0);
    if (index < 0 || index >= SHOW_FLAGS) return c.fail(PSE_rangecheck);
    const bool on = c.boolean(1);
    c.pop(2);
    Set_Show_Flag(index, on);
    return 0;
}

// index dvi.currentflag bool
int32_t current_flag(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    const int index = c.integer(0);
    if (index < 0 || index >= SHOW_FLAGS) return c.fail(PSE_rangecheck);
    c.pop(1);
    PS_push_bool(Show_Flag(index));
    return 0;
}

// - fontenc2unicode unicode-string: a global string of 256 codes (local
// for document content).
int32_t font_encoding_map(const FamilyCall& c) {
    const int mode = PS_AllocMode;
    // Document content gets its own copy in local VM.
    PS_AllocMode = PS_GlobalVMClosed() ? 0 : 1;
    PSObject map = PS_make(PS_UNICODESTRING, 256);
    map.value.unicode = static_cast<uint16_t*>(PS_alloc(256, 2));
    if (map.value.unicode) PS_stamp(map);
    PS_AllocMode = mode;
    if (!map.value.unicode) return c.fail(PSE_VMerror);
    std::memcpy(map.value.unicode, character_map, sizeof character_map);
    PS_push(map);
    return 0;
}

// page dvi.setpage -
int32_t set_page(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    const int page = c.integer(0);
    if (!page_in_document(page)) return c.fail(PSE_rangecheck);
    c.pop(1);
    Preview.document->current_page = page;
    Preview.slide.first_page = page;
    // The user's page command: typing does not take the view back.
    Preview.moved_by_hand = true;
    // The page keeps the place scrolled to on the page before, but not
    // one in the page after it: the page named must be the one shown.
    DVI_Slide& s = Preview.slide;
    s.scroll_y = std::min(s.scroll_y, std::max(0, s.slide_height - s.window_height));
    DVIScrollUpdateBars(&s);
    New_Page("dvi.setpage");
    return 0;
}

// page any top dvi.setpagepos -
int32_t set_page_position(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int page = c.integer(2), top = c.integer(0);
    if (!page_in_document(page)) return c.fail(PSE_rangecheck);
    c.pop(3);
    Preview.document->current_page = page;
    Preview.slide.first_page = page;
    New_Page("dvi.setpage");
    Jump_To(page, top);
    return 0;
}

// page dvi.pagenumber count0
int32_t page_number(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    const int page = c.integer(0);
    if (!page_in_document(page)) return c.fail(PSE_rangecheck);
    c.pop(1);
    PS_push_int(count0_of(page));
    return 0;
}

// index dvi.undrawnfigure page notice true | false: the figures the
// drawn pages left blank, in page order, while index counts from 0
// through them; a page the document no longer has is passed over.
int32_t undrawn_figure(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
    int index = c.integer(0);
    c.pop(1);
    for (const UndrawnFigure& figure : Undrawn_Figures()) {
        if (!page_in_document(figure.page) || index-- > 0) continue;
        PS_push_int(figure.page);
        PS_push_string(figure.notice.c_str(), 1);
        PS_push_bool(true);
        return 0;
    }
    PS_push_bool(false);
    return 0;
}

int32_t current_mag(const FamilyCall& c) {
    DVI_Document* d = Preview.document;
    if (!d) return c.fail(PSE_nobuffer);
    if (d->engine && d->engine->buffer) d->mag = d->engine->buffer->mag;
    PS_push_real(d->mag > 0 ? static_cast<float>(d->mag) / 1000.0f : 1.0f);
    return 0;
}

// text map dvi.searchtext bool: both strings or both unicode strings. A
// unicode text is matched through the map (character code to Unicode);
// a string text folds case and the map is not used. dvi.searchtextback
// takes the same operands and searches back from the caret.
int32_t search_text(const FamilyCall& c, SearchDirection direction) {
    if (int32_t e = c.need({OPERAND_TEXT, OPERAND_TEXT})) return c.fail(e);
    if (PS_typeof(c.at(0)) != PS_typeof(c.at(1))) return c.fail(PSE_typecheck);
    if (c.at(0).length != 256) return c.fail(PSE_rangecheck);
    const PSObject text = c.at(1), map_object = c.at(0);
    int found = 0;
    if (PS_typeof(text) == PS_STRING) {
        const std::string bytes(reinterpret_cast<const char*>(text.value.string), text.length);
        c.pop(2);
        found = DVI_Search_Text(bytes, {}, nullptr, direction);
    } else {
        CodeMap map;
        for (int i = 0; i < 256; ++i) map[i] = map_object.value.unicode[i];
        const std::u16string units(reinterpret_cast<const char16_t*>(text.value.unicode), text.length);
        c.pop(2);
        found = DVI_Search_Text({}, units, &map, direction);
    }
    PS_push_bool(found != 0);
    return 0;
}

void push_name(const char* name) { PS_push(PS_make_name(PS_intern(name, 1), false)); }

// col line file dvi.searchsrcinfo page line col status /point |
// page n m top status /range | /nosrcinfo | /nofile: the forward search.
// The page holding the place is shown with the caret on it; status 1 when
// the caret was placed, 0 when the page shows no typeset character of
// that line. A place between two source specials of the page is a range:
// their numbers among the page's source specials and the first one's top,
// as dvi.selectsrcinfo takes them.
int32_t search_source_info(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_STRING})) return c.fail(e);
    const int column = c.integer(2), line = c.integer(1);
    const std::string file = c.text(0);
    SourcePlace shown;
    const SourcePlaceResult result = Show_Source_Place(file, line, column, &shown);
    if (result == SourcePlaceResult::NoDocument) return c.fail(PSE_rangecheck);
    c.pop(3);
    if (result == SourcePlaceResult::NoSourceInfo) {
        push_name("nosrcinfo");
        return 0;
    }
    if (result == SourcePlaceResult::NoFile) {
        push_name("nofile");
        return 0;
    }
    const bool range = shown.first_special >= 0;
    PS_push_int(shown.page);
    PS_push_int(range ? shown.first_special : shown.line);
    PS_push_int(range ? shown.last_special : shown.column);
    if (range) PS_push_int(shown.top);
    PS_push_int(shown.line > 0 ? 1 : 0);
    push_name(range ? "range" : "point");
    return 0;
}

// x y findnearestsource file line col true | false: the source of the
// typeset character nearest to the window point.
int32_t find_nearest_source(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int x = c.integer(1), y = c.integer(0);
    c.pop(2);
    const int index = Find_StopPoint_At(x, y, true);
    const StopPoint* point = index >= 0 ? &Preview_Stops().points[static_cast<size_t>(index)] : nullptr;
    if (!point || !Stop_Has_Source(*point) || point->column < 0) {
        PS_push_bool(false);
        return 0;
    }
    PS_push_string(Stop_Source_File(*point).substr(0, 256).c_str(), 1);
    PS_push_int(point->line);
    PS_push_int(point->column);
    PS_push_bool(true);
    return 0;
}

// - misspelledregion line1 col1 line2 col2 word true | false: the
// misspelled word the last hit test found, as places of the current
// editor buffer (as atomicregion gives them; the second just after the
// word) and its letters; false when the hit found none or the word's
// source is not in that buffer.
int32_t misspelled_region(const FamilyCall& c) {
    if (!Preview.shell.map_source_region) return c.fail(PSE_nobuffer);
    const MisspelledWord word = Last_Misspelled_Hit(character_map);
    if (!word.found) {
        PS_push_bool(false);
        return 0;
    }
    StopPoint named;
    named.file_special = word.file_special;
    const std::string file = Stop_Source_File(named);
    int places[4];
    const int mapped = Preview.shell.map_source_region(word.file_special, file.c_str(), word.line1, word.column1,
                                                       word.line2, word.column2, places);
    if (mapped < 0) return c.fail(PSE_nobuffer);
    if (mapped > 0) {
        PSObject letters = PS_make(PS_UNICODESTRING, static_cast<uint32_t>(word.word.size()));
        letters.value.unicode = static_cast<uint16_t*>(PS_alloc(static_cast<uint32_t>(word.word.size()), 2));
        if (!letters.value.unicode) return c.fail(PSE_VMerror);
        std::memcpy(letters.value.unicode, word.word.data(), word.word.size() * 2);
        PS_stamp(letters);
        for (int place : places) PS_push_int(place);
        PS_push(letters);
    }
    PS_push_bool(mapped > 0);
    return 0;
}

// - dvi.hyperlink text kind true | false: the link under the last right
// press (its html: text and its kind), for the page's context menu.
int32_t right_press_link(const FamilyCall&) {
    int kind = 0;
    const std::string& text = Right_Link_Text(&kind);
    if (kind != 0) {
        PS_push_string(text.c_str(), 1);
        PS_push_int(kind);
    }
    PS_push_bool(kind != 0);
    return 0;
}

// - atomicregion line1 col1 line2 col2 true | false: the source of what
// the last hit test found, as places of the current editor buffer
// (physical line and column, as the editor's operators take them);
// false when the hit found nothing or its source is not in that buffer.
int32_t atomic_region(const FamilyCall& c) {
    const HitRange& hit = Last_Hit_Range();
    if (!Preview.shell.map_source_region) return c.fail(PSE_nobuffer);
    if (!hit.found) {
        PS_push_bool(false);
        return 0;
    }
    int places[4];
    StopPoint named;
    named.file_special = hit.file_special;
    const std::string file = Stop_Source_File(named);
    const int mapped = Preview.shell.map_source_region(hit.file_special, file.c_str(), hit.line1, hit.column1,
                                                       hit.line2, hit.column2, places);
    if (mapped < 0) return c.fail(PSE_nobuffer);
    if (mapped > 0)
        for (int place : places) PS_push_int(place);
    PS_push_bool(mapped > 0);
    return 0;
}

// file line col dvi.setcaret -: the caret to the character typeset from
// that source position (file: the DVI offset of the special naming the
// source file, 0 for any), the words around it selected.
int32_t set_caret(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int32_t file = c.integer(2);
    const int line = c.integer(1), column = c.integer(0);
    c.pop(3);
    DVI_Search(static_cast<uint32_t>(file), line, column);
    return 0;
}

// n m top dvi.selectsrcinfo -
int32_t select_source_info(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int n = c.integer(2), m = c.integer(1), top = c.integer(0);
    c.pop(3);
    Jump_To(Preview.slide.first_page, top);
    Preview.highlight[0] = n;
    Preview.highlight[1] = m;
    return 0;
}

// count0 start searchpage index true | false
int32_t search_page(const FamilyCall& c) {
    if (int32_t e = c.need({PS_INTEGER, PS_INTEGER})) return c.fail(e);
    const int32_t wanted = c.integer(1);
    const int start = c.integer(0);
    c.pop(2);
    const int total = Preview.document ? Preview.document->page_count : 0;
    for (int page = start < 0 ? 0 : start; page < total; ++page)
        if (count0_of(page) == wanted) {
            PS_push_int(page);
            PS_push_bool(true);
            return 0;
        }
    PS_push_bool(false);
    return 0;
}

// label flag searchhyperlabel page h v h v true | false
int32_t search_hyper_label(const FamilyCall& c) {
    if (int32_t e = c.need({PS_STRING, PS_BOOLEAN})) return c.fail(e);
    if (!Preview.document) return c.fail(PSE_nocurrentpoint);
    const std::string label = c.text(1);
    const int approximate = c.boolean(0) ? 1 : 0;
    c.pop(2);
    int page = 0, top = 0;
    if (!Find_Label(Preview.document, label, approximate, &page, &top)) {
        PS_push_bool(false);
        return 0;
    }
    PS_push_int(page);
    for (int i = 0; i < 2; ++i) {
        PS_push_int(0);
        PS_push_int(top);
    }
    PS_push_bool(true);
    return 0;
}

// path dvi.export -
int32_t export_dvi(const FamilyCall& c) {
    if (int32_t e = c.need({PS_STRING})) return c.fail(e);
    if (!Preview.document) return c.fail(PSE_nobuffer);
    const std::string path = c.text(0);
    c.pop(1);
    Preview_Typeset_To_End();
    if (Export_DVI(Preview.document, path) <= 0)
        Preview_Post("ERROR: Can't export DVI file: ", path.c_str(), LKD_KIND_ERROR);
    else
        Preview_Post("INFO: DVI file exported: ", path.c_str(), LKD_KIND_RUN);
    return 0;
}

// - updatewindow -: the preview repaints now; the script's stacks stay.
int32_t update_window(const FamilyCall&) {
    const std::vector<PSObject> operands(PS_ostack, PS_ostack + PS_ocount);
    Update_Preview();
    std::copy(operands.begin(), operands.end(), PS_ostack);
    PS_ocount = static_cast<int>(operands.size());
    return 0;
}

// proc with.dvi.catcodes -: proc runs with the text cased as the preview
// cases it; its error is raised once the editor's tables are back.
int32_t with_dvi_catcodes(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_PROC})) return c.fail(e);
    if (!Preview.shell.with_preview_cases) return c.fail(PSE_unregistered);
    struct Call {
        PSObject procedure;
        PSExecFrame* frame;
    } call{c.at(0), c.frame};
    c.pop(1);
    return Preview.shell.with_preview_cases(
        [](void* context) {
            const Call* call = static_cast<const Call*>(context);
            return PS_execobject(call->procedure, call->frame);
        },
        &call);
}

// path[#label] opendvifile bool
int32_t open_dvi_file(const FamilyCall& c) {
    if (int32_t e = c.need({PS_STRING})) return c.fail(e);
    std::string path = c.text(0);
    if (path.size() >= PATH_LIMIT) return c.fail(PSE_rangecheck);
    c.pop(1);
    std::string label;
    const size_t hash = path.find('#');
    if (hash != std::string::npos) {
        label = path.substr(hash + 1);
        path.resize(hash);
    }
    DVI_Document* document = Open_DVI_Document(path, Preview.document);
    if (!document) {
        PS_push_bool(false);
        return 0;
    }
    Preview_Show_Document(document, label, "opendvifile");
    PS_push_bool(true);
    return 0;
}

// level title dest appendoutline -: the item at that level.
// count title dest pdfoutline -: the item under the current one, with the
// signed count of the children that follow it.
int32_t add_outline(const FamilyCall& c, OutlineMode mode) {
    if (int32_t e = c.need({PS_INTEGER, OPERAND_TEXT, PS_STRING})) return c.fail(e);
    const int level = c.integer(2);
    const PSObject& title = c.at(1);
    std::string bytes;
    if (PS_typeof(title) == PS_UNICODESTRING) {
        // UTF-16 little-endian behind its byte-order mark, as the outline
        // pane and the writers read it.
        bytes = "\xFF\xFE";
        for (uint32_t i = 0; i < title.length; ++i) {
            bytes += static_cast<char>(title.value.unicode[i] & 0xFF);
            bytes += static_cast<char>(title.value.unicode[i] >> 8);
        }
    } else {
        bytes = c.text(1);
    }
    const std::string destination = c.text(0);
    c.pop(3);
    PDFWrite_AddOutline(level, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                        destination.c_str(), mode);
    return 0;
}

// bool toggleoutline -
int32_t toggle_outline(const FamilyCall& c) {
    if (int32_t e = c.need({PS_BOOLEAN})) return c.fail(e);
    const bool show = c.boolean(0);
    c.pop(1);
    if (Preview.shell.show_outline) Preview.shell.show_outline(show);
    return 0;
}

int32_t walk_outline(const PDFOutlineItem* item, int depth, const PSObject& procedure, PSExecFrame* frame) {
    for (; item; item = item->next_sibling) {
        PS_push_int(depth);
        PSObject title = PS_newstring(static_cast<uint32_t>(item->title_length));
        if (!title.value.string && item->title_length > 0) return PSE_VMerror;
        std::memcpy(title.value.string, item->title, static_cast<size_t>(item->title_length));
        PS_push(title);
        PS_push_string(item->destination ? item->destination : "", 1);
        if (int32_t result = PS_execobject(procedure, frame)) return result;
        if (int32_t result = walk_outline(item->first_child, depth + 1, procedure, frame)) return result;
    }
    return 0;
}

// proc OutlineForAll -: depth, title and destination of each entry.
int32_t outline_for_all(const FamilyCall& c) {
    if (int32_t e = c.need({OPERAND_PROC})) return c.fail(e);
    const PSObject procedure = c.at(0);
    c.pop(1);
    const int32_t result = walk_outline(PDFWrite_OutlineRoot(), 0, procedure, c.frame);
    return result == PSE_invalidexit ? 0 : result;
}

}  // namespace

const uint16_t* Preview_Character_Map() { return character_map; }

int DVI_Operators_Init() {
    character_map_store.reset();
    DVI_History_Clear();
    // The document writer asks for the pages of destinations it met
    // before their anchors.
    PDFWrite_Hooks.find_label_page = [](const char* name) { return Find_Label_Page(name, 0); };
    Init_Special_Table();
    Load_Show_Flags();
    return 0;
}

int32_t DVI_Operators(int index, PSExecFrame* frame, PSObject* object) {
    const FamilyCall c{{frame, object, PS_ocount}};
    DVI_Document* document = Preview.document;
    switch (index) {
    case 0: return set_special(c);
    case 1: return get_special(c);
    case 2: return set_flag(c);
    case 3: return current_flag(c);
    case 4:
        if (int32_t e = c.need({PS_INTEGER})) return c.fail(e);
        Preview_Settings.trace_state = c.integer(0);
        c.pop(1);
        return 0;
    case 5: PS_push_int(Preview_Settings.trace_state); return 0;
    case 6: return font_encoding_map(c);
    case 7: return find_nearest_source(c);
    case 8: return atomic_region(c);
    case 9: return misspelled_region(c);
    case 10: return right_press_link(c);
    case 11: return set_page(c);
    case 12: return set_page_position(c);
    case 13: PS_push_int(Preview.slide.first_page); return 0;
    case 14: PS_push_int(document ? document->page_count : -1); return 0;
    case 15: return page_number(c);
    case 16:
        if (!document) return c.fail(PSE_nobuffer);
        PS_push_string(document->path.c_str(), 1);
        return 0;
    case 17: return current_mag(c);
    case 18: return search_text(c, SearchDirection::Forward);
    case 19: return search_source_info(c);
    case 20: return select_source_info(c);
    case 21: return search_page(c);
    case 22: return search_hyper_label(c);
    case 23: return set_caret(c);
    case 24: return export_dvi(c);
    case 25: return update_window(c);
    case 26: PS_push_bool(Caret_In_Math()); return 0;
    case 27: return with_dvi_catcodes(c);
    case 28: Push_DVIState(); return 0;
    case 29: Pop_DVIState(1); return 0;
    case 30: return open_dvi_file(c);
    case 31: PDFWrite_ResetOutlines(); return 0;
    case 32:
        if (Preview.shell.rebuild_outline) Preview.shell.rebuild_outline();
        return 0;
    case 33: return add_outline(c, OUTLINE_AT_LEVEL);
    case 34: return add_outline(c, OUTLINE_COUNTED);
    case 35: return toggle_outline(c);
    case 36: return outline_for_all(c);
    case 37: return search_text(c, SearchDirection::Back);
    case 38: return undrawn_figure(c);
    }
    return c.fail(PSE_unregistered);
}
