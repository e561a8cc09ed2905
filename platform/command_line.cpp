/*
 * Splits a line into arguments in one pass and quotes a single argument so that the same pass
 * gives it back. Both directions count runs of backslashes, since their meaning depends on whether
 * a double quote follows.
 */
#include "platform/command_line.h"

namespace pellix::platform {

std::vector<std::string> split_command_line(std::string_view line) {
    std::vector<std::string> args;
    std::size_t i = 0;
    const std::size_t n = line.size();
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };

    while (true) {
        while (i < n && is_blank(line[i]))
            ++i;
        if (i >= n)
            break;

        std::string arg;
        bool quoted = false;
        // Quotes can open and close within an argument: a"b c"d gives ab cd. One left open takes
        // the rest of the line.
        while (i < n && (quoted || !is_blank(line[i]))) {
            if (line[i] == '\\') {
                std::size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    // Three backslashes and a quote give one backslash and a literal quote, which
                    // is passed over here so that it does not toggle quoting.
                    if (slashes % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // With an even count the quote is handled below.
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';  // "" inside quotes is one literal quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        // Reached for "" too, which leaves arg empty but still counts as an argument.
        args.push_back(std::move(arg));
    }
    return args;
}

std::string quote_argument(std::string_view arg) {
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(arg);
    std::string quoted = "\"";
    std::size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
        } else if (c == '"') {
            // The n backslashes were copied as they came, so a\"b becomes "a\\\"b", which splits
            // back to one backslash and a literal quote.
            quoted.append(slashes + 1, '\\');  // n given already: 2n + 1 in all
            slashes = 0;
        } else {
            slashes = 0;
        }
        quoted += c;
    }
    // Backslashes before the closing quote are doubled, or they would take it.
    quoted.append(slashes, '\\');
    return quoted + '"';
}

}  // namespace pellix::platform
