#include "writers/pdfwrite_prolog.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/kernel.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

// The writer's procedures, taken before documents run.
PSDict* procedures = nullptr;

// Procedures nest far less deeply in any prolog; a deeper one is cut off
// read-only at this depth all the same, since its array is marked first.
constexpr int SEAL_DEPTH = 64;

void drop_to(int count) {
    if (PS_ocount > count) PS_ocount = count;
}

bool has_prefix(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool writer_name(const char* text) {
    return has_prefix(text, "PDF.") || has_prefix(text, "PDFWrite.") || has_prefix(text, "PSWrite.");
}

bool takes_value(const PSObject& value) {
    const int type = PS_typeof(value);
    return type == PS_ARRAY || type == PS_PACKEDARRAY || type == PS_STRING || type == PS_DICT;
}

// Makes an array and what it holds read-only in place: the object stored
// where content could fetch it and every array and string inside.
void seal(PSObject* object, std::unordered_set<const void*>* seen, int depth) {
    const int type = PS_typeof(*object);
    if (type == PS_STRING) object->type |= PS_NOWRITE;
    if (type != PS_ARRAY) return;
    object->type |= PS_NOWRITE;
    if (depth >= SEAL_DEPTH || !seen->insert(object->value.array).second) return;
    for (uint32_t i = 0; i < object->length; ++i) seal(&object->value.array[i], seen, depth + 1);
}

struct Taken {
    PSKey key;
    PSObject* value;
};

void collect(PSDict* dict, bool from_internaldict, std::vector<Taken>* taken) {
    PS_dictinorder(dict);
    for (int i = 0; i < dict->length; ++i) {
        PSDictEntry& entry = dict->entries[i];
        if (PS_key_is_int(entry.key) || !takes_value(entry.value)) continue;
        const char* text = PS_namestring(static_cast<int32_t>(entry.key));
        if (!text || !(from_internaldict ? has_prefix(text, "PDFWrite_") && PS_typeof(entry.value) == PS_ARRAY
                                         : writer_name(text)))
            continue;
        // A later (higher) definition of the same name replaces an earlier one.
        bool replaced = false;
        for (Taken& t : *taken)
            if (t.key == entry.key) {
                t.value = &entry.value;
                replaced = true;
            }
        if (!replaced) taken->push_back({entry.key, &entry.value});
    }
}

const PSObject* find_procedure(const char* name) {
    if (!procedures) return nullptr;
    const int32_t id = PS_intern(name, -1);
    return id < 0 ? nullptr : PS_lookup(procedures, id);
}

// Runs the procedure with the table on top of the dictionary stack; the
// stack is the caller's again afterwards, whatever the procedure began or
// ended.
int32_t run(const PSObject& procedure, const char* name) {
    const std::vector<PSDict*> dictionaries(PS_dictstack, PS_dictstack + PS_dictcount);
    int32_t error = PS_begin(procedures);
    if (!error) error = PS_execobject(procedure, nullptr);
    std::copy(dictionaries.begin(), dictionaries.end(), PS_dictstack);
    PS_dictcount = static_cast<int>(dictionaries.size());
    PS_DictStackChanged();
    if (error) {
        PS_Message((std::string(name) + " ERROR: ").c_str(), "");
        PS_handleerror(error);
    }
    return error;
}

const PSObject* missed(const char* name, int base) {
    PS_Message("PDFWrite ERROR: ", (std::string("missed ") + name).c_str());
    drop_to(base);
    return nullptr;
}

}  // namespace

bool PDFWrite_TakeProcedures() {
    std::vector<Taken> taken;
    for (int i = 0; i < PS_dictcount; ++i) collect(PS_dictstack[i], false, &taken);
    if (PS_internaldict) collect(PS_internaldict, true, &taken);
    if (procedures) PS_freedict(procedures);
    procedures = nullptr;
    if (taken.empty()) {
        PS_Message("PDFWrite ERROR: ", "no procedures to take");
        return false;
    }
    procedures = PS_newdynadict(static_cast<int32_t>(taken.size()));
    if (!procedures) return false;
    std::unordered_set<const void*> seen;
    for (Taken& t : taken) {
        seal(t.value, &seen, 0);
        PS_def(procedures, t.key, *t.value);
    }
    procedures->flags |= PS_DICT_NOWRITE;
    return true;
}

void PDFWrite_RunInternal(const char* name, int pushed) {
    const int base = PS_ocount - pushed;
    const PSObject* procedure = find_procedure(name);
    if (!procedure) {
        missed(name, base);
        return;
    }
    if (run(*procedure, name)) {
        drop_to(base);
        return;
    }
    if (PS_ocount > base) {
        drop_to(base);
        PS_Message((std::string(name) + " WARNING: ").c_str(), "Garbage on stack was removed");
    } else if (PS_ocount < base) {
        PS_Message((std::string(name) + " ERROR: ").c_str(), "Operand Stack underfull");
    }
}

bool PDFWrite_RunNamed(const char* name, int pushed) {
    const int base = PS_ocount - pushed;
    const PSObject* procedure = find_procedure(name);
    if (!procedure) {
        missed(name, base);
        return false;
    }
    if (run(*procedure, name)) {
        drop_to(base);
        return false;
    }
    return true;
}
