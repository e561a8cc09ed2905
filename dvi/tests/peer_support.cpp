/*
 * Runs TeX programs for the tests and looks after the files they read and write. Run_Program
 * starts a child process, collects its output through a pipe and turns the way it ended into one
 * number; Kpsewhich, the latex helpers and PeerDocumentFolder::batch are built on it.
 * KpsewhichPages installs Kpsewhich_Font_Locator, so each font lookup made through it starts a
 * kpsewhich process, and undoes this in its destructor. The locator, font pool, document cache and
 * current folder belong to the whole process, so two such objects must not overlap.
 */
#include "peer_support.h"

#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_special_table.h"
#include "dvi/tex_font.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ProgramRun Run_Program(const std::vector<std::string>& argv, const std::string& folder,
                       const std::vector<std::string>& extra_env, bool with_stderr)
{
    ProgramRun run;
    int pipe_fds[2];
    // Close-on-exec keeps the child from inheriting the pipe's own descriptors; only the copies
    // made by dup2 below survive. A failure here leaves exit_code at -1, which no ended child can
    // give.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0)
        return run;
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
        env_strings.emplace_back(*e);
    for (const std::string& entry : extra_env) {
        // The name keeps its '=', so "TEXMFVAR=/x" replaces an inherited "TEXMFVAR=..." but leaves
        // a longer name such as "TEXMFVARX=..." alone.
        std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env_strings, [&](const std::string& s) { return s.starts_with(name); });
        env_strings.push_back(entry);
    }
    // Pointers are taken only once env_strings is complete, since adding or erasing an entry could
    // move the characters they point to.
    std::vector<char*> env;
    for (std::string& s : env_strings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> arg_ptrs;
    for (std::string& s : args)
        arg_ptrs.push_back(s.data());
    arg_ptrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    if (with_stderr)
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The folder change happens in the child, so the test's own current folder stays as it is.
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid;
    int spawned = posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, arg_ptrs.data(),
                               env.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write end before reading, or read would never see the end of the
    // output.
    close(pipe_fds[1]);
    if (spawned != 0) {
        close(pipe_fds[0]);
        return run;
    }
    char chunk[65536];
    ssize_t got;
    // The output is drained before the wait: a child blocked on a full pipe would never end, and
    // waitpid would never return.
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            run.output.append(chunk, got);
    close(pipe_fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gives 128 plus its number, as shells do: signal 9 becomes 137.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string Kpsewhich(const std::string& file_name)
{
    ProgramRun run = Run_Program({"kpsewhich", "-no-mktex=tfm", "-no-mktex=pk", file_name});
    std::string path = run.output.substr(0, run.output.find('\n'));
    return run.exit_code == 0 ? path : std::string();
}

std::string Kpsewhich_Font_Locator(const char* kind, const std::string& name, void*)
{
    return Kpsewhich(name + "." + kind);
}

std::vector<unsigned char> Read_Bytes(const std::string& path)
{
    // A file that cannot be opened gives an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write_Bytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Write_Text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> Split_Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // A final newline adds no empty line, but blank lines inside stay: "a\n\nb\n" gives "a", ""
    // and "b".
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool Run_Latex(const std::string& folder, const std::string& job, const std::string& source,
               const std::vector<std::string>& options)
{
    Write_Text(folder + "/" + job + ".tex", source);
    std::vector<std::string> argv = {"latex", "-interaction=nonstopmode"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(job + ".tex");
    return Run_Program(argv, folder).exit_code == 0;
}

bool Typeset_Sample2e(const std::string& folder)
{
    const std::string sample = Kpsewhich("sample2e.tex");
    if (sample.empty())
        return false;
    // With an error_code, copy_file reports a failure here instead of throwing, so it becomes a
    // plain false.
    std::error_code error;
    std::filesystem::copy_file(sample, folder + "/sample2e.tex", std::filesystem::copy_options::overwrite_existing,
                               error);
    return !error && Run_Program({"latex", "-interaction=nonstopmode", "sample2e.tex"}, folder).exit_code == 0;
}

void PeerDocumentFolder::batch(const char* engine, const std::vector<std::string>& args) const
{
    std::vector<std::string> argv = {engine, "-interaction=batchmode"};
    argv.insert(argv.end(), args.begin(), args.end());
    // The exit code is dropped, so a failed run shows only in the DVI file that is absent or
    // incomplete.
    Run_Program(argv, folder.path());
}

KpsewhichPages::KpsewhichPages() : folder_(std::filesystem::current_path().string())
{
    DVI_Font_Pool_Clear();
    DVI_Document_Cache_Clear();
    Init_Special_Table();
    DVI_Set_Font_Locator(Kpsewhich_Font_Locator, nullptr);
}

KpsewhichPages::~KpsewhichPages()
{
    // The locator goes first and the pool is emptied after it, so fonts found by kpsewhich are not
    // left for later tests.
    DVI_Set_Font_Locator(nullptr, nullptr);
    DVI_Font_Pool_Clear();
    DVI_Document_Cache_Clear();
    std::filesystem::current_path(folder_);
}
