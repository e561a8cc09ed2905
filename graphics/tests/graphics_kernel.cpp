/*
 * Starts one PostScript interpreter for the whole test process and puts it back to a known state
 * around each test. SetUpTestSuite records a good start in kernel_started, and SetUp asserts that
 * flag before it resets stacks, error dictionaries and graphics state. Tests then run text through
 * RunPS and read the outcome from the operand stack, the error dictionary or the captured
 * messages. Those messages sit in one file-level list that SetUp empties, so a test sees only its
 * own.
 */
#include "graphics/tests/graphics_kernel.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "graphics/graphics_family.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/vm.h"
#include "build_paths.h"

namespace gtest_graphics {

namespace {

std::vector<std::string> messages;

// Text and suffix are joined into one entry so that MessagesContain can match across the seam; a
// null piece counts as empty, since std::string must not be built from null.
int capture(const char* text, const char* suffix) {
    messages.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

std::string text_of(const PSObject& o) {
    char buffer[64];
    switch (PS_typeof(o)) {
    case PS_INTEGER:
        return std::to_string(o.value.integer);
    case PS_REAL:
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(o.value.real) + 0.0);  // no "-0"
        return buffer;
    case PS_BOOLEAN:
        return o.value.word ? "true" : "false";
    case PS_NAME:
        return (PS_isexec(o) ? "" : "/") + std::string(PS_namestring(static_cast<int32_t>(o.value.word)));
    case PS_NULL:
        return "null";
    case PS_ARRAY:
        return PS_isexec(o) ? "{proc}" : "[array]";
    case PS_DICT:
        return "-dict-";
    default:
        return "-" + std::string(PS_TypeNames[PS_typeof(o)]) + "-";
    }
}

// The kernel's own files come from the suite's texmf/ folder, as in an
// installation, whatever configuration the test's fresh home holds.
const char* texmf_files(const char* type, const char* name) {
    // Static because the returned pointer refers to this string's buffer after the call; the next
    // "VM" lookup overwrites it.
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

}  // namespace

int32_t RunPS(const char* text) { return PS_runstring(text); }

std::string Stack() {
    std::string out;
    for (int i = 0; i < PS_ocount; ++i) {
        if (i) out += ' ';
        out += text_of(PS_ostack[i]);
    }
    return out;
}

std::vector<double> StackNumbers() {
    std::vector<double> numbers;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        if (PS_typeof(o) == PS_INTEGER) numbers.push_back(o.value.integer);
        if (PS_typeof(o) == PS_REAL) numbers.push_back(o.value.real);
    }
    return numbers;
}

// Gives "" when $error holds no errorname, which is the case after SetUp has set the dictionary's
// length to 0.
std::string LastErrorName() {
    PSObject* name = PS_lookup(PS_dollar_error, PS_intern("errorname", 1));
    return name && PS_typeof(*name) == PS_NAME ? PS_namestring(static_cast<int32_t>(name->value.word)) : "";
}

const std::vector<std::string>& Messages() { return messages; }

bool MessagesContain(const std::string& text) {
    for (const std::string& line : messages)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// Failing in SetUpTestSuite would only skip the tests, and a run of
// skipped tests passes; each test checks the start instead.
static bool kernel_started = false;
static std::string start_messages;

void GraphicsKernel::SetUpTestSuite() {
    if (kernel_started) return;
    static PSOpFamily families[3] = {{}, PSGraph_Family, {}};
    PS_SetMessageHook(capture);
    PS_SetFileSearch(texmf_files);
    if (PS_Init("PellixTest", families, 0) != 1) {
        for (const std::string& line : messages) start_messages += line + "\n";
        return;
    }
    // The constructors a prolog defines (the scanner reads no "/[" or
    // "/<<"); the test programs are shared with ghostscript, which has them
    // built in.
    const PSObject* mark = PS_lookup(PS_systemdict, PS_intern("mark", 0));
    // Running a bare procedure body only pushes it. As ">>" it will turn mark /a 1 /b 2 into a
    // dictionary: counttomark gives 4, halved to 2 pairs, def runs twice, then pop drops the mark.
    if (!mark || PS_runstring("{ counttomark 2 idiv dup dict begin { def } repeat pop currentdict end }") != 0) {
        start_messages += "the constructors could not be defined\n";
        return;
    }
    // Copied by value before the stack count is cleared, as the slot it came from is then free for
    // reuse.
    const PSObject end_dictionary = PS_top();
    PS_ocount = 0;
    kernel_started = PS_def(PS_userdict, PS_intern("[", 0), *mark) && PS_def(PS_userdict, PS_intern("<<", 0), *mark) &&
                     PS_def(PS_userdict, PS_intern(">>", 0), end_dictionary);
}

void GraphicsKernel::SetUp() {
    ASSERT_TRUE(kernel_started) << "the interpreter did not start:\n" << start_messages;
    PS_SetMessageHook(capture);
    messages.clear();
    PS_ResetStacks();
    PS_errordict->length = 0;
    PS_dollar_error->length = 0;
    PS_AllocMode = 0;
    PS_GState.driver = nullptr;
    PS_Graphics.default_color = 0;
    PS_initgraphics();
    PS_initclip();
    PS_Graphics.charpath_depth = 0;
    RecordingDriver_Clear();
}

void GraphicsKernel::TearDown() {
    // The driver may be the fixture's own recorder or a local of the test body, so the pointer
    // must not outlive the test.
    PS_GState.driver = nullptr;
    while (PS_SaveLevel() > 0) VM_Restore(&PS_LocalVM, PS_SaveLevel() - 1);
    PS_SetMessageHook(nullptr);
}

void GraphicsKernel::UseRecorder() {
    recorder = RecordingDriver_Make();
    PS_GState.driver = &recorder;
    RecordingDriver_Clear();
}

}  // namespace gtest_graphics
