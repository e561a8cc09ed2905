/*
 * Puts the addresses of the linked engine's functions into the table texincr works through, and
 * installs the test's program side with that table.
 */
#include "program_side.h"

#include "tools/texincr/texincr_engine.h"

const EngineEntries& Linked_Engine()
{
    // Filled on the first call and kept until the program ends, so the address install() passes on
    // stays valid. An entry point added to EngineEntries needs its line here too.
    static const EngineEntries linked_engine = [] {
        EngineEntries entries;
        entries.StartTeX = StartTeX;
        entries.ContinueTeX = ContinueTeX;
        entries.StopTeX = StopTeX;
        entries.InvalidatePages = InvalidatePages;
        entries.Set_SaveState = Set_SaveState;
        entries.PrepareTeXPlace = PrepareTeXPlace;
        entries.TypesetAheadTeX = TypesetAheadTeX;
        entries.Set_Input_Procs = Set_Input_Procs;
        entries.Enable_StdIn_Redirection = Enable_StdIn_Redirection;
        entries.Set_Output_Procs = Set_Output_Procs;
        entries.Set_OutputSeek_Proc = Set_OutputSeek_Proc;
        entries.Set_OutputClose_Proc = Set_OutputClose_Proc;
        entries.Enable_StdOut_Redirection = Enable_StdOut_Redirection;
        entries.Set_FileReVersion_Proc = Set_FileReVersion_Proc;
        entries.Set_Error_Hook = Set_Error_Hook;
        entries.DVIBUF_Init = DVIBUF_Init;
        entries.DVIBUF_Get = DVIBUF_Get;
        entries.GetTeXFontInfo = GetTeXFontInfo;
        entries.GetTeXString = GetTeXString;
        return entries;
    }();
    return linked_engine;
}

void ProgramSide::install() { Install_Program_Side(this, &Linked_Engine()); }
