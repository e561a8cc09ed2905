#include "shell/tex_link_hooks.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/tex_family.h"
#include "dvi/engine/tex_sync.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/page_cache.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/source_selection.h"
#include "editor/buffer_file.h"
#include "editor/line_body.h"
#include "editor/positions.h"
#include "editor/tex_groups.h"
#include "editor/psedit_state.h"
#include "editor/spell.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/event_state.h"
#include "shell/shell_post.h"
#include "shell/gui/gui_mappings.h"
#include "shell/preview_spelling.h"
#include "shell/timing_trace.h"
#include "shell/typing_pages.h"
#include "shell/update_step.h"

namespace {

// The status bar cannot be read back, so the texts the link wrote are kept
// here: the link saves its field while the engine runs and restores it.
std::string bar_texts[8];

std::string* bar_slot(int field) {
    const int index = field - 301;
    return index >= 0 && index < 8 ? &bar_texts[index] : nullptr;
}

void set_bar_text(int field, const char* text) {
    if (std::string* slot = bar_slot(field)) *slot = text ? text : "";
    if (Shell_WindowHooks().status_text) Shell_WindowHooks().status_text(field, text ? text : "");
}

const char* bar_text(int field) {
    const std::string* slot = bar_slot(field);
    return slot ? slot->c_str() : "";
}

// The link asks for its events while an operator runs, inside the script's
// own event: the handler runs right there, on the stacks of that event, and
// a prolog without the handler simply does not hear of it.
void run_event(const char* event, int argument_count, bool on) {
    if (argument_count > 0) PS_push_bool(on);
    std::string text = std::string("/") + event + " where { pop " + event + " } { " +
                       (argument_count > 0 ? "pop" : "") + " } ifelse";
    PS_runstring_customdict(text.c_str());
}

// Without the windows' idle time (tests), tasks run at once.
void when_idle(void (*task)()) {
    if (Shell_WindowHooks().when_idle)
        Shell_WindowHooks().when_idle(task);
    else
        task();
}

void make_link_current(TextBuffer* buffer, Viewport* view) {
    Shell_Events.current_buffer = buffer;
    Shell_Events.current_view = view;
    PSEdit_SetCurrentView(view);
}

// The engine's document while the preview shows it; a DVI file the prolog
// opened takes its place until typesetting again, and the engine's pages
// must never be copied into the file's tables.
DVI_Document* shown_document() { return Preview.document && Preview.document->engine ? Preview.document : nullptr; }

void drop_pages_from(int page, const char* reason) { Invalidate_PageCache(page, reason); }

// The page count may have changed: the indicator shows the new one, and
// a first page made anew may ask for another paper.
void pages_changed() {
    if (DVI_Document* document = shown_document()) Preview_Follow_Paper(document);
    if (Preview.document) New_Page("Sync_DVI");
    Preview_Pages_Changed();
}

int caret_stop_index() { return Preview.caret_stop_index; }
// A run from the start (another document opened) leaves the caret on no
// page yet: the window's caret leaves the place where it stood in the
// document shown before.
void set_caret_stop_index(int index) {
    Preview.caret_stop_index = index;
    if (index < -1 && Preview.window.set_caret) Preview.window.set_caret(Preview.window.window, -10, -10, 2, 10);
}

// The first page of an opened document goes on the screen before the
// engine typesets the rest.
void paint_pages_now() {
    if (Preview.current && Preview.window.paint_now) Preview.window.paint_now(Preview.window.window);
}

// Keys kept by the windows count as well as what the toolkit holds.
bool user_input_waiting() {
    const ShellWindowHooks& windows = Shell_WindowHooks();
    return (windows.typing_ahead && windows.typing_ahead()) ||
           (windows.user_input_waiting && windows.user_input_waiting());
}

void show_document(DVI_Document* document, const char* label) {
    Preview_Show_Document(document, label ? label : "", "tex.start");
}

bool buffer_changed(TextBuffer* buffer) {
    TeXLink::InvalidateBuffer(buffer);
    return TeXLink::State().ready;
}

// A reload leaves the buffer's first changed line set, as an edit does.
void reloaded(TextBuffer* buffer, int) { TeXLink::InvalidateBuffer(buffer); }

void update_view(Viewport* view) { update(view); }

// Whether physical line i is joined to the next into one logical line:
// soft-wrapped pieces join with one blank, as the engine reads them.
bool joined_to_next(TextBuffer* buffer, int i, int end) {
    return buf_line(buffer, i)->soft == LINE_SOFT && i + 1 < end;
}

// The buffer's logical lines of physical lines [from, to), `from` a
// logical line's start and `to` past a logical line's end, into the
// strings *lines holds.
void logical_lines(TextBuffer* buffer, int from, int to, std::vector<std::string>* lines) {
    size_t count = 0;
    bool continued = false;
    for (int i = from; i < to; ++i) {
        if (!continued) {
            if (count == lines->size()) lines->emplace_back();
            (*lines)[count++].clear();
        }
        std::string& logical = (*lines)[count - 1];
        const LineBody* body = buf_line(buffer, i);
        logical.append(LineBody_text(body), static_cast<size_t>(body->length));
        continued = joined_to_next(buffer, i, to);
        if (continued) logical.push_back(' ');
    }
    lines->resize(count);
}

// Whether the logical line of physical lines [from, to) reads `text`.
bool logical_line_is(TextBuffer* buffer, int from, int to, const std::string& text) {
    size_t at = 0;
    for (int i = from; i < to; ++i) {
        const LineBody* body = buf_line(buffer, i);
        const auto length = static_cast<size_t>(body->length);
        if (text.compare(at, length, LineBody_text(body), length) != 0) return false;
        at += length;
        if (joined_to_next(buffer, i, to)) {
            if (at >= text.size() || text[at] != ' ') return false;
            ++at;
        }
    }
    return at == text.size();
}

// The preview's source synchronisation, on the editor's buffers.
bool source_lines(const char* file, std::vector<std::string>* lines) {
    TextBuffer* buffer = TeXLink::Find_TeX_Buffer(file);
    if (!buffer) return false;
    lines->clear();
    logical_lines(buffer, 0, buffer->lines, lines);
    return true;
}

bool source_lines_since(const char* file, uint32_t since, const std::vector<std::string>& kept, size_t* first,
                        std::vector<std::string>* lines, size_t* same_last) {
    TextBuffer* buffer = TeXLink::Find_TeX_Buffer(file);
    if (!buffer) return false;
    // From the start of the logical line the first change lies in.
    int start = std::min(buf_changedsince(buffer, since), buffer->lines);
    while (start > 0 && buf_line(buffer, start - 1)->soft == LINE_SOFT) --start;
    *first = static_cast<size_t>(buf_computeline(buffer, start));
    // The logical lines at the end that read as kept are not copied: a key
    // near the start of a long document changes a line, and copying every
    // line after it took some 10 ms.
    int end = buffer->lines;
    size_t same = 0;
    while (end > start && *first + same < kept.size()) {
        int begin = end - 1;
        while (begin > start && buf_line(buffer, begin - 1)->soft == LINE_SOFT) --begin;
        if (!logical_line_is(buffer, begin, end, kept[kept.size() - 1 - same])) break;
        ++same;
        end = begin;
    }
    *same_last = same;
    logical_lines(buffer, start, end, lines);
    return true;
}

bool source_version(const char* file, const void** buffer, uint32_t* edits) {
    TextBuffer* held = TeXLink::Find_TeX_Buffer(file);
    if (!held) return false;
    *buffer = held;
    *edits = held->edits;
    return true;
}

// True while the preview moves the editor's caret or selection itself (a
// click, a drag, a deletion on the page): what the preview shows is then
// what the editor follows, not the other way round.
bool moved_from_page = false;

int update_from_page(Viewport* view) {
    const bool outer = moved_from_page;
    moved_from_page = true;
    const int found = update(view);
    moved_from_page = outer;
    return found;
}

// The buffer of a stop point's source file and its first view.
Viewport* source_view_of(uint32_t file_special) {
    TextBuffer* buffer = Preview.document ? TeXLink::TeXFile_Buffer(Preview.document, file_special) : nullptr;
    return buffer ? buffer->views : nullptr;
}

int show_source(uint32_t file_special, const char*, int line, int column) {
    Viewport* view = source_view_of(file_special);
    int physical = 0;
    short at = 0;
    if (!view || !buf_searchlinecol(view->buffer, line - 1, column - 1, &physical, &at)) return -1;
    view->cursor.line = physical;
    view->cursor.column = at;
    view->regionstart = view->regionend = view->cursor;
    make_link_current(view->buffer, view);
    Shell_Events.main_source_view = view;
    return update_from_page(view);
}

// The physical places of two 1-based logical source positions in a view's
// buffer; false when either cannot be mapped.
bool map_positions(Viewport* view, int line1, int column1, int line2, int column2, TextPos* first, TextPos* second) {
    int l1 = 0, l2 = 0;
    short c1 = 0, c2 = 0;
    if (!view || !buf_searchlinecol(view->buffer, line1 - 1, column1 - 1, &l1, &c1) ||
        !buf_searchlinecol(view->buffer, line2 - 1, column2 - 1, &l2, &c2))
        return false;
    *first = TextPos{l1, c1};
    *second = TextPos{l2, c2};
    return true;
}

bool before(const TextPos& a, const TextPos& b) { return a.line < b.line || (a.line == b.line && a.column < b.column); }

int select_source(uint32_t file_special, const char*, int line1, int column1, int line2, int column2) {
    Viewport* view = source_view_of(file_special);
    TextPos anchor{}, caret{};
    if (!map_positions(view, line1, column1, line2, column2, &anchor, &caret)) return 0;
    const bool caret_first = before(caret, anchor);
    int l1 = caret_first ? caret.line : anchor.line, l2 = caret_first ? anchor.line : caret.line;
    short c1 = caret_first ? caret.column : anchor.column, c2 = caret_first ? anchor.column : caret.column;
    Scan_BalanceRegion(view->buffer, &l1, &c1, &l2, &c2);
    view->regionstart = TextPos{l1, c1};
    view->regionend = TextPos{l2, c2};
    view->cursor = caret_first ? view->regionstart : view->regionend;
    make_link_current(view->buffer, view);
    Shell_Events.main_source_view = view;
    update_from_page(view);
    return 1;
}

int delete_source(uint32_t file_special, const char*, int line1, int column1, int line2, int column2) {
    Viewport* view = source_view_of(file_special);
    TextPos first{}, second{};
    if (!map_positions(view, line1, column1, line2, column2, &first, &second)) {
        Shell_Post("DVI_DELETE-WARNING: Can't convert TeX Line/COl to Buffer Position", "", LKD_KIND_WARNING);
        return 0;
    }
    if (before(second, first)) std::swap(first, second);
    if (Check_TeXGroups(view->buffer, first.line, first.column, second.line, second.column) != 0) {
        Shell_Post("DELETE-WARNING: Can't delete incomplete syntax construction.", "", LKD_KIND_WARNING);
        PS_runstring_customdict("(Can't delete incomplete syntax construction.) BellMsg");
        return -1;
    }
    Scan_DeleteRegion(view->buffer, first.line, first.column, second.line, second.column);
    view->cursor = first;
    view->regionstart = view->regionend = view->cursor;
    make_link_current(view->buffer, view);
    Shell_Events.main_source_view = view;
    update_from_page(view);
    return 1;
}

// Positions of the current buffer only, where the script uses them.
int map_source_region(uint32_t file_special, const char*, int line1, int column1, int line2, int column2,
                      int out[4]) {
    TextBuffer* current = Shell_Events.current_buffer;
    if (!current) return -1;
    Viewport* view = source_view_of(file_special);
    TextPos first{}, second{};
    if (!view || view->buffer != current ||
        !map_positions(view, line1, column1, line2, column2, &first, &second))
        return 0;
    out[0] = first.line;
    out[1] = first.column;
    out[2] = second.line;
    out[3] = second.column;
    return 1;
}

int32_t with_preview_cases(int32_t (*run)(void*), void* context) {
    const Spell_AlternateCasesScope cases;
    return run(context);
}

// The editor's selection of a view, as 1-based logical source positions,
// shown on the page.
void transfer_selection(Viewport* view, bool invalidated) {
    int line1 = 0, column1 = 0, line2 = 0, column2 = 0;
    buf_computelinecol(view->buffer, 0, view->regionstart.line, view->regionstart.column, &line1, &column1);
    buf_computelinecol(view->buffer, 0, view->regionend.line, view->regionend.column, &line2, &column2);
    Transfer_Source_Selection(view->buffer->name, line1 + 1, column1 + 1, line2 + 1, column2 + 1, invalidated);
}

int follow_source(Viewport* view, int line, int column, bool selection_changed, bool invalidated) {
    const int found = Typing_Caret_Moved(view, line, column, invalidated);
    if (selection_changed && !moved_from_page) transfer_selection(view, invalidated);
    return found;
}

// The family starts with the control-text code mappings as identities, so
// that texts reach the script unchanged until the prolog sets its own.
int family_init() {
    Gui_ResetMappings();
    Install_TeX_Link_Hooks();
    return 0;
}

}  // namespace

void Install_TeX_Link_Hooks() {
    TeXLink::ShellHooks shell{};
    shell.set_bar_text = set_bar_text;
    shell.bar_text = bar_text;
    shell.paint_bar_now = [] {
        if (Shell_WindowHooks().paint_status_now) Shell_WindowHooks().paint_status_now();
    };
    shell.run_event = run_event;
    shell.make_current = make_link_current;
    shell.current = [](TextBuffer** buffer, Viewport** view) {
        *buffer = Shell_Events.current_buffer;
        *view = Shell_Events.current_view;
    };
    shell.when_idle = when_idle;
    shell.input_waiting = user_input_waiting;
    TeXLink::Set_Shell_Hooks(shell);

    TeXLink::PreviewHooks preview{};
    preview.current_document = shown_document;
    preview.drop_pages_from = drop_pages_from;
    preview.refresh = pages_changed;
    preview.caret_stop_index = caret_stop_index;
    preview.event_ms = Timing_Since;
    preview.toggle_sync_preview_bar = [](bool on) { run_event("$ToggleSyncPreviewBar", 1, on); };
    preview.show_document = show_document;
    preview.set_caret_stop_index = set_caret_stop_index;
    preview.engine_free = Typing_Engine_Free;
    preview.paint_now = paint_pages_now;
    TeXLink::Set_Preview_Hooks(preview);
    Preview.shell.continue_typesetting = Typing_Continue;
    Preview.shell.when_idle = when_idle;
    Preview.shell.typesetting = TeXLink::Engine_Call_Running;
    // The page indicator shares its field with the engine's "TeXing": both
    // write through the kept texts, so a run gives the indicator back.
    Preview.shell.status_text = set_bar_text;
    Preview.shell.show_source = show_source;
    Preview.shell.source_lines = source_lines;
    Preview.shell.source_version = source_version;
    Preview.shell.source_lines_since = source_lines_since;
    Preview.shell.select_source = select_source;
    Preview.shell.delete_source = delete_source;
    Preview.shell.page_spelling = Preview_Page_Spelling;
    Preview.shell.with_preview_cases = with_preview_cases;
    Preview.shell.map_source_region = map_source_region;

    ShellPreviewLink link = Shell_PreviewLink();
    if (!link.restart) link.restart = TeXLink::Restart_Engine;
    if (!link.buffer_changed) link.buffer_changed = buffer_changed;
    if (!link.caret_moved) link.caret_moved = follow_source;
    Shell_SetPreviewLink(link);

    buf_SetFileHooks(BufferFileHooks{reloaded, update_view});
}

PSOpFamily TeX_Link_Family() {
    PSOpFamily family = TeX_Family();
    family.init = family_init;
    return family;
}
