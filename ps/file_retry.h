// Deleting and renaming files with a question to the user while it fails:
// a file held open by a viewer or an editor can often be freed by hand.
// GUI programs install the question; tools and tests have none, which
// answers "no".
#pragma once

// Asked with the message and the caption; true to try again.
using PSRetryQuestion = bool (*)(const char* message, const char* caption);

// Installs the question (none: every question is answered "no") and
// returns the one installed before.
PSRetryQuestion PS_SetRetryQuestion(PSRetryQuestion ask);

// 1 once the file is deleted; 0 when the user declines to retry (the
// question is also posted as a message).
int DeleteFileRetry(const char* path);

// Moves from onto to, replacing an existing to: 1 on success; 0 when from
// is missing or the user declines to retry.
int RenameFileRetry(const char* from, const char* to);
