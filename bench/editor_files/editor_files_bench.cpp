// Figures for buffer files on a file of about 50 MB and 200,000 lines made
// of real LaTeX source (latex.ltx, found with kpsewhich): load, save (temp
// file, fsync, rename), reload after a change at the end, and cp / cmp on
// the same file as the floor of what the disk allows.
//
//   editor_files_bench [folder]     (default: /tmp)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/buffer_file.h"
#include "editor/editing.h"
#include "editor/text_buffer.h"
#include "ps/message.h"

namespace {

std::string command_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, p)) > 0) out.append(block, n);
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 200,000 lines, each a few lines of latex.ltx joined to 250 bytes or more.
std::string big_text(const std::string& source_text) {
    std::vector<std::string> source;
    size_t start = 0;
    for (size_t i = 0; i < source_text.size(); ++i) {
        if (source_text[i] == '\n') {
            if (i > start) source.push_back(source_text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::string out;
    size_t at = 0;
    for (int line = 0; line < 200000; ++line) {
        std::string joined;
        while (joined.size() < 250) {
            if (!joined.empty()) joined += ' ';
            joined += source[at++ % source.size()];
        }
        out += joined + "\n";
    }
    return out;
}

template <typename F>
double timed(F f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::string folder = argc > 1 ? argv[1] : "/tmp";
    std::string latex = command_output("kpsewhich latex.ltx");
    if (latex.empty()) {
        std::fprintf(stderr, "kpsewhich finds no latex.ltx\n");
        return 1;
    }
    PS_SetMessageHook([](const char*, const char*) { return 1; });
    std::string text = big_text(read_all(latex));
    std::string file = folder + "/editor_files_bench_" + std::to_string(getpid()) + ".tex";
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));

    buf_backupcopies = -1;
    buf_defaults.flags = BUF_UNDO;  // unwrapped: wrapped, these lines pass the line limit
    TextBuffer* b = nullptr;
    double load = timed([&] { b = buf_load(file.c_str()); });
    if (!b || (b->flags & BUF_READONLY)) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    int line;
    short column;
    buf_inserttext(b, 0, 0, "%", 1, &line, &column);
    buf_delete(b, 0, 0, 0, 1);
    int saved = -1;
    double save = timed([&] { saved = buf_save(b, 1, 0); });
    bool same = saved == 0 && read_all(file) == text;
    std::system(("echo '% appended' >> '" + file + "'").c_str());
    int reloaded = 0;
    double reload = timed([&] { reloaded = buf_reloadchanged(); });
    double cp = timed([&] {
        std::system(("cp '" + file + "' '" + file + ".cp' && sync '" + file + ".cp'").c_str());
    });
    double cmp = timed([&] { std::system(("cmp -s '" + file + "' '" + file + ".cp'").c_str()); });
    std::printf("%zu bytes, %d lines\n", text.size(), b->lines);
    std::printf("load    %.3f s\nsave    %.3f s (%s)\nreload  %.3f s (%d buffer)\n", load, save,
                same ? "identical" : "DIFFERENT", reload, reloaded);
    std::printf("cp+sync %.3f s\ncmp     %.3f s\n", cp, cmp);
    buf_kill(b);
    unlink(file.c_str());
    unlink((file + ".cp").c_str());
    return same && reloaded == 1 ? 0 : 1;
}
