// An interpreter started with the graphics and TrueType families, for the
// tests of the conversion and its operators, with small Type 1 fonts made
// from charstring listings and real fonts of TeX Live.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ps/dict.h"
#include "ps/object.h"

namespace converttest {

int32_t RunPS(const std::string& text);
std::string LastErrorName();
bool MessagesContain(const std::string& text);
const std::vector<std::string>& Messages();
void ClearMessages();

// A Type 1 font: glyphs as listings ("0 500 hsbw ... endchar"), the
// encoding as code -> glyph name (the rest .notdef).
struct FontSpec {
    std::map<std::string, std::string> glyphs;
    std::map<int, std::string> encoding;
    std::string fullName = "Test Font";
    int uniqueID = 0;  // 0: none
    std::vector<int> blueValues = {-20, 0, 700, 720};
};
PSDict* MakeFont(const FontSpec& spec);
// A plain 256-element encoding array from code -> name.
PSObject MakeEncoding(const std::map<int, std::string>& names);
// Deletes a key from a font dictionary or its Private or FontInfo.
void Remove(PSDict* dict, const char* key);
PSDict* SubDict(PSDict* font, const char* key);

// A .pfb of TeX Live loaded as the interpreter loads fonts; none when
// kpsewhich does not find it.
PSDict* LoadRealFont(const std::string& file);
std::string Kpsewhich(const std::string& file);
std::string CommandOutput(const std::string& command);
// Standard output of Debian's python3 with fontTools; empty without it.
std::string FontTools(const std::string& script, const std::vector<std::string>& args);

// A file in the test's own temporary folder.
std::string ScratchPath(const std::string& name);
std::vector<uint8_t> ReadFile(const std::string& path);

// Pushes an object as the operand of the next program.
void Push(const PSObject& object);

class ConvertKernel : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;
};

}  // namespace converttest
