/*
 * Gives the interpreter character tables whose string objects point straight into static arrays,
 * so a script's put and the C++ accessors work on the same memory. init_tables fills the full-size
 * tables; after that dispatch takes an operator's index, checks it and the stack, and pushes
 * either the instance's name or the view table_object builds. The numbers in the name table tie a
 * name to its case, so both must change together.
 */
#include "apps/sevok/sevok_psedit_family.h"

#include "apps/sevok/sevok_instance.h"
#include "ps/errors.h"
#include "ps/object.h"
#include "ps/opstack.h"

const PSOpName SevokEdit_OpNames[] = {
    {0, "product"}, {1, "uccode"},  {2, "lccode"},   {3, "catcode"},  {4, "uccode+"},
    {5, "uccode-"}, {6, "lccode+"}, {7, "lccode-"},  {8, "catcode+"}, {9, "catcode-"},
    {0, nullptr},
};

namespace {

constexpr uint32_t CODES = 65536;
// The object's length field holds 16 bits: the "+" tables stop short of
// the last code.
constexpr uint32_t FULL = 65535;
constexpr uint32_t SHORT = 256;

uint8_t catcodes[CODES];
uint16_t uccodes[CODES];
uint16_t lccodes[CODES];
// init_tables leaves these three alone, so as static storage they read 0 until something is put
// into them.
uint8_t catcodes_alt[SHORT];
uint16_t uccodes_alt[SHORT];
uint16_t lccodes_alt[SHORT];

// TeX's categories for plain text: letters, the escape, the comment, the
// blanks; everything else is "other".
int init_tables() {
    for (uint32_t i = 0; i < CODES; ++i) {
        catcodes[i] = 12;
        uccodes[i] = lccodes[i] = static_cast<uint16_t>(i);
    }
    // The lower-case index is derived from the capital: for 'A' it is 65 + 97 - 65 = 97.
    for (int c = 'A'; c <= 'Z'; ++c) catcodes[c] = catcodes[c + 'a' - 'A'] = 11;
    catcodes['\\'] = 0;
    catcodes['%'] = 14;
    catcodes[' '] = catcodes['\t'] = 10;
    return 0;
}

PSObject bytes_over(uint8_t* table, uint32_t length) {
    PSObject o = PS_make(PS_STRING | PS_GLOBAL, length);
    o.value.string = reinterpret_cast<char*>(table);
    return o;
}

PSObject codes_over(uint16_t* table, uint32_t length) {
    PSObject o = PS_make(PS_UNICODESTRING | PS_GLOBAL, length);
    o.value.unicode = table;
    return o;
}

// Cases 3 and 8 view the same array at different lengths: a put through "catcode" at 92 is also
// seen through "catcode+". The default serves 9, as dispatch has already handled 0 and refused
// what lies outside 0 to 9.
PSObject table_object(int index) {
    switch (index) {
    case 1: return codes_over(uccodes, SHORT);
    case 2: return codes_over(lccodes, SHORT);
    case 3: return bytes_over(catcodes, SHORT);
    case 4: return codes_over(uccodes, FULL);
    case 5: return codes_over(uccodes_alt, SHORT);
    case 6: return codes_over(lccodes, FULL);
    case 7: return codes_over(lccodes_alt, SHORT);
    case 8: return bytes_over(catcodes, FULL);
    default: return bytes_over(catcodes_alt, SHORT);
    }
}

int32_t dispatch(int index, PSExecFrame* frame, PSObject* op) {
    if (index < 0 || index > 9) return PS_raise(PSE_unregistered, frame, op, PS_ocount);
    // Checked before either push below, since both add one object to the stack.
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_raise(PSE_stackoverflow, frame, op, PS_ocount);
    if (index == 0) {
        // Points at the instance's name, which lives as long as the process.
        PS_push_string(sevok::Current_Instance().frame_name.c_str(), 0);
        return 0;
    }
    PS_push(table_object(index));
    return 0;
}

}  // namespace

PSOpFamily SevokEdit_Family() { return {SevokEdit_OpNames, init_tables, dispatch, nullptr, nullptr, nullptr}; }

uint8_t* SevokEdit_Catcodes() { return catcodes; }
uint16_t* SevokEdit_Uccodes() { return uccodes; }
uint16_t* SevokEdit_Lccodes() { return lccodes; }
