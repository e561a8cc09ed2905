/*
 * Links the tests to the interpreter's global state. RunText wraps text in a string stream, runs
 * it and closes the slot again; results stay on the operand stack, where PopStream takes a file
 * object for ReadAll. OpenSlots and TearDown walk PS_FileTable, where a level of zero or more
 * marks a slot in use.
 */
#include "filter_test_support.h"

#include <deque>
#include <filesystem>

#include "ps/runner.h"

namespace pstest {

int32_t RunText(const std::string& text) {
    // The scanner reads the text in place, and strings it makes may point
    // into it: every text stays alive for the rest of the program.
    static std::deque<std::string> texts;
    // Appending to a deque leaves references to its earlier elements valid, so the bytes of older
    // texts never move.
    const std::string& kept = texts.emplace_back(text);
    int index;
    int32_t error = PS_stringfile(reinterpret_cast<const unsigned char*>(kept.data()),
                                  static_cast<int32_t>(kept.size()), &index);
    if (error) return error;
    error = PS_runstream(index, nullptr, 1);
    PS_closefile(index);
    return error;
}

std::string ReadAll(PSStream* s) {
    std::string out;
    for (int c; (c = PS_getc(s)) >= 0;) out += static_cast<char>(c);
    return out;
}

PSObject Dict(std::initializer_list<std::pair<const char*, PSObject>> entries) {
    PSDict* dict = PS_newdict(static_cast<int32_t>(entries.size()) + 1);
    for (const auto& [key, value] : entries) PS_def(dict, PS_intern(key, 1), value);
    return PS_dictobject(dict);
}

PSStream* PopStream() {
    if (PS_ocount < 1 || PS_typeof(PS_top()) != PS_FILE) return nullptr;
    PSStream* s = nullptr;
    if (PS_streamof(PS_top(), &s)) return nullptr;
    // The operand is removed only on success; after a nullptr return the stack is unchanged.
    --PS_ocount;
    return s;
}

int OpenSlots() {
    int n = 0;
    for (int i = 0; i < PS_FILE_SLOTS; ++i) n += PS_FileTable[i].level >= 0;
    return n;
}

std::string TempFolder(const char* name) {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "pellix-ps-tests" / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

void Streams::TearDown() {
    for (int i = 0; i < PS_FILE_SLOTS; ++i)
        if (PS_FileTable[i].level >= 0) PS_closefile(i);
}

}  // namespace pstest
