/*
 * Runs a PostScript interpreter inside the test program and supplies what the tests feed it: fonts
 * built in memory, fonts located by kpsewhich, and Python scripts to inspect results. The
 * interpreter starts once and is shared by the tests. Before each test the stacks, error
 * dictionaries and collected messages are emptied; after it, open saves are restored. Messages
 * arrive through a hook that gathers them in a list the tests can search.
 */
#include "fontconv/convert/tests/convert_kernel.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fontconv/convert/ttf_family.h"
#include "fontconv/truetype/tests/support/charstrings.h"
#include "graphics/graphics_family.h"
#include "ps/composite.h"
#include "ps/errors.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/vm.h"
#include "build_paths.h"
#include "tests/gtest_main/scratch_folder.h"

namespace converttest {

namespace {

std::vector<std::string> messages;
// Becomes true only when the last step of the start has succeeded. It keeps a second suite from
// starting the interpreter again, and SetUp fails the test while it is false.
bool started = false;

// Joins the two parts into one entry, so a search can span both; either may be null.
int capture(const char* text, const char* suffix) {
    messages.push_back(std::string(text ? text : "") + (suffix ? suffix : ""));
    return 0;
}

const char* texmf_files(const char* type, const char* name) {
    // Static because the caller gets a pointer into it, which holds until the next lookup.
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

int32_t Key(const char* text) { return PS_intern(text, 1); }
PSObject Name(const std::string& text) { return PS_make_name(PS_intern(text.c_str(), 1), false); }
// The string lives in the interpreter's memory, so the interpreter must be running. An empty text
// has nothing to copy.
PSObject Text(const std::string& text) {
    PSObject s = PS_newstring(uint32_t(text.size()));
    if (!text.empty()) std::memcpy(s.value.string, text.data(), text.size());
    return s;
}
PSObject IntArray(const std::vector<int>& values) {
    PSObject a = PS_newarray(uint32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) a.value.array[i] = PS_make_int(values[i]);
    return a;
}

}  // namespace

int32_t RunPS(const std::string& text) { return PS_runstring(text.c_str()); }

// Reads errorname from the $error dictionary, which SetUp empties, so an error of an earlier test
// doesn't show. Empty when there is no such entry or it isn't a name.
std::string LastErrorName() {
    PSObject* name = PS_lookup(PS_dollar_error, PS_intern("errorname", 1));
    return name && PS_typeof(*name) == PS_NAME ? PS_namestring(int32_t(name->value.word)) : "";
}

const std::vector<std::string>& Messages() { return messages; }

void ClearMessages() { messages.clear(); }

bool MessagesContain(const std::string& text) {
    for (const std::string& line : messages)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

PSObject MakeEncoding(const std::map<int, std::string>& names) {
    PSObject encoding = PS_newarray(256);
    for (int code = 0; code < 256; ++code) {
        auto found = names.find(code);
        encoding.value.array[code] = Name(found == names.end() ? ".notdef" : found->second);
    }
    return encoding;
}

// Builds the dictionaries by hand, without running a font program. The matrix of 0.001 gives the
// usual 1000 units to the em.
PSDict* MakeFont(const FontSpec& spec) {
    PSDict* font = PS_newdict(20);
    PSDict* priv = PS_newdict(12);
    PSDict* info = PS_newdict(8);
    // One more than the glyphs, so the size is above zero even for a font with none.
    PSDict* charStrings = PS_newdict(int32_t(spec.glyphs.size()) + 1);
    PS_def(font, Key("FontType"), PS_make_int(1));
    PS_def(font, Key("FontName"), Name("TestFont"));
    PSObject matrix = PS_newarray(6);
    const float m[6] = {0.001f, 0, 0, 0.001f, 0, 0};
    for (int i = 0; i < 6; ++i) matrix.value.array[i] = PS_make_real(m[i]);
    PS_def(font, Key("FontMatrix"), matrix);
    PS_def(font, Key("FontBBox"), IntArray({0, -250, 1000, 900}));
    PS_def(font, Key("Encoding"), MakeEncoding(spec.encoding));
    PS_def(info, Key("FullName"), Text(spec.fullName));
    PS_def(info, Key("Notice"), Text("Test notice"));
    PS_def(info, Key("version"), Text("001.002"));
    PS_def(font, Key("FontInfo"), PS_dictobject(info));
    // Each listing is assembled to charstring bytes and then encrypted, as Type 1 fonts store
    // them. Private has no lenIV entry, for which the Type 1 default is 4 leading bytes.
    for (const auto& [name, listing] : spec.glyphs)
        PS_def(charStrings, Key(name.c_str()), Text(ttftest::Encipher(ttftest::Assemble(listing))));
    PS_def(font, Key("CharStrings"), PS_dictobject(charStrings));
    PS_def(priv, Key("Subrs"), PS_newarray(0));
    PS_def(priv, Key("BlueValues"), IntArray(spec.blueValues));
    if (spec.uniqueID) PS_def(priv, Key("UniqueID"), PS_make_int(spec.uniqueID));
    PS_def(font, Key("Private"), PS_dictobject(priv));
    return font;
}

// Null when the key is missing or its value is not a dictionary, so tests can ask for Private or
// FontInfo directly.
PSDict* SubDict(PSDict* font, const char* key) {
    PSObject* o = PS_lookup(font, Key(key));
    return o && PS_typeof(*o) == PS_DICT ? o->value.dict : nullptr;
}

void Remove(PSDict* dict, const char* key) { PS_undef(dict, Key(key)); }

// Line ends are stripped from the end only, so a single path can be used as it is and inner lines
// stay. The exit status is not reported; a command that can't be started gives an empty string.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string Kpsewhich(const std::string& file) { return CommandOutput("kpsewhich '" + file + "' 2>/dev/null"); }

// Runs fonts.ps first, then .loadfontfile on the path, and takes the font from the operand stack.
// Null when a step fails or the top object is no dictionary.
PSDict* LoadRealFont(const std::string& file) {
    std::string path = Kpsewhich(file);
    if (path.empty()) return nullptr;
    if (RunPS(std::string("(") + PELLIX_TEXMF_DIR + "/fonts/fonts.ps) run") != 0) return nullptr;
    // The count is tested so that PS_top is never asked about an empty stack.
    if (RunPS("(" + path + ") .loadfontfile") != 0 || PS_ocount == 0) return nullptr;
    PSObject font = PS_top();
    // Taken off the stack, so that the font doesn't lie under the operands of the next program.
    --PS_ocount;
    return PS_typeof(font) == PS_DICT ? font.value.dict : nullptr;
}

std::string FontTools(const std::string& script, const std::vector<std::string>& args) {
    std::string scriptPath = ScratchPath("script.py");
    // The unnamed stream is destroyed at the end of this statement, which closes the file before
    // Python reads it. Each call overwrites the same script.
    std::ofstream(scriptPath) << script;
    std::string command = "/usr/bin/python3 '" + scriptPath + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    // Error output is dropped, so a script that fails before printing looks the same as one with
    // no output.
    return CommandOutput(command + " 2>/dev/null");
}

std::string ScratchPath(const std::string& name) {
    // Made on the first call and shared by all later ones, so files of the same name replace each
    // other.
    static const pellix::testing::ScratchFolder folder("convert-tests");
    return folder.file(name);
}

// Binary mode keeps the bytes as they are; a file that can't be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Push(const PSObject& object) { PS_push(object); }

void ConvertKernel::SetUpTestSuite() {
    if (started) return;
    static PSOpFamily families[4] = {{}, PSGraph_Family, TTF_Family(), {}};
    // Both hooks are set before PS_Init, so that messages and file lookups during the start
    // already go through them.
    PS_SetMessageHook(capture);
    PS_SetFileSearch(texmf_files);
    if (PS_Init("PellixTest", families, 0) != 1) return;
    // The dictionary constructors a prolog defines; the scanner reads no
    // "/<<", so they are defined from here.
    const PSObject* mark = PS_lookup(PS_systemdict, PS_intern("mark", 0));
    // Running the braces leaves the procedure on the stack without executing it. For a mark
    // followed by /a 1 /b 2, counttomark gives 4 and idiv makes 2 pairs: a dictionary for 2 is
    // opened, def runs twice, pop removes the mark, and currentdict leaves the result.
    if (!mark || PS_runstring("{ counttomark 2 idiv dup dict begin { def } repeat pop currentdict end }") != 0) return;
    const PSObject end_dictionary = PS_top();
    PS_ocount = 0;
    // "<<" gets the value of mark itself, so it leaves the mark that the procedure counts down to.
    started = PS_def(PS_userdict, PS_intern("<<", 0), *mark) && PS_def(PS_userdict, PS_intern(">>", 0), end_dictionary);
}

void ConvertKernel::SetUp() {
    ASSERT_TRUE(started) << "the interpreter did not start";
    // Set again for each test, because TearDown takes the hook away.
    PS_SetMessageHook(capture);
    messages.clear();
    PS_ResetStacks();
    // A length of 0 empties the dictionary while the object itself stays in place for the
    // interpreter.
    PS_errordict->length = 0;
    PS_dollar_error->length = 0;
    PS_AllocMode = 0;
}

void ConvertKernel::TearDown() {
    while (PS_SaveLevel() > 0) VM_Restore(&PS_LocalVM, PS_SaveLevel() - 1);
    // The hook goes last, so messages from the restores are still caught.
    PS_SetMessageHook(nullptr);
}

}  // namespace converttest
