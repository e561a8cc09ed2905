// spell_bench: checks every word of a 1 MB LaTeX file as the editor's line
// parser finds them, against the English dictionary the build makes from
// wamerican, times a screen of its rows parsed again as the source view
// does on each paint, times the corrections of the first 500 misspelled
// words, and times hunspell -l on the same words for comparison.
//
//   spell_bench [file.tex] [dictionary base, without .wrd/.ps]
//
// Without a file the English sources of the KOMA-Script manual in TeX
// Live are joined (and repeated), cut at the last line end within 1 MB.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/positions.h"
#include "editor/spell.h"
#include "editor/spell_ops.h"
#include "editor/tex_line_parser.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "build_paths.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Resolves names of type "VM" under the build's texmf folder; other types and unreadable files
// give null. The result points into a static string, so the next "VM" lookup overwrites it.
const char* texmf_files(const char* type, const char* name) {
    static std::string path;
    if (std::strcmp(type, "VM") != 0) return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty string, which main reports as missing text.
    text << in.rdbuf();
    return text.str();
}

std::string command_output(const char* command) {
    std::string out;
    if (std::FILE* p = popen(command, "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

std::string default_corpus() {
    std::string dist = command_output("kpsewhich -var-value TEXMFDIST");
    std::string folder = dist + "/source/latex/koma-script/doc";
    std::string one;
    std::error_code error;
    // With the error_code overload a missing folder, such as when kpsewhich printed nothing, ends
    // the loop at once instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() > 7 && name.compare(name.size() - 7, 7, "-en.tex") == 0) one += read_file(entry.path().string());
    }
    // Without this return the loop below would append nothing forever.
    if (one.empty()) return one;
    std::string text;
    while (text.size() < (1 << 20)) text += one;
    // Searches backwards from index 1048576 and keeps the newline it finds, so the last line is
    // whole. With no newline, npos + 1 wraps to 0 and the text becomes empty.
    text.resize(text.rfind('\n', 1 << 20) + 1);
    return text;
}

// The prolog's case tables for Latin-1.
void set_latin1_case() {
    for (unsigned c = 0; c < 256; ++c) {
        uint16_t lower = static_cast<uint16_t>(c), upper = static_cast<uint16_t>(c);
        // Upper and lower case lie 32 apart: 'A' (65) gives 97, 0xC0 gives 0xE0. 0xD7 and 0xF7 are
        // the multiplication and division signs, which have no case and map to themselves, as do
        // 0xDF and 0xFF.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) lower = static_cast<uint16_t>(c + 32);
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) upper = static_cast<uint16_t>(c - 32);
        spell_lccode_8bit()[c] = spell_lccode()[c] = lower;
        spell_uccode_8bit()[c] = spell_uccode()[c] = upper;
    }
}

// Filled in text order with repeats while collect is set; later the input for hunspell and the
// divisor for the times per word.
std::vector<std::string> checked_words;
std::vector<std::vector<uint16_t>> misspelled_words;
long misspelled = 0;
bool collect = false;

// Stands in for Spell_CheckWord as the parser's hook and passes its verdict through unchanged, so
// parsing goes on as with the plain check while words are counted and kept.
int counting_check(const uint16_t* word, int length) {
    int correct = Spell_CheckWord(word, length);
    if (!correct) ++misspelled;
    if (!correct && collect && misspelled_words.size() < 500) misspelled_words.emplace_back(word, word + length);
    if (collect) {
        std::string w;
        for (int i = 0; i < length; ++i) {
            uint16_t c = word[i];
            if (c < 0x80) {
                w.push_back(static_cast<char>(c));
            } else {
                // Two-byte UTF-8, enough for codes up to 0x7FF: 0xE9 becomes 0xC3 0xA9. hunspell
                // is later told to read UTF-8.
                w.push_back(static_cast<char>(0xC0 | (c >> 6)));
                w.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        checked_words.push_back(w);
    }
    return correct;
}

// Times one parse of the lines with whatever check tex_spellcheck holds at the moment. It resets
// the misspelled count, so that count describes the latest pass.
double parse_all(const std::vector<std::string>& lines) {
    misspelled = 0;
    auto start = Clock::now();
    for (const std::string& line : lines) Parse_TeXLine(line.data(), static_cast<int>(line.size()), 0, 0);
    return seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
    std::string text = argc > 1 ? read_file(argv[1]) : default_corpus();
    std::string base = argc > 2 ? argv[2] : std::string(PELLIX_BINARY_DIR) + "/texmf/Spell/american";
    if (text.empty()) {
        std::fprintf(stderr, "spell_bench: no LaTeX text (give a file)\n");
        return 1;
    }
    if (access((base + ".wrd").c_str(), R_OK) != 0) {
        std::fprintf(stderr, "spell_bench: no dictionary %s.wrd (build spelldict_american)\n", base.c_str());
        return 1;
    }
    PS_SetFileSearch(texmf_files);
    static PSOpFamily families[] = {{}, Spell_Family, {}};
    if (PS_Init("spell_bench", families, 0) != 1) {
        std::fprintf(stderr, "spell_bench: the interpreter did not start\n");
        return 1;
    }
    set_latin1_case();
    std::string load = "(" + base + ".wrd) (r) file (" + base + ".ps) run setspelldict";
    if (PS_runstring(load.c_str()) != 0) {
        std::fprintf(stderr, "spell_bench: cannot load %s.ps\n", base.c_str());
        return 1;
    }

    std::vector<std::string> lines;
    // Empty lines are kept, but a final newline adds no extra line: "a\n\nb\n" gives "a", "" and
    // "b".
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    tex_spellcheck = counting_check;
    collect = true;
    // This pass also pays for copying the words into the two lists; the second runs with collect
    // off and leaves that cost out.
    double first = parse_all(lines);
    collect = false;
    size_t words = checked_words.size();
    double second = parse_all(lines);
    std::printf("%zu bytes, %zu lines, %zu words checked, %ld misspelled\n", text.size(), lines.size(), words,
                misspelled);
    std::printf("first pass  %.3f s (%.2f us a word)\n", first, first * 1e6 / static_cast<double>(words));
    std::printf("second pass %.3f s (%.2f us a word)\n", second, second * 1e6 / static_cast<double>(words));

    // Parsing alone, for the share the checks take.
    tex_spellcheck = nullptr;
    // Resets the misspelled count to 0, so the totals have to be printed before this call.
    std::printf("parsing without checks %.3f s\n", parse_all(lines));

    // The source view parses its shown rows again on every paint: a screen
    // of 50 rows, each word looked up afresh, then with the lookups kept.
    const std::vector<std::string> screen(lines.begin() + static_cast<long>(lines.size() / 2),
                                          lines.begin() + static_cast<long>(lines.size() / 2 + 50));
    constexpr int PAINTS = 2000;
    for (TeXSpellCheck check : {&Spell_CheckWord, &Spell_CheckShownWord}) {
        tex_spellcheck = check;
        // An untimed pass first, so that lookups a check keeps are already there when the clock
        // starts.
        parse_all(screen);
        auto start = Clock::now();
        for (int i = 0; i < PAINTS; ++i) parse_all(screen);
        std::printf("a screen of 50 rows parsed %s %.1f us a paint\n",
                    check == &Spell_CheckWord ? "with each word looked up" : "with the lookups kept",
                    seconds_since(start) * 1e6 / PAINTS);
    }
    tex_spellcheck = nullptr;

    // Corrections of the first misspelled words, each candidate dropped.
    SpellCorrectionTarget target;
    PS_runstring("/spell_bench_drop { pop } def");
    // Builds by hand the one-element procedure { spell_bench_drop }; the name finds the definition
    // made just above when it is executed.
    target.procedure = PS_make(PS_ARRAY | PS_EXEC, 1);
    // Static because the procedure holds a pointer to this object, not a copy.
    static PSObject drop = PS_make_name(PS_intern("spell_bench_drop", 0), true);
    target.procedure.value.array = &drop;
    auto start = Clock::now();
    for (const std::vector<uint16_t>& w : misspelled_words)
        Spell_Corrections(w.data(), static_cast<int>(w.size()), target);
    double corrections = seconds_since(start);
    std::printf("corrections of %zu misspelled words %.3f s (%.2f ms a word)\n", misspelled_words.size(), corrections,
                corrections * 1e3 / static_cast<double>(misspelled_words.size()));

    // Nonzero when the shell finds no hunspell; the comparison is then skipped and the benchmark
    // still succeeds.
    if (system("hunspell -v > /dev/null 2>&1") == 0) {
        std::string list = std::filesystem::temp_directory_path().string() + "/spell_bench_words.txt";
        {
            // The inner block closes the stream, so the whole list is written out before hunspell
            // reads it.
            std::ofstream out(list);
            for (const std::string& w : checked_words) out << w << "\n";
        }
        std::string command = "hunspell -i UTF-8 -d en_US -l < " + list + " > /dev/null";
        // The time covers starting the shell and hunspell and loading its dictionary, whereas the
        // passes above ran with the dictionary already loaded.
        auto start = Clock::now();
        int status = system(command.c_str());
        double elapsed = seconds_since(start);
        std::remove(list.c_str());
        if (status == 0) std::printf("hunspell -l (en_US) on the same words %.3f s\n", elapsed);
    }
    return 0;
}
