// Keys and clicks on the preview's pages as the window gets them, and the
// words the pages show, for the tests of editing on the page.
#pragma once

#include <string>

#include <wx/event.h>

struct TextBuffer;

// The word as the preview shows it: the index of its first character in
// the paint's stop points and of the run end after it; the page is turned
// and scrolled until the word is in the window. False when no page has it.
bool reveal(const std::string& word, int* first, int* end);
void mouse(wxEventType type, int x, int y, bool left_down);
void key(wxEventType type, int code, int unicode = 0, bool shift = false, bool ctrl = false);
// A click on the page just after the word's last character (its run
// end), the word revealed first. False when no page has it.
bool click_after(const std::string& word);
std::string buffer_line(const TextBuffer* buffer, int line);
// The physical line of the buffer that holds text, or -1.
int line_with(const TextBuffer* buffer, const std::string& text);
