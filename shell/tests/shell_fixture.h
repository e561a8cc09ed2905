// The interpreter started once per test program as the word processor
// starts it, with a prolog that records the events it receives, and the
// test family "test.event" in the row of the GUI operators.
#pragma once

#include <string>
#include <vector>

// Puts a marker into the message ring; the lines read below are those
// posted after the newest marker.
void MarkMessages();

// The messages since the marker, oldest first, without their prefix.
std::vector<std::string> MessagesSinceMark();

// The recorded events ("EVENT ..." lines) since the marker, or with
// prefix "STATE " the state handlers' lines.
std::vector<std::string> EventsSinceMark(const std::string& prefix = "EVENT ");

// True when a message since the marker contains text.
bool PostedSinceMark(const std::string& text);

// A folder of this test run for files.
std::string TestFolder();
