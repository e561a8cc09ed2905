// Guidara's one way of reporting: every diagnostic goes to the shared
// message store under the prefix "Guidara: ", with a kind taken from its
// words, so the messages window colours it without knowing this program.
#pragma once

namespace guidara {

// The kind a text is posted with: 2 (a run) when it begins with "Run",
// "Open" or "Launch", 4 when it holds "WARNING", 5 when it holds "ERROR",
// else 1, tested in this order.
int GuidaraMessageKind(const char* text);

// Joins text and more (more may be NULL), cuts the result to 255 bytes and
// posts it with its kind.
void ReportMessage(const char* text, const char* more = nullptr);

}  // namespace guidara
