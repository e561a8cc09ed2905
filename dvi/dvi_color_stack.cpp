/*
 * Keeps the colours that nested push and pop specials set, bottom entry first, within fixed limits
 * on entries and bytes. DVI_Color_Special follows one special at a time, while Join and Load turn
 * the whole stack into text and back. Reading or storing the top needs at least one entry, so a
 * pop refuses to take the last one and Load puts one in when the text gave none.
 */
#include "dvi/dvi_color_stack.h"

#include <strings.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_special_args.h"

namespace {

// Bytes the entries take in the shared area, each with its terminator.
int used_bytes(const std::vector<std::string>& entries, size_t count)
{
    // Each entry costs its length plus one, so a lone "Default" takes 8 of the 512 bytes.
    int used = 0;
    for (size_t i = 0; i < count && i < entries.size(); ++i)
        used += static_cast<int>(entries[i].size()) + 1;
    return used;
}

// Puts `text` into the top entry, cut to the room left in the area after
// the entries below it: a colour that does not fit must not spill over.
void store_top(DVI_ColorStack* stack, const std::string& text)
{
    // Only the entries below the top count, since the top's old text is replaced. Pushed over a
    // lone "Default", a text may have 512 - 8 - 1 = 503 characters.
    int room = DVI_COLOR_STACK_BYTES - used_bytes(stack->entries, stack->entries.size() - 1) - 1;
    if (room < 0)
        room = 0;
    if (static_cast<int>(text.size()) > room) {
        DVI_Message("WARNING: Color Stack Overflow");
        stack->entries.back() = text.substr(0, room);
    } else {
        stack->entries.back() = text;
    }
}

}  // namespace

void DVI_Color_Stack_Load(DVI_ColorStack* stack, const std::string& joined)
{
    stack->entries.clear();
    size_t start = 0;
    // An empty piece is an entry too: "a:" gives "a" and "". The first entry that does not fit
    // ends the loop, and all entries after it are dropped with it.
    while (!joined.empty() && start <= joined.size()) {
        size_t colon = joined.find(':', start);
        std::string entry = joined.substr(start, colon == std::string::npos ? std::string::npos
                                                                             : colon - start);
        if (static_cast<int>(stack->entries.size()) >= DVI_COLOR_STACK_ENTRIES
            || used_bytes(stack->entries, stack->entries.size()) + static_cast<int>(entry.size()) + 1
                   > DVI_COLOR_STACK_BYTES)
            break;
        stack->entries.push_back(entry);
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    if (stack->entries.empty())
        stack->entries.push_back("Default");
}

std::string DVI_Color_Stack_Join(const DVI_ColorStack& stack)
{
    std::string joined;
    for (size_t i = 0; i < stack.entries.size(); ++i) {
        if (i)
            joined.push_back(':');
        joined += stack.entries[i];
    }
    return joined;
}

const std::string& DVI_Color_Stack_Top(const DVI_ColorStack& stack)
{
    return stack.entries.back();
}

std::string DVI_Color_Special(DVI_ColorStack* stack, const std::string& argument)
{
    std::string text = Special_Skip_Blanks(argument, 0);
    if (strncasecmp(text.c_str(), "push", 4) == 0) {
        int top = static_cast<int>(stack->entries.size()) - 1;
        int place = used_bytes(stack->entries, stack->entries.size());
        // With 508 bytes used the new entry still has room for 3 characters; at 509 no entry is
        // added and the text replaces the current top.
        if (top < DVI_COLOR_STACK_ENTRIES - 1 && place < DVI_COLOR_STACK_BYTES - 3)
            stack->entries.emplace_back();
        else
            DVI_Message("WARNING: Color Stack Overflow");
        store_top(stack, Special_Skip_Blanks(text, 4));
        return DVI_Color_Stack_Top(*stack);
    }
    if (strncasecmp(text.c_str(), "pop", 3) == 0) {
        if (stack->entries.size() < 2) {
            DVI_Message("WARNING: Color Stack Underflow");
            return "";
        }
        stack->entries.pop_back();
        return DVI_Color_Stack_Top(*stack);
    }
    store_top(stack, text);
    return DVI_Color_Stack_Top(*stack);
}

std::string DVI_Background_Argument(const std::string& text)
{
    // "background" and the one separator character after it.
    constexpr size_t KEYWORD_AND_SEPARATOR = 11;
    // "background" has 10 characters, so a text of 11 ends at the separator.
    if (text.size() <= KEYWORD_AND_SEPARATOR)
        return "";
    return Special_Skip_Blanks(text, KEYWORD_AND_SEPARATOR);
}
