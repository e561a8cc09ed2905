/*
 * Hands out zeroed memory for the editor and decides what happens when there is none. buf_alloc
 * keeps trying through tracked_alloc, asking the installed message box after each failure or,
 * without one, giving up after a few attempts. Blocks go back through buf_free, which uses the
 * same allocation tag.
 */
#include "editor/buf_alloc.h"

#include <cstring>

#include "ps/message.h"
#include "ps/xalloc.h"

namespace {

const char* const kAllocTag = "PSEDIT";
const char* const kRetryCaption = "Can't Allocate memory for. Do you want retry ?";

// Without a GUI nobody can free memory for us; a few retries cover a
// passing shortage, then the operation gives up.
constexpr int kHeadlessRetries = 3;

BufMessageBox message_box = nullptr;
// Negative never forces a failure. With 2, two more attempts go through to xmalloc, then each
// later one fails until the value is set again.
int fail_countdown = -1;

void* tracked_alloc(size_t size) {
    if (fail_countdown == 0) return nullptr;
    if (fail_countdown > 0) --fail_countdown;
    return pellix::xmalloc(size, kAllocTag);
}

}  // namespace

BufMessageBox buf_SetMessageBox(BufMessageBox box) {
    BufMessageBox old = message_box;
    message_box = box;
    return old;
}

int buf_messagebox(const char* text, const char* caption, int yesno, int icon) {
    if (message_box) return message_box(text, caption, yesno, 0, icon);
    PS_Message(caption, text);
    // With nobody to ask, a yes/no question gets 0 and a plain notice gets 1.
    return yesno ? 0 : 1;
}

void buf_FailAllocationsAfter(int n) { fail_countdown = n; }

void* buf_alloc(size_t size, const char* tag) {
    int retries = 0;
    for (;;) {
        void* block = tracked_alloc(size);
        if (block) {
            std::memset(block, 0, size);
            return block;
        }
        if (message_box) {
            // Only the answer 1 means retry.
            if (message_box(tag, kRetryCaption, 1, 0, 1) != 1) return nullptr;
        } else if (++retries > kHeadlessRetries) {
            return nullptr;
        }
    }
}

void buf_free(void* block) {
    if (block) pellix::xfree(block, kAllocTag);
}

char* buf_strdup(const char* text) {
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(buf_alloc(n, "Buffer Name"));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}
