// The ring of the 1,024 newest messages. The index holds the text offsets
// of 1,025 slots, newest first; the last entry is the slot the next post
// takes. Posting rotates the index by one place.
#include "lokadis/attachment.h"
#include "lokadis/internal_log.h"
#include "lokadis/lokadis.h"
#include "lokadis/process_settings.h"
#include "lokadis/store_layout.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace lokadis {
namespace {

// The index, or nullptr when the store has no ring.
uint32_t* message_index(Store& store) {
    LKDOffset index = store.word(kMessageIndex);
    return index ? store.objects<uint32_t>(index, kMessageSlots) : nullptr;
}

// The text of an index entry, or nullptr when the entry is not the text
// of one of the ring's own slots.
char* slot_text(Store& store, LKDOffset entry) {
    LKDOffset slots = message_slots(store.word(kMessageIndex));
    if (entry < slots + 4 || (entry - slots - 4) % kMessageSlotSize != 0 ||
        (entry - slots - 4) / kMessageSlotSize >= kMessageSlots)
        return nullptr;
    return reinterpret_cast<char*>(store.bytes(entry - 4, kMessageSlotSize)) + 4;
}

void compose(char* text, const char* prefix, const char* body) {
    std::size_t used = std::min(std::strlen(prefix), std::size_t(kRingTextLimit));
    std::memcpy(text, prefix, used);
    std::size_t more = std::min(std::strlen(body), kRingTextLimit - used);
    std::memcpy(text + used, body, more);
    text[used + more] = '\0';
    text[kRingTextLimit] = '\0';
}

void set_kind(char* text, int kind) {
    auto* slot = reinterpret_cast<unsigned char*>(text) - 4;
    uint32_t bits = static_cast<uint32_t>(kind);
    if ((bits & 0xFF) == LKD_KIND_COLOUR) {
        slot[0] = static_cast<unsigned char>(bits >> 24);
        slot[1] = static_cast<unsigned char>(bits >> 16);
        slot[2] = static_cast<unsigned char>(bits >> 8);
    }
    slot[3] = static_cast<unsigned char>(bits & 0xFF);
}

// Counters wrap around instead of overflowing.
void count(int32_t& counter) { counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1); }

}  // namespace

void LKDLog(const char* text, const char* arg) {
    std::string line(text ? text : "");
    line.resize(std::min(line.size(), std::size_t(255)));
    if (arg)
        line.append(arg, std::min(std::strlen(arg), 255 - line.size()));
    std::string prefix = "LKD-" + program_name() + ": ";
    LKDMessage(prefix.c_str(), line.c_str(), LKD_KIND_PLAIN);
}

}  // namespace lokadis

using namespace lokadis;

extern "C" LKD_API int LKDMessage(const char* prefix, const char* text, int kind) {
    LockedStore store;
    if (!store)
        return 0;
    uint32_t* index = message_index(*store);
    if (!index)
        return 0;
    char* slot = slot_text(*store, index[kRingCapacity]);
    if (!slot) {
        store.recreate("message index");
        return 0;
    }
    slot[-1] = 0;
    slot[0] = '\0';
    std::memmove(index + 1, index, kRingCapacity * sizeof *index);
    index[0] = store->offset_of(slot);

    uint32_t stored = std::min(store->word(kMessagesStored) + 1, kRingCapacity);
    store->set_word(kMessagesStored, stored);
    auto* counters = reinterpret_cast<LKDMsgCounters*>(store->header() + kMessageCounters);
    counters->stored = static_cast<int32_t>(stored);

    std::string own_prefix;
    if (!prefix)
        own_prefix = program_name();
    compose(slot, prefix ? prefix : own_prefix.c_str(), text ? text : "");
    set_kind(slot, kind);

    if (kind == LKD_KIND_WARNING)
        count(counters->warnings);
    else if (kind == LKD_KIND_ERROR)
        count(counters->errors);
    count(counters->posted);
    return 1;
}

extern "C" LKD_API int LKDGetMessages(const char** out, int max) {
    LockedStore store;
    if (!store || !out || max <= 0)
        return 0;
    uint32_t* index = message_index(*store);
    if (!index)
        return 0;
    int n = static_cast<int>(std::min<uint32_t>(store->word(kMessagesStored), static_cast<uint32_t>(max)));
    for (int i = 0; i < n; ++i) {
        char* text = slot_text(*store, index[i]);
        if (!text) {
            store.recreate("message index");
            return 0;
        }
        text[kRingTextLimit] = '\0';  // the reader's strlen ends inside the slot
        out[i] = text;
    }
    return n;
}

extern "C" LKD_API LKDMsgCounters* LKDMsgInfo(void) {
    Store* store = unlocked_store();
    return store ? reinterpret_cast<LKDMsgCounters*>(store->header() + kMessageCounters) : nullptr;
}
