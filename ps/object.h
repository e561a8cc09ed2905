// The interpreter's value record and the constructors every module uses.
//
// A PSObject is copied by value between the operand stack, arrays,
// dictionary entries and native code. On x86-64 the value field must hold
// a pointer, so the record is 16 bytes: {type, save byte, 32-bit length,
// 64-bit value}. Nothing persisted depends on this layout; code that needs
// a size takes it from sizeof.
#pragma once

#include <cstdint>
#include <cstring>

// Type numbers live in bits 0-3 of the type byte.
using PSObjectType = uint8_t;
constexpr uint8_t PS_NULL = 0;
constexpr uint8_t PS_BOOLEAN = 1;
constexpr uint8_t PS_MARK = 2;
constexpr uint8_t PS_INTEGER = 3;
constexpr uint8_t PS_REAL = 4;
constexpr uint8_t PS_NAME = 5;
constexpr uint8_t PS_OPERATOR = 6;
constexpr uint8_t PS_STRING = 7;
constexpr uint8_t PS_SAVE = 8;
constexpr uint8_t PS_ARRAY = 9;
constexpr uint8_t PS_DICT = 10;
constexpr uint8_t PS_FILE = 11;
constexpr uint8_t PS_PACKEDARRAY = 12;
constexpr uint8_t PS_UNICODESTRING = 13;
constexpr uint8_t PS_EXTENDED = 14;
// Only in undo records: the key did not exist before the store.
constexpr uint8_t PS_DELETE = 15;

// Attribute bits of the type byte.
constexpr uint8_t PS_TYPE_MASK = 0x0F;
constexpr uint8_t PS_EXEC = 0x10;
constexpr uint8_t PS_NOREAD = 0x20;
constexpr uint8_t PS_NOWRITE = 0x40;
constexpr uint8_t PS_GLOBAL = 0x80;
// Type and executable flag: what the execution loop dispatches on.
constexpr uint8_t PS_DISPATCH_MASK = 0x1F;

struct PSDict;
struct PSObject;

union PSValue {
    int32_t integer;
    float real;
    uint32_t word;      // name id, operator code, file index, boolean
    void* pointer;
    char* string;
    PSObject* array;
    PSDict* dict;
    uint16_t* unicode;
};

struct PSObject {
    uint8_t type;     // type number | attribute bits
    uint8_t save;     // low nibble: creation level; high nibble: level of last store into the slot
    uint16_t reserved;
    uint32_t length;  // element count of strings and arrays; level of a save object
    PSValue value;
};

static_assert(sizeof(PSObject) == 16, "the object record holds a 64-bit value");

inline int PS_typeof(const PSObject& o) { return o.type & PS_TYPE_MASK; }
inline bool PS_isexec(const PSObject& o) { return (o.type & PS_EXEC) != 0; }
inline bool PS_isglobal(const PSObject& o) { return (o.type & PS_GLOBAL) != 0; }

inline PSObject PS_make(uint8_t type, uint32_t length = 0) {
    PSObject o;
    std::memset(&o, 0, sizeof o);
    o.type = type;
    o.length = length;
    return o;
}
inline PSObject PS_make_null() { return PS_make(PS_NULL); }
inline PSObject PS_make_mark() { return PS_make(PS_MARK); }
inline PSObject PS_make_int(int32_t v) { PSObject o = PS_make(PS_INTEGER); o.value.integer = v; return o; }
inline PSObject PS_make_real(float v) { PSObject o = PS_make(PS_REAL); o.value.real = v; return o; }
inline PSObject PS_make_bool(bool v) { PSObject o = PS_make(PS_BOOLEAN); o.value.word = v ? 1 : 0; return o; }
inline PSObject PS_make_name(int32_t id, bool executable) {
    PSObject o = PS_make(static_cast<uint8_t>(PS_NAME | (executable ? PS_EXEC : 0)));
    o.value.word = static_cast<uint32_t>(id);
    return o;
}
// An operator object: family * 256 + index.
inline PSObject PS_make_operator(uint32_t code) {
    PSObject o = PS_make(static_cast<uint8_t>(PS_OPERATOR | PS_EXEC));
    o.value.word = code;
    return o;
}

// Names of the type numbers as the "type" operator reports them; index 16
// is "invalidtype".
extern const char* const PS_TypeNames[17];
