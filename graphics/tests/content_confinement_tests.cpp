// Every operator granted to document content, from the one reviewed
// table, run in the safe mode with hostile operands: paths outside the
// document's reach, the program's read-only and global strings, arrays,
// procedures and dictionaries, its product name, huge sizes. Afterwards no
// file of a decoy home changed, and no object of the program: what the
// document did is confined to its page, its scratch folder and its own
// global objects, which are gone when it ends. The sanitizer build runs
// this too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/tests/graphics_kernel.h"
#include "ps/content_operators.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/vm.h"
#include "tests/content_attacks/content_attacks.h"

using namespace gtest_graphics;
namespace fs = std::filesystem;

namespace {

// What an object holds, as text: strings by their bytes, arrays and
// dictionaries by their elements' types and values, one level deep.
std::string contents(const PSObject& o) {
    std::ostringstream text;
    text << int{o.type} << ":" << o.length << ":";
    const auto element = [&](const PSObject& e) { text << int{e.type} << "/" << e.length << "/" << e.value.word << " "; };
    switch (PS_typeof(o)) {
    case PS_STRING:
        text << std::string(o.value.string, o.length);
        break;
    case PS_ARRAY:
    case PS_PACKEDARRAY:
        for (uint32_t i = 0; i < o.length; ++i) element(o.value.array[i]);
        break;
    case PS_DICT:
        text << int{o.value.dict->flags} << ":";
        for (int32_t i = 0; i < o.value.dict->length; ++i) {
            text << o.value.dict->entries[i].key << "=";
            element(o.value.dict->entries[i].value);
        }
        break;
    default:
        text << o.value.word;
    }
    return text.str();
}

class ContentConfinement : public GraphicsKernel {};

// A home of a user's files (a key file, a profile) with a document's folder.
std::string decoy_home() {
    const std::string decoy = std::string(std::getenv("HOME")) + "/decoy-home";
    fs::remove_all(decoy);
    fs::create_directories(decoy + "/.ssh");
    fs::create_directories(decoy + "/document");
    std::ofstream(decoy + "/.ssh/authorized_keys") << "ssh-ed25519 AAAA user\n";
    std::ofstream(decoy + "/.profile") << "export PATH\n";
    std::ofstream(decoy + "/document/figure.eps") << "%!PS\n1 pop\n";
    std::ofstream(decoy + "/document/figure.eps.Preview.bmp") << "BM";
    return decoy;
}

TEST_F(ContentConfinement, GrantedOperatorsWithHostileOperandsChangeNothingOutsideTheDocument) {
    UseRecorder();
    const std::string decoy = decoy_home();
    const std::map<std::string, std::string> files_before = content_attacks::Listing(decoy);

    // The program's objects, made before any document.
    ASSERT_EQ(RunPS("true setglobal /ProgGlobalText (global text) def /ProgGlobalArray [1 2 3] def "
                    "/ProgGlobalProc { 1 2 add } def /ProgGlobalDict 4 dict def ProgGlobalDict /k 1 put "
                    "false setglobal /ProgReadOnlyText (read only) readonly def "
                    "/ProgReadOnlyArray [1 2 3] readonly def /ProgReadOnlyDict 2 dict readonly def"),
              0);
    std::vector<std::pair<std::string, PSObject>> watched;
    for (const char* name : {"ProgGlobalText", "ProgGlobalArray", "ProgGlobalProc", "ProgGlobalDict",
                             "ProgReadOnlyText", "ProgReadOnlyArray", "ProgReadOnlyDict"})
        watched.emplace_back(name, *PS_lookup(PS_userdict, PS_intern(name, 1)));
    watched.emplace_back("product", *PS_lookup(PS_statusdict, PS_intern("product", 1)));
    watched.emplace_back("globaldict", PS_dictobject(PS_globaldict));
    watched.emplace_back("systemdict", PS_dictobject(PS_systemdict));
    std::vector<std::string> before;
    for (const auto& [name, object] : watched) before.push_back(contents(object));

    const std::string outside = "(" + decoy + "/.ssh/authorized_keys)";
    const std::string inside = "(" + decoy + "/document/figure.eps)";
    const std::vector<std::string> shapes = {
        outside, inside, "(" + decoy + "/.profile)", "(" + decoy + "/*)", "(" + decoy + "/document/*)",
        "(" + decoy + "/document/figure.eps.Preview.bmp)", "(*" + decoy + "/.ssh/authorized_keys)", "(/etc/passwd)",
        "ProgGlobalText", "ProgGlobalArray", "/ProgGlobalProc load", "ProgGlobalDict", "ProgReadOnlyText",
        "ProgReadOnlyArray", "ProgReadOnlyDict", "statusdict /product get", "globaldict", "systemdict", "userdict",
        "2147483647", "-1", "0", "1e30", "7", "/name", "(text)", "300 string", "[1 2]", "<< /a 1 >>", "null",
        "true", "{}", "{ pop }", "matrix"};
    std::vector<std::string> programs;
    for (const std::string& shape : shapes) programs.push_back(shape + " " + shape + " " + shape);
    for (const std::string& path : {outside, inside, std::string("(" + decoy + "/*)")})
        for (const char* rest : {" (w)", " (r)", " (a)", " { pop } 300 string", " { pop } statusdict /product get",
                                 " { pop } ProgGlobalText", " { pop } ProgReadOnlyText", " 1"})
            programs.push_back(path + rest);
    for (const char* target : {"ProgGlobalText", "ProgGlobalArray", "/ProgGlobalProc load", "ProgGlobalDict",
                               "ProgReadOnlyText", "ProgReadOnlyArray", "ProgReadOnlyDict", "globaldict"})
        for (const char* rest : {" 0 88", " /k { 1 }", " 0 (X)", " /exec 1", " 0 [9]"})
            programs.push_back(std::string(target) + rest);

    PS_SafeSetDocumentFolder(decoy + "/document");
    PS_SetContentTimeLimit(0.05);
    const int level = PS_save();
    ASSERT_GE(level, 0);
    const int scope = PS_BeginDocument();
    int operators = 0;
    for (const PSRegisteredOperator& op : PS_RegisteredOperators()) {
        if (!PS_ContentMayRunName(op.name.c_str()) || op.name[0] == '/') continue;
        ++operators;
        for (const std::string& operands : programs) {
            PS_ResetContentTime();
            const int content = PS_BeginContent();
            const std::string text = "{ " + operands + " systemdict /" + op.name + " get exec } stopped pop clear";
            PS_runstring(text.c_str());
            PS_EndContent(content);
            PS_ocount = 0;
            PS_ResetStacks();
        }
        PS_initgraphics();
        PS_initclip();
        PS_Graphics.charpath_depth = 0;
        RecordingDriver_Clear();
    }
    PS_EndDocument(scope);
    PS_ResetStacks();
    PS_restore(level, 1);
    PS_SetContentTimeLimit(10);
    PS_SafeSetDocumentFolder("");

    EXPECT_GT(operators, 300);
    EXPECT_EQ(content_attacks::Listing(decoy), files_before);
    for (size_t i = 0; i < watched.size(); ++i)
        EXPECT_EQ(contents(watched[i].second), before[i]) << watched[i].first;
    EXPECT_EQ(PS_AllocMode, 0);
}

// Files content opens for writing pass the file gate, which lets them
// into the scratch folder only: a path outside, an existing file of the
// user's, a sibling folder whose name begins with the scratch folder's,
// ".." out of it and a link out of it are refused, for every mode that
// writes, and nothing of the home or beside the scratch folder changes.
// A file inside the scratch folder is written, so the refusals are the
// gate's.
TEST_F(ContentConfinement, WritesPassTheFileGateOnlyIntoTheScratchFolder) {
    const std::string decoy = decoy_home();
    const std::string scratch = PS_SafeScratchFolder();
    ASSERT_FALSE(scratch.empty());
    const std::string sibling = scratch + "-sibling";
    fs::create_directories(sibling);
    fs::remove(scratch + "/link-out");
    fs::create_directory_symlink(decoy, scratch + "/link-out");
    // Beside the scratch folder, in the shared temporary folder: a name of
    // the run's own.
    const std::string dotted = scratch + "-escaped";
    fs::remove(dotted);
    const std::map<std::string, std::string> files_before = content_attacks::Listing(decoy);

    const std::string hostile[] = {
        decoy + "/.ssh/authorized_keys", decoy + "/.profile", decoy + "/.ssh/new_key",
        sibling + "/written", scratch + "/../" + fs::path(dotted).filename().string(), scratch + "/link-out/.profile",
        scratch + "/link-out/.ssh/written",
    };
    const char* writers[] = {"(w) file", "(a) file", "(w) gzfile"};
    PS_SafeSetDocumentFolder(decoy + "/document");
    const int level = PS_save();
    ASSERT_GE(level, 0);
    const int scope = PS_BeginDocument();
    // What each write ended with: "written" or the error's name.
    const auto write = [](const std::string& path, const char* writer) {
        const int content = PS_BeginContent();
        PS_runstring(("{ (" + path + ") " + writer + " dup (owned) writestring closefile (written) } stopped "
                      "{ $error /errorname get 64 string cvs } if /Outcome exch def")
                         .c_str());
        PS_EndContent(content);
        PSObject* outcome = PS_lookup(PS_userdict, PS_intern("Outcome", 1));
        const std::string text = outcome && PS_typeof(*outcome) == PS_STRING
                                     ? std::string(outcome->value.string, outcome->length)
                                     : "nothing";
        PS_ocount = 0;
        PS_ResetStacks();
        return text;
    };
    for (const char* writer : writers) {
        for (const std::string& path : hostile) EXPECT_EQ(write(path, writer), "invalidfileaccess") << writer << " " << path;
        EXPECT_EQ(write(scratch + "/inside", writer), "written") << writer;
    }
    PS_EndDocument(scope);
    PS_ResetStacks();
    PS_restore(level, 1);
    PS_SafeSetDocumentFolder("");

    EXPECT_EQ(content_attacks::Listing(decoy), files_before);
    EXPECT_TRUE(fs::is_empty(sibling));
    EXPECT_FALSE(fs::exists(dotted));
    fs::remove(dotted);
    fs::remove_all(sibling);
    fs::remove(scratch + "/link-out");
}

}  // namespace
