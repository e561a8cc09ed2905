/*
 * Records what a store set-up reads as a flat text and later tests whether those readings still
 * hold. Each entry is a kind letter followed by two length-prefixed fields, the input's name and
 * its value. Recording and checking both take the value from current_value, so the two sides are
 * compared in the same form. The free note functions reach the recorder through a thread-local
 * pointer and do nothing while it is null.
 */
#include "lokadis/set_up_inputs.h"

#include "lokadis/config_files.h"
#include "lokadis/databases.h"
#include "lokadis/process_settings.h"
#include "platform/ini.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string_view>
#include <unistd.h>

namespace lokadis {
namespace {

// The innermost live recorder of this thread. Each constructor saves the previous one in outer_
// and the destructor restores it, so recorders must end in reverse order of their creation.
thread_local SetUpInputs* recording = nullptr;

constexpr char kInputProgram = 'p';
constexpr char kInputTracing = 't';
constexpr char kInputCommonIni = 'c';
constexpr char kInputVariable = 'e';
constexpr char kInputFile = 'f';
constexpr char kInputSetupIniName = 's';

// Configuration files are small; one larger than this is noted by its
// first bytes and its length, which is no weaker than a time stamp.
constexpr std::size_t kFileReadLimit = 1 << 20;

std::string file_value(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The "-" cannot equal a "length:hash" value, so a file that appears or vanishes counts as a
    // change.
    if (fd < 0)
        return "-";
    std::string bytes;
    char buffer[16384];
    ssize_t got;
    while (bytes.size() < kFileReadLimit && (got = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    // Taken from the file's end, not from the bytes read, so growth beyond the read limit still
    // alters the value.
    const off_t length = lseek(fd, 0, SEEK_END);
    close(fd);
    return std::to_string(length) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// The program matters to a set-up only through the INI sections named
// after it, which its expansions consult before the common ones: a
// program with none of them sets the store up as any other would.
std::string program_with_sections() {
    const std::string name = program_name();
    const std::string inis[] = {shared_profile_folder() + "/texmf.ini", locate_common_ini()};
    for (std::size_t start = 0; start <= name.size();) {
        // The name may be a comma-separated list: "a,b" is tried as "a" and then "b". The last
        // piece has no comma, so start ends at size + 1 and stops the loop.
        const std::size_t comma = std::min(name.find(',', start), name.size());
        const std::string section = name.substr(start, comma - start);
        for (const std::string& ini : inis)
            if (!section.empty() && !ini.empty() && !pellix::platform::ini_key_names(ini, section.c_str()).empty())
                return name;
        start = comma + 1;
    }
    return "";
}

// The value an input has now.
std::string current_value(char kind, const std::string& name) {
    switch (kind) {
    case kInputProgram:
        return program_with_sections();
    case kInputTracing:
        return tracing() ? "1" : "0";
    case kInputCommonIni:
        return locate_common_ini();
    case kInputVariable: {
        const char* value = std::getenv(name.c_str());
        // The "=" keeps a variable set to nothing ("=") apart from an unset one ("-").
        return value ? "=" + std::string(value) : "-";
    }
    case kInputFile:
        return file_value(name);
    case kInputSetupIniName:
        return setup_ini_beside(name);
    }
    return "?";
}

void append_field(std::string& text, const std::string& field) {
    text += std::to_string(field.size());
    text += ':';
    text += field;
}

// Takes the next "<length>:<bytes>" field off the front of text.
bool take_field(std::string_view& text, std::string& field) {
    const std::size_t colon = text.find(':');
    // At most nine digits are accepted, so the length computed below cannot overflow.
    if (colon == std::string_view::npos || colon == 0 || colon > 9)
        return false;
    std::size_t length = 0;
    for (char c : text.substr(0, colon)) {
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + std::size_t(c - '0');
    }
    text.remove_prefix(colon + 1);
    if (length > text.size())
        return false;
    field.assign(text.substr(0, length));
    text.remove_prefix(length);
    return true;
}

}  // namespace

SetUpInputs::SetUpInputs() : outer_(recording) {
    recording = this;
    note(kInputProgram, "");
    note(kInputTracing, "");
    note(kInputCommonIni, "");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "PELLIX_TEXMF_INI", "PELLIX_LKD_STORE_SIZE"})
        note(kInputVariable, name);
}

SetUpInputs::~SetUpInputs() { recording = outer_; }

void SetUpInputs::note(char kind, const std::string& name) {
    // An input met again keeps the value of its first reading.
    if (!noted_.insert(kind + name).second)
        return;
    // With HOME set to /u, the entry for it reads "e4:HOME3:=/u".
    text_ += kind;
    append_field(text_, name);
    append_field(text_, current_value(kind, name));
}

void note_variable(const char* name) {
    if (recording)
        recording->note(kInputVariable, name);
}

void note_file(const std::string& path) {
    if (recording)
        recording->note(kInputFile, path);
}

void note_setup_ini_beside(const std::string& common_ini) {
    if (!recording)
        return;
    recording->note(kInputSetupIniName, common_ini);
    // The name and the contents are separate inputs, so a change of either is noticed.
    recording->note(kInputFile, setup_ini_beside(common_ini));
}

bool inputs_unchanged(const std::string& text) {
    std::string_view rest = text;
    std::string name, value;
    while (!rest.empty()) {
        const char kind = rest.front();
        rest.remove_prefix(1);
        if (!take_field(rest, name) || !take_field(rest, value) || current_value(kind, name) != value)
            return false;
    }
    // An empty text holds no record and must not pass as unchanged.
    return !text.empty();
}

}  // namespace lokadis
