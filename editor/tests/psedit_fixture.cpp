/*
 * Runs PostScript text in an interpreter that outlives the single test and turns the outcome into
 * strings that tests can compare. The file lookup is installed before the interpreter starts, so
 * it is in place while the start files are loaded. Eval and ErrorOf both go through Run and read
 * the operand stack by printing it, and both leave it empty. Messages reach a shared list through
 * a hook that is set only between SetUp and TearDown. Because buffers, tables and parameters are
 * globals, TearDown must put back whatever a test can change.
 */
#include "editor/tests/psedit_fixture.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/clipboard.h"
#include "editor/positions.h"
#include "editor/psedit_family.h"
#include "editor/psedit_state.h"
#include "editor/psedit_tables.h"
#include "editor/spell.h"
#include "editor/tex_line_parser.h"
#include "editor/text_buffer.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/objtext.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

std::vector<std::string>& messages() {
    static std::vector<std::string> lines;
    return lines;
}

// Either part may be null and then counts as empty, since a std::string must not be built from a
// null pointer.
int capture(const char* text, const char* suffix) {
    messages().push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 1;
}

// The kernel's file from the suite's tree, the family's from the tests.
const char* test_files(const char* type, const char* name) {
    // The caller gets a pointer into this string, so it has to outlive the call. The next lookup
    // overwrites it.
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    // Only the first six characters are compared, so any name that begins this way leads to the
    // same test file.
    if (std::strncmp(name, "PSEdit", 6) == 0)
        path = std::string(PELLIX_SOURCE_DIR) + "/editor/tests/data/psedit/PSEdit.ps";
    else
        path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

std::string render_stack() {
    std::string out;
    // Printing goes from the bottom of the stack to the top, so the last word of the result is the
    // top object. An empty stack gives an empty string.
    for (int i = 0; i < PS_ocount; ++i) {
        if (i) out += ' ';
        out += PS_objtext(PS_ostack[i]);
    }
    return out;
}

}  // namespace

void PSEditTest::SetUpTestSuite() {
    PS_SetFileSearch(test_files);
    static PSOpFamily families[] = {{}, PSEdit_Family, {}};
    ASSERT_EQ(PS_Init("PellixTest", families, 0), 1);
}

void PSEditTest::SetUp() {
    PS_ResetStacks();
    messages().clear();
    PS_SetMessageHook(capture);
}

void PSEditTest::TearDown() {
    while (buf_first) buf_kill(buf_first);
    PSEdit_SetCurrentView(nullptr);
    buf_defaults = BufferDefaults{};
    // Entry 256 holds the encoding mode. If a test's 2 stayed here, later tests would count
    // columns in UTF-8.
    buf_displaymapping[256] = 0;
    PSEdit_ResetCatcodes();
    Spell_ResetCaseTables();
    spell_dictionary = PS_make_null();
    spell_params = SpellParams{};
    tex_linetables = TeXLineTables{};
    tex_spellparams = TeXSpellParams{};
    Clipboard_ResetTables();
    Clipboard_SetAccess(nullptr);
    PS_SetMessageHook(nullptr);
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

int32_t PSEditTest::Run(const std::string& text) {
    static std::string keep;  // the runner reads the text while it runs
    keep = text;
    return PS_runstring(keep.c_str());
}

std::string PSEditTest::Eval(const std::string& text) {
    int32_t error = Run(text);
    // After an error the stack is not printed, so leftovers of the failed program never mix with
    // the error name.
    std::string out = error ? "error:" + std::string(PS_namestring(error)) : render_stack();
    PS_ocount = 0;
    return out;
}

std::string PSEditTest::ErrorOf(const std::string& operands, const std::string& op) {
    // Leftovers of an earlier Run are dropped, so that the picture taken before the operator holds
    // the operands alone.
    PS_ocount = 0;
    if (int32_t e = Run(operands)) return "operands failed: " + std::string(PS_namestring(e));
    const std::string before = render_stack();
    // "stopped" pushes true after an error and false otherwise, on top of whatever the operator
    // left.
    if (int32_t e = Run("{" + op + "} stopped")) return "uncaught " + std::string(PS_namestring(e));
    std::string result;
    // The count is tested first because an empty stack has no top to look at.
    if (PS_ocount == 0 || PS_typeof(PS_top()) != PS_BOOLEAN) {
        result = "no result";
    } else if (!PS_top().value.word) {
        result = "ok";
    } else {
        // The true from "stopped" is removed before printing. With the operand (x), the stack "(x)
        // true" becomes "(x)" again and equals the earlier picture.
        --PS_ocount;
        const std::string after = render_stack();
        result = after == before ? ErrorName() : "stack changed: [" + before + "] -> [" + after + "]";
    }
    PS_ocount = 0;
    return result;
}

std::string PSEditTest::ErrorName() {
    // The name stays in the error dictionary until the next error, so it says something about the
    // last run only when that run failed.
    PSObject* name = PS_lookup(PS_dollar_error, PS_intern("errorname", 1));
    return name && PS_typeof(*name) == PS_NAME ? PS_namestring(static_cast<int32_t>(name->value.word)) : "?";
}

const std::vector<std::string>& PSEditTest::Messages() { return messages(); }

bool PSEditTest::Posted(const std::string& part) {
    for (const std::string& m : messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

std::string PSEditTest::Folder() {
    if (folder_.empty()) {
        char pattern[] = "/tmp/psedit-XXXXXX";
        folder_ = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return folder_;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps the bytes as they are on disk, so results can be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}
