/*
 * Brings the interpreter up in stages that build on each other: memory, the family table, names,
 * stacks, operators, the standard dictionaries, and last each family's init routine and file.
 * PS_Init runs the stages, and the helpers report failure by returning false. The dictionaries are
 * globals that the later stages fill. Some strings in statusdict point straight into static
 * buffers here, so those buffers must keep their contents while the interpreter lives.
 */
#include "ps/kernel.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "lokadis/lokadis.h"
#include "ps/content_operators.h"
#include "ps/kernel_search.h"
#include "ps/runner.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/scanner.h"
#include "ps/stream.h"
#include "ps/vm.h"
#include "ps/vmload.h"

PSDict* PS_filterdict = nullptr;
PSDict* PS_statusdict = nullptr;
PSDict* PS_internaldict = nullptr;
int32_t PS_TypeNameIds[17];

// The position is the type number, and PS_Init interns the names in this order, so an entry can't
// be moved without changing the type it names.
const char* const PS_TypeNames[17] = {
    "nulltype",   "booleantype", "marktype",        "integertype",       "realtype",
    "nametype",   "operatortype", "stringtype",     "savetype",          "arraytype",
    "dicttype",   "filetype",    "packedarraytype", "unicodestringtype", "extendedtype",
    "delete",     "invalidtype",
};

namespace {

constexpr int32_t DOLLAR_ERROR_SIZE = 7;

// A dictionary size from the configuration's [memory] section, or the
// default when the key is absent or empty.
int32_t memory_size(const char* key, int32_t fallback) {
    // Text that isn't a number counts as 0, not as the default: "abc" gives 0, "-5" gives 0 and
    // "800" gives 800.
    const char* value = PS_configvalue("memory", key);
    if (!value || !*value) return fallback;
    int32_t size = std::atoi(value);
    return size < 0 ? 0 : size;
}

// PS_Init fills row 0; row 1 stays zero, and its null names end the table.
PSOpFamily builtin_families[2];
char program_path[PATH_MAX];
char startup_directory[PATH_MAX];

const char* const font_key_names[] = {"FontInfo", "version",  "Notice",     "FullName",   "FamilyName",
                                      "Weight",   "ItalicAngle", "FontName", "FontType",   "FontMatrix",
                                      "FontBBox", "PaintType", "Encoding",   "UniqueID"};

// Returns false so that a caller can report and fail in one statement.
bool crash(const char* why) {
    PS_Message("PS CRASH: Can't allocate memory for some arrays", why);
    return false;
}

// Goes over the tables twice: the first pass counts the names so that both dictionaries can be
// created with room for them plus the configured extra, and the second defines them. A name with a
// leading '/' goes into filterdict without the slash.
bool register_operators(int32_t* system_count, int32_t* filter_count) {
    *system_count = *filter_count = 0;
    for (int f = 0; f < PS_FamilyCount; ++f)
        for (const PSOpName* row = PS_Families[f].names; row->name; ++row)
            ++(row->name[0] == '/' ? *filter_count : *system_count);
    PS_systemdict = PS_newdict(*system_count + memory_size("systemdict_extrasize", 512));
    PS_filterdict = PS_newdict(*filter_count + memory_size("filterdict_extrasize", 32));
    if (!PS_systemdict || !PS_filterdict) return false;
    for (int f = 0; f < PS_FamilyCount; ++f) {
        for (const PSOpName* row = PS_Families[f].names; row->name; ++row) {
            // The operator number packs the family's position and the row's index, so index 3 of
            // family 1 is 259. An index has to stay below 256, or it would run into the next
            // family's numbers.
            PSObject op = PS_make_operator(static_cast<uint32_t>(f) * 256 + row->index);
            bool filter = row->name[0] == '/';
            PSDict* into = filter ? PS_filterdict : PS_systemdict;
            if (!PS_def(into, PS_intern(row->name + (filter ? 1 : 0), 0), op)) return false;
        }
    }
    return true;
}

bool define(PSDict* dict, const char* key, const PSObject& value) {
    return PS_def(dict, PS_intern(key, 0), value) != 0;
}

// A string over the program's own text, which nothing may write into. It
// lives in no VM, so it is not marked global: it cannot be stored where
// only global values go (a value outliving the page).
PSObject program_string(const char* text) {
    // Only the pointer is kept, so text must outlive the interpreter's use of the string. That
    // holds for the product name handed to PS_Init too.
    PSObject s = PS_make(PS_STRING | PS_NOWRITE, static_cast<uint32_t>(std::strlen(text)));
    s.value.string = const_cast<char*>(text);
    return s;
}

bool make_standard_dictionaries(const char* product, int separate_customdict) {
    PS_userdict = PS_newdict(memory_size("userdict_size", 500));
    // globaldict, and customdict if it is separate, are allocated in mode 1. The mode must go back
    // to 0 before the remaining dictionaries are made.
    PS_AllocMode = 1;
    PS_globaldict = PS_newdict(memory_size("globaldict_size", 1024));
    // The null checks come only after all the allocations, so userdict is tested here before its
    // capacity is read.
    PS_customdict = separate_customdict && PS_userdict ? PS_newdict(PS_userdict->maxlength) : PS_globaldict;
    PS_AllocMode = 0;
    PS_statusdict = PS_newdict(memory_size("statusdict_size", 32));
    PS_internaldict = PS_newdict(memory_size("internaldict_size", 32));
    PS_errordict = PS_newdict(memory_size("errordict_size", 64));
    PS_dollar_error = PS_newdict(DOLLAR_ERROR_SIZE);
    if (!PS_userdict || !PS_globaldict || !PS_customdict || !PS_statusdict || !PS_internaldict ||
        !PS_errordict || !PS_dollar_error)
        return false;
    if (!define(PS_systemdict, "$error", PS_dictobject(PS_dollar_error)) ||
        !define(PS_systemdict, "statusdict", PS_dictobject(PS_statusdict)) ||
        !define(PS_systemdict, "internaldict", PS_dictobject(PS_internaldict)))
        return false;

    // readlink adds no terminator, so one byte is held back for it. On failure n is -1 and the
    // path becomes an empty string.
    ssize_t n = readlink("/proc/self/exe", program_path, sizeof program_path - 1);
    program_path[n > 0 ? n : 0] = '\0';
    struct utsname system;
    int32_t revision = 0;
    if (uname(&system) == 0) {
        int major = 0, minor = 0;
        std::sscanf(system.release, "%d.%d", &major, &minor);
        // Release "6.8.0" gives 6 << 8 | 8 = 1544. If uname fails the revision stays 0.
        revision = major << 8 | minor;
    }
    PSObject progname = program_string(program_path);
    return define(PS_statusdict, "product", program_string(product ? product : "")) &&
           define(PS_statusdict, "Environment", PS_make_name(PS_intern("Win32", 0), false)) &&
           define(PS_statusdict, "revision", PS_make_int(revision)) &&
           define(PS_statusdict, "progname", progname) && define(PS_statusdict, "shortprogname", progname);
}

// A family's file in the "VM" search: the name as given (a compiled ".vm"
// file is found so), else, for a name without extension, its text form
// with ".ps".
const char* find_family_file(const char* name) {
    if (const char* found = PS_searchfile("VM", name)) return found;
    if (std::strchr(name, '.')) return nullptr;
    char text_form[PATH_MAX];
    std::snprintf(text_form, sizeof text_form, "%s.ps", name);
    return PS_searchfile("VM", text_form);
}

// statusdict's StartUpDirectory: the folder of the kernel's own file,
// with its final separator.
bool define_startup_directory() {
    // A missing kernel file doesn't fail at this point. Start-up goes on without StartUpDirectory,
    // until run_family_file looks for the same file for row 0 and fails.
    const char* found = find_family_file("PSKernel");
    if (!found) {
        PS_Message("ERROR: ", "Can't locate PSKERNEL.VM");
        return true;
    }
    std::snprintf(startup_directory, sizeof startup_directory, "%s", found);
    for (char* c = startup_directory; *c; ++c)
        if (*c == '\\') *c = '/';
    // Cuts behind the last separator, so "/opt/vm/PSKernel.ps" becomes "/opt/vm/". A bare file
    // name leaves an empty string.
    char* slash = std::strrchr(startup_directory, '/');
    if (slash) slash[1] = '\0';
    else startup_directory[0] = '\0';
    return define(PS_statusdict, "StartUpDirectory", program_string(startup_directory));
}

// The dot must come after the last slash, so a folder called "fonts.vm" doesn't make a plain file
// inside it count as compiled.
bool has_vm_extension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    return dot && (!slash || dot > slash) && strcasecmp(dot + 1, "vm") == 0;
}

// Runs a family's own file; false when it cannot be found or fails.
bool run_family_file(const char* file) {
    // The leading '/' isn't part of the name. It is passed on as a flag to the VM loader, and the
    // text form ignores it.
    bool token_header = file[0] == '/';
    const char* name = token_header ? file + 1 : file;
    const char* found = find_family_file(name);
    if (!found) {
        PS_Message("ERROR: Can't locate: <VM>", name);
        return false;
    }
    char path[PATH_MAX];
    std::snprintf(path, sizeof path, "%s", found);
    PS_Message("Loading <VM> ", path);
    int32_t error;
    if (has_vm_extension(path)) {
        // A loader installed earlier is kept; VMLoad is only the fallback.
        if (!PS_GetVMFileLoader()) PS_SetVMFileLoader(VMLoad);
        PSVMFileLoader loader = PS_GetVMFileLoader();
        if (!loader) {
            PS_Message("ERROR: No VM file reader for: ", path);
            return false;
        }
        // The key follows the name without its extension.
        char base[PATH_MAX];
        // The key comes from the name in the family table, not from the path that was found, so it
        // doesn't depend on the folder. "PSKernel" and "PSKernel.vm" give the same key.
        std::snprintf(base, sizeof base, "%s", name);
        if (char* dot = std::strrchr(base, '.')) *dot = '\0';
        unsigned char key[16];
        VM_KeyForName(base, key);
        error = loader(path, key, token_header ? 1 : 0);
        // The loader only returns its error, so the handler is run here, whereas PS_runfile has
        // already done that for text files.
        if (error) PS_handleerror(error);
    } else {
        error = PS_runfile(path);  // runs handleerror itself on failure
    }
    if (error) {
        PS_Message("ERROR: Problems with loading of: ", path);
        return false;
    }
    return true;
}

}  // namespace

int PS_Init(const char* product, PSOpFamily* families, int separate_customdict) {
    static bool started = false;
    // Starts as 1 so that a family's file calling back into PS_Init during start-up is told the
    // kernel is there.
    static int outcome = 1;
    if (started) return outcome;
    if (!PS_InitVM()) return 0;

    // The table is kept by pointer and its row 0 is written to, so the caller's array must be
    // writable, stay alive and leave that row free.
    PS_Families = families ? families : builtin_families;
    PS_Families[0] = {PS_CoreOpNames, nullptr, nullptr, nullptr, nullptr, "/PSKernel"};
    PS_FamilyCount = 0;
    while (PS_Families[PS_FamilyCount].names) ++PS_FamilyCount;

    for (int t = 0; t < 17; ++t) PS_TypeNameIds[t] = PS_intern(PS_TypeNames[t], 0);
    if (!PS_InitOperandStack()) return crash("");
    PS_InitFileTable();

    int32_t system_count, filter_count;
    if (!register_operators(&system_count, &filter_count)) return crash("");
    PS_GrantContentOperators();
    if (!make_standard_dictionaries(product, separate_customdict)) return crash("");
    LKDReady(product ? product : "");
    if (!define_startup_directory()) return crash("");
    PS_ResetStacks();
    PS_InitCharClasses();
    for (const char* key : font_key_names) PS_intern(key, 0);

    // Started from here on: the families' files may call back into code
    // that asks for the kernel.
    started = true;
    // The operators of all the families are already defined here, so a file may use those of a
    // later family. Within a family, init comes before its file.
    for (int f = 0; f < PS_FamilyCount; ++f) {
        if (PS_Families[f].init && PS_Families[f].init() != 0) return crash("");
        if (PS_Families[f].file && !run_family_file(PS_Families[f].file)) return outcome = 0;
    }
    return 1;
}
