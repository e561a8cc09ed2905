#include "shell/typing_pages.h"

#include <algorithm>

#include "dvi/dvi_document.h"
#include "dvi/engine/tex_family.h"
#include "dvi/preview/document_view.h"
#include "dvi/preview/preview_state.h"
#include "dvi/preview/preview_stops.h"
#include "dvi/preview/source_place.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "editor/viewport.h"
#include "shell/event_state.h"

namespace {

// The last page a paint asked for that the engine has not typeset yet;
// -1 when none waits. A request is kept until it is served: asked while
// the engine is busy or keys wait, it would otherwise be lost until the
// next paint of that page.
int wanted_page = -1;
// The idle task that serves the request is queued.
bool task_queued = false;
// The view edited last, while the preview has still to follow its caret.
Viewport* edited_view = nullptr;

DVI_Document* engine_document() { return Preview.document && Preview.document->engine ? Preview.document : nullptr; }

int follow_edit(Viewport* view, int line, int column) {
    const FollowResult result = Preview_Follow_Typing(view->buffer->name, line, column);
    if (result != FollowResult::Waiting) edited_view = nullptr;
    return result == FollowResult::Placed ? 1 : 0;
}

// Typesets up to the page last asked for, if it is not there yet.
void typeset_to_wanted_page() {
    const int page = wanted_page;
    wanted_page = -1;
    DVI_Document* document = engine_document();
    if (!document || page < document->page_count) return;
    const int pages = document->page_count;
    TeXLink::Continue_To_Page(document, page);
    // The first page, made now, has the document's papersize special.
    if (pages == 0 && document->page_count > 0) Preview_Follow_Paper(document);
    if (document->page_count != pages) {
        New_Page("Sync_DVI");
        Preview_Pages_Changed();
    }
}

// Runs once the program is idle: the keys typed meanwhile have been
// handled, so the engine typesets the text they left, the preview is
// painted again with the new pages and follows the edit.
void typeset_wanted_page() {
    task_queued = false;
    // Keys kept while the program waited still come, and the request waits
    // for the update of the last one. Inside an engine call's wait the
    // engine refuses it: it is asked again once the call ends.
    const ShellWindowHooks& windows = Shell_WindowHooks();
    if (windows.typing_ahead && windows.typing_ahead()) return;
    if (Preview.shell.typesetting && Preview.shell.typesetting()) return;
    if (wanted_page < 0) return;
    typeset_to_wanted_page();
    Viewport* view = edited_view;
    if (!view || !buf_isview(view)) return;
    int line = 0, column = 0;
    buf_computelinecol(view->buffer, 0, view->cursor.line, view->cursor.column, &line, &column);
    follow_edit(view, line + 1, column + 1);
}

// How far past the first page an edit dropped the pages shown must lie
// for the preview to go there first. An edit may drop pages from some
// way before its line (a snapshot a few pages back), and pages shown that
// near are typeset at once anyway before the preview follows.
constexpr int FAR_BEFORE_PAGES = 16;

// The source scrolled far before the pages shown, without Show in
// Preview: the preview is about to follow the edit there, so it goes
// first to the first page the edit dropped. The engine then typesets from
// there on to the place, not every page up to those shown before it
// follows.
void go_to_pages_dropped() {
    DVI_Document* document = engine_document();
    if (!document || !Preview.current) return;
    const int dropped = document->page_count;
    if (Preview.slide.first_page <= dropped + FAR_BEFORE_PAGES) return;
    document->current_page = dropped;
    Jump_To(dropped, 0);
}

// An edit asks for the pages the preview shows before anything paints,
// and they are typeset at once: the engine works in its own process while
// this thread, waiting for it, paints the source view and the bars.
bool asking_at_edit = false;

void typeset_shown_pages_now() {
    const ShellWindowHooks& windows = Shell_WindowHooks();
    if (windows.typing_ahead && windows.typing_ahead()) return;
    if (!Preview.current || (Preview.shell.typesetting && Preview.shell.typesetting())) return;
    asking_at_edit = true;
    Clamp_Slide_Origin(&Preview.slide);
    Preview_Ask_For_Shown_Pages();
    asking_at_edit = false;
    if (wanted_page >= 0) typeset_to_wanted_page();
}

// A key's update paints, and the key must not wait for the engine: the
// request is served once the program is idle.
void serve_when_idle() {
    if (task_queued || wanted_page < 0) return;
    const ShellWindowHooks& windows = Shell_WindowHooks();
    if (!windows.when_idle) {
        typeset_wanted_page();
        return;
    }
    task_queued = true;
    windows.when_idle(typeset_wanted_page);
}

}  // namespace

void Typing_Continue(DVI_Document*, int page) {
    wanted_page = std::max(wanted_page, page);
    if (asking_at_edit) return;
    serve_when_idle();
}

void Typing_Engine_Free() { serve_when_idle(); }

int Typing_Caret_Moved(Viewport* view, int line, int column, bool edited) {
    if (edited) {
        edited_view = view;
        Preview_Edited();
        go_to_pages_dropped();
        typeset_shown_pages_now();
    }
    // The update of a key that found no other key waiting: a request kept
    // for the keys is served now.
    serve_when_idle();
    if (edited_view == view) return follow_edit(view, line, column);
    return Preview_Follow_Source(view->buffer->name, line, column);
}
