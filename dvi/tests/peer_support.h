// Running TeX Live's own programs from the tests: argv only, never a
// shell, output captured; and a temporary folder that cleans up after
// itself.
#pragma once

#include <string>
#include <vector>
#include "tests/gtest_main/scratch_folder.h"

struct ProgramRun {
    int exit_code = -1;
    std::string output;   // standard output (and standard error when asked)
};

// Runs argv[0] (searched on PATH) in `folder` ("" for the current one),
// with extra "NAME=value" environment entries; with `with_stderr` the
// output holds standard error too.
ProgramRun Run_Program(const std::vector<std::string>& argv, const std::string& folder = "",
                       const std::vector<std::string>& extra_env = {}, bool with_stderr = false);

// kpsewhich's answer for a file name, "" when it finds none (no file is
// made on demand).
std::string Kpsewhich(const std::string& file_name);

// The font lookup seam of the TeX font pool answered by kpsewhich.
std::string Kpsewhich_Font_Locator(const char* kind, const std::string& name, void* context);

// A fresh folder under the test's TMPDIR (or /tmp), removed with its
// contents by the destructor.
class TempFolder : public pellix::testing::ScratchFolder {
public:
    TempFolder() : ScratchFolder("pellix-dvi") {}
};

// For the time of a test: pages drawn with TeX Live's fonts (found by
// kpsewhich) from a fresh font pool and document cache; the current
// folder (which opening a document changes) is given back at the end.
class KpsewhichPages {
public:
    KpsewhichPages();
    ~KpsewhichPages();
    KpsewhichPages(const KpsewhichPages&) = delete;
    KpsewhichPages& operator=(const KpsewhichPages&) = delete;

private:
    std::string folder_;
};

std::vector<unsigned char> Read_Bytes(const std::string& path);
void Write_Bytes(const std::string& path, const std::vector<unsigned char>& bytes);
void Write_Text(const std::string& path, const std::string& text);
std::vector<std::string> Split_Lines(const std::string& text);

// Writes `source` as folder/job.tex and runs latex there, with `options`
// before the file's name; true when latex ended without error.
bool Run_Latex(const std::string& folder, const std::string& job, const std::string& source,
               const std::vector<std::string>& options = {});

// TeX Live's sample2e.tex copied into `folder` and typeset there (it
// leaves sample2e.dvi); false when kpsewhich does not find it or latex
// fails.
bool Typeset_Sample2e(const std::string& folder);

// DVI files that a test program makes once for all its cases, in a
// folder of their own.
class PeerDocumentFolder {
public:
    std::string path(const std::string& name) const { return folder.file(name + ".dvi"); }
    TempFolder folder;

protected:
    // latex or tex in batch mode in the folder, with these arguments
    // (options, then the file or the first line).
    void latex(const std::vector<std::string>& args) const { batch("latex", args); }
    void tex(const std::vector<std::string>& args) const { batch("tex", args); }

private:
    void batch(const char* engine, const std::vector<std::string>& args) const;
};
