#include "ps/opstack.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ps/message.h"
#include "ps/objtext.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

PSObject* PS_ostack = nullptr;
int PS_ocount = 0;
int PS_popmiss = 0;

namespace {
// Pushes may fill the stack; the executor keeps a margin of its own below
// the size so that operators find room for their results.
constexpr int PUSH_LIMIT = PS_OSTACK_SIZE;
}  // namespace

bool PS_InitOperandStack() {
    if (!PS_ostack)
        PS_ostack = static_cast<PSObject*>(VM_Alloc(&PS_LocalVM, PS_OSTACK_SIZE, sizeof(PSObject)));
    PS_ocount = 0;
    return PS_ostack != nullptr;
}

int PS_push(const PSObject& object) {
    if (PS_ocount >= PUSH_LIMIT) {
        PS_Message("PS Emulation value stack overflow", nullptr);
        return 1;
    }
    PS_ostack[PS_ocount++] = object;
    return 0;
}

int PS_push_int(int32_t value) { return PS_push(PS_make_int(value)); }
int PS_push_real(float value) { return PS_push(PS_make_real(value)); }

// Callers do not check this push, but a full stack must still not be
// written past its end.
void PS_push_bool(bool value) { PS_push(PS_make_bool(value)); }

int PS_push_string(const char* text, int copy) {
    if (PS_ocount >= PUSH_LIMIT) {
        PS_Message("PS-ERROR: ", "operand stack overflow");
        return 1;
    }
    size_t n = std::strlen(text);
    PSObject s = PS_make(PS_STRING, static_cast<uint32_t>(n));
    if (copy) {
        char* bytes = static_cast<char*>(PS_alloc(static_cast<uint32_t>(n + 1), 1));
        if (!bytes) return 1;
        std::memcpy(bytes, text, n + 1);
        s.value.string = bytes;
        PS_stamp(s);
    } else {
        // The caller's own memory: nothing run may write into it.
        s.type |= PS_NOWRITE;
        s.value.string = const_cast<char*>(text);
    }
    PS_ostack[PS_ocount++] = s;
    return 0;
}

PSObject* PS_pop(const char* text) {
    if (PS_ocount <= 0) {
        PS_Message("PS Emulation arithmetic stack underflow", text);
        ++PS_popmiss;
        return nullptr;
    }
    return &PS_ostack[--PS_ocount];
}

int PS_pop_bool() {
    if (PS_ocount <= 0) return 0;
    const PSObject& o = PS_ostack[--PS_ocount];
    if (PS_typeof(o) != PS_BOOLEAN) {
        PS_Message("Internal error: ", "Not a boolean when axpected");
        return 0;
    }
    return static_cast<int>(o.value.word);
}

float PS_pop_number(const char* text) {
    if (PS_ocount <= 0) {
        PS_Message("PS Emulation arithmetic stack underflow", text);
        ++PS_popmiss;
        return 0.1234567f;
    }
    const PSObject& o = PS_top();
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        --PS_ocount;
        return static_cast<float>(o.value.integer);
    case PS_REAL:
        --PS_ocount;
        return o.value.real;
    default: {
        char detail[200];
        std::snprintf(detail, sizeof detail, "%s for operator: %s", PS_TypeNames[PS_typeof(o)], text ? text : "");
        PS_Message("Non float value: ", detail);
        // A report for whoever reads the messages, not the program's own
        // output: a program that catches the error prints nothing of it.
        std::string stack = PS_stacktext();
        if (stack.size() > 400) stack.replace(397, std::string::npos, "...");
        PS_Message(stack.c_str(), nullptr);
        ++PS_popmiss;
        return 0.12345f;
    }
    }
}

char* PopString() {
    if (PS_ocount <= 0 || PS_typeof(PS_top()) != PS_STRING) return nullptr;
    const PSObject& s = PS_top();
    char* copy = static_cast<char*>(pellix::xmalloc(s.length + 1, "PopString"));
    if (!copy) return nullptr;
    std::memcpy(copy, s.value.string, s.length);
    copy[s.length] = '\0';
    --PS_ocount;
    return copy;
}
