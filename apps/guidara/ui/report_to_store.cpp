// The message function that the widget kit reports through: Guidara's own,
// posting to the shared message store.
#include "apps/guidara/report.h"
#include "apps/refkeep/report_message.h"

void ReportMessage(const char* head, const char* detail) { guidara::ReportMessage(head, detail); }
