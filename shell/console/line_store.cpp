#include "shell/console/line_store.h"

#include "lokadis/lokadis.h"
#include "shell/console/line_style.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace console {

namespace {

// Byte 0 holds the style; the text follows, NUL-terminated.
constexpr size_t kBufferBytes = LineStore::kWidth + 2;

std::unique_ptr<char[]> EmptyBuffer() {
    auto buffer = std::unique_ptr<char[]>(new (std::nothrow) char[kBufferBytes]);
    if (buffer)
        std::memset(buffer.get(), 0, kBufferBytes);
    return buffer;
}

}  // namespace

LineStore::LineStore() {
    colours.InitColours();
    SetHistory(kDefaultHistory);
}

bool LineStore::PutChar(char c) {
    if (c == '\0')
        return false;
    char* line = Buffer(0);
    const size_t length = std::strlen(line + 1);
    if (c == '\n' || length >= kWidth - 1) {
        const bool error = line[0] == 0 ? (line[0] = char(LineStyle(line + 1, colours))) == kStyleError
                                        : line[0] == kStyleError;
        FinishLine(c);
        return error;
    }
    line[1 + length] = c;
    line[2 + length] = '\0';
    lines_in_use_ = std::max(lines_in_use_, 1);
    if (current_style_ != 0)
        line[0] = char(current_style_);
    ++current_line_changed;
    return false;
}

void LineStore::FinishLine(char next) {
    // The oldest buffer is emptied and becomes line 0; turning the ring
    // moves every other line one index up without copying.
    head_ = (head_ + ring_.size() - 1) % ring_.size();
    char* line = Buffer(0);
    // The new line starts unclassified: a writer's style reaches it with its
    // first character. Handing it the style of the finished line would colour
    // the child's first line after "Run [...]" as the command, and hide an
    // error on it.
    std::memset(line, 0, kBufferBytes);
    lines_in_use_ = std::min(lines_in_use_ + 1, history_);
    if (next != '\n')
        line[1] = next;
    ++lines_completed;
    scroll_bars_need_update = true;
    current_line_changed = next != '\n' ? 1 : 0;
}

bool LineStore::SetHistory(int lines) {
    lines = std::clamp(lines, kMinHistory, kMaxHistory);
    if (lines == history_)
        return true;
    // Lay the ring out afresh with line 0 in slot 0: the newest lines stay.
    std::vector<std::unique_ptr<char[]>> ring;
    try {
        ring.reserve(size_t(lines) + 1);
    } catch (const std::bad_alloc&) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "bytes=%zu, length=%d", (size_t(lines) + 1) * sizeof(void*), lines + 1);
        LKDMessage(nullptr, (std::string("ERROR: Can't allocate buffer index - ") + detail).c_str(), LKD_KIND_ERROR);
        return false;
    }
    const int kept = std::min<int>(lines + 1, int(ring_.size()));
    for (int i = 0; i < kept; ++i)
        ring.push_back(std::move(ring_[(head_ + i) % ring_.size()]));
    bool complete = true;
    while (int(ring.size()) < lines + 1) {
        std::unique_ptr<char[]> buffer = EmptyBuffer();
        if (!buffer) {
            char detail[64];
            std::snprintf(detail, sizeof detail, "bytes=%zu, index=%zu", kBufferBytes, ring.size());
            LKDMessage(nullptr, (std::string("ERROR: Can't allocate buffer pool - ") + detail).c_str(),
                       LKD_KIND_ERROR);
            complete = false;
            break;
        }
        ring.push_back(std::move(buffer));
    }
    ring_ = std::move(ring);
    head_ = 0;
    // Without every buffer the ring is as long as what it holds.
    history_ = int(ring_.size()) - 1;
    lines_in_use_ = std::min(lines_in_use_, history_);
    scroll_bars_need_update = true;
    return complete;
}

int LineStore::StyleOf(int index) {
    char* line = Buffer(index);
    if (line[0] != 0)
        return static_cast<unsigned char>(line[0]);
    if (index == 0) {
        // The line being written: a later character may still make it a
        // warning or an error, so its style is decided when it is finished
        // (PutChar). Until then a copy is classified, and nothing is kept.
        std::string text(line + 1);
        return LineStyle(text.data(), colours);
    }
    line[0] = char(LineStyle(line + 1, colours));
    return static_cast<unsigned char>(line[0]);
}

std::string LineStore::CopyLines(bool last_only, const char* eol) const {
    int oldest = lines_in_use_ - 1;
    if (last_only && lines_in_use_ > 0) {
        const char* newest = Text(0);
        const char* colon = std::strchr(newest, ':');
        if (colon) {
            const size_t prefix = size_t(colon - newest) + 1;
            oldest = 0;
            while (oldest + 1 < lines_in_use_ && std::strncmp(Text(oldest + 1), newest, prefix) == 0)
                ++oldest;
        }
    }
    std::string text;
    for (int i = oldest; i >= 0; --i) {
        text += Text(i);
        text += eol;
    }
    return text;
}

}  // namespace console
