// A record of when the preview's pages reach the screen and of the
// engine's calls, for the bench that times a key to the pixels it changes
// and the engine's part in it. With PELLIX_TIME_RECORD naming a file,
// lines are appended to it, each starting with a time of the
// system's monotonic clock in nanoseconds (the clock every process on the
// machine shares); without it nothing is recorded and nothing is computed.
#pragma once

#include <cstdint>

// Whether the record is on for this process.
bool Time_Record_On();
// Nanoseconds of the monotonic clock.
int64_t Time_Record_Now();
// A fingerprint of an image's pixels.
uint64_t Time_Record_Hash(const unsigned char* data, int stride, int height);
// Appends "KIND TIME TEXT" to the record, TIME now, when it is on.
void Time_Record_Line(const char* kind, const char* text);
