#include "dvi/dvi_message.h"

#include <cstdint>
#include <cstdio>
#include <map>

int DVI_Trace = 0;

namespace {

void print_to_stderr(const std::string& text, void*)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

DVI_Message_Sink current_sink = print_to_stderr;
void* current_context = nullptr;

// How many times each kind of warning and error came since the last
// summary. Past kKinds kinds, the rest share one count: a document
// cannot grow the table without end either.
constexpr size_t kKinds = 512;
const std::string kOtherKinds = "WARNING: other warnings and errors";
std::map<std::string, uint64_t> times_told;

bool counted(const std::string& text)
{
    return text.rfind("ERROR", 0) == 0 || text.rfind("WARNING", 0) == 0;
}

std::string kind_of(const std::string& text)
{
    const size_t first = text.find(": ");
    const size_t second = first == std::string::npos ? first : text.find(": ", first + 2);
    std::string kind = text.substr(0, second);
    if (times_told.size() >= kKinds && !times_told.count(kind))
        return kOtherKinds;
    return kind;
}

bool power_of_ten(uint64_t n)
{
    while (n >= 10 && n % 10 == 0)
        n /= 10;
    return n == 1;
}

void tell(const std::string& text)
{
    current_sink(text, current_context);
}

// The message itself while few of its kind came, else only its count.
bool shown(const std::string& text)
{
    if (!counted(text))
        return true;
    const std::string kind = kind_of(text);
    const uint64_t n = ++times_told[kind];
    if (n <= DVI_MESSAGES_SHOWN)
        return true;
    if (n == DVI_MESSAGES_SHOWN + 1 || power_of_ten(n))
        tell(DVI_Printable(kind) + " (" + std::to_string(n) + " times so far; further ones are counted, not shown)");
    return false;
}

}  // namespace

void DVI_Set_Message_Sink(DVI_Message_Sink sink, void* context,
                          DVI_Message_Sink* previous_sink, void** previous_context)
{
    if (previous_sink)
        *previous_sink = current_sink;
    if (previous_context)
        *previous_context = current_context;
    current_sink = sink ? sink : print_to_stderr;
    current_context = sink ? context : nullptr;
}

std::string DVI_Printable(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

void DVI_Message_Summary()
{
    for (const auto& [kind, n] : times_told)
        if (n > DVI_MESSAGES_SHOWN)
            tell(DVI_Printable(kind) + " (" + std::to_string(n) + " times in all)");
    times_told.clear();
}

void DVI_Message(const std::string& text)
{
    if (!shown(text))
        return;
    // The line end the message was written with is its own, not document text.
    if (!text.empty() && text.back() == '\n') {
        current_sink(DVI_Printable(text.substr(0, text.size() - 1)) + "\n", current_context);
        return;
    }
    current_sink(DVI_Printable(text), current_context);
}
