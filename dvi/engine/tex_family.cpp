#include "dvi/engine/tex_family.h"

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_reader.h"
#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/engine_lookups.h"
#include "dvi/engine/tex_sync.h"
#include "editor/psedit_state.h"
#include "editor/text_buffer.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"

const PSOpName TeX_OpNames[] = {
    {0, "tex.processor"},     {1, "tex.start"},         {2, "tex.restart"},
    {3, "tex.continue"},      {4, "tex.setuptcx"},      {5, "tex.touch"},
    {6, "texerrorsource"},    {7, "showsourcewindow"},  {8, "checktexcs"},
    {9, "setwindowconf"},     {10, "currentwindowconf"}, {11, "SourceDock-Window"},
    {12, "ConsoleDock-Window"}, {13, "selectvisiblesourcewindow"}, {0, nullptr},
};

PSOpFamily TeX_Family() { return {TeX_OpNames, nullptr, TeX_Dispatch, nullptr, nullptr, nullptr}; }

namespace TeXLink {

namespace {

DVI_Document* engine_document = nullptr;
bool restart_requested = false;
int32_t window_conf = 0;

const DVI_EngineLink& engine_link()
{
    static DVI_EngineLink link;
    link.buffer = State().dvibuf;
    link.get = DVIBUF_Get;
    link.font_info = GetTeXFontInfo;
    link.continue_to = Continue_To_Page;
    return link;
}

// The text of a string or name operand; false for other types.
bool text_of(const PSObject& object, std::string* text)
{
    if (PS_typeof(object) == PS_STRING) {
        text->assign(object.value.string, object.length);
        return true;
    }
    if (PS_typeof(object) == PS_NAME) {
        size_t length = 0;
        const char* name = PS_nametext(static_cast<int32_t>(object.value.word), &length);
        text->assign(name ? name : "", name ? length : 0);
        return true;
    }
    return false;
}

void refresh_preview(int from_page, const char* reason)
{
    if (Preview().drop_pages_from)
        Preview().drop_pages_from(from_page, reason);
    if (Preview().refresh)
        Preview().refresh();
}

// The status text while the engine works, and the flags the cancel
// window reads.
class EngineRun {
public:
    EngineRun()
    {
        if (Shell().bar_text)
            saved_ = Shell().bar_text(STATUS_FIELD_TEX);
        if (Shell().set_bar_text)
            Shell().set_bar_text(STATUS_FIELD_TEX, "TeXing");
        State().elapsed_ms = 0;
        Set_Engine_Running(true);
    }
    ~EngineRun()
    {
        Set_Engine_Running(false);
        State().elapsed_ms = 0;
        if (Shell().set_bar_text)
            Shell().set_bar_text(STATUS_FIELD_TEX, saved_.c_str());
        // A run refused inside another call's wait ends while that call
        // still runs: what waits for the engine waits on.
        if (Engine_Call_Running())
            return;
        Tell_Untold_Edits();
        Tell_Closed_Files();
        if (Preview().engine_free)
            Preview().engine_free();
    }
    EngineRun(const EngineRun&) = delete;
    EngineRun& operator=(const EngineRun&) = delete;

private:
    std::string saved_;
};

// The rest of an opened document, after its first page, while it is still
// to be typeset: the engine goes on in steps of a few pages, and after each
// the program looks for the user's keys and clicks. While none comes the
// steps follow one another; one that comes is served first (the steps hold
// it with the toolkit meanwhile, so it reaches a free program, on the
// pages shown), and the program's idle time takes the steps up again.
bool opening_rest = false;
// A step: the engine holds the user's input for about as long as it takes
// to typeset this many pages.
constexpr int OPENING_STEP_PAGES = 8;

// The pages of the run from the start typeset so far go to the preview,
// with no caret on them yet.
void show_opened_pages(DVI_Document* document)
{
    Sync_DVI(document, false);
    refresh_preview(0, "RestartTeX");
    if (Preview().set_caret_stop_index)
        Preview().set_caret_stop_index(-2);
}

bool user_input_waiting() { return Shell().input_waiting && Shell().input_waiting(); }

// Steps of the opening run until the document is whole or `stop` says
// the program has something else to do; the last pausing condition. A
// step that brings no page (the user cancelled, the engine failed) ends
// the opening run: what asks for pages later goes on from there. Inside
// an EngineRun.
// With `paint_first` the first step pumps the windows' events: the
// toolkit paints the pages shown while the engine works (keys and clicks
// made then are kept in order, as in any engine call, and count as input
// waiting).
int typeset_opening_rest(DVI_Document* document, const std::function<bool()>& stop, bool paint_first = false)
{
    int condition = 0;
    while (opening_rest && !Engine_Call_Running() && !stop()) {
        const int pages = document->page_count;
        // Nobody waits for these pages: they keep the snapshots of a run
        // to the end, from which edits typeset again.
        TeXPauseRequest step{-1, 1, 0, pages + OPENING_STEP_PAGES, -1000000};
        condition = std::exchange(paint_first, false) ? ContinueTeX(&step) : ContinueTeX_Holding_Input(&step);
        Sync_DVI(document, false);
        const bool more = State().dvibuf && State().dvibuf->more_pages;
        opening_rest = more && document->page_count != pages;
    }
    return condition;
}

// path tcx format tex.start bool
int32_t tex_start(PSExecFrame* frame, PSObject* object, int count)
{
    if (PS_ocount < 3)
        return PS_raise(PSE_stackunderflow, frame, object, count);
    std::string path, tcx, format;
    if (!text_of(PS_top(2), &path) || !text_of(PS_top(1), &tcx) || !text_of(PS_top(0), &format))
        return PS_raise(PSE_typecheck, frame, object, count);
    if (format.size() >= 32 || tcx.size() >= 32 || path.size() >= 260)
        return PS_raise(PSE_rangecheck, frame, object, count);
    PS_ocount -= 3;
    std::string label;
    size_t hash = path.find('#');
    if (hash != std::string::npos) {
        label = path.substr(hash + 1);
        path.resize(hash);
    }
    DVI_Document* current = Preview().current_document ? Preview().current_document() : nullptr;
    DVI_Document* document = Open_DVI_Document(path, current, &engine_link());
    if (!document) {
        PS_push_bool(false);
        return 0;
    }
    // The engine's buffer still holds the pages of the document it ran
    // last: another document shows none of them while its own run comes.
    if (document != engine_document) {
        DVIBUF coming{};
        coming.more_pages = 1;
        DVI_Take_Engine_Pages(document, &coming);
    }
    engine_document = document;
    if (Preview().show_document)
        Preview().show_document(document, label.empty() ? nullptr : label.c_str());
    PS_push_bool(true);
    size_t slash = path.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // A call still running (this start will be refused) looks up its
    // files in its own document's folder from the engine's thread.
    const bool engine_free = !Engine_Call_Running();
    if (engine_free)
        State().base_folder = folder;

    std::vector<std::string> args = {"tex.exe", "-progname=" + format, "-fmt=" + format, "-int=scrollmode",
                                     "-ipc", "-srcinfo=14"};
    if (!tcx.empty())
        args.push_back("-tcx=" + tcx);
    std::string file = path.substr(folder.size());
    args.push_back(file);
    TeX_Message(file.c_str(), "Starting TeX: ");
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    // A run from the start takes back the errors of earlier runs.
    Drop_TeX_Errors_From(0);
    // The engine asks for the document first, as the window may be busy
    // painting: it is bound and its first lines read now.
    if (engine_free)
        Prepare_Document_Input(file);
    // The first page goes on the screen as soon as it is out; the rest of
    // the document follows in short steps.
    TeXPauseRequest first_page{-1, 0, 0, 1, -1000000};
    int condition;
    {
        EngineRun run;
        condition = StartTeX(static_cast<int>(argv.size()), argv.data(), &first_page);
        if (engine_free)
            Forget_Prepared_Document();
        opening_rest = State().dvibuf && State().dvibuf->more_pages;
        if (opening_rest) {
            show_opened_pages(document);
            if (Preview().paint_now)
                Preview().paint_now();
            condition = typeset_opening_rest(document, user_input_waiting, true);
        }
    }
    show_opened_pages(document);
    TeX_Message(std::to_string(condition).c_str(), "TeX pausing condition: ");
    return 0;
}

// n tex.continue last-page-index
int32_t tex_continue(PSExecFrame* frame, PSObject* object, int count)
{
    if (PS_ocount < 1)
        return PS_raise(PSE_stackunderflow, frame, object, count);
    if (PS_typeof(PS_top()) != PS_INTEGER)
        return PS_raise(PSE_typecheck, frame, object, count);
    if (!engine_document)
        return PS_raise(PSE_nobuffer, frame, object, count);
    TeXPauseRequest request{-1, 0, 0, PS_top().value.integer, -1000000};
    --PS_ocount;
    {
        EngineRun run;
        TeX_Message("Before Continue TeX", "INFO: ");
        ContinueTeX(&request);
        TeX_Message("After Continue TeX", "INFO: ");
    }
    Sync_DVI(engine_document, false);
    TeX_Message("After Sync_DVI", "INFO: ");
    PS_push_int(engine_document->page_count - 1);
    return 0;
}

// console-line texerrorsource name line column true | false
int32_t error_source(PSExecFrame* frame, PSObject* object, int count)
{
    if (PS_ocount < 1)
        return PS_raise(PSE_stackunderflow, frame, object, count);
    if (PS_typeof(PS_top()) != PS_INTEGER)
        return PS_raise(PSE_typecheck, frame, object, count);
    int console_line = PS_top().value.integer;
    --PS_ocount;
    const TeXErrorEntry* found = nullptr;
    for (const auto& entry : TeX_Errors())
        if (entry.console_line <= console_line)
            found = &entry;
    if (!found || found->console_line != console_line || !found->source) {
        PS_push_bool(false);
        return 0;
    }
    PS_push_string(found->source->name, 1);
    PS_push_int(found->line);
    PS_push_int(found->column);
    PS_push_bool(true);
    return 0;
}

}  // namespace

DVI_Document* Engine_Document() { return engine_document; }

bool Take_Restart_Request()
{
    bool requested = restart_requested;
    restart_requested = false;
    return requested;
}

void Restart_Engine()
{
    {
        EngineRun run;
        RestartTeX();
    }
    if (engine_document) {
        Sync_DVI(engine_document, true);
        refresh_preview(0, "RestartTeX");
    }
}

bool Continue_Opening_Run(const std::function<bool()>& other_work)
{
    DVI_Document* document = engine_document;
    if (!opening_rest || !document || Engine_Call_Running() || user_input_waiting())
        return false;
    // One step at least: the paint of the pages a step brought is work
    // waiting too.
    bool first = true;
    const auto stop = [&] { return !std::exchange(first, false) && (other_work() || user_input_waiting()); };
    {
        EngineRun run;
        typeset_opening_rest(document, stop);
    }
    if (opening_rest) {
        if (Preview().refresh)
            Preview().refresh();
        return true;
    }
    // A pass run again may have changed pages shown already.
    refresh_preview(0, "RestartTeX");
    if (Shell().run_event)
        Shell().run_event("$TypesetEnded", 0, false);
    return false;
}

void Drop_Opening_Run() { opening_rest = false; }

void Continue_To_Page(DVI_Document* document, int page)
{
    if (!document)
        return;
    // The engine's goal is a page count: the page exists once there are
    // page + 1 of them; 0 pages means the end.
    TeXPauseRequest request{-1, 0, 0, page + 1, -1000000};
    {
        EngineRun run;
        ContinueTeX(&request);
    }
    Sync_DVI(document, false);
}

}  // namespace TeXLink

using namespace TeXLink;

int32_t TeX_Dispatch(int index, PSExecFrame* frame, PSObject* object)
{
    int count = PS_ocount;
    std::string text;
    switch (index) {
    case 0: {  // name tex.processor
        if (PS_ocount < 1)
            return PS_raise(PSE_stackunderflow, frame, object, count);
        if (!text_of(PS_top(), &text))
            return PS_raise(PSE_typecheck, frame, object, count);
        if (text.size() >= 64)
            return PS_raise(PSE_rangecheck, frame, object, count);
        if (!Start_TeX_Engine(text.c_str(), true)) {
            TeX_Message(text.c_str(), "ERROR: Can't load Orvane DLL: ");
            return PS_raise(PSE_undefinedfilename, frame, object, count);
        }
        --PS_ocount;
        return 0;
    }
    case 1:
        return tex_start(frame, object, count);
    case 2:  // tex.restart
        restart_requested = true;
        return 0;
    case 3:
        return tex_continue(frame, object, count);
    case 4: {  // name tex.setuptcx bool
        if (PS_ocount < 1)
            return PS_raise(PSE_stackunderflow, frame, object, count);
        if (!text_of(PS_top(), &text))
            return PS_raise(PSE_typecheck, frame, object, count);
        if (text.size() >= 32)
            return PS_raise(PSE_rangecheck, frame, object, count);
        --PS_ocount;
        int done = Setup_TCX(text.empty() ? nullptr : text.c_str());
        if (done && engine_document) {
            Sync_DVI(engine_document, false);
            refresh_preview(engine_document->page_count, "SetupTCX");
        }
        PS_push_bool(done != 0);
        return 0;
    }
    case 5:  // tex.touch
        if (!psedit_buffer)
            return PS_raise(PSE_nobuffer, frame, object, count);
        InvalidateBuffer(psedit_buffer);
        return 0;
    case 6:
        return error_source(frame, object, count);
    case 7:  // showsourcewindow
        if (!psedit_view)
            return PS_raise(PSE_nowindow, frame, object, count);
        if (PSEdit_ShellHooks().show_window)
            PSEdit_ShellHooks().show_window(psedit_view, 1);
        return 0;
    case 8: {  // name checktexcs bool
        if (PS_ocount < 1)
            return PS_raise(PSE_stackunderflow, frame, object, count);
        if (!text_of(PS_top(), &text))
            return PS_raise(PSE_typecheck, frame, object, count);
        --PS_ocount;
        PS_push_bool(CheckTeXCS(text.c_str(), static_cast<int>(text.size())) != 0);
        return 0;
    }
    case 9:  // int setwindowconf
        if (PS_ocount < 1)
            return PS_raise(PSE_stackunderflow, frame, object, count);
        if (PS_typeof(PS_top()) != PS_INTEGER)
            return PS_raise(PSE_typecheck, frame, object, count);
        window_conf = PS_top().value.integer;
        --PS_ocount;
        return 0;
    case 10:  // currentwindowconf int
        PS_push_int(window_conf);
        return 0;
    case 11:  // SourceDock-Window 0
    case 12:  // ConsoleDock-Window 0
        PS_push_int(0);
        return 0;
    }
    return PS_raise(PSE_unregistered, frame, object, count);
}
