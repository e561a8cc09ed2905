#include "shell/script_events.h"

#include <cstdio>
#include <deque>
#include <string>
#include <strings.h>

#include "editor/psedit_state.h"
#include "editor/tex_groups.h"
#include "editor/text_buffer.h"
#include "editor/undo.h"
#include "editor/viewport.h"
#include "lokadis/lokadis.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "shell/app_timer.h"
#include "shell/event_state.h"
#include "shell/main_window_restore.h"
#include "shell/preview_spelling.h"
#include "shell/shell_post.h"
#include "shell/timing_trace.h"
#include "shell/update_step.h"

namespace {

// The one event that waits for the running one.
struct DeferredEvent {
    bool pending;
    const char* name;
    int mode;
    int count;
    intptr_t args[4];
};
DeferredEvent deferred{};

// Events that must not be lost: command lines (string events) that arrive
// while another event runs or while events are held, and the requests the
// program makes itself (ScrRequest). Each is kept, with copies of its
// strings, and runs after the running event, in order.
struct QueuedEvent {
    std::string name;
    int mode;
    int count;
    std::string strings[2];
    intptr_t integers[4];
};
std::deque<QueuedEvent> queued;

void queue_event(const char* name, int mode, int count, const intptr_t* args) {
    Shell_Post("INFO: Nested event waits for the running one: ", name, LKD_KIND_RUN);
    QueuedEvent event{name, mode, count, {}, {args[0], args[1], args[2], args[3]}};
    if (mode == 2)
        for (int i = 0; i < count && i < 2; ++i)
            if (args[i]) event.strings[i] = reinterpret_cast<const char*>(args[i]);
    queued.push_back(std::move(event));
}

// The arguments of a queued event as the dispatcher takes them; the
// strings stay the event's own.
void queued_arguments(const QueuedEvent& event, intptr_t out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = event.mode != 2 ? event.integers[i]
                 : i < 2       ? reinterpret_cast<intptr_t>(event.strings[i].c_str())
                               : 0;
}

int32_t window_type_id, preview_id, text_id, service_id;

void intern_window_names() {
    if (window_type_id) return;
    window_type_id = PS_intern("WindowType", 0);
    preview_id = PS_intern("Preview", 0);
    text_id = PS_intern("Text", 0);
    service_id = PS_intern("Service", 0);
}

void set_window_type() {
    intern_window_names();
    int32_t type = service_id;
    if (Shell_Events.viewless) type = preview_id;
    else if (Shell_Events.current_view && Shell_Events.current_view->buffer &&
             (Shell_Events.current_view->buffer->flags & BUF_TEXINPUT))
        type = text_id;
    if (PS_statusdict) PS_def(PS_statusdict, window_type_id, PS_make_name(type, false));
}

bool has_selection(const Viewport* view) {
    return view->regionstart.line < view->regionend.line ||
           (view->regionstart.line == view->regionend.line && view->regionstart.column < view->regionend.column);
}

// Mode 3: the main source view's selection widened until its TeX groups
// balance.
void balance_selection() {
    Viewport* view = Shell_Events.main_source_view;
    if (!Shell_Events.viewless || !view || !buf_isview(view) || !has_selection(view)) return;
    Shell_Post("Adjust Selection: ", "[Begin]", LKD_KIND_PLAIN);
    int line1 = view->regionstart.line, line2 = view->regionend.line;
    short column1 = view->regionstart.column, column2 = view->regionend.column;
    Scan_BalanceRegion(view->buffer, &line1, &column1, &line2, &column2);
    view->regionstart = TextPos{line1, column1};
    view->regionend = TextPos{line2, column2};
    Shell_Post("Adjust Selection: ", "[End]", LKD_KIND_PLAIN);
}

void set_caret_anchor() {
    CaretAnchor anchor{};
    if (Shell_WindowHooks().caret_rect &&
        Shell_WindowHooks().caret_rect(Shell_Events.viewless ? nullptr : Shell_Events.current_view, &anchor)) {
        anchor.side = 1;
        Shell_Events.anchor = anchor;
    }
}

int32_t run_once(const char* name, int mode, int count, const intptr_t args[4]) {
    if (mode == 3) {
        balance_selection();
        return 0;
    }
    if (mode == 1) {
        PS_dictstack[1] = PS_customdict;
        PS_DictStackChanged();
    } else {
        PS_ResetStacksCustom();
    }
    for (int i = 0; i < count; ++i) {
        if (mode == 2) PS_push_string(reinterpret_cast<const char*>(args[i]), 0);
        else PS_push_int(static_cast<int32_t>(args[i]));
    }
    const bool key_down = strcasecmp(name, "KeyDown") == 0;
    if (key_down) set_caret_anchor();
    const int32_t result = PS_runstring(name);
    if (key_down) Shell_Events.anchor.side = 0;
    return result;
}

void make_current(Viewport* view) {
    Shell_Events.current_view = view;
    TextBuffer* buffer = view && buf_isview(view) ? view->buffer : nullptr;
    Shell_Events.current_buffer = buffer;
    if (buffer) {
        PSEdit_SetCurrentView(view);
        // Each event's edits form one undo group, and nothing is modified yet.
        buf_groupundo(buffer);
        buffer->firstmodline = buffer->lines;
        buffer->firstmodcol = 0;
    } else {
        PSEdit_SetCurrentView(nullptr);
        Shell_Events.current_view = nullptr;
    }
}

// kept: the event waits for its turn when it cannot run now, instead of
// being dropped (held) or replaced by a later one (nested).
int scr_event(Viewport* view, const char* name, int code, const intptr_t args[4], bool kept) {
    char timing[128];
    std::snprintf(timing, sizeof timing, "%s previous call at %g ms ago (RunLev=%d)", name, Timing_Lap(),
                  Shell_Events.run_level);
    Shell_Post("INFO: ScrEvent - ", timing, LKD_KIND_END);
    App_Save.idle_ms = 0;
    const int mode = code / 10;
    const int count = code % 10;
    const bool held = Shell_Events.prolog_counter > 0 || Shell_Events.busy ||
                      (Shell_PreviewLink().job_running && Shell_PreviewLink().job_running());
    if (held) {
        // Keys and mouse events are dropped, as the windows keep what is
        // typed meanwhile.
        if (!kept) return 0;
        queue_event(name, mode, count, args);
        return 1;
    }
    if (Shell_Events.run_level > 0) {
        if (kept || mode == 2) {
            queue_event(name, mode, count, args);
            return 1;
        }
        deferred = DeferredEvent{true, name, mode, count, {args[0], args[1], args[2], args[3]}};
        return 1;
    }

    ++Shell_Events.run_level;
    Shell_Events.restart_request = false;
    Shell_Events.viewless = view == nullptr;
    // The page's keys go to the source view worked in last: after Show in
    // Preview from it the page's caret stands at its cursor (a click or a
    // caret move on the page moves both, and makes that view this one).
    if (view && buf_isview(view) && (view->buffer->flags & BUF_TEXINPUT)) Shell_Events.main_source_view = view;
    make_current(view ? view : Shell_Events.main_source_view);
    set_window_type();

    int32_t result = run_once(name, mode, count, args);
    while (deferred.pending || !queued.empty()) {
        if (!queued.empty()) {
            const QueuedEvent next = std::move(queued.front());
            queued.pop_front();
            intptr_t next_args[4];
            queued_arguments(next, next_args);
            result = run_once(next.name.c_str(), next.mode, next.count, next_args);
            continue;
        }
        const DeferredEvent next = deferred;
        deferred.pending = false;
        result = run_once(next.name, next.mode, next.count, next.args);
    }

    Preview_Spelling_Follow();
    update(Shell_Events.current_view);
    if (Shell_Events.restart_request && Shell_PreviewLink().restart) Shell_PreviewLink().restart();

    --Shell_Events.run_level;
    std::snprintf(timing, sizeof timing, "%g ms (RunLev=%d)", Timing_Since(), Shell_Events.run_level);
    Shell_Post("INFO: End of ScrEvent in ", timing, LKD_KIND_END);
    return result;
}

}  // namespace

int ScrEvent(Viewport* view, const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4) {
    const intptr_t args[4] = {a1, a2, a3, a4};
    // A command line handed over by another program (a second start, a
    // citation) is the user's own request: it waits for the engine or the
    // job instead of being lost.
    const bool kept = code / 10 == 2 && strcasecmp(name, "CommandLine") == 0;
    return scr_event(view, name, code, args, kept);
}

int ScrRequest(Viewport* view, const char* name, int code, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4) {
    const intptr_t args[4] = {a1, a2, a3, a4};
    return scr_event(view, name, code, args, true);
}

bool Shell_AcceptsEvents() {
    return Shell_Events.prolog_counter == 0 && Shell_Events.busy == 0 && Shell_Events.run_level == 0;
}

void Shell_ServeHeldEvents() {
    if (queued.empty() || !Shell_AcceptsEvents()) return;
    const QueuedEvent first = std::move(queued.front());
    queued.pop_front();
    intptr_t args[4];
    queued_arguments(first, args);
    // The rest of the queue runs after this one, inside the same call.
    scr_event(nullptr, first.name.c_str(), 10 * first.mode + first.count, args, true);
}

namespace {
void (*main_window_restore)() = nullptr;
}

void Shell_SetMainWindowRestore(void (*restore)()) { main_window_restore = restore; }

int ReceiveCommandLine(const char* text) {
    Shell_Post("Received Cmd: ", text, LKD_KIND_PLAIN);
    if (main_window_restore) {
        Shell_Post("INFO: Restoring window visibility ", "...", LKD_KIND_RUN);
        main_window_restore();
    }
    return ScrEvent(nullptr, "CommandLine", 21, reinterpret_cast<intptr_t>(text));
}
