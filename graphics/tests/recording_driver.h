// A driver that records every call as one line of readable text, for
// tests of the graphics machinery and of everything that draws through it.
//
//   SetColor 0x0080ff
//   Stroke 2: m 0 0 l 100 0
//   Clip 0 rule 0
//
// Numbers are printed with %g. The log is shared by every recording
// record (the procedures receive no driver argument), so a test uses one
// at a time and clears the log first.
#pragma once

#include <string>
#include <vector>

#include "graphics/drivers/device_driver.h"

// A recording record with the given name and device list ("Display",
// "Printer" when none). Its parameters: any name is accepted and kept.
DeviceDriver RecordingDriver_Make(const char* name = "Recorder", const char* const* devices = nullptr);

std::vector<std::string>& RecordingDriver_Log();
void RecordingDriver_Clear();
// The log lines joined with '\n'.
std::string RecordingDriver_Text();

// A path as the log prints it: "m x y", "l x y", "c x y" (control), "e x y"
// (curve end), "z", "clip5", "clip6", separated by blanks.
std::string RecordingDriver_Path(const PathElement* path, int count);
