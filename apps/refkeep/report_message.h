// The one message function of a program that links the Refkeep database or
// the widget kit. The program defines it (Refkeep posts to the shared
// message store; tests record what was said). `detail` may be NULL.
#pragma once

void ReportMessage(const char* head, const char* detail);
