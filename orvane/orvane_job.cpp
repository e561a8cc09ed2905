#include "orvane/orvane_job.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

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

namespace {

std::vector<std::string> command(const JobSpec& job, const char* interaction, const std::string& first_line)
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
    argv.insert(argv.end(), {"-src-specials", interaction, "-file-line-error", "-shell-restricted"});
    if (!job.tcx.empty())
        argv.push_back("-translate-file=" + job.tcx);
    argv.push_back(first_line);
    return argv;
}

// A name that begins with '-' would be read as an option.
std::string file_argument(const std::string& file) { return file[0] == '-' ? "./" + file : file; }

}  // namespace

std::vector<std::string> Engine_Command(const JobSpec& job)
{
    return command(job, "-interaction=nonstopmode", file_argument(job.file));
}

bool Ready_Engine_Fits(const JobSpec& job)
{
    // The line that inputs the document calls the primitive \input by
    // pdfTeX's \pdfprimitive (a format may make \input a macro); the
    // translation file is the engine's from its start.
    return job.format != "tex" && job.tcx.empty();
}

std::vector<std::string> Ready_Engine_Command(const JobSpec& job)
{
    // TeX reads its first line before it loads the format and runs
    // \everyjob, but takes the job's name only from the first file it
    // inputs. A first line that begins with a backslash inputs nothing:
    // the format loads, \everyjob runs, and the line reads the next one
    // from the terminal into a macro and expands it. \read is used, not
    // the end of the first line: TeX opens the log (naming the job
    // "texput") before it prompts for a line of its own, not before a
    // \read. Reading the terminal needs a mode that may ask it.
    return command(job, "-interaction=scrollmode", "\\read-1to\\OrvaneDocumentLine\\OrvaneDocumentLine");
}

std::string Ready_Document_Line(const JobSpec& job, std::time_t now)
{
    std::string line;
    // TeX set its date when the ready engine started: the open's date
    // replaces it (DVI comment, \today), unless the environment fixes
    // TeX's date (then the engine's start had the same).
    const char* forced = std::getenv("FORCE_SOURCE_DATE");
    std::tm local{};
    if (!(forced && std::string(forced) == "1" && std::getenv("SOURCE_DATE_EPOCH")) && localtime_r(&now, &local))
        line = "\\time=" + std::to_string(local.tm_hour * 60 + local.tm_min) + " \\day=" +
               std::to_string(local.tm_mday) + " \\month=" + std::to_string(local.tm_mon + 1) + " \\year=" +
               std::to_string(local.tm_year + 1900) + " ";
    // The macro goes, the job as latex's on: nonstop, the document input.
    // A name with blanks is quoted, as TeX Live puts it on the first line.
    const std::string file = file_argument(job.file);
    return line + "\\let\\OrvaneDocumentLine\\undefined\\nonstopmode\\pdfprimitive\\input " +
           (file.find(' ') == std::string::npos ? file : "\"" + file + "\"") + " ";
}

}  // namespace orvane
