// Starting the interpreter and running the prolog "Scrivla/StartUp.ctr".
#pragma once

// The prolog's name in the "VM" search.
constexpr const char* APP_PROLOG = "Scrivla/StartUp.ctr";

// Installs the message source, starts the interpreter with the program's
// families (customdict of its own, defined in systemdict as "customdict"),
// and runs the prolog with events held off. Returns 1 when the prolog ran
// without error, else 0 (the reason is in the message ring).
int App_StartPS(const char* command_line);
