// Starting the viewer's interpreter and running its prolog
// "sevok/StartUp.ctr".
#pragma once

// The prolog's name in the "VM" search.
constexpr const char* SEVOK_PROLOG = "sevok/StartUp.ctr";

// Starts the interpreter under the instance's frame name with the viewer's
// families (customdict is globaldict), defines the names older prologs
// use (redrawwindow, sethlcolor, currenthlcolor, currentdock, setdock,
// currentmousetool, setmousetool) and runs the prolog with events held
// off. 1 when the prolog ran without error, else 0 (the reason is in the
// message ring).
int Sevok_StartPS(const char* command_line);
