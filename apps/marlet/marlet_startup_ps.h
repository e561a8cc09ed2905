// Starting Marlet's interpreter ("Ombrel") with its six families and
// running its prolog "Marlet/StartUp.ctr" with script events held off.
#pragma once

constexpr const char* MARLET_PROLOG = "Marlet/StartUp.ctr";

// Registers the parameters AutoSave, AutoSaveDelay, IdleSaveDelay and
// SpellTarget, reports the command line and the auto-save settings (their delays
// raised to 20 s and 1 s first, so a prolog's own values stand as set),
// starts the interpreter without a separate customdict (globaldict takes
// its place) and runs the prolog. 1 when the prolog ran without error,
// else 0 with the reason in the message ring.
int Marlet_StartPS(const char* command_line);
