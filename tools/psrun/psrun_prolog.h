// What psrun defines on top of the core operators before it runs the
// user's files: the bracket names, gs-style "=" and "==", "store" and the
// error report.
#pragma once

extern const char* const PsrunProlog;
