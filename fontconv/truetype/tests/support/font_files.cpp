/*
 * Moves font bytes between memory and temporary files, and runs outside programs through the
 * shell. Python scripts and font lookups all pass through CommandOutput, so a missing tool and a
 * failed command look the same to a caller: an empty string.
 */
#include "font_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <iterator>

#include "fontconv/truetype/ttf_write.h"
#include "ps/stream.h"

namespace ttftest {

std::string TempPath(const std::string& name) {
    // The test's own folder, which the test runner removes afterwards.
    const char* root = std::getenv("PELLIX_TEST_ROOT");
    const char* dir = std::getenv("TMPDIR");
    // A variable that is set but empty counts as unset. The process id in the name keeps tests
    // running in parallel apart.
    std::string folder = root && *root ? root : dir && *dir ? dir : "/tmp";
    return folder + "/ttftest-" + std::to_string(getpid()) + "-" + name;
}

int WriteFont(TTFFont* font, const std::string& path) {
    int index = -1;
    if (PS_file(path.c_str(), "wb", &index) != 0) return -1;
    int result = MakeTTF_Write(font, PS_fileptr(index));
    PS_closefile(index);
    return result;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// at() throws at the end of the vector instead of reading past it. Bytes 0x01 0x02 give 0x0102.
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return (uint32_t(b.at(at)) << 8) | b.at(at + 1); }
uint32_t U32(const std::vector<uint8_t>& b, size_t at) { return (U16(b, at) << 16) | U16(b, at + 2); }

std::string CommandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    // A nonzero exit status discards whatever the command had already printed.
    if (pclose(pipe) != 0) return std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
    std::string scriptPath = TempPath("script.py");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(scriptPath) << script;
    std::string command = "/usr/bin/python3 '" + scriptPath + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    return CommandOutput(command + " 2>/dev/null");
}

// A failed import ends Python with a nonzero status, so the output is empty and the comparison
// false.
bool HaveFontTools() { return RunPython("import fontTools\nprint('yes')\n", {}) == "yes"; }

std::string DejaVuSansPath() { return CommandOutput("fc-match -f '%{file}' 'DejaVu Sans:style=Book' 2>/dev/null"); }

std::string KpseFind(const std::string& name) { return CommandOutput("kpsewhich '" + name + "' 2>/dev/null"); }

}  // namespace ttftest
