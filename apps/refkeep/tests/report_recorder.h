// The test programs' ReportMessage: it keeps every report so that tests
// can look for the texts a user would see in the message window.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& ReportedMessages();
// True when some report contains `text`.
bool Reported(const std::string& text);
