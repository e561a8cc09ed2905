// A Type1Glyphs over plain vectors: subroutines by index, seac components
// by StandardEncoding code, and a vector standing in for the PostScript
// operand stack, with a log of the OtherSubrs procedures run.
#pragma once

#include <map>
#include <vector>

#include "graphics/charstring.h"
#include "graphics/tests/path_fixture.h"

namespace charstring_test {

struct Host {
    std::vector<std::vector<uint8_t>> subrs;
    std::map<int, std::vector<uint8_t>> standard;  // seac components by code
    std::vector<float> ps_stack;
    std::vector<int> othersubrs_run;
    int32_t lenIV = 4;
    int32_t othersubr_count = 0;

    Type1Glyphs glyphs() {
        Type1Glyphs g{};
        g.context = this;
        g.lenIV = lenIV;
        g.subr_count = static_cast<int32_t>(subrs.size());
        g.othersubr_count = othersubr_count;
        g.subr = [](void* c, int32_t i, CharStringBytes* out) {
            auto& s = static_cast<Host*>(c)->subrs[static_cast<size_t>(i)];
            *out = CharStringBytes{s.data(), static_cast<int32_t>(s.size())};
            return 1;
        };
        g.standard_glyph = [](void* c, int32_t code, CharStringBytes* out) {
            auto& m = static_cast<Host*>(c)->standard;
            auto found = m.find(code);
            if (found == m.end()) return 0;
            *out = CharStringBytes{found->second.data(), static_cast<int32_t>(found->second.size())};
            return 1;
        };
        g.push_integer = [](void* c, int32_t v) { static_cast<Host*>(c)->ps_stack.push_back(static_cast<float>(v)); };
        g.pop_number = [](void* c, float* out) {
            auto& s = static_cast<Host*>(c)->ps_stack;
            if (s.empty()) return 0;
            *out = s.back();
            s.pop_back();
            return 1;
        };
        g.drop = [](void* c) {
            auto& s = static_cast<Host*>(c)->ps_stack;
            if (!s.empty()) s.pop_back();
        };
        g.run_othersubr = [](void* c, int32_t i) { static_cast<Host*>(c)->othersubrs_run.push_back(i); };
        return g;
    }

    // Runs bytes on the fixture's path (glyph space = its CTM); the width.
    float run(PathFixture& f, const std::vector<uint8_t>& bytes, CharStringRun* state = nullptr) {
        Type1Glyphs g = glyphs();
        CharStringRun local;
        CharStringRun* r = state ? state : &local;
        CharString_Begin(r, &g, f.builder());
        return Type1_RunCharString(r, bytes.data(), static_cast<int32_t>(bytes.size()));
    }
};

}  // namespace charstring_test
