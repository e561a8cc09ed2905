// Keeping files and buffers in step: modified buffers are saved when the
// user turns to another program (a file that another program changed
// meanwhile is not written over: the buffer goes to its recovery copy),
// buffers whose files changed on disk are reloaded when the user comes
// back (one that has unsaved changes too asks first). The shell's
// one-second timer only keeps recovery copies. Nothing of this runs while
// AutoSave is off.
#pragma once

// What brings the shown page up to date after a save wrote buffers.
using MarletRefresh = void (*)();

// Saves every modified buffer that has a file (each with its first-save
// backup, its "-AutoSave" twin deleted); refresh runs when any was
// written. The number written.
int Marlet_SaveAll(MarletRefresh refresh);

// The program became active (reload what changed on disk) or inactive
// (save what changed here); logs "INFO: Marlet(AS+) is now " or
// "INFO: Marlet(AS-) is now " with "Activated" or "Disactivated".
void Marlet_Activation(bool active, MarletRefresh refresh);
