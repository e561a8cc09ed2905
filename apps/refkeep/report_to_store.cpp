// Refkeep's ReportMessage: every message goes to the suite's message
// store under "Refkeep: ", its kind taken from its words. The detail is a
// file name or text from a .bib file: its control bytes are shown escaped.
#include <cstring>
#include <string>

#include "apps/refkeep/report_message.h"
#include "lokadis/lokadis.h"
#include "platform/message_text.h"

void ReportMessage(const char* head, const char* detail)
{
    std::string text = std::string(head ? head : "") + pellix::platform::escape_control_bytes(detail ? detail : "");
    if (text.size() > 255) text.resize(255);
    int kind = LKD_KIND_PLAIN;
    if (text.rfind("Run", 0) == 0) kind = LKD_KIND_RUN;
    else if (text.find("WARNING") != std::string::npos) kind = LKD_KIND_WARNING;
    else if (text.find("ERROR") != std::string::npos) kind = LKD_KIND_ERROR;
    LKDMessage("Refkeep: ", text.c_str(), kind);
}
