// A folder for the files a test program makes, under the test's TMPDIR
// (else /tmp), removed with all it holds when the object goes; a static
// one when the program ends. CTest runs every case in a
// process of its own, so a folder each process made and left would stay
// behind once per case.
#pragma once

#include <string>

namespace pellix::testing {

class ScratchFolder {
public:
    // "<TMPDIR>/<stem>-XXXXXX"; TMPDIR itself, kept, when none can be made.
    explicit ScratchFolder(const std::string& stem);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    bool made_ = false;
};

}  // namespace pellix::testing
