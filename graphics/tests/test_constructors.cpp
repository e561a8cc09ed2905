/*
 * Builds arrays and dictionaries from the operand stack: an opening operator pushes a mark, and
 * the closing one replaces everything down to the nearest mark with a new object.
 */
#include "graphics/tests/test_constructors.h"

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/opstack.h"
#include "ps/vm.h"

namespace {

const PSOpName names[] = {{0, "(placeholder)"}, {1, "["}, {2, "]"}, {3, "<<"}, {4, ">>"}, {0, nullptr}};

// Searching from the top finds the innermost mark, so nested constructors close inside out; mark 1
// 2 gives 3 - 1 - 0 = 2.
int mark_depth() {
    for (int i = PS_ocount - 1; i >= 0; --i)
        if (PS_typeof(PS_ostack[i]) == PS_MARK) return PS_ocount - 1 - i;
    return -1;
}

int32_t dispatch(int index, PSExecFrame* frame, PSObject* op) {
    const int count = PS_ocount;
    switch (index) {
    case 1:
    case 3:
        PS_push(PS_make_mark());
        return 0;
    case 2: {
        const int n = mark_depth();
        if (n < 0) return PS_raise(PSE_unmatchedmark, frame, op, count);
        PSObject array = PS_newarray(static_cast<uint32_t>(n));
        // A null pointer means failure only when there are elements to store, so [ ] still
        // succeeds.
        if (n > 0 && !array.value.array) return PS_raise(PSE_VMerror, frame, op, count);
        for (int i = 0; i < n; ++i) array.value.array[i] = PS_ostack[PS_ocount - n + i];
        PS_ocount -= n + 1;
        PS_push(array);
        return 0;
    }
    case 4: {
        const int n = mark_depth();
        if (n < 0) return PS_raise(PSE_unmatchedmark, frame, op, count);
        if (n % 2) return PS_raise(PSE_rangecheck, frame, op, count);
        PSDict* dict = PS_newdict(n / 2);
        if (!dict) return PS_raise(PSE_VMerror, frame, op, count);
        // The pairs are popped only after the loop, so a bad key raises typecheck with the
        // operands still in place.
        for (int i = PS_ocount - n; i < PS_ocount; i += 2) {
            bool ok = false;
            const PSKey key = PS_objectkey(PS_ostack[i], 1, &ok);
            if (!ok) return PS_raise(PSE_typecheck, frame, op, count);
            PS_def(dict, key, PS_ostack[i + 1]);
        }
        PS_ocount -= n + 1;
        PS_push(PS_dictobject(dict));
        return 0;
    }
    default:
        return PS_raise(PSE_unregistered, frame, op, count);
    }
}

}  // namespace

const PSOpFamily TestConstructors_Family = {names, nullptr, dispatch, nullptr, nullptr, nullptr};
