// CheckTeXCS: a small job in the format of the started document asks TeX
// whether a control sequence is defined.
#include <fstream>

#include "orvane/orvane_engine.h"
#include "orvane/orvane_child.h"
#include "orvane/orvane_folder.h"

namespace orvane {

namespace {

// The name is built byte by byte through \lowercase, so no byte of it is
// ever read with its catcode: braces, '%' or '\\' stay plain bytes.
std::string query_text(const std::string& name, bool etex)
{
    std::string text = "\\catcode`\\{=1 \\catcode`\\}=2 \\def\\orvanename{}%\n";
    for (unsigned char c : name)
        text += "\\lccode`\\A=" + std::to_string(c) +
                " \\lowercase{\\edef\\orvanename{\\orvanename A}}%\n";
    const char* defined = " \\immediate\\write16{ORVANE-CS=1}";
    const char* undefined = " \\immediate\\write16{ORVANE-CS=0}";
    // Without e-TeX's \ifcsname the test can't tell an undefined name
    // from one that means \relax.
    if (etex)
        text += std::string("\\ifcsname\\orvanename\\endcsname") + defined + "\\else" + undefined;
    else
        text += std::string("\\expandafter\\ifx\\csname\\orvanename\\endcsname\\relax") + undefined +
                "\\else" + defined;
    text += "\\fi\n\\csname @@end\\endcsname\\end\n";
    return text;
}

}  // namespace

int Engine_Check_CS(Engine& engine, const std::string& name)
{
    // \lccode 0 means "unchanged": a NUL byte can't be built, and no
    // format defines a name holding one.
    if (name.empty() || name.find('\0') != std::string::npos)
        return 0;
    JobSpec job = engine.job;
    if (!engine.started)
        job = JobSpec{"latex", "latex", "", ""};
    job.file = "orvane-query.tex";
    RunFolder folder;
    std::string error;
    if (!folder.create(&error)) {
        Engine_Report(error);
        return 0;
    }
    bool etex = job.format != "tex";
    std::ofstream(folder.path() + "/" + job.file) << query_text(name, etex);
    ChildControl control;
    ChildResult result = Run_Child(Engine_Command(job), folder.path(), {}, &control, 30000);
    return result.output.find("ORVANE-CS=1") != std::string::npos ? 1 : 0;
}

}  // namespace orvane
