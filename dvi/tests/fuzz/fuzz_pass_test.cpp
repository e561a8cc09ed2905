// A short pass of the fuzz targets in every test run (under the
// sanitizers in ./test.sh): each target reads its seeds (real files of TeX
// Live, made-up DVI, inputs that once read past a buffer) and a fixed
// number of mutations of them, made from a fixed seed so that every run
// reads the same bytes. Long fuzzing runs by hand with libFuzzer
// (CMakeLists.txt beside this file).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "dvi/tests/dvi_builder.h"

extern "C" int Fuzz_dvi(const uint8_t* data, size_t size);
extern "C" int Fuzz_page(const uint8_t* data, size_t size);
extern "C" int Fuzz_tfm(const uint8_t* data, size_t size);
extern "C" int Fuzz_vf(const uint8_t* data, size_t size);
extern "C" int Fuzz_pk(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kMutationsPerSeed = 150;

Bytes file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file of TeX Live found by kpsewhich; empty when it is not installed.
Bytes tex_live_file(const std::string& name) {
    std::string path;
    if (FILE* pipe = popen(("kpsewhich '" + name + "' 2>/dev/null").c_str(), "r")) {
        char line[4096];
        if (std::fgets(line, sizeof line, pipe)) path = line;
        pclose(pipe);
    }
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    return path.empty() ? Bytes() : file_bytes(path);
}

// A PK file's character packets: the preamble and the specials before the
// first packet left out, as the PK target reads packets.
Bytes pk_packets(const Bytes& pk) {
    if (pk.size() < 3 || pk[0] != 0xF7) return {};
    size_t at = 3 + pk[2] + 16;
    while (at < pk.size() && pk[at] >= 0xF0) {
        const int opcode = pk[at];
        if (opcode == 0xF6) {
            ++at;
        } else if (opcode <= 0xF3) {
            const int n = opcode - 0xF0 + 1;
            uint32_t length = 0;
            for (int i = 1; i <= n && at + i < pk.size(); ++i) length = length << 8 | pk[at + i];
            at += 1 + n + length;
        } else if (opcode == 0xF4) {
            at += 5;
        } else {
            return {};
        }
    }
    return at < pk.size() ? Bytes(pk.begin() + static_cast<long>(at), pk.end()) : Bytes();
}

Bytes made_up_dvi() {
    DviBuilder body;
    body.op(132).put(400000, 4);
    body.put(400000, 4);                      // set_rule
    body.special("color push rgb 1 0 0").op('x').special("color pop");
    body.op(146).put(0x10000, 4);             // right4
    const auto bytes = DviBuilder::one_page(body, "cmr10");
    return Bytes(bytes.begin(), bytes.end());
}

// A seed changed at a few places: bytes overwritten, the end cut off, or
// a stretch repeated.
Bytes mutated(const Bytes& seed, std::mt19937& random) {
    Bytes out = seed;
    if (out.empty()) return out;
    std::uniform_int_distribution<size_t> position(0, out.size() - 1);
    switch (random() % 3) {
    case 0:
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n) out[position(random)] = static_cast<uint8_t>(random());
        break;
    case 1:
        out.resize(position(random));
        break;
    default: {
        const size_t from = position(random), length = std::min<size_t>(1 + random() % 64, out.size() - from);
        out.insert(out.begin() + static_cast<long>(position(random)), seed.begin() + static_cast<long>(from),
                   seed.begin() + static_cast<long>(from + length));
    }
    }
    return out;
}

struct FuzzTarget {
    const char* name;
    int (*run)(const uint8_t*, size_t);
    std::vector<Bytes> seeds;
};

std::vector<FuzzTarget> targets() {
    const Bytes dvi = made_up_dvi();
    // Engine buffers that end inside a command (right4, set_rule, xxx1).
    const Bytes cut_right = {146, 0, 1, 2}, cut_rule = {132, 0, 0, 0}, cut_special = {239, 9, 'a', 'b'};
    const Bytes tfm = tex_live_file("cmr10.tfm"), vf = tex_live_file("ptmr7t.vf");
    const Bytes pk = pk_packets(tex_live_file("cmr10.600pk"));
    return {
        {"dvi", Fuzz_dvi, {dvi, cut_right, cut_rule, cut_special}},
        {"page", Fuzz_page, {dvi}},
        {"tfm", Fuzz_tfm, {tfm}},
        {"vf", Fuzz_vf, {vf}},
        {"pk", Fuzz_pk, {pk}},
    };
}

TEST(FuzzPass, EveryTargetReadsItsSeedsAndTheirMutations) {
    std::mt19937 random(20261217);
    for (const FuzzTarget& target : targets()) {
        SCOPED_TRACE(target.name);
        for (const Bytes& seed : target.seeds) {
            if (seed.empty()) continue;  // a file TeX Live does not have here
            EXPECT_EQ(target.run(seed.data(), seed.size()), 0);
            for (int n = 0; n < kMutationsPerSeed; ++n) {
                const Bytes input = mutated(seed, random);
                EXPECT_EQ(target.run(input.data(), input.size()), 0);
            }
        }
    }
}

}  // namespace
