// What the programs of a test reported, read from the message ring that
// every program of the suite shares.
#pragma once

#include <string>

namespace pellix::testing {

// A message of the ring holds `text`.
bool Posted(const std::string& text);

// How many messages of the ring hold `text`.
int Count_Posted(const std::string& text);

// The newest `count` messages, oldest first, one a line: what a failed
// expectation shows.
std::string Recent_Messages(int count = 40);

}  // namespace pellix::testing
