/*
 * Lets writers made for streams fill a font table. TTF_OpenTableFilter ties a new table to a
 * stream slot, flush_into_table moves the buffered bytes over, and detach_table unties the two on
 * closing.
 */
#include "fontconv/convert/ttf_table_filter.h"

#include "ps/errors.h"
#include "ps/stream.h"
#include "ps/vm.h"

namespace {

int flush_into_table(PSStream* s) {
    auto* table = static_cast<TTFTable*>(s->private_data);
    int32_t n = static_cast<int32_t>(s->cur - s->start);
    // After detach_table the pointer is null: the buffer is still emptied, but its bytes go
    // nowhere.
    if (table)
        for (int32_t i = 0; i < n; ++i) TTF_PutByte(table, s->start[i]);
    s->position_base += n;
    s->cur = s->start;
    s->end = s->start + PS_STREAM_BUFFER;
    return 0;
}

int detach_table(PSStream* s) {
    s->private_data = nullptr;
    return 0;
}

}  // namespace

int32_t TTF_OpenTableFilter(uint32_t tag, TTFFont* font, int* slot) {
    int index = PS_newfile("TTFTableEncode");
    if (index < 0) return PSE_limitcheck;
    PSStream* s = PS_fileptr(index);
    s->level = static_cast<int16_t>(PS_SaveLevel());
    TTFTable* table = TTF_AddTable(font, tag);
    // The slot was taken first, so it is given back here when no table can be made.
    if (!table) {
        PS_closefile(index);
        return PSE_limitcheck;
    }
    s->flags = PS_STREAM_NOREAD;
    s->start = s->cur = s->buffer;
    s->end = s->start + PS_STREAM_BUFFER;
    s->position_base = PS_STREAM_BUFFER;
    s->name = const_cast<char*>("TTFTableEncode");
    s->private_data = table;
    s->flush = flush_into_table;
    s->close = detach_table;
    *slot = index;
    return 0;
}
