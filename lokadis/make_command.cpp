/*
 * Turns a make command line into the argument vector for one file, and later picks the made file
 * out of the tool's output. The words from command_words go to make_argv, which adds the name;
 * once the tool has run, made_file_in_output tests each printed line with is_made_file against the
 * wanted name. Nothing is kept between calls.
 */
#include "lokadis/make_command.h"

#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lokadis {
namespace {

bool all_digits(const std::string& text) {
    return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string base_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The value that follows option in words, or fallback.
std::string option_value(std::vector<std::string>& words, const char* option, const char* fallback) {
    // An option standing as the last word has no value: the loop ends before it, so it stays in
    // words and the fallback is returned.
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == option) {
            std::string value = words[i + 1];
            // The pair is taken out because make_argv appends the option again with this value.
            words.erase(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(i) + 2);
            return value;
        }
    }
    return fallback;
}

}  // namespace

std::vector<std::string> command_words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

std::vector<std::string> make_argv(const std::vector<std::string>& command, const std::string& name) {
    std::vector<std::string> argv = command;
    std::string file = base_name(name);
    std::size_t dot = file.rfind('.');
    // The size test guarantees at least one character between the dot and "pk", so the length
    // below cannot wrap: "cmr10.144pk" has size 11 and dot 5, leaving 3 characters, "144".
    bool pk_name = dot != std::string::npos && file.size() > dot + 3 && file.compare(file.size() - 2, 2, "pk") == 0 &&
                   all_digits(file.substr(dot + 1, file.size() - dot - 3));
    if (argv.empty() || base_name(argv[0]) != "mktexpk" || !pk_name) {
        argv.push_back(name);
        return argv;
    }
    std::string dpi = file.substr(dot + 1, file.size() - dot - 3);
    std::string base = option_value(argv, "--bdpi", "600");
    std::string mode = option_value(argv, "--mfmode", "ljfour");
    // For "cmr10.144pk" and the bare command "mktexpk" this appends --dpi 144 --bdpi 600 --mag
    // 144/600 --mfmode ljfour cmr10.
    argv.insert(argv.end(), {"--dpi", dpi, "--bdpi", base, "--mag", dpi + "/" + base, "--mfmode", mode,
                             file.substr(0, dot)});
    return argv;
}

bool is_made_file(const std::string& path, const std::string& name, const std::string& extensions) {
    if (path.empty() || path[0] != '/')
        return false;
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(path.c_str(), R_OK) != 0)
        return false;
    std::string made = base_name(path), wanted = base_name(name);
    if (made == wanted)
        return true;
    if (wanted.find('.') != std::string::npos)
        return false;
    // The list is cut at its dots: ".otf.ttf" yields ".otf", then ".ttf", whose end is npos.
    for (std::size_t at = extensions.find('.'); at != std::string::npos;) {
        std::size_t next = extensions.find('.', at + 1);
        if (made == wanted + extensions.substr(at, next - at))
            return true;
        at = next;
    }
    return false;
}

std::string made_file_in_output(const std::string& output, const std::string& name, const std::string& extensions) {
    std::string made;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (is_made_file(line, name, extensions))
            made = line;
    }
    return made;
}

}  // namespace lokadis
