// A private folder the engine runs in: made fresh under $TMPDIR (or /tmp)
// as "orvane-<pid>-XXXXXX" and removed with its contents when reset or
// destroyed, or, when its process ended without that, by the next create. The engine
// writes nothing there (its outputs stay in memory), but TeX's working
// folder must be one nobody else writes in.
#pragma once

#include <string>

namespace orvane {

class RunFolder {
public:
    RunFolder() = default;
    ~RunFolder() { reset(); }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // False with `error` set when no folder can be made.
    bool create(std::string* error);
    void reset();
    // Takes the folder of `other`, which keeps none.
    void take_from(RunFolder& other);
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace orvane
