// Every operator of the running interpreter that document content may not
// run, each run as content to see it refused: a program's test starts the
// interpreter with the program's families and walks them all.
#pragma once

#include <string>
#include <vector>

namespace pellix::testing {

struct DeniedOperators {
    // The names of the operators outside the reviewed list.
    std::vector<std::string> names;
    // One line for each of them that did not answer "invalidaccess" with
    // itself as the command and its operands left as they were.
    std::vector<std::string> failures;
};

// Runs each refused operator of the running interpreter in the safe mode
// over the same operands (strings and integers that most operators take),
// through "stopped". The interpreter must be started.
DeniedOperators RunDeniedOperatorsAsContent();

}  // namespace pellix::testing
