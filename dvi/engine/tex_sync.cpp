#include "dvi/engine/tex_sync.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dvi/dvi_document_cache.h"
#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/tex_family.h"
#include "editor/positions.h"
#include "editor/text_buffer.h"
#include "lokadis/lokadis.h"

namespace TeXLink {

namespace {

PreviewHooks preview_hooks{};
int last_sync_bar_state = -1;

double event_ms()
{
    return preview_hooks.event_ms ? preview_hooks.event_ms() : 0.0;
}

// The name the engine knows `buffer` by: its TeX name, else its name
// relative to the main file's folder.
std::string engine_name(const TextBuffer* buffer)
{
    if (buffer->texname)
        return buffer->texname;
    std::string name = buffer->name;
    const std::string& base = State().base_folder;
    if (name.size() > base.size() && Same_TeX_Name(name.substr(0, base.size()), base))
        name.erase(0, base.size());
    return name;
}

// A slice of idle time, given to the engine a step at a time.
constexpr auto IDLE_SLICE = std::chrono::milliseconds(30);
// The time given at once: the engine stops at the first page boundary
// after it (after a few pages when it typesets on past the pages shown).
constexpr int IDLE_STEP_MS = 1;
// The rest of the document is typeset ahead only once the user has typed
// nothing for this long (he reads): between the keys of a word the idle
// steps would stand between a key and its paint. The program's timer
// brings idle time again after it.
constexpr auto READING_AFTER = std::chrono::milliseconds(1000);
// When the latest edit was told to the engine.
std::chrono::steady_clock::time_point last_edit_told;

// Where the last idle slice found nothing left to do: the caret's place
// ready, and the rest of the document too or not to be typeset yet (the
// user types). Until the caret moves, the text changes, anything calls the
// engine or the user reads, idle time asks the engine nothing: a program
// at rest takes no time.
struct ReadyPlace {
    const TextBuffer* buffer = nullptr;
    int line = -1;
    uint32_t edits = 0;
    uint64_t engine_calls = 0;
    bool rest_ready = false;
};
ReadyPlace ready_place;

bool still_ready(const TextBuffer* buffer, int line)
{
    return ready_place.buffer == buffer && ready_place.line == line && ready_place.edits == buffer->edits &&
           ready_place.engine_calls == Engine_Call_Count() &&
           (ready_place.rest_ready || std::chrono::steady_clock::now() - last_edit_told < READING_AFTER);
}

// Edits made while an engine call ran (a reload inside the call's wait):
// the engine hears nothing then, and each event clears the buffers' marks,
// so the engine names and first changed logical lines are kept here until
// the call has ended.
std::vector<std::pair<std::string, int>> untold_edits;

void keep_untold(const std::string& name, int line)
{
    for (auto& edit : untold_edits)
        if (edit.first == name) {
            edit.second = std::min(edit.second, line);
            return;
        }
    untold_edits.emplace_back(name, line);
}

// The engine drops its pages from `line` of `name` on; the preview drops
// the pictures of the pages it no longer has.
void tell_engine(const std::string& name, int line)
{
    last_edit_told = std::chrono::steady_clock::now();
    InvalidatePages(name.c_str(), line);
    if (DVI_Document* document = preview_hooks.current_document ? preview_hooks.current_document() : nullptr) {
        Sync_DVI(document, true);
        if (preview_hooks.drop_pages_from)
            preview_hooks.drop_pages_from(document->page_count, "InvalidateBuffer/Pages");
        if (preview_hooks.refresh)
            preview_hooks.refresh();
    }
}

}  // namespace

void Set_Preview_Hooks(const PreviewHooks& hooks)
{
    preview_hooks = hooks;
    last_sync_bar_state = -1;
}
const PreviewHooks& Preview() { return preview_hooks; }

void Sync_DVI(DVI_Document* document, bool drop_fonts)
{
    LKDMessage("Orvane: ", "ERROR: Sync_DVI ...", 1);
    const DVIBUF* buffer = State().dvibuf;
    if (!document || !buffer)
        return;
    TeX_Message("Syncing ...", "INFO: Sync_DVI - ");
    DVI_Take_Engine_Pages(document, buffer);
    if (drop_fonts) {
        int32_t count = buffer->font_count;
        auto& defs = document->font_defs;
        defs.erase(std::remove_if(defs.begin(), defs.end(),
                                  [count](const DVI_FontDef& def) { return def.number >= count; }),
                   defs.end());
    }
}

void InvalidateBuffer(TextBuffer* buffer)
{
    if (!State().ready) {
        TeX_Message("Orvane is yet not ready.", "WARNING-InvalidatePages: ");
        return;
    }
    if (!buffer || buffer->firstmodline >= buffer->lines)
        return;
    double started = event_ms();
    char timing[120];
    std::snprintf(timing, sizeof timing, "INFO: InvalidateBuffer started at %g ms", started);
    LKDMessage("Orvane: ", timing, 3);
    TeX_Message(buffer->name, "INFO: Modifications on buffer ");
    TeX_Message(buffer->texname ? buffer->texname : "(NULL)", "      TeXname = ");
    int logical = buf_computeline(buffer, buffer->firstmodline);
    buffer->firstmodline = buffer->lines;
    Drop_Opening_Run();
    if (Engine_Call_Running())
        keep_untold(engine_name(buffer), logical + 1);
    else
        tell_engine(engine_name(buffer), logical + 1);
    double ended = event_ms();
    std::snprintf(timing, sizeof timing, "INFO: InvalidateBuffer ended at %g ms (processed in %g ms)", ended,
                  ended - started);
    LKDMessage("Orvane: ", timing, 3);
}

void Tell_Untold_Edits()
{
    if (Engine_Call_Running() || untold_edits.empty())
        return;
    std::vector<std::pair<std::string, int>> edits;
    edits.swap(untold_edits);
    if (!State().ready)
        return;
    for (const auto& edit : edits)
        tell_engine(edit.first, edit.second);
}

bool Prepare_Caret_Place(TextBuffer* buffer, int line, const std::function<bool()>& input_waiting)
{
    if (!State().ready || !buffer || buffer->firstmodline < buffer->lines || line < 0 || line >= buffer->lines ||
        still_ready(buffer, line))
        return false;
    const std::string name = engine_name(buffer);
    const int engine_line = buf_computeline(buffer, line) + 1;
    const auto slice_end = std::chrono::steady_clock::now() + IDLE_SLICE;
    for (;;) {
        // The caret's place first, then, while the user reads, the rest of
        // the document.
        if (PrepareTeXPlace(name.c_str(), engine_line, IDLE_STEP_MS) != 1) {
            const bool reading = std::chrono::steady_clock::now() - last_edit_told >= READING_AFTER;
            if (!reading || TypesetAheadTeX(name.c_str(), engine_line, IDLE_STEP_MS) != 1) {
                ready_place = ReadyPlace{buffer, line, buffer->edits, Engine_Call_Count(), reading};
                return false;
            }
        }
        if (input_waiting() || std::chrono::steady_clock::now() >= slice_end)
            return true;
    }
}

void Toggle_Sync_Preview_Bar(bool state)
{
    if (!preview_hooks.caret_stop_index || preview_hooks.caret_stop_index() < -1)
        return;
    if (last_sync_bar_state == static_cast<int>(state))
        return;
    last_sync_bar_state = state;
    if (preview_hooks.toggle_sync_preview_bar)
        preview_hooks.toggle_sync_preview_bar(state);
}

}  // namespace TeXLink
