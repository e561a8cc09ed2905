// One Scrivla per user session: a start while an instance runs hands its
// files to that instance, which opens them in its window, and ends.
#pragma once

#include <string>

// Scrivla's windows register under "Scrivla-0".."Scrivla-9".
constexpr int SCRIVLA_FRAME_NAMES = 10;
std::string Scrivla_Frame_Name(int index);

// Hands the command line of this start (argv[1..]; file names relative to
// this start's working folder made absolute, since the instance runs in
// another) to the first registered Scrivla whose command server takes it.
// False when none runs or none answers: this start is then the instance.
// Run while holding the start-up lock, so that an instance still starting
// has finished and serves commands.
bool Hand_Over_To_Running_Scrivla(int argc, char** argv);
