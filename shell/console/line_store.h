// The console's last lines: a ring of fixed-width line buffers, line 0 the
// one being written, line 1 the one before, and so on. The store itself
// locks nothing; its owner guards it (the reader thread writes while the
// window paints).
#pragma once

#include "shell/console/console_colours.h"

#include <memory>
#include <string>
#include <vector>

namespace console {

class LineStore {
public:
    static constexpr int kWidth = 80;  // a line holds kWidth - 1 characters
    static constexpr int kMinHistory = 100;
    static constexpr int kMaxHistory = 10000;
    static constexpr int kDefaultHistory = 1000;

    LineStore();

    // Appends one character; LF or a full line finishes the line. NUL is
    // dropped (it would end the stored text). Returns true when a line of
    // the error style was finished.
    bool PutChar(char c);
    // The style that the following characters give their line (0: classify
    // the line by its text when it is finished).
    void SetCurrentStyle(int style) { current_style_ = style; }

    // Clamps to 100..10,000 and keeps the newest lines. Returns false when
    // memory ran out (the store then keeps the lines it could allocate).
    bool SetHistory(int lines);
    int History() const { return history_; }
    int LinesInUse() const { return lines_in_use_; }

    // Line `index` (0 = newest) of the ring, 0..History().
    const char* Text(int index) const { return Buffer(index) + 1; }
    // The line's style byte; a 0 byte is first classified (which may cut a
    // colour escape out of the text). The line being written (index 0) is
    // classified without keeping the result: its style is fixed when it is
    // finished.
    int StyleOf(int index);

    // Lines from the oldest in use to the newest, each followed by `eol`;
    // with last_only only the newest run of lines that begin like the
    // newest one up to its first ':'.
    std::string CopyLines(bool last_only, const char* eol) const;

    ConsoleColours colours;

    // What the window has to repaint, read and cleared by its timer.
    int lines_completed = 0;
    int current_line_changed = 0;
    bool scroll_bars_need_update = false;

private:
    char* Buffer(int index) const { return ring_[(head_ + index) % ring_.size()].get(); }
    void FinishLine(char next);

    std::vector<std::unique_ptr<char[]>> ring_;  // History() + 1 buffers
    size_t head_ = 0;                            // the ring slot of line 0
    int history_ = 0;
    int lines_in_use_ = 0;
    int current_style_ = 0;
};

}  // namespace console
