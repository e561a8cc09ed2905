/*
 * Turns command-line words into a FetchyOptions record. A whole line is first split by
 * SplitCommandWords; ParseCommandWords then applies the words from left to right, so a later word
 * overwrites what an earlier one stored. Problems are gathered as complaint texts and do not stop
 * the loop. Those that would lead to the wrong URL or file also set refused, which nothing here
 * clears again.
 */
#include "apps/fetchy/fetchy_options.h"

#include <charconv>

namespace fetchy {
namespace {

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// A decimal number that is the whole text; false, with `value` kept,
// when it is not one.
template <typename Int>
bool ParseDecimal(std::string_view text, Int& value) {
    Int parsed{};
    // from_chars skips no blanks and stops at the first byte that is not part of the number, so
    // "12x" fails the end check. A number too large for Int fails through ec, and so does a minus
    // sign when Int is unsigned.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return false;
    value = parsed;
    return true;
}

// Stores a value into a field that must not be cut; complains and marks
// the options refused otherwise.
void SetWhole(std::string& field, std::string_view value, std::size_t max, std::string_view word,
              FetchyOptions& options, std::vector<std::string>& complaints) {
    // A value of exactly max bytes still fits: a URL of 512 bytes is stored, one of 513 is refused
    // and the field keeps its old value.
    if (value.size() > max) {
        complaints.push_back("Argument too long: " + std::string(word.substr(0, 64)) + "...\nNothing is downloaded.");
        options.refused = true;
        return;
    }
    field = value;
}

}  // namespace

std::vector<std::string> SplitCommandWords(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        // A NUL ends the line, as it ended the C string it came in.
        if (line[i] == '\0')
            break;
        if (IsSeparator(line[i])) {
            ++i;
            continue;
        }
        const char quote = line[i];
        if (quote == '"' || quote == '\'') {
            // For "a b"c the closing quote is at 4: the word is a b, and the scan resumes at 5, so
            // c becomes a word of its own without a blank between. A missing closing quote takes
            // the rest of the line.
            std::size_t close = line.find(quote, i + 1);
            if (close == std::string_view::npos)
                close = line.size();
            words.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // A quote counts only as the first byte of a word. In -o"a b" it is ordinary text, and the
        // blank splits it into -o"a and b".
        std::size_t end = i;
        while (end < line.size() && !IsSeparator(line[end]))
            ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

void ParseCommandLine(std::string_view line, FetchyOptions& options,
                      const std::function<std::string()>& load_update_settings,
                      std::vector<std::string>& complaints) {
    ParseCommandWords(SplitCommandWords(line), options, load_update_settings, complaints);
}

void ParseCommandWords(std::vector<std::string> words, FetchyOptions& options,
                       const std::function<std::string()>& load_update_settings,
                       std::vector<std::string>& complaints) {
    if (words.empty())
        words.emplace_back("-U");

    for (const std::string& word : words) {
        // An empty word, which a quoted "" gives, also lands here and empties the URL.
        if (word.empty() || word[0] != '-') {
            SetWhole(options.url, word, kMaxUrl, word, options, complaints);
            continue;
        }
        const char letter = word.size() > 1 ? word[1] : '\0';
        // For -s100 the letter is s and the value 100. A lone "-" has no letter, and substr(2)
        // would throw on its single byte, so it starts at 1, gives an empty value and ends up as
        // unknown.
        const std::string_view value = std::string_view(word).substr(word.size() > 1 ? 2 : 1);
        bool understood = true;
        bool number_ok = true;
        switch (letter) {
        case 'o':
            // A blank between -o and the path leaves -o naming no file (the
            // path becomes a URL word): without this the whole download
            // would go nowhere and the run would still end as a success.
            if (value.empty()) {
                complaints.push_back("-o names no file: give the output file joined to it, as -oFILE.\n"
                                     "Nothing is downloaded.");
                options.refused = true;
                break;
            }
            SetWhole(options.output_file, value, kMaxPath, word, options, complaints);
            break;
        case 'l':
            options.label = value.substr(0, kMaxLabel);
            break;
        case 's':
            number_ok = ParseDecimal(value, options.expected_size);
            // -s0 or a negative size parses but demands nothing: the size counts as unknown.
            options.size_required = number_ok && options.expected_size > 0;
            break;
        case 'w':
            number_ok = ParseDecimal(value, options.parent_window);
            break;
        case 'M':
            options.notify_always = true;
            [[fallthrough]];
        case 'm':
            number_ok = ParseDecimal(value, options.notify_id);
            break;
        case 'a':
            options.auto_start = true;
            break;
        case 'n':
            options.cache_writes = false;
            break;
        case 't':
            options.retry_on_failure = true;
            break;
        case 'u':
            // Only the loading matters here; the returned URL is dropped, and -u downloads the URL
            // given as a word.
            load_update_settings();
            options.update_mode = true;
            break;
        // This replaces the label, size, output file and URL set by earlier words, while words
        // after -U can still change them. No word turns update_mode off again.
        case 'U': {
            std::string xref_url = load_update_settings();
            options.update_mode = true;
            options.auto_start = true;
            options.cache_writes = false;
            options.expected_size = kUpdateReplySize;
            options.size_required = false;
            options.output_file.clear();
            options.label = "Checking Updates";
            SetWhole(options.url, xref_url, kMaxUrl, word, options, complaints);
            break;
        }
        default:
            understood = false;
        }
        // These two complaints leave refused alone, so the run goes on with the field as it was:
        // -s12k alone keeps expected_size at 0.
        if (!understood)
            complaints.push_back("Unknown argument: " + word);
        else if (!number_ok)
            complaints.push_back("Not a decimal number: " + word);
    }
}

}  // namespace fetchy
