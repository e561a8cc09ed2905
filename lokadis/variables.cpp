/*
 * Finds the values of variables and puts them in place of the references in a text. LookupVar asks
 * the environment first and then the INI sections in the store. ExpandVars copies the plain text,
 * looks up each reference and calls itself on the value found, with the chain of open names to
 * catch loops. LKDVar takes the lock itself; the other lookups and the expansion work under their
 * caller's.
 */
#include "lokadis/variables.h"

#include "lokadis/attachment.h"
#include "lokadis/cached_values.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/process_settings.h"
#include "lokadis/set_up_inputs.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace lokadis {
namespace {

bool name_character(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

const char* from_environment(Store& store, const char* name) {
    if (store.word(kImportModeration)) {
        // The entry's value is the name of the variable to read: with TEXMF=MYTEXMF, TEXMF comes
        // from MYTEXMF. A name without an entry gets null even when the environment has it.
        const char* source = CachedValue(store, "ImportEnvironment", name);
        if (source)
            note_variable(source);
        return source ? std::getenv(source) : nullptr;
    }
    // Noted before it is known to be set, since a variable absent now would change the answer once
    // it is set.
    note_variable(name);
    const char* value = std::getenv(name);
    if (value)
        LKDLog("WARNING: There is inherited environment variable: ", name);
    return value;
}

// Copies text into out when it fits; otherwise posts the truncation, copies
// what fits and reports that the expansion must end.
bool copy_piece(const char* piece, std::size_t length, const char* rest_of_src, char*& out,
                std::size_t& room) {
    // Strictly less, as the NUL needs a byte too. The room must be at least 1, or room - 1 below
    // wraps round; ExpandVars turns 0 away at its start.
    if (length < room) {
        std::memcpy(out, piece, length);
        out += length;
        room -= length;
        *out = '\0';
        return true;
    }
    LKDLog("Truncated expansion of: ", rest_of_src);
    std::memcpy(out, piece, room - 1);
    out += room - 1;
    *out = '\0';
    room = 1;
    return false;
}

}  // namespace

const char* LookupVar(Store& store, const char* name) {
    if (const char* value = from_environment(store, name))
        return value;
    std::string sections = program_name();
    for (std::size_t start = 0; start <= sections.size();) {
        std::size_t comma = std::min(sections.find(',', start), sections.size());
        std::string section = sections.substr(start, comma - start);
        if (!section.empty())
            if (const char* value = CachedValue(store, section.c_str(), name))
                return value;
        // Steps past the comma, or past the end after the last section, which ends the loop:
        // "latex,tex" gives starts 0, 6 and then 10.
        start = comma + 1;
    }
    if (const char* value = CachedValue(store, "memory", name))
        return value;
    return CachedValue(store, "common", name);
}

const char* LookupVarList(Store& store, const std::string& names) {
    const char* value = nullptr;
    for (std::size_t start = 0; start <= names.size();) {
        std::size_t comma = std::min(names.find(',', start), names.size());
        value = LookupVar(store, names.substr(start, comma - start).c_str());
        if (value)
            return value;
        start = comma + 1;
    }
    return value;
}

std::size_t ExpandVars(Store& store, const char* src, char* out, std::size_t room,
                       std::vector<std::string>& chain) {
    if (room == 0)
        return 0;
    *out = '\0';
    const char* at = src;
    while (*at) {
        const char* dollar = std::strchr(at, '$');
        std::size_t literal = dollar ? std::size_t(dollar - at) : std::strlen(at);
        if (!copy_piece(at, literal, at, out, room))
            return 1;
        if (!dollar)
            break;
        std::string name;
        if (dollar[1] == '{') {
            const char* close = std::strchr(dollar + 2, '}');
            if (!close) {
                if (chain.empty()) {
                    LKDLog("ERROR: Missed variable terminator ('}') in string: ", src);
                } else {
                    LKDLog("ERROR: Missed variable terminator ('}') in definition of: ", chain.back().c_str());
                    LKDLog(("ERROR: " + chain.back() + "=").c_str(), src);
                }
                // Only the "${" is dropped; what follows is read as ordinary text, so "a${C" gives
                // "aC".
                at = dollar + 2;
                continue;
            }
            name.assign(dollar + 2, close);
            at = close + 1;
        } else if (name_character(dollar[1])) {
            const char* end = dollar + 1;
            while (name_character(*end))
                ++end;
            name.assign(dollar + 1, end);
            at = end;
        } else {
            LKDLog("ERROR: Bad variable expression: ", dollar);
            if (room > 1) {
                *out++ = '$';
                *out = '\0';
                --room;
            }
            at = dollar + 1;
            continue;
        }
        // References are compared whole, commas included, and without regard to case: with
        // A=${A,B}, "$A" goes one level deeper and is stopped when "A,B" comes up again.
        for (std::size_t i = chain.size(); i-- > 0;) {
            if (strcasecmp(chain[i].c_str(), name.c_str()) != 0)
                continue;
            std::string loop = name;
            for (std::size_t j = chain.size(); j-- > i;)
                loop += " <- " + chain[j];
            LKDLog("ERROR: Variable Recursion: ", loop.c_str());
            // 0 is less than any room a caller passes down, so each level above stops too.
            return 0;
        }
        const char* value = LookupVarList(store, name);
        if (!value)
            continue;
        std::string definition = value;  // the store may move on while we expand
        // The name stays on the chain only while its own definition is expanded, so "$C$C" is no
        // recursion.
        chain.push_back(name);
        std::size_t left = ExpandVars(store, definition.c_str(), out, room, chain);
        chain.pop_back();
        if (left <= 1 && left < room) {
            // Cut or stopped inside the definition: the whole expansion ends.
            out += std::strlen(out);
            return left;
        }
        // The inner call moved its own copy of out, so the difference in room tells how far to go:
        // from 10, "c-value" leaves 3 and out moves on 7.
        out += room - left;
        room = left;
    }
    return room;
}

std::string expand_variables(Store& store, const char* src, std::size_t room, std::vector<std::string> chain) {
    std::string out(room, '\0');
    ExpandVars(store, src, out.data(), room, chain);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace lokadis

using namespace lokadis;

// A null name or a store that could not be had gives null, just as an undefined variable does.
// References inside the value are not expanded here.
extern "C" LKD_API const char* LKDVar(const char* name) {
    if (!name)
        return nullptr;
    LockedStore store;
    return store ? LookupVar(*store, name) : nullptr;
}
