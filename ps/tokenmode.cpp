/*
 * Turns a compiled VM file back into PostScript objects. VM_ReadTokenHeader unmasks the string
 * pool and scans each token text through a temporary string stream; PS_token_mode_step then maps
 * the bytes of the body to table entries, pool strings and brackets. Both work on one global set
 * of tables, so a header must be read before its body, and reading another replaces the tables
 * under any body still being scanned. A header that fails leaves the tables empty.
 */
#include "ps/tokenmode.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/scanner.h"
#include "ps/scanner_steps.h"
#include "ps/vm.h"
#include "ps/xalloc.h"

namespace {

// Owns both blocks. A count of 0 also means that no table is loaded, and the step then refuses
// every index.
struct TokenTables {
    PSObject* tokens = nullptr;  // tag "VMToken"
    uint32_t count = 0;
    unsigned char* pool = nullptr;  // tag "VMString"
    uint32_t pool_size = 0;
    uint32_t string_count = 0;
} tables;

// Set when the header ran past the end of the stream.
bool header_truncated = false;

// Bytes read past the end of the stream count as 0xFF; the header is then
// refused as a whole, so a cut file neither allocates by a size made of
// those bytes nor reads on for it.
int header_byte(PSStream* s) {
    int c = s->cur < s->end ? *s->cur++ : PS_getc(s);
    if (c < 0) header_truncated = true;
    return c < 0 ? 0xFF : c;
}

uint32_t pool_offset(uint32_t entry) {
    // Entry 0 follows the two count bytes. Unmasked bytes 0x34, 0x01, 0x02 give 0x010234, as the
    // middle byte holds the highest bits.
    const unsigned char* e = tables.pool + 2 + 3 * entry;
    return static_cast<uint32_t>(e[0] ^ PSTokenMask::POOL_OFFSET) | static_cast<uint32_t>(e[1]) << 16 |
           static_cast<uint32_t>(e[2]) << 8;
}

// Every offset inside the pool and in order: a VM file is input like any
// other and must not make the scanner read outside its memory.
bool pool_is_consistent() {
    if (tables.pool_size < 2) return false;
    tables.string_count = static_cast<uint32_t>(tables.pool[0] ^ PSTokenMask::POOL_COUNT) |
                          static_cast<uint32_t>(tables.pool[1]) << 8;
    uint64_t entries_end = 2 + 3ull * (tables.string_count + 1);
    // The whole offset table must lie in the pool before pool_offset may read from it; two strings
    // need 2 + 3 * 3 = 11 bytes.
    if (entries_end > tables.pool_size) return false;
    // Starting at the end of the table keeps strings from overlapping it. Equal offsets pass,
    // since they mean an empty string.
    uint32_t previous = static_cast<uint32_t>(entries_end);
    for (uint32_t j = 0; j <= tables.string_count; ++j) {
        uint32_t offset = pool_offset(j);
        if (offset < previous || offset > tables.pool_size) return false;
        previous = offset;
    }
    return true;
}

int32_t pool_string(uint32_t number, PSObject* out) {
    if (number >= tables.string_count) {
        std::fprintf(stderr, "Strings Index out of range sInd=%u, sCnt=%u\n", number, tables.string_count);
        return PSE_syntaxerror;
    }
    // number + 1 is a valid entry even for the last string, because the table has a closing
    // offset; the order checked earlier keeps n from going below zero.
    uint32_t from = pool_offset(number), to = pool_offset(number + 1);
    uint32_t n = to - from;
    // Every use gets its own unmasked copy, which does not depend on the pool once the tables are
    // freed. The extra byte is for the NUL, which the length leaves out.
    char* bytes = static_cast<char*>(PS_alloc(n + 1, 1));
    if (!bytes) return PSE_VMerror;
    for (uint32_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(tables.pool[from + i] ^ PSTokenMask::POOL_STRING);
    bytes[n] = '\0';
    *out = PS_make(PS_STRING, n);
    out->value.string = bytes;
    if (PS_AllocMode) out->type |= PS_GLOBAL;
    return 0;
}

}  // namespace

PSScanStep PS_token_mode_step(PSStream* s, PSObject* token, int32_t* error) {
    int b = s->cur < s->end ? *s->cur++ : PS_getc(s);
    // Ending between two tokens is the normal end of the body; ending inside a two-byte index,
    // further down, is a syntax error.
    if (b < 0) return SCAN_END;
    switch (b) {
    case 252:
        *token = PS_make_mark();
        return SCAN_TOKEN;
    case 253:
        *token = PS_make_name(PS_intern("]", 0), true);
        return SCAN_TOKEN;
    case 254:
        return SCAN_OPEN;
    case 255:
        return SCAN_CLOSE;
    default:
        break;
    }
    uint32_t index = static_cast<uint32_t>(b);
    if (b >= 224) {
        int low = s->cur < s->end ? *s->cur++ : PS_getc(s);
        if (low < 0) {
            *error = PSE_syntaxerror;
            return SCAN_ERROR;
        }
        // The bytes 225, 10 give 1 * 256 + 10 = 266; the largest index is 27 * 256 + 255 = 7167.
        index = static_cast<uint32_t>(b - 224) * 256 + static_cast<uint32_t>(low);
    }
    // Guards the division below when no header is loaded.
    if (tables.count == 0) {
        *error = PSE_syntaxerror;
        return SCAN_ERROR;
    }
    // With 10 tokens, index 25 gives kind 2 and entry 5.
    uint32_t kind = index / tables.count, k = index % tables.count;
    switch (kind) {
    case 0:
        *token = tables.tokens[k];
        // Only the copy is changed, so one table entry can serve as executable here and as literal
        // in the next case.
        token->type |= PS_EXEC;
        return SCAN_TOKEN;
    case 1:
        *token = tables.tokens[k];
        token->type &= static_cast<uint8_t>(~PS_EXEC);
        return SCAN_TOKEN;
    case 2:
        *token = tables.tokens[k];
        // The name is looked up while scanning, so the token holds the value of that moment and
        // later definitions do not affect it.
        if (!PS_load(token)) {
            *error = PSE_undefined;
            return SCAN_ERROR;
        }
        return SCAN_TOKEN;
    default:
        *error = pool_string(index - 3 * tables.count, token);
        return *error ? SCAN_ERROR : SCAN_TOKEN;
    }
}

void VM_FreeTokenTables() {
    // xfree reports a null pointer as an error, hence the tests. Clearing the tables afterwards
    // makes a repeated call harmless.
    if (tables.pool) pellix::xfree(tables.pool, "VMString");
    if (tables.tokens) pellix::xfree(tables.tokens, "VMToken");
    tables = TokenTables{};
}

int32_t VM_ReadTokenHeader(PSStream* s) {
    VM_FreeTokenTables();
    header_truncated = false;
    uint32_t pool_size = static_cast<uint32_t>(header_byte(s) ^ PSTokenMask::POOL_SIZE);
    // One statement per byte fixes the order of the reads; several calls within one expression
    // could run in any order.
    pool_size |= static_cast<uint32_t>(header_byte(s)) << 16;
    pool_size |= static_cast<uint32_t>(header_byte(s)) << 8;
    if (pool_size == 0 || header_truncated) return PSE_syntaxerror;
    tables.pool = static_cast<unsigned char*>(pellix::xmalloc(pool_size, "VMString"));
    if (!tables.pool) return PSE_VMerror;
    tables.pool_size = pool_size;
    for (uint32_t i = 0; i < pool_size && !header_truncated; ++i) tables.pool[i] = static_cast<unsigned char>(header_byte(s));
    uint32_t count = static_cast<uint32_t>(header_byte(s) ^ PSTokenMask::TOKEN_COUNT);
    count |= static_cast<uint32_t>(header_byte(s)) << 8;
    // The offsets are checked once here, and pool_string relies on that for every later access.
    if (count == 0 || header_truncated || !pool_is_consistent()) {
        VM_FreeTokenTables();
        return PSE_syntaxerror;
    }
    tables.tokens = static_cast<PSObject*>(pellix::xmalloc(sizeof(PSObject) * count, "VMToken"));
    if (!tables.tokens) {
        VM_FreeTokenTables();
        return PSE_VMerror;
    }
    tables.count = count;
    std::vector<unsigned char> text;
    for (uint32_t i = 0; i < count; ++i) {
        int length = header_byte(s) ^ PSTokenMask::TOKEN_LENGTH;
        text.resize(static_cast<size_t>(length));
        for (int j = 0; j < length; ++j) text[static_cast<size_t>(j)] = static_cast<unsigned char>(header_byte(s) ^ PSTokenMask::TOKEN_TEXT);
        if (header_truncated) {
            VM_FreeTokenTables();
            return PSE_syntaxerror;
        }
        int index;
        int32_t error = PS_stringfile(text.data(), length, &index);
        if (error) {
            VM_FreeTokenTables();
            return error;
        }
        error = PS_token(PS_fileptr(index), &tables.tokens[i], 1);
        // Closed before the error is looked at, so that a failing text gives its stream slot back
        // too. One token per text is taken.
        PS_closefile(index);
        if (error) {
            VM_FreeTokenTables();
            return error;
        }
    }
    return 0;
}
