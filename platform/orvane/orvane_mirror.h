// The private folder the child typesets in: it mirrors, under the same
// relative names, the input files that the program's input callbacks
// serve (the editor's buffers, unsaved edits included).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/orvane/orvane.h"

namespace orvane {

struct InputProcs {
    TeXInputOpen_Proc open = nullptr;
    TeXInputLine_Proc line = nullptr;
    TeXInputClose_Proc close = nullptr;
};

class Mirror {
public:
    Mirror() = default;
    ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    // A fresh folder under $TMPDIR (or /tmp), removed with its contents
    // when the mirror is reset or destroyed. False when none can be made.
    bool create(std::string* error);
    void reset();
    const std::string& folder() const { return folder_; }

    // Asks the input callbacks for `name` and writes what they give under
    // the same relative name. Returns true when the mirrored text changed,
    // appeared or went away (a name no longer served).
    // Names that would leave the folder (absolute, "..") are never
    // mirrored: TeX finds them on disk itself.
    bool serve(const std::string& name, const InputProcs& procs);
    bool is_served(const std::string& name) const { return served_.count(name) != 0; }
    // The callbacks once refused `name`: TeX reads it from disk.
    bool was_declined(const std::string& name) const { return declined_.count(name) != 0; }
    // Every name served so far, to ask again before the next run.
    std::vector<std::string> served_names() const;

private:
    std::string folder_;
    std::map<std::string, std::string> served_;
    std::set<std::string> declined_;
};

// A name that stays inside the folder: relative, without "." or ".."
// components that lead elsewhere.
bool Name_Stays_Inside(const std::string& name);

}  // namespace orvane
