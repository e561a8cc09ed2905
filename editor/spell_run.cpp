/*
 * Runs one named procedure of a dictionary between saving and restoring the stack depths, and
 * passes back the object it left on top.
 */
#include "editor/spell_run.h"

#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

constexpr int SPARE_SLOTS = 16;

}  // namespace

int32_t Spell_RunInDictionary(PSDict* dict, const char* key, const PSObject* argument,
                              const char* warning_prefix, PSObject* result) {
    *result = PS_make_null();
    const int saved_count = PS_ocount;
    const int saved_dicts = PS_dictcount;
    // Checked before anything is pushed or begun, so this return leaves both stacks as they were.
    if (PS_ocount + SPARE_SLOTS + 2 >= PS_OSTACK_EXEC_LIMIT) return PSE_stackoverflow;
    if (int32_t error = PS_begin(dict)) return error;
    for (int i = 0; i < SPARE_SLOTS; ++i) PS_ostack[PS_ocount++] = PS_make_null();
    const int base = PS_ocount;
    if (argument) PS_ostack[PS_ocount++] = *argument;
    PSObject name = PS_make_name(PS_intern(key, 0), true);
    int32_t error = PS_exec(&name, 1, nullptr);
    if (error) {
        PS_handleerror(error);
    } else {
        if (PS_ocount > base + 1) PS_Message(warning_prefix, "discard garbage after accesing dictionaries");
        else if (PS_ocount < base + 1) PS_Message(warning_prefix, "There is discarted material - IT IS BAD");
        // Only an object above the spare slots counts; otherwise the result stays null rather than
        // becoming one of the fillers.
        if (PS_ocount > base) *result = PS_ostack[PS_ocount - 1];
    }
    PS_ocount = saved_count;
    // Dictionaries the procedure began and left open go with ours; ones it
    // ended below ours cannot be brought back.
    if (PS_dictcount > saved_dicts) PS_dictcount = saved_dicts;
    // Needed after errors too, since the dictionary count is set directly above.
    PS_DictStackChanged();
    return error;
}
