/*
 * Turns one parser message into a log line, a count and a line of the file's stored text; the
 * class decides both label and counter.
 */
#include "apps/refkeep/load_messages.h"

#include <cstdio>
#include <cstring>

#include "apps/refkeep/report_message.h"

namespace {

struct ClassLabel {
    const char* label;
    int counts;  // 0 nothing, 1 warning, 2 error
};

ClassLabel label_of(int message_class)
{
    switch (message_class) {
    case kMessageContent:
    case kMessageLexWarning:
    case kMessageUsageWarning: return {"WARNING", 1};
    case kMessageLexError: return {"ERROR", 2};
    case kMessageSyntax: return {"SYNTAX ERROR", 2};
    case kMessageUsageError: return {"FATAL ERROR", 2};
    case kMessageInternal: return {"INTERNAL ERROR", 2};
    // Class 0 and numbers outside the enum end here and raise no counter.
    default: return {"INFO", 0};
    }
}

}  // namespace

void CollectLoadMessage(BibFile& file, int message_class, int line, const char* message)
{
    ClassLabel label = label_of(message_class);
    if (label.counts == 1) ++file.warning_count;
    if (label.counts == 2) ++file.error_count;

    char head[128];
    std::snprintf(head, sizeof head, "%s: line %d: ", label.label, line);
    ReportMessage(head, message);

    size_t needed = std::strlen(head) + std::strlen(message);
    // The margin of 4 covers the line end, which needed does not include. Counting and reporting
    // are already done, so a full text costs only the stored copy.
    if (needed + file.load_messages.size() >= kLoadMessagesSize - 4) {
        ReportMessage("WARNIG: ", "Too many errors/warnings, forget last messages.");
        return;
    }
    file.load_messages += head;
    file.load_messages += message;
    file.load_messages += "\r\n";
}
