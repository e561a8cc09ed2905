// The application's one-second tick: auto-save after a delay or after
// quiet seconds, and the message state sent to the script when the shared
// message counters change.
#pragma once

#include <cstdint>

struct LKDMsgCounters;

// AutoSave, AutoSaveDelay and IdleSaveDelay are the script's integer
// parameters of the same names; the two counters run in milliseconds.
struct AppSaveTimer {
    int32_t AutoSave;       // 0 off
    int32_t AutoSaveDelay;  // seconds
    int32_t autosave_ms;    // since the last save
    int32_t IdleSaveDelay;  // seconds
    int32_t idle_ms;        // since the last script event
};
extern AppSaveTimer App_Save;

// Registers the three parameters with the interpreter (in this order).
void AppTimer_RegisterParameters();

// The delays raised to their least sensible values (20 s, 1 s) once the
// prolog has set them, the counters cleared, and the settings reported.
void AppTimer_Start();

// What a save does: saves the modified buffers and returns how many.
using AppSaveAll = int (*)();

// One tick of 1000 ms. With AutoSave on, both counters grow and save_all
// runs (followed by UpdateGUI when it wrote anything) once a counter
// exceeds its delay; the programs pass buf_autosaveall, which writes the
// recovery copies of the modified buffers, never their files. AutoSave is
// off during the save, so a tick that arrives while the save yields to
// the event loop skips its save part.
void AppTimer_SaveTick(AppSaveAll save_all);

// The program became active (reloads the sources changed on disk) or
// inactive (saves the modified ones, then UpdateGUI when any was saved);
// nothing happens while AutoSave is off.
void AppTimer_Activation(bool active, AppSaveAll save_all);

// 2 with errors counted, 1 with warnings, else 0.
int AppTimer_MessageState(const LKDMsgCounters* counters);

// Sends "$MessagesState" when the state of counters (none: nothing to
// watch yet) differs from the one sent last.
void AppTimer_MessageTick(const LKDMsgCounters* counters);
// The state last sent, back to 0 (before the first tick).
void AppTimer_ResetMessageState();

// Before the first tick of a started program: the state last sent and the
// save counters back to 0. The shared message counters, which the ticks
// watch from now on.
LKDMsgCounters* AppTimer_Begin();
