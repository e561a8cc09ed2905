/*
 * Looks through the messages that LKDGetMessages returns, to count those with a given text or to
 * list some for a failure's report.
 */
#include "tests/program_kit/message_ring.h"

#include <algorithm>

#include "lokadis/lokadis.h"

namespace pellix::testing {

// Counts messages, not occurrences: a text found twice in one message counts once.
int Count_Posted(const std::string& text) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = LKDGetMessages(texts, LKD_MESSAGE_CAPACITY);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (std::string(texts[i]).find(text) != std::string::npos) ++count;
    return count;
}

bool Posted(const std::string& text) { return Count_Posted(text) > 0; }

std::string Recent_Messages(int count) {
    const char* texts[LKD_MESSAGE_CAPACITY];
    const int n = std::min(LKDGetMessages(texts, LKD_MESSAGE_CAPACITY), count);
    std::string all;
    // Goes backwards, so entry 0 ends the text: for a count of 2, texts[1] comes before texts[0].
    for (int i = n - 1; i >= 0; --i) all += std::string(texts[i]) + "\n";
    return all;
}

}  // namespace pellix::testing
