// Keeping the engine document in step with the engine: its page tables
// copied from the DVIBUF, and the engine told which buffer changed.
#pragma once

#include <functional>

#include "dvi/dvi_document.h"

struct TextBuffer;

namespace TeXLink {

// What the preview does when the typeset pages change. Any hook may be
// left empty.
struct PreviewHooks {
    // The document the preview shows, or none.
    DVI_Document* (*current_document)();
    // Cached page pictures from `page` on are stale.
    void (*drop_pages_from)(int page, const char* reason);
    void (*refresh)();
    // The preview's caret stop index (-2: no caret yet).
    int (*caret_stop_index)();
    // Milliseconds since the current script event began.
    double (*event_ms)();
    // Pushes `on` and runs "$ToggleSyncPreviewBar" with customdict.
    void (*toggle_sync_preview_bar)(bool on);
    // Makes the engine document the preview's current one (its position
    // history, zoom and focus) and jumps to `label` (none: to the current
    // page when the document changed).
    void (*show_document)(DVI_Document* document, const char* label);
    void (*set_caret_stop_index)(int index);
    // No engine call runs any more: a page asked for meanwhile, which the
    // busy engine refused, may be asked for again.
    void (*engine_free)();
    // The preview paints the pages it shows now, before the engine goes on.
    void (*paint_now)();
};
void Set_Preview_Hooks(const PreviewHooks& hooks);
const PreviewHooks& Preview();

// Copies the page count and the four page tables from the DVIBUF. With
// `drop_fonts` the font definitions the engine no longer has (numbers at
// or above its font count) are removed: after a restart the engine may
// give those numbers to other fonts.
void Sync_DVI(DVI_Document* document, bool drop_fonts);

// The buffer was edited: the engine drops its pages from the first
// changed line on, and the preview follows; while an engine call runs,
// once Tell_Untold_Edits is called after it. Nothing without a pending
// modification.
void InvalidateBuffer(TextBuffer* buffer);

// An edit made while an engine call ran is told once no call runs: the
// engine drops its pages then, and the preview follows.
void Tell_Untold_Edits();

// The program is idle with the caret at `line` of `buffer`: a slice of that
// time goes to the engine, which makes a keystroke there cheap, then
// typesets the rest of the document and keeps snapshots near every page
// (a key anywhere cheap too). The slice
// is given a step at a time (a page, or a few typesetting on past the
// pages shown) and ends after the first step where `input_waiting` says a
// key or another event waits: that event waits for the step, not for the
// slice. True when the engine wants
// more idle time. Nothing while an edit waits to be told.
bool Prepare_Caret_Place(TextBuffer* buffer, int line, const std::function<bool()>& input_waiting);

// Tells the script whether the preview and the source are in step; only
// changes are told, and only once the preview has a caret.
void Toggle_Sync_Preview_Bar(bool state);

}  // namespace TeXLink
