// What a set-up of the store read besides the file databases: the program
// whose INI sections its expansions consulted, the TEXMF.INI it found, the
// environment variables it looked up and the configuration files it read
// (by their contents, as an INI rewritten within one clock tick keeps its
// time stamp). A store kept from an earlier set-up may serve a start only
// when each of them is as it was then; the ls-R databases and the folders
// that were missing are noted in the store itself (database_stamps.h).
#pragma once

#include <set>
#include <string>

namespace lokadis {

// Notes, while it lives, what this thread's set-up reads. Starts with the
// inputs every set-up has (the program, tracing, the TEXMF.INI found, the
// variables that place the user's folders and the store).
class SetUpInputs {
public:
    SetUpInputs();
    ~SetUpInputs();
    SetUpInputs(const SetUpInputs&) = delete;
    SetUpInputs& operator=(const SetUpInputs&) = delete;

    // Each input with its value as the set-up met it, as text for
    // inputs_unchanged.
    const std::string& text() const { return text_; }

    void note(char kind, const std::string& name);

private:
    std::string text_;
    std::set<std::string> noted_;
    SetUpInputs* outer_;
};

// Called where the set-up reads an input; nothing happens outside a set-up.
// A file is noted before it is read, so a change that races the read makes
// the set-up's record older than its contents, never newer.
void note_variable(const char* name);
void note_file(const std::string& path);
// Setup.INI beside the TEXMF.INI, in whichever spelling its folder holds.
void note_setup_ini_beside(const std::string& common_ini);

// Whether every input in text (from SetUpInputs::text) has the value it
// had; false for a text that does not parse.
bool inputs_unchanged(const std::string& text);

}  // namespace lokadis
