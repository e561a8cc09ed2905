// psvmc: the compiled kernel prolog loads like its text, and broken VM
// files end the start-up with an error instead of a crash.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "build_paths.h"

namespace {

struct RunResult {
    bool exited = false;  // ended by exit, not by a signal
    int status = -1;
    std::string output;
};

RunResult run(const std::string& command) {
    RunResult r;
    if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
        int status = pclose(pipe);
        r.exited = WIFEXITED(status);
        r.status = r.exited ? WEXITSTATUS(status) : -1;
    }
    return r;
}

std::string folder(const char* name) {
    const char* root = getenv("PELLIX_TEST_ROOT");
    std::string f = std::string(root ? root : "/tmp") + "/psvmc-" + name;
    std::filesystem::create_directories(f);
    return f;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Every key of systemdict and userdict with its type, and what a few of
// the prolog's procedures do. The order of a dictionary follows the name
// numbers, which the token table hands out in its own order, so the lines
// are compared sorted.
const char* kDump =
    "systemdict { exch 100 string cvs print ( ) print type 30 string cvs = } forall\n"
    "userdict { exch 100 string cvs print (  ) print type 30 string cvs = } forall\n"
    "[ 1 (a\\(b\\)c\\101\\n) <414243> /x { 1 2 add } ] == 7 9 store 16#FF =\n"
    "/Encoding /Category findresource /Category get =\n";

std::string psrun(const std::string& include, const std::string& program) {
    std::string file = folder("programs") + "/dump.ps";
    write_file(file, program);
    std::string options = include.empty() ? "" : " -I " + include;
    return run(std::string(PSRUN_PATH) + options + " " + file).output;
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(Psvmc, CompiledKernelGivesTheSameDictionaries) {
    std::string vm = folder("kernel");
    RunResult compiled = run(std::string(PSVMC_PATH) + " " + PELLIX_SOURCE_DIR + "/texmf/VM/PSKernel.ps " + vm +
                             "/PSKernel.vm");
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    std::string plain = psrun("", kDump);
    std::string from_vm = psrun(vm, kDump);
    EXPECT_GT(plain.size(), 2000u);
    EXPECT_NE(plain.find("CategoryDirectory dicttype"), std::string::npos);
    EXPECT_EQ(sorted_lines(from_vm), sorted_lines(plain));
    // The VM file was the one loaded: spoilt, the start-up fails.
    std::string bytes = read_file(vm + "/PSKernel.vm");
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
    write_file(vm + "/PSKernel.vm", bytes);
    EXPECT_NE(psrun(vm, kDump), plain);
}

TEST(Psvmc, ManyTokensStringsAndImmediateNames) {
    // More than 224 tokens need the two-byte indices; strings of every
    // escape, and //name taking the value at load time.
    std::string source = read_file(std::string(PELLIX_SOURCE_DIR) + "/texmf/VM/PSKernel.ps");
    source += "\nuserdict begin /vmtest [";
    for (int i = 0; i < 400; ++i) source += " /n" + std::to_string(i);
    source += " (\\t\\(x\\)\\\\\\0411\r\n) <48 49 4> //true 3.5 -7 16#7F ] def end\n";
    std::string vm = folder("tokens");
    write_file(vm + "/source.ps", source);
    RunResult compiled = run(std::string(PSVMC_PATH) + " " + vm + "/source.ps " + vm + "/PSKernel.vm");
    ASSERT_EQ(compiled.status, 0) << compiled.output;
    std::string program = "vmtest length = vmtest 399 get == vmtest 400 get == vmtest 401 get == "
                          "vmtest 402 get == vmtest 403 get == vmtest 404 get == vmtest 405 get ==\n";
    std::string out = psrun(vm, program);
    EXPECT_EQ(out, "406\n/n399\n(\\t\\(x\\)\\\\!1\\n)\n(HI@)\ntrue\n3.5\n-7\n127\n");
}

TEST(Psvmc, BrokenSourcesAreRefused) {
    std::string vm = folder("broken");
    const char* sources[] = {"(never closed", "<4G>", "/ x", "<~abc~>", "1 2 ) add"};
    for (const char* s : sources) {
        write_file(vm + "/bad.ps", s);
        RunResult r = run(std::string(PSVMC_PATH) + " " + vm + "/bad.ps " + vm + "/bad.vm");
        EXPECT_EQ(r.status, 1) << s;
        EXPECT_NE(r.output.find("psvmc: "), std::string::npos) << s;
        EXPECT_FALSE(std::filesystem::exists(vm + "/bad.vm")) << s;
    }
}

TEST(Psvmc, FlippedBytesGiveAnErrorNotACrash) {
    std::string vm = folder("flipped");
    RunResult compiled = run(std::string(PSVMC_PATH) + " " + PELLIX_SOURCE_DIR + "/texmf/VM/PSKernel.ps " + vm +
                             "/good.vm PSKernel");
    ASSERT_EQ(compiled.status, 0);
    std::string good = read_file(vm + "/good.vm");
    write_file(folder("programs") + "/dump.ps", kDump);
    std::vector<size_t> positions = {0, 1, 2, 3, 5, 8, 17, 40, 100, good.size() / 3, good.size() / 2, good.size() - 9,
                                     good.size() - 1};
    for (size_t at : positions) {
        for (unsigned char flip : {0x01, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(bad[at] ^ flip);
            write_file(vm + "/PSKernel.vm", bad);
            RunResult r = run(std::string(PSRUN_PATH) + " -I " + vm + " " + vm + "/../psvmc-programs/dump.ps");
            EXPECT_TRUE(r.exited) << "byte " << at << " ^ " << int(flip) << ": " << r.output;
            // Under the sanitizer build a bad access ends with status 1 too.
            EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << "byte " << at << ": " << r.output;
        }
    }
    // Cut short, and empty.
    for (size_t length : {size_t{0}, size_t{7}, good.size() / 2}) {
        write_file(vm + "/PSKernel.vm", good.substr(0, length));
        RunResult r = run(std::string(PSRUN_PATH) + " -I " + vm + " " + vm + "/../psvmc-programs/dump.ps");
        EXPECT_TRUE(r.exited) << "cut to " << length;
        EXPECT_EQ(r.status, 1) << "cut to " << length << ": " << r.output;
    }
}

}  // namespace
