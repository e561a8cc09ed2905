/*
 * Gives the tests a running interpreter and short ways to feed and inspect it. Kernel starts it
 * once per suite and resets its global state before each case. X, L, S and Proc build objects,
 * Execute runs them, and Stack and ErrorEntry turn the outcome into something a test can compare.
 * MessageCapture diverts the kernel's messages into a list for as long as it lives.
 */
#include "kernel_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "ps/kernel_search.h"
#include "build_paths.h"

namespace pstest {

// The hook is a plain function without a context argument, so it finds the capture to fill through
// this pointer.
MessageCapture* MessageCapture::active_ = nullptr;

MessageCapture::MessageCapture() {
    active_ = this;
    previous_ = PS_SetMessageHook(&MessageCapture::hook);
}

MessageCapture::~MessageCapture() {
    PS_SetMessageHook(previous_);
    active_ = nullptr;
}

int MessageCapture::hook(const char* text, const char* suffix) {
    // Either part may be null and then counts as empty, since std::string must not be built from a
    // null pointer.
    if (active_) active_->lines_.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 1;
}

bool MessageCapture::contains(const std::string& text) const { return count(text) > 0; }

int MessageCapture::count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos) ++n;
    return n;
}

PSObject X(const char* name) { return PS_make_name(PS_intern(name, 1), true); }
PSObject L(const char* name) { return PS_make_name(PS_intern(name, 1), false); }

PSObject S(const std::string& text) {
    PSObject s = PS_make(PS_STRING, static_cast<uint32_t>(text.size()));
    // The bytes live in the interpreter's memory and carry no terminating zero; readers must go by
    // the object's length, as text_of does.
    char* bytes = static_cast<char*>(PS_alloc(static_cast<uint32_t>(text.size()), 1));
    std::memcpy(bytes, text.data(), text.size());
    s.value.string = bytes;
    PS_stamp(s);
    return s;
}

PSObject Proc(std::initializer_list<PSObject> objects) {
    PSObject array = PS_newarray(static_cast<uint32_t>(objects.size()));
    uint32_t i = 0;
    for (const PSObject& o : objects) array.value.array[i++] = o;
    array.type |= PS_EXEC;
    return array;
}

int32_t Execute(std::initializer_list<PSObject> objects) {
    // The elements of an initializer list are const, so PS_exec is given a copy it can take as a
    // plain array.
    std::vector<PSObject> program(objects);
    return PS_exec(program.data(), static_cast<int>(program.size()), nullptr);
}

static std::string text_of(const PSObject& o) {
    char buffer[64];
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        return std::to_string(o.value.integer);
    case PS_REAL:
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(o.value.real));
        return buffer;
    case PS_BOOLEAN:
        return o.value.word ? "true" : "false";
    case PS_NAME:
        return (PS_isexec(o) ? "" : "/") + std::string(PS_namestring(static_cast<int32_t>(o.value.word)));
    case PS_STRING:
        return "(" + std::string(o.value.string, o.length) + ")";
    case PS_MARK:
        return "-mark-";
    case PS_NULL:
        return "null";
    case PS_ARRAY:
        return PS_isexec(o) ? "{proc}" : "[array]";
    case PS_OPERATOR:
        return "--op--";
    default:
        return "-" + std::string(PS_TypeNames[PS_typeof(o)]) + "-";
    }
}

std::string Stack() {
    std::string out;
    for (int i = 0; i < PS_ocount; ++i) {
        if (i) out += ' ';
        out += text_of(PS_ostack[i]);
    }
    return out;
}

PSObject ErrorEntry(const char* key) {
    PSObject* value = PS_lookup(PS_dollar_error, PS_intern(key, 1));
    // A key that is not there reads as a null object, which LastErrorName then turns into an empty
    // name.
    return value ? *value : PS_make_null();
}

std::string LastErrorName() {
    PSObject name = ErrorEntry("errorname");
    return PS_typeof(name) == PS_NAME ? PS_namestring(static_cast<int32_t>(name.value.word)) : "";
}

// The kernel's own files come from the suite's texmf/ in tests.
static const char* TexmfFiles(const char* type, const char* name) {
    // The returned pointer refers to this string, so it has to outlive the call; it is valid until
    // the next VM file is looked up.
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

void Kernel::SetUpTestSuite() {
    // The search function has to be in place before PS_Init, so that files the start-up asks for
    // are found in the test tree.
    PS_SetFileSearch(TexmfFiles);
    ASSERT_EQ(PS_Init("PellixTest", nullptr, 0), 1);
}

void Kernel::SetUp() {
    PS_ResetStacks();
    // Emptying both dictionaries keeps one case's error handlers and error entries from showing up
    // in the next.
    PS_errordict->length = 0;
    PS_dollar_error->length = 0;
    PS_AllocMode = 0;
}

}  // namespace pstest
