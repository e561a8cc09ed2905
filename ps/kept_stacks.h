// Native code that runs PostScript of its own while a script may be
// running (a paint the script asked for, the outline script of a document
// opened by an operator) works on reset stacks, and the script gets its
// operands and dictionaries back afterwards.
#pragma once

#include <algorithm>
#include <vector>

#include "ps/dict.h"
#include "ps/opstack.h"

class KeptStacks {
public:
    KeptStacks()
        : operands_(PS_ostack, PS_ostack + PS_ocount), dictionaries_(PS_dictstack, PS_dictstack + PS_dictcount) {}
    ~KeptStacks() {
        std::copy(operands_.begin(), operands_.end(), PS_ostack);
        PS_ocount = static_cast<int>(operands_.size());
        std::copy(dictionaries_.begin(), dictionaries_.end(), PS_dictstack);
        PS_dictcount = static_cast<int>(dictionaries_.size());
        PS_DictStackChanged();
    }
    KeptStacks(const KeptStacks&) = delete;
    KeptStacks& operator=(const KeptStacks&) = delete;

private:
    std::vector<PSObject> operands_;
    std::vector<PSDict*> dictionaries_;
};
