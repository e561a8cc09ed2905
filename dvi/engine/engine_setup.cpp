// Installing the callbacks in a freshly loaded engine, and the notifier
// that tells the cancel window and the status bar what the engine does.
#include "dvi/engine/engine_files.h"
#include "dvi/engine/engine_link.h"
#include "lokadis/lokadis.h"

namespace TeXLink {

void State_Notifier(const char* text)
{
    LinkState& state = State();
    state.state_text = text ? text : (state.running ? "TeXing" : "Drawing");
    if (Shell().set_bar_text)
        Shell().set_bar_text(STATUS_FIELD_TEX, state.state_text.c_str());
}

int Setup_TeX_Procs()
{
    LKDSetStateNotifier(State_Notifier);
    State().dvibuf = DVIBUF_Init(1);
    Set_Input_Procs(Input_Open, Input_Line);
    Enable_StdIn_Redirection(1);
    Set_InputExists_Proc(Input_Exists);
    Set_Output_Procs(Output_Open, Output_Write);
    Set_OutputSeek_Proc(Output_Seek);
    Set_OutputClose_Proc(Output_Close);
    Enable_StdOut_Redirection(1);
    Set_FileReVersion_Proc(File_ReVersion);
    if (!Set_Error_Hook(Error_Hook))
        TeX_Message("isn't setup", "WARNING: TeX Error Hook ");
    return 1;
}

}  // namespace TeXLink
