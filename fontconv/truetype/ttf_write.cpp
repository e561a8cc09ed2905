// The font file writer: table directory, padding and checksums.
#include "fontconv/truetype/ttf_write.h"

#include "fontconv/truetype/ttf_tables.h"
#include "ps/message.h"
#include "ps/stream.h"

namespace {

// Turns the table list of a built font into one font file on a stream. Sorting comes first,
// because the directory lists tables in the order they are written; padding and per-table
// checksums come next, since the offsets and the file sum depend on them. The directory is built
// in a temporary table, then the head table is patched so that the whole file adds up to
// TTF_FILE_CHECKSUM. Bytes go out only after that, so an early failure leaves the stream
// untouched.
void Step(const char* name) {
    if (TTF_Verbosity & 4) PS_Message("MakeTTF: ", name);
}

void SortByTag(TTFFont* font) {
    for (int i = 0; i + 1 < font->tableCount; ++i) {
        int least = i;
        for (int j = i + 1; j < font->tableCount; ++j)
            if (font->tables[j]->tag < font->tables[least]->tag) least = j;
        TTFTable* swap = font->tables[i];
        font->tables[i] = font->tables[least];
        font->tables[least] = swap;
    }
}

// A table with no body or no bytes counts as written, so it does not stop the dump.
bool WriteBytes(PSStream* out, const TTFTable* t) {
    return !t->body || t->length == 0 || PS_write(out, reinterpret_cast<const char*>(t->body), int(t->length)) == 0;
}

}  // namespace

int MakeTTF_Write(TTFFont* font, PSStream* out) {
    Step("Sort table list.");
    SortByTag(font);
    TTFTable* head = font->slots[TTF_SLOT_HEAD];
    if (head && !head->body) {
        char tag[5];
        PS_Message("ERROR MakeTTF: Bodyless table ", TTF_TagText(head->tag, tag));
        PS_Message("MakeTTF: ", "Bodyless `head' table.");
        return 1;
    }

    Step("Align all tables on 4 bytes and calculate CheckSum's");
    for (int i = 0; i < font->tableCount; ++i) {
        TTFTable* t = font->tables[i];
        // Padding changes length, so aux keeps the unpadded length for the directory. A table of
        // 54 bytes gets two zeros: aux stays 54 while length becomes 56.
        t->aux = t->length;
        if (t->body)
            while (t->length % 4) TTF_PutByte(t, 0);
        t->checkSum = t->body ? TTF_CalcCheckSum(t->body, t->length, true) : 0;
    }

    Step("Create virtual table for directory");
    TTFTable* directory = TTF_NewTable(0);
    if (!directory || !directory->body) {
        TTF_FreeTable(directory);
        return 1;
    }
    uint32_t count = uint32_t(font->tableCount);
    TTFSearchFields search = TTF_SearchFields(count, 16);
    TTF_PutULong(directory, font->sfntVersion);
    TTF_PutUShort(directory, count);
    TTF_PutUShort(directory, search.searchRange);
    TTF_PutUShort(directory, search.entrySelector);
    TTF_PutUShort(directory, search.rangeShift);

    Step("Dump Table directory now, I will Sort it.");
    // Table data starts after the 12-byte header and one 16-byte entry per table: with 9 tables,
    // at 12 + 144 = 156.
    uint32_t offset = 12 + 16 * count;
    for (int i = 0; i < font->tableCount; ++i) {
        TTFTable* t = font->tables[i];
        t->offset = offset;
        TTF_PutULong(directory, t->tag);
        TTF_PutULong(directory, t->checkSum);
        TTF_PutULong(directory, offset);
        TTF_PutULong(directory, t->aux);
        offset += t->length;
    }

    Step("Calculate Accumulative CheckSum\n");
    if (head && head->length >= TTF_HEAD_CHECKSUM_ADJUSTMENT + 4) {
        TTF_PatchULong(head, TTF_HEAD_CHECKSUM_ADJUSTMENT, 0);
        head->checkSum = TTF_CalcCheckSum(head->body, head->length, true);
        // The directory entry of head carries the checksum taken with the
        // adjustment at 0, as the format defines it.
        for (int i = 0; i < font->tableCount; ++i)
            if (font->tables[i] == head) TTF_PatchULong(directory, 12 + 16 * uint32_t(i) + 4, head->checkSum);
        // The directory must already hold head's final checksum here. Passing true starts the sum
        // and false carries it on through the tables.
        uint32_t sum = TTF_CalcCheckSum(directory->body, directory->length, true);
        for (int i = 0; i < font->tableCount; ++i)
            if (font->tables[i]->body) sum = TTF_CalcCheckSum(font->tables[i]->body, font->tables[i]->length, false);
        // Unsigned wrap-around makes this work: the field counted as 0 in sum, so putting in the
        // difference raises the file's total to exactly the constant.
        TTF_PatchULong(head, TTF_HEAD_CHECKSUM_ADJUSTMENT, TTF_FILE_CHECKSUM - sum);
    } else {
        PS_Message("TTF-WARNING: ", "There is no `head' table");
    }

    Step("Dump ALL Tables into file.");
    bool written = WriteBytes(out, directory);
    for (int i = 0; written && i < font->tableCount; ++i) written = WriteBytes(out, font->tables[i]);
    TTF_FreeTable(directory);
    if (!written) {
        PS_Message("ERROR MakeTTF: ", "Can't write the font file");
        return 1;
    }
    Step("End of Dump.");
    return 0;
}
