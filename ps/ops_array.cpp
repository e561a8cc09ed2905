// Array, packed-array and element-access operators, and "forall".
#include <cstring>

#include "ps/content_compat.h"
#include "ps/composite.h"
#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/store_gate.h"
#include "ps/scanner.h"
#include "ps/vm.h"

namespace {

// The largest count that "array" and "packedarray" take. It is tested before allocation, so 262145
// gives "rangecheck" and not "VMerror".
constexpr int32_t MAX_COUNT = 262144;

// An array object made of the n objects from position first, in the
// current mode; 0 or an error id.
int32_t collect(int first, int n, PSObject* out) {
    // In global mode every element must pass the global check, and this is settled before the
    // array is allocated. The operands are only read here; the caller removes them after success,
    // so a failure leaves the stack whole.
    if (PS_AllocMode)
        for (int i = 0; i < n; ++i)
            if (!PS_gcheck(PS_ostack[first + i])) return PSE_invalidaccess;
    PSObject array = PS_newarray(static_cast<uint32_t>(n));
    // A null element pointer means failure only when elements were asked for; an empty array may
    // have none.
    if (n > 0 && !array.value.array) return PSE_VMerror;
    uint8_t level = static_cast<uint8_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    for (int i = 0; i < n; ++i) {
        PSObject& e = array.value.array[i];
        e = PS_ostack[first + i];
        // The low four bits of save stay and the upper four take the current save level, 0 in
        // global mode: 0x12 stored at level 3 becomes 0x32.
        e.save = static_cast<uint8_t>((e.save & 0x0F) | level << 4);
    }
    *out = array;
    return 0;
}

// A dictionary object without a dictionary is refused here because OP_forall reads its length
// without another test.
bool is_forall_container(const PSObject& o) {
    switch (PS_typeof(o)) {
    case PS_ARRAY:
    case PS_PACKEDARRAY:
    case PS_STRING:
    case PS_UNICODESTRING:
        return true;
    case PS_DICT:
    case PS_EXTENDED:
        return o.value.dict != nullptr;
    default:
        return false;
    }
}

// A dictionary key as the object "forall" pushes for it.
PSObject key_object(PSKey key) {
    // Integer and boolean keys are recognised first; whatever is left is taken as a name number.
    if (PS_key_is_int(key)) return PS_make_int(PS_key_int(key));
    if (key == PS_boolkey(true)) return PS_make_bool(true);
    if (key == PS_boolkey(false)) return PS_make_bool(false);
    return PS_make_name(static_cast<int32_t>(key), false);
}

// A dictionary key from a get/put operand: name, integer, boolean, string
// or real; mode as PS_intern (1: the text of a string or real is interned).
bool dict_key(const PSObject& o, int mode, PSKey* key) {
    if (PS_typeof(o) == PS_REAL) {
        *key = PS_keyname(o, mode);
        // The key is set even on failure, because callers pass it to PS_keyerror to choose the
        // error.
        return *key != PS_NAME_POOL_FULL;
    }
    bool ok;
    *key = PS_objectkey(o, mode, &ok);
    return ok;
}

// Shared by "put" and "forceput"; checks selects the checked stores. The operands are dropped only
// at the end, so every failure leaves all three in place.
int32_t put_common(PSOpCall& call, bool checks) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top(2))) return PS_fail(call, PSE_invalidaccess);
    // These are references into the operand stack, valid because nothing is pushed or popped until
    // the store is done.
    PSObject& container = PS_top(2);
    const PSObject& key = PS_top(1);
    const PSObject& value = PS_top();
    switch (PS_typeof(container)) {
    case PS_DICT:
    case PS_EXTENDED: {
        PSDict* dict = container.value.dict;
        if (!dict) return PS_fail(call, PSE_typecheck);
        PSKey k;
        if (!dict_key(key, 1, &k)) return PS_fail(call, PS_keyerror(k));
        // The unchecked store reports just success or failure, and its failure is raised as
        // "dictfull".
        if (int32_t error = checks ? PS_DictStore(dict, k, value) : (PS_def(dict, k, value) ? 0 : PSE_dictfull))
            return PS_fail(call, error);
        break;
    }
    // Packed arrays have no case here and give "typecheck", even for "forceput".
    case PS_ARRAY: {
        if (PS_typeof(key) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
        const int64_t index = key.value.integer;
        // The index is not tested here; the error of the store function is passed on.
        if (int32_t e = checks ? PS_ArrayStore(container, index, value) : PS_arrayput(container, index, value))
            return PS_fail(call, e);
        break;
    }
    case PS_STRING:
    case PS_UNICODESTRING: {
        if (PS_typeof(key) != PS_INTEGER || PS_typeof(value) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
        if (checks && (container.type & PS_NOWRITE)) return PS_fail(call, PSE_invalidaccess);
        int32_t i = key.value.integer;
        if (i < 0 || static_cast<uint32_t>(i) >= container.length) return PS_fail(call, PSE_rangecheck);
        // Called before the characters change, so an error from it leaves the string as it was.
        if (int32_t e = PS_stringchange(container, static_cast<uint32_t>(i), 1)) return PS_fail(call, e);
        // The value is cut to the width of an element rather than refused: 321 is stored in a byte
        // string as 65, and 65601 in a unicode string as 65.
        if (PS_typeof(container) == PS_STRING)
            container.value.string[i] = static_cast<char>(value.value.integer);
        else
            container.value.unicode[i] = static_cast<uint16_t>(value.value.integer);
        break;
    }
    default:
        return PS_fail(call, PSE_typecheck);
    }
    PS_ocount -= 3;
    return 0;
}

}  // namespace

// n array array
int32_t OP_array(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    if (n < 0 || n > MAX_COUNT) return PS_fail(call, PSE_rangecheck);
    PSObject array = PS_newarray(static_cast<uint32_t>(n));
    if (n > 0 && !array.value.array) return PS_fail(call, PSE_VMerror);
    // The array takes the slot of its count, so no room check is needed.
    PS_top() = array;
    return 0;
}

// mark obj1 .. objn ] array
int32_t OP_endarray(PSOpCall& call) {
    int mark = PS_findmark();
    if (mark < 0) return PS_fail(call, PSE_unmatchedmark);
    PSObject array;
    // With the mark at position 2 and 6 objects on the stack, the 3 objects from position 3 are
    // collected. A mark on top gives an empty array.
    if (int32_t e = collect(mark + 1, PS_ocount - mark - 1, &array)) return PS_fail(call, e);
    // Keeps the mark's own slot, which the array then overwrites.
    PS_ocount = mark + 1;
    PS_top() = array;
    return 0;
}

// obj1 .. objn n packedarray packedarray
int32_t OP_packedarray(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    int32_t n = PS_top().value.integer;
    if (n < 0 || n > MAX_COUNT) return PS_fail(call, PSE_rangecheck);
    // The count operand itself is not one of the elements.
    if (n > PS_ocount - 1) return PS_fail(call, PSE_stackunderflow);
    PSObject array;
    // With 5 objects on the stack and n = 3 the elements start at position 1, where the result
    // goes too.
    int first = PS_ocount - 1 - n;
    if (int32_t e = collect(first, n, &array)) return PS_fail(call, e);
    // Of the new array's type only the global bit is kept. The write lock is added after collect
    // has filled the elements.
    array.type = static_cast<uint8_t>((array.type & PS_GLOBAL) | PS_PACKEDARRAY | PS_NOWRITE);
    PS_ocount = first + 1;
    PS_top() = array;
    return 0;
}

// obj length n
int32_t OP_length(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top())) return PS_fail(call, PSE_invalidaccess);
    const PSObject& o = PS_top();
    int32_t n;
    switch (PS_typeof(o)) {
    case PS_DICT:
    case PS_EXTENDED:
        if (!o.value.dict) return PS_fail(call, PSE_typecheck);
        // The entries in use, not the maxlength.
        n = o.value.dict->length;
        break;
    case PS_ARRAY:
    case PS_PACKEDARRAY:
    case PS_STRING:
    case PS_UNICODESTRING:
        n = static_cast<int32_t>(o.length);
        break;
    case PS_NAME: {
        size_t size;
        PS_nametext(static_cast<int32_t>(o.value.word), &size);
        n = static_cast<int32_t>(size);
        break;
    }
    case PS_INTEGER:
    case PS_REAL:
        // A number object with a nonzero length is a vector of numbers, which OP_get can index; a
        // plain number has length 0 and no length to report.
        if (o.length == 0) return PS_fail(call, PSE_typecheck);
        n = static_cast<int32_t>(o.length);
        break;
    default:
        return PS_fail(call, PSE_typecheck);
    }
    PS_top() = PS_make_int(n);
    return 0;
}

// container key get value
int32_t OP_get(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top(1))) return PS_fail(call, PSE_invalidaccess);
    const PSObject& c = PS_top(1);
    const PSObject& key = PS_top();
    PSObject result;
    if (PS_is_dictlike(c)) {
        PSKey k;
        if (!dict_key(key, 1, &k)) return PS_fail(call, PS_keyerror(k));
        PS_dictread(c.value.dict);
        const PSObject* found = PS_lookup(c.value.dict, k);
        if (!found) return PS_fail(call, PSE_undefined);
        // A copy, so that PS_ContentValue works on the result and not on the stored entry.
        result = *found;
        PS_ContentValue(&result);
    } else {
        int t = PS_typeof(c);
        // For a vector, value.pointer leads to length integers or floats.
        bool vector = (t == PS_INTEGER || t == PS_REAL) && c.length != 0;
        if (t != PS_ARRAY && t != PS_PACKEDARRAY && t != PS_STRING && t != PS_UNICODESTRING && !vector)
            return PS_fail(call, PSE_typecheck);
        if (PS_typeof(key) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
        int32_t i = key.value.integer;
        if (i < 0 || static_cast<uint32_t>(i) >= c.length) return PS_fail(call, PSE_rangecheck);
        // Read as unsigned, so byte 0xE9 gives 233 and not a negative number.
        if (t == PS_STRING) result = PS_make_int(static_cast<unsigned char>(c.value.string[i]));
        else if (t == PS_UNICODESTRING) result = PS_make_int(c.value.unicode[i]);
        else if (t == PS_INTEGER) result = PS_make_int(static_cast<const int32_t*>(c.value.pointer)[i]);
        else if (t == PS_REAL) result = PS_make_real(static_cast<const float*>(c.value.pointer)[i]);
        else result = c.value.array[i];
    }
    // The container and key are references to the slots given up here, which is why the result was
    // built in a local first.
    --PS_ocount;
    PS_top() = result;
    return 0;
}

// container key value put -
int32_t OP_put(PSOpCall& call) { return put_common(call, true); }

// the same without access and global checks, for the kernel's own file
int32_t OP_forceput(PSOpCall& call) { return put_common(call, false); }

// container index count getinterval sub
int32_t OP_getinterval(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    // A copy, so moving its pointer below leaves the original object alone.
    PSObject c = PS_top(2);
    int t = PS_typeof(c);
    if (t != PS_ARRAY && t != PS_PACKEDARRAY && t != PS_STRING && t != PS_UNICODESTRING)
        return PS_fail(call, PSE_typecheck);
    if (PS_typeof(PS_top(1)) != PS_INTEGER || PS_typeof(PS_top()) != PS_INTEGER)
        return PS_fail(call, PSE_typecheck);
    // In 64 bits index + count cannot wrap, even with both at 2147483647. A count of 0 is allowed
    // up to index == length.
    int64_t index = PS_top(1).value.integer, count = PS_top().value.integer;
    if (index < 0 || count < 0 || index + count > c.length) return PS_fail(call, PSE_rangecheck);
    // The result shares storage with the container, so a store through either shows in both. Index
    // 2 and count 3 of "abcdef" give "cde".
    if (t == PS_STRING) c.value.string += index;
    else if (t == PS_UNICODESTRING) c.value.unicode += index;
    else c.value.array += index;
    c.length = static_cast<uint32_t>(count);
    PS_ocount -= 2;
    PS_top() = c;
    return 0;
}

// dest index source putinterval -: every element through PS_arrayput, so
// that restore can take the stores back
int32_t OP_putinterval(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    const PSObject dest = PS_top(2);
    const PSObject source = PS_top();
    int t = PS_typeof(dest);
    int st = PS_typeof(source);
    // A packed array may be the source for an array but is never a destination.
    bool same = t == st || (t == PS_ARRAY && st == PS_PACKEDARRAY);
    if ((t != PS_ARRAY && t != PS_STRING && t != PS_UNICODESTRING) || !same) return PS_fail(call, PSE_typecheck);
    if (PS_typeof(PS_top(1)) != PS_INTEGER) return PS_fail(call, PSE_typecheck);
    if (dest.type & PS_NOWRITE) return PS_fail(call, PSE_invalidaccess);
    const int64_t index = PS_top(1).value.integer;
    // The source has to fit whole: 3 elements at index 4 of a 6-element destination would end at 7
    // and give "rangecheck".
    if (index < 0 || index + source.length > dest.length) return PS_fail(call, PSE_rangecheck);
    if (t != PS_ARRAY)
        if (int32_t e = PS_stringchange(dest, static_cast<uint32_t>(index), source.length)) return PS_fail(call, e);
    if (t == PS_STRING) {
        // Source and destination may be intervals of one string, so the copy has to allow overlap.
        std::memmove(dest.value.string + index, source.value.string, source.length);
    } else if (t == PS_UNICODESTRING) {
        std::memmove(dest.value.unicode + index, source.value.unicode, source.length * sizeof(uint16_t));
    } else {
        // Every element is checked before the first is stored, so a refused one leaves the
        // destination unchanged.
        for (uint32_t i = 0; i < source.length; ++i)
            if (int32_t e = PS_ArrayStoreCheck(dest, source.value.array[i])) return PS_fail(call, e);
        // Guards overlapping intervals of one array. Storing the first three elements of [a b c d]
        // at index 1 must give [a a b c]; going forwards would overwrite b before it was read, so
        // the copy starts at the last element.
        bool backwards = dest.value.array + index > source.value.array;
        for (uint32_t k = 0; k < source.length; ++k) {
            uint32_t i = backwards ? source.length - 1 - k : k;
            if (int32_t e = PS_arrayput(dest, index + i, source.value.array[i])) return PS_fail(call, e);
        }
    }
    PS_ocount -= 3;
    return 0;
}

// array aload obj1 .. objn array
int32_t OP_aload(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject a = PS_top();
    if (!PS_is_arraylike(a)) return PS_fail(call, PSE_typecheck);
    // The stack ends with PS_ocount + length objects, because the array is popped first and pushed
    // again last. The sum is made in 64 bits so that a large length cannot wrap.
    if (static_cast<int64_t>(PS_ocount) + a.length >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    // The first element overwrites the array's slot; the copy in a is what gets pushed at the end.
    --PS_ocount;
    for (uint32_t i = 0; i < a.length; ++i) PS_ostack[PS_ocount++] = a.value.array[i];
    PS_ostack[PS_ocount++] = a;
    return 0;
}

// obj1 .. objn array astore array
int32_t OP_astore(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    PSObject a = PS_top();
    if (PS_typeof(a) != PS_ARRAY) return PS_fail(call, PSE_typecheck);
    int n = static_cast<int>(a.length);
    if (n > PS_ocount - 1) return PS_fail(call, PSE_stackunderflow);
    if (a.type & PS_NOWRITE) return PS_fail(call, PSE_invalidaccess);
    // The first object goes to element 0. With 3 objects and a 3-element array on top, first is 0
    // and the array ends up alone in that slot.
    int first = PS_ocount - 1 - n;
    // Checks all objects before storing, as OP_putinterval does, so a refusal changes nothing.
    for (int i = 0; i < n; ++i)
        if (int32_t e = PS_ArrayStoreCheck(a, PS_ostack[first + i])) return PS_fail(call, e);
    for (int i = 0; i < n; ++i)
        if (int32_t e = PS_arrayput(a, i, PS_ostack[first + i])) return PS_fail(call, e);
    PS_ocount = first + 1;
    PS_top() = a;
    return 0;
}

// container proc forall -
int32_t OP_forall(PSOpCall& call) {
    if (PS_ocount < 2) return PS_fail(call, PSE_stackunderflow);
    if (PS_is_freed(PS_top(1))) return PS_fail(call, PSE_invalidaccess);
    // Both are copies, because the operands are popped before the loop and the procedure may reuse
    // their slots.
    const PSObject proc = PS_top();
    const PSObject c = PS_top(1);
    if (!PS_is_procedure(proc) || !is_forall_container(c)) return PS_fail(call, PSE_typecheck);
    PS_ocount -= 2;
    const int t = PS_typeof(c);
    // The number of passes is fixed here, so entries the procedure adds do not lengthen the loop.
    // An empty container never runs the procedure.
    const int32_t n = (t == PS_DICT || t == PS_EXTENDED) ? c.value.dict->length : static_cast<int32_t>(c.length);
    int32_t result = 0;
    for (int32_t i = 0; i < n; ++i) {
        // Leaves room for the key and value of a dictionary entry. It is tested on each pass
        // because the procedure may leave objects on the stack.
        if (PS_ocount + 2 >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
        switch (t) {
        case PS_STRING:
            PS_ostack[PS_ocount++] = PS_make_int(static_cast<unsigned char>(c.value.string[i]));
            break;
        case PS_UNICODESTRING:
            PS_ostack[PS_ocount++] = PS_make_int(c.value.unicode[i]);
            break;
        case PS_DICT:
        case PS_EXTENDED: {
            PSDict* d = c.value.dict;
            if (i >= d->length) return 0;  // the body removed entries
            // Looked up again on each pass, since the procedure may have changed the dictionary,
            // and copied before the pushes. The key goes below the value.
            PSDictEntry entry = PS_dictinorder(d)[i];
            PS_ostack[PS_ocount++] = key_object(entry.key);
            PS_ostack[PS_ocount++] = entry.value;
            break;
        }
        default:
            PS_ostack[PS_ocount++] = c.value.array[i];
        }
        // True ends the loop early, with result already set to what "forall" returns.
        if (PS_loopbody(PS_exec(proc.value.array, static_cast<int>(proc.length), call.frame), &result,
                        PSE_invalidexit))
            return result;
    }
    return 0;
}

// bool setpacking -
int32_t OP_setpacking(PSOpCall& call) {
    if (PS_ocount < 1) return PS_fail(call, PSE_stackunderflow);
    if (PS_typeof(PS_top()) != PS_BOOLEAN) return PS_fail(call, PSE_typecheck);
    // A global flag; among these operators only "currentpacking" reads it, so "]" makes its array
    // the same way whatever it says.
    PS_Packing = PS_top().value.word != 0;
    --PS_ocount;
    return 0;
}

// - currentpacking bool
int32_t OP_currentpacking(PSOpCall& call) {
    if (PS_ocount >= PS_OSTACK_SIZE) return PS_fail(call, PSE_stackoverflow);
    PS_ostack[PS_ocount++] = PS_make_bool(PS_Packing != 0);
    return 0;
}
