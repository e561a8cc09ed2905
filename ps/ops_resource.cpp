// The resource operators. Each category is a dictionary of procedures
// (DefineResource, UndefineResource, FindResource, ResourceStatus,
// ResourceForAll) kept in the category directory; an operator finds the
// category and runs its procedure with the category dictionary on the
// dictionary stack. Only the Category category is defined here, so that
// the kernel's prolog can bring up the rest in PostScript.
#include <string>

#include "ps/core_ops_more.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/ops_system.h"
#include "ps/resources.h"
#include "ps/safe_mode.h"
#include "ps/store_gate.h"
#include "ps/vm.h"

namespace {

bool is_callable(const PSObject& o) {
    return ((PS_typeof(o) == PS_ARRAY || PS_typeof(o) == PS_PACKEDARRAY) && PS_isexec(o)) ||
           (o.type & PS_DISPATCH_MASK) == (PS_OPERATOR | PS_EXEC);
}

// Runs a category's procedure with the category on the dictionary stack.
int32_t run_in_category(PSDict* category, const PSObject& proc, PSExecFrame* frame) {
    if (int32_t error = PS_begin(category)) return error;
    int32_t result = PS_execobject(proc, frame);
    if (PS_dictcount > 0 && PS_dictstack[PS_dictcount - 1] == category) PS_end();
    return result;
}

// Finds the category dictionary named by the object; 0, or "undefined"
// for an unknown category. A category not in the directory is asked of
// the Category category's FindResource, which must leave one dictionary.
int32_t find_category(const PSObject& name, PSExecFrame* frame, PSDict** found) {
    PSDict* directory = PS_InitResources();
    if (!directory) return PSE_VMerror;
    const PSResourceNames& n = PS_ResourceNames();
    bool ok = false;
    PSKey key = PS_objectkey(name, 0, &ok);
    if (!ok) return PS_keyerror(key);
    if (PSObject* entry = PS_lookup(directory, key)) {
        if (PS_typeof(*entry) != PS_DICT) return PSE_undefined;
        *found = entry->value.dict;
        return 0;
    }
    bool is_category = PS_typeof(name) == PS_NAME && static_cast<int32_t>(name.value.word) == n.Category;
    if (is_category) return PSE_undefined;
    PSObject* category_category = PS_lookup(directory, n.Category);
    if (!category_category || PS_typeof(*category_category) != PS_DICT) return PSE_undefined;
    PSDict* categories = category_category->value.dict;
    PSObject* finder = PS_lookup(categories, n.FindResource);
    if (!finder) return PSE_undefined;
    if (!is_callable(*finder)) {
        PS_Message("Invalid FindResource procedure type: ", "???");
        return PSE_undefined;
    }
    int before = PS_ocount;
    if (PS_push(name)) return PSE_stackoverflow;
    int32_t result = run_in_category(categories, *finder, frame);
    if (result == 0 && PS_ocount == before + 1 && PS_typeof(PS_top()) == PS_DICT) {
        *found = PS_top().value.dict;
        --PS_ocount;
        return 0;
    }
    if (result) return result;
    PSOpCall none{frame, nullptr, PS_ocount};
    OP_stack(none);
    size_t length = 0;
    const char* text = PS_typeof(name) == PS_NAME ? PS_nametext(static_cast<int32_t>(name.value.word), &length) : "";
    std::string shown(text ? text : "", length);
    PS_Message("WARNING: Unknown Category ", shown.c_str());
    if (PS_ocount > before) PS_ocount = before;
    return PSE_undefined;
}

// operands... category op: finds the category, pops it and runs the
// procedure named by which on the operands below it.
int32_t run_category_procedure(PSOpCall& call, int operands, int32_t which) {
    if (PS_ocount < operands + 1) return PS_fail(call, PSE_stackunderflow);
    PSDict* category = nullptr;
    if (int32_t error = find_category(PS_top(), call.frame, &category)) return PS_fail(call, error);
    PSObject* proc = PS_lookup(category, which);
    if (!proc) return PS_fail(call, PSE_unregistered);
    --PS_ocount;
    return run_in_category(category, *proc, call.frame);
}

// key instance /Category defineresource instance
int32_t define_category(PSOpCall& call) {
    const PSResourceNames& n = PS_ResourceNames();
    const PSObject& key = PS_top(2);
    PSObject instance = PS_top(1);
    if (PS_typeof(key) != PS_NAME || PS_typeof(instance) != PS_DICT) return PS_fail(call, PSE_typecheck);
    PSDict* d = instance.value.dict;
    for (int32_t needed : {n.DefineResource, n.UndefineResource, n.FindResource, n.ResourceStatus})
        if (!PS_lookup(d, needed)) return PS_fail(call, PSE_typecheck);
    if (PS_lookup(d, n.ResourceForAll)) {
        PSDict* directory = PS_InitResources();
        if (!directory) return PS_fail(call, PSE_VMerror);
        // Both stores pass the store gate: the directory is global (a
        // local category would dangle after the restore), and the
        // instance may be a category of the program's. The key goes in
        // as a literal name: the category's procedures look it up.
        PSObject category = key;
        category.type &= static_cast<uint8_t>(~PS_EXEC);
        const PSKey entry = static_cast<int32_t>(key.value.word);
        if (int32_t e = PS_DictStoreCheck(d, n.Category, &category)) return PS_fail(call, e);
        if (int32_t e = PS_DictStoreCheck(directory, entry, &instance)) return PS_fail(call, e);
        if (int32_t e = PS_DictStore(d, n.Category, category)) return PS_fail(call, e);
        if (int32_t e = PS_DictStore(directory, entry, instance)) return PS_fail(call, e);
    }
    PS_ocount -= 3;
    PS_ostack[PS_ocount++] = instance;
    return 0;
}

}  // namespace

int32_t OP_defineresource(PSOpCall& call) {
    if (PS_ocount < 3) return PS_fail(call, PSE_stackunderflow);
    if (!PS_InitResources()) return PS_fail(call, PSE_VMerror);
    const PSObject& category = PS_top();
    if (PS_typeof(category) == PS_NAME && static_cast<int32_t>(category.value.word) == PS_ResourceNames().Category)
        return define_category(call);
    return run_category_procedure(call, 2, PS_ResourceNames().DefineResource);
}

int32_t OP_undefineresource(PSOpCall& call) {
    if (!PS_InitResources()) return PS_fail(call, PSE_VMerror);
    return run_category_procedure(call, 1, PS_ResourceNames().UndefineResource);
}

int32_t OP_findresource(PSOpCall& call) {
    if (!PS_InitResources()) return PS_fail(call, PSE_VMerror);
    return run_category_procedure(call, 1, PS_ResourceNames().FindResource);
}

int32_t OP_resourcestatus(PSOpCall& call) {
    if (!PS_InitResources()) return PS_fail(call, PSE_VMerror);
    return run_category_procedure(call, 1, PS_ResourceNames().ResourceStatus);
}

int32_t OP_resourceforall(PSOpCall& call) {
    if (!PS_InitResources()) return PS_fail(call, PSE_VMerror);
    return run_category_procedure(call, 3, PS_ResourceNames().ResourceForAll);
}
