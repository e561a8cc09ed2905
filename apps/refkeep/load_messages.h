// The messages of one file's load: reported, counted by class and kept in
// the file's load-message text for the messages dialog.
#pragma once

#include "apps/refkeep/bib_records.h"

// btparse's message classes (bt_errclass), in its order.
enum {
    kMessageNotify = 0,
    kMessageContent = 1,
    kMessageLexWarning = 2,
    kMessageUsageWarning = 3,
    kMessageLexError = 4,
    kMessageSyntax = 5,
    kMessageUsageError = 6,
    kMessageInternal = 7
};

// Reports "LABEL: line N: " + message, counts warnings (classes 1-3) and
// errors (4-7), and keeps the line in file.load_messages while it has room.
void CollectLoadMessage(BibFile& file, int message_class, int line, const char* message);
