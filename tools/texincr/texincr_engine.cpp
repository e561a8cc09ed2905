/*
 * Opens the engine's shared library at run time and fills a table of function pointers by symbol
 * name, so callers reach the engine without linking against it. One template does a single lookup,
 * and the loader chains the lookups. The table may be used only after a true result, since a
 * failed load can leave it partly filled.
 */
#include "tools/texincr/texincr_engine.h"

#include <dlfcn.h>

namespace {

// Proc is deduced from the field that slot points to, so the cast follows the declaration in
// EngineEntries. dlsym returns a bare address, so a declaration that differs from the exported
// function goes unnoticed here.
template <typename Proc>
bool resolve(void* library, const char* name, Proc* slot, std::string* error)
{
    *slot = reinterpret_cast<Proc>(dlsym(library, name));
    if (!*slot)
        *error = std::string("the engine has no entry point ") + name;
    return *slot != nullptr;
}

}  // namespace

bool Load_Engine(const char* library_name, EngineEntries* e, std::string* error)
{
    // RTLD_NOW makes unresolved functions fail here instead of at some later call.
    void* library = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        *error = std::string("can't load ") + library_name + ": " + (why ? why : "");
        return false;
    }
    // && stops at the first missing name, so the error keeps that name.
    return resolve(library, "StartTeX", &e->StartTeX, error) &&
           resolve(library, "ContinueTeX", &e->ContinueTeX, error) &&
           resolve(library, "StopTeX", &e->StopTeX, error) &&
           resolve(library, "InvalidatePages", &e->InvalidatePages, error) &&
           resolve(library, "Set_SaveState", &e->Set_SaveState, error) &&
           resolve(library, "PrepareTeXPlace", &e->PrepareTeXPlace, error) &&
           resolve(library, "TypesetAheadTeX", &e->TypesetAheadTeX, error) &&
           resolve(library, "Set_Input_Procs", &e->Set_Input_Procs, error) &&
           resolve(library, "Enable_StdIn_Redirection", &e->Enable_StdIn_Redirection, error) &&
           resolve(library, "Set_Output_Procs", &e->Set_Output_Procs, error) &&
           resolve(library, "Set_OutputSeek_Proc", &e->Set_OutputSeek_Proc, error) &&
           resolve(library, "Set_OutputClose_Proc", &e->Set_OutputClose_Proc, error) &&
           resolve(library, "Enable_StdOut_Redirection", &e->Enable_StdOut_Redirection, error) &&
           resolve(library, "Set_FileReVersion_Proc", &e->Set_FileReVersion_Proc, error) &&
           resolve(library, "Set_Error_Hook", &e->Set_Error_Hook, error) &&
           resolve(library, "DVIBUF_Init", &e->DVIBUF_Init, error) &&
           resolve(library, "DVIBUF_Get", &e->DVIBUF_Get, error) &&
           resolve(library, "GetTeXFontInfo", &e->GetTeXFontInfo, error) &&
           resolve(library, "GetTeXString", &e->GetTeXString, error);
}
