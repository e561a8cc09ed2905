/*
 * Collects reports in one process-wide list, which grows until a test clears it.
 */
#include "apps/refkeep/tests/report_recorder.h"

#include "apps/refkeep/report_message.h"

std::vector<std::string>& ReportedMessages()
{
    // Built on first use, so a report made during static initialisation already finds it.
    static std::vector<std::string> messages;
    return messages;
}

bool Reported(const std::string& text)
{
    for (const std::string& m : ReportedMessages())
        if (m.find(text) != std::string::npos) return true;
    return false;
}

void ReportMessage(const char* head, const char* detail)
{
    ReportedMessages().push_back(std::string(head ? head : "") + (detail ? detail : ""));
}
