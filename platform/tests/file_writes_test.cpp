// Every program writes a file a person keeps through the durable-write
// helper (platform/durable_write.h). This test reads the programs' sources
// for the calls that create, write or rename files and fails on each one
// that is neither the helper nor on the reviewed list beside this file
// (locks, caches, temporaries, logs, the interpreter's own file operators,
// and writes into an export's staging folder, which is published through
// the helper).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

// The calls, by their shape in the source.
const char* const kWritingCalls[] = {
    R"(\bfopen(64)?\s*\([^,]*,\s*"[^"]*[wa+])",         // stdio opened for writing
    R"(\b(PS|GZ)_file\s*\([^,]*,\s*"[^"]*[wa+])",      // the interpreter's file streams
    R"(\bfdopen\s*\([^,]*,(?!\s*"rb?"))",                  // a stream over a descriptor, not to read
    R"(\bopen(at)?\s*\([^;]*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND))",
    R"(\bcreat\s*\()",
    R"(\bmk(o|os|s)?temps?\s*\()",
    R"(\bgzopen\s*\()",
    R"(\bofstream\b|\bstd::fstream\b)",
    R"(\bwxF?FileOutputStream\b|\bwxTempF?File\b|\bwxFile::write)",
    R"(\bSaveFile\s*\()",
    R"((^|[^\w])rename(at2?)?\s*\()",                   // rename, renameat, std::rename, fs::rename
    R"(\b(fs|filesystem)::copy_file\s*\()",
    R"(\bcairo_surface_write_to_png\s*\()",
    // The same through the interpreter's file gate (ps/file_gate.h).
    R"(\bPS_GatedFopen\s*\([^,]*,\s*"[^"]*[wa+])",
    R"(\bPS_GatedOpen\s*\([^;]*O_(WRONLY|RDWR|CREAT|TRUNC|APPEND))",
    R"(\bPS_GatedRename\s*\()",
};

struct Allowed {
    std::string path, text;
    bool used = false;
};

std::vector<Allowed> allowed_calls() {
    std::vector<Allowed> list;
    std::ifstream in(std::string(PELLIX_SOURCE_DIR) + "/platform/tests/file_writes_allowed.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t open = line.find(" `"), close = line.find('`', open + 2);
        if (open == std::string::npos || close == std::string::npos) {
            ADD_FAILURE() << "not `path `text` why`: " << line;
            continue;
        }
        list.push_back({line.substr(0, open), line.substr(open + 2, close - open - 2)});
    }
    return list;
}

// Folders that hold no program's sources: tests, benches, builds, and
// hidden ones.
bool skipped_folder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    return name == "tests" || name == "bench" || name.rfind("build", 0) == 0 || name[0] == '.';
}

bool source_file(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".cpp" || extension == ".h" || extension == ".c";
}

// Words one of the calls holds: the lines without any skip the regular
// expression, which is slow.
bool may_write(const std::string& line) {
    for (const char* word : {"open", "stream", "creat", "temp", "Temp", "wxFile", "SaveFile", "rename", "copy_file", "write_to_png", "Gated",
                             "_file"})
        if (line.find(word) != std::string::npos) return true;
    return false;
}

// The line at *at with the lines that finish the parentheses it opens (a
// call spread over lines), joined; *at moves to the last of them.
std::string call_text(const std::vector<std::string>& lines, size_t* at) {
    std::string text = lines[*at];
    for (int lines_more = 0; lines_more < 4 && *at + 1 < lines.size(); ++lines_more) {
        const auto open = std::count(text.begin(), text.end(), '('), close = std::count(text.begin(), text.end(), ')');
        if (open <= close) break;
        text += " " + lines[++*at];
    }
    return text;
}

bool code_line(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    return line.compare(first, 2, "//") != 0 && line.compare(first, 1, "*") != 0 &&
           line.compare(first, 8, "#include") != 0;
}

TEST(FileWrites, EveryProgramWritesThroughTheDurableHelperOrAReviewedException) {
    std::string pattern;
    for (const char* call : kWritingCalls) pattern += std::string(pattern.empty() ? "" : "|") + "(" + call + ")";
    const std::regex writing(pattern);
    std::vector<Allowed> allowed = allowed_calls();
    ASSERT_FALSE(allowed.empty());
    const fs::path root = PELLIX_SOURCE_DIR;
    size_t files = 0;
    for (auto entry = fs::recursive_directory_iterator(root); entry != fs::recursive_directory_iterator(); ++entry) {
        if (entry->is_directory()) {
            if (skipped_folder(entry->path())) entry.disable_recursion_pending();
            continue;
        }
        if (!entry->is_regular_file() || !source_file(entry->path())) continue;
        const std::string relative = fs::relative(entry->path(), root).string();
        ++files;
        std::ifstream in(entry->path());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        for (size_t first = 0; first < lines.size(); ++first) {
            const int number = static_cast<int>(first) + 1;
            const std::string line = call_text(lines, &first);
            if (!may_write(line) || !code_line(line) || !std::regex_search(line, writing)) continue;
            bool listed = false;
            for (Allowed& a : allowed)
                if (a.path == relative && line.find(a.text) != std::string::npos) listed = a.used = true;
            EXPECT_TRUE(listed) << relative << ":" << number << " writes a file without the durable-write "
                                << "helper (platform/durable_write.h):\n" << line;
        }
    }
    EXPECT_GT(files, 500u) << "the sources were not found under " << root;
    for (const Allowed& a : allowed)
        EXPECT_TRUE(a.used) << "no longer a file-writing call, drop it from the list: " << a.path << " `" << a.text << "`";
}

}  // namespace
