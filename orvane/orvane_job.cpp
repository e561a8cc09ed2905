#include "orvane/orvane_job.h"

#include <cstring>

namespace orvane {

namespace {

bool take_value(const char* arg, const char* option, std::string* value)
{
    size_t n = std::strlen(option);
    if (std::strncmp(arg, option, n) != 0)
        return false;
    *value = arg + n;
    return true;
}

}  // namespace

bool Parse_Job_Args(int argc, char** argv, JobSpec* job, std::string* error)
{
    *job = JobSpec{};
    std::string ignored;
    // The file name comes last, whatever it looks like; options before it.
    if (argc >= 2 && argv[argc - 1])
        job->file = argv[argc - 1];
    for (int i = 1; i < argc - 1; ++i) {
        const char* arg = argv[i];
        if (!arg)
            continue;
        if (take_value(arg, "-fmt=", &job->format) || take_value(arg, "-progname=", &job->progname) ||
            take_value(arg, "-tcx=", &job->tcx))
            continue;
        // The interaction mode, the IPC switch and the source-information
        // level are the engine's own: the child always runs in nonstop
        // mode with source specials.
        if (take_value(arg, "-int=", &ignored) || take_value(arg, "-srcinfo=", &ignored) ||
            std::strcmp(arg, "-ipc") == 0)
            continue;
        *error = std::string("unknown option ") + arg;
        return false;
    }
    if (job->file.empty()) {
        *error = "no file to typeset";
        return false;
    }
    if (job->format.empty())
        job->format = "latex";
    if (job->progname.empty())
        job->progname = job->format;
    return true;
}

bool File_Name_TeX_Can_Read(const std::string& name)
{
    if (name.empty())
        return false;
    for (unsigned char c : name)
        if (c < ' ' || c == '%' || c == '\\' || c == '{' || c == '}' || c == '"' || c == 127)
            return false;
    return true;
}

std::string Job_Name(const std::string& file)
{
    std::string base = file.substr(file.find_last_of('/') + 1);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".tex") == 0)
        base.resize(base.size() - 4);
    return base;
}

std::vector<std::string> Engine_Command(const JobSpec& job)
{
    // Knuth's tex loads only its own plain format; every other format is
    // pdfTeX's, run in DVI mode.
    std::vector<std::string> argv;
    if (job.format == "tex") {
        argv = {"tex"};
    } else {
        argv = {"pdftex", "-output-format=dvi"};
    }
    argv.push_back("-fmt=" + job.format);
    argv.push_back("-progname=" + job.progname);
    // TeX Live's own restricted shell escape, as latex runs: the programs
    // texmf.cnf lists (extractbb for an image's size, makeindex...) run,
    // any other command is refused.
    argv.insert(argv.end(), {"-src-specials", "-interaction=nonstopmode", "-file-line-error",
                             "-shell-restricted"});
    if (!job.tcx.empty())
        argv.push_back("-translate-file=" + job.tcx);
    // A name that begins with '-' would be read as an option.
    argv.push_back(job.file[0] == '-' ? "./" + job.file : job.file);
    return argv;
}

}  // namespace orvane
