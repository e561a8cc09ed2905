// The character tables as the scripts see them: string objects over the
// tables themselves, so get reads an entry and put changes it in place.
#include "editor/char_tables.h"
#include "editor/positions.h"
#include "editor/psedit_ops.h"
#include "editor/psedit_tables.h"
#include "editor/spell.h"

namespace {

constexpr uint32_t FULL_TABLE = 65535;  // the "+" tables stop short of the last code

// Builds the string object around storage that already exists: PS_make sets the type and length,
// then the pointer is aimed at the table. Nothing is copied, so the table must outlive each object
// that refers to it.
PSObject bytes_over(uint8_t* table, uint32_t length) {
    PSObject o = PS_make(PS_STRING, length);
    o.value.string = reinterpret_cast<char*>(table);
    return o;
}

// The length counts 16-bit codes, not bytes, so a length of 256 spans 512 bytes of the table.
PSObject codes_over(uint16_t* table, uint32_t length) {
    PSObject o = PS_make(PS_UNICODESTRING, length);
    o.value.unicode = table;
    return o;
}

// These operators take no operands, so only room for the one result is checked; with
// PS_OSTACK_SIZE objects already on the stack the call fails before anything is pushed.
int32_t push_table(const EditCall& c, const PSObject& table) {
    if (int32_t e = c.need_room(0, 1)) return c.fail(e);
    PS_push(table);
    return 0;
}

int32_t catcode_table(const EditCall& c) { return push_table(c, bytes_over(buf_catcodes(), 256)); }
// Wraps the same storage as catcode, so a put through either string shows in the other. The last
// index in reach here is 65534.
int32_t catcode_full(const EditCall& c) { return push_table(c, bytes_over(buf_catcodes(), FULL_TABLE)); }
int32_t catcode_alt(const EditCall& c) { return push_table(c, bytes_over(psedit_altcatcodes(), 256)); }
int32_t uccode(const EditCall& c) { return push_table(c, codes_over(spell_uccode(), 256)); }
int32_t uccode_full(const EditCall& c) { return push_table(c, codes_over(spell_uccode(), FULL_TABLE)); }
int32_t uccode_alt(const EditCall& c) { return push_table(c, codes_over(spell_uccode_8bit(), 256)); }
int32_t lccode(const EditCall& c) { return push_table(c, codes_over(spell_lccode(), 256)); }
int32_t lccode_full(const EditCall& c) { return push_table(c, codes_over(spell_lccode(), FULL_TABLE)); }
int32_t lccode_alt(const EditCall& c) { return push_table(c, codes_over(spell_lccode_8bit(), 256)); }

// 256 byte mappings and, at 256, the encoding mode.
int32_t displaymapping(const EditCall& c) {
    // Taking the length from the array itself keeps the mode entry behind the mappings within the
    // string's bounds.
    return push_table(c, codes_over(buf_displaymapping, sizeof buf_displaymapping / sizeof buf_displaymapping[0]));
}

const PSEditOp table_ops[] = {
    {"uccode", uccode},           {"lccode", lccode},           {"catcode", catcode_table},
    {"displaymapping", displaymapping},
    {"uccode+", uccode_full},     {"uccode-", uccode_alt},      {"lccode+", lccode_full},
    {"lccode-", lccode_alt},      {"catcode+", catcode_full},   {"catcode-", catcode_alt},
};

}  // namespace

// The count is worked out from the array, so a new row needs no other change here.
PSEditGroup PSEdit_TableOps() { return {table_ops, static_cast<int>(sizeof table_ops / sizeof table_ops[0])}; }
