// Installing the callbacks in a freshly loaded engine, and the notifier
// that tells the cancel window and the status bar what the engine does.
#include "dvi/engine/engine_calls.h"
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "dvi/engine/engine_lookups.h"
#include "dvi/engine/engine_posted_outputs.h"
#include "dvi/engine/engine_read_ahead.h"
#include "dvi/making_notice.h"
#include "lokadis/lokadis.h"

namespace TeXLink {

void State_Notifier(const char* text)
{
    LinkState& state = State();
    state.state_text = text ? Making_Notice(text) : (state.running ? "TeXing" : "Drawing");
    state.notice_shown = text != nullptr;
    if (Shell().set_bar_text)
        Shell().set_bar_text(STATUS_FIELD_TEX, state.state_text.c_str());
    // Outside an engine call (a font made for a page being drawn) nothing
    // paints while the program waits.
    if (text && !state.running && Shell().paint_bar_now)
        Shell().paint_bar_now();
}

int Setup_TeX_Procs()
{
    LKDSetStateNotifier(State_Notifier);
    State().dvibuf = DVIBUF_Init(1);
    // The engine may call these from the worker that runs it: they run
    // on the GUI thread that waits for it, or are answered on the worker
    // (the lines it reads from a copy taken there, the lookups no buffer
    // answers, the outputs, taken later on the GUI thread).
    Set_Input_Procs(Lookup_Input, Read_Ahead_Line);
    Enable_StdIn_Redirection(1);
    Set_InputExists_Proc(Waiting_Thread_Callback<Input_Exists>::call);
    Set_Output_Procs(Posted_Output_Open, Posted_Output_Write);
    Set_OutputSeek_Proc(Posted_Output_Seek);
    Set_OutputClose_Proc(Posted_Output_Close);
    Enable_StdOut_Redirection(1);
    Set_FileReVersion_Proc(Posted_File_ReVersion);
    if (!Set_Error_Hook(Posted_Error_Hook))
        TeX_Message("isn't setup", "WARNING: TeX Error Hook ");
    return 1;
}

bool Start_TeX_Engine(const char* name, bool report)
{
    LinkState& state = State();
    if (state.ready && state.library && state.library_name == name)
        return true;
    if (!Load_TeX_Engine(name, report))
        return false;
    state.ready = true;
    Setup_TeX_Procs();
    return true;
}

}  // namespace TeXLink
