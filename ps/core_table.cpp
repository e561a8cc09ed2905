/*
 * Ties each core operator's index to its PostScript name and to the C++ function that runs it. Two
 * parallel tables share the index: a name row supplies what systemdict registers, and the handler
 * array is what PS_exec calls through once it has an operator object's index. For example, index
 * 12 is "add" in the names and OP_add in the handlers. Nothing compares the two tables, so a name
 * and its handler must be changed together. The name rows end with a null name, which is what
 * stops a walk over a family's rows.
 */
#include <array>

#include "ps/content_compat.h"
#include "ps/core_ops.h"
#include "ps/core_ops_more.h"
#include "ps/ops_file.h"
#include "ps/ops_system.h"

// Row i names core operator i; the values are what the operator objects in
// systemdict carry, so the order is fixed.
const PSOpName PS_CoreOpNames[PS_CORE_OPERATORS + 1] = {
    {0, "Unknown"}, {1, "pop"}, {2, "exch"}, {3, "dup"}, {4, "copy"}, {5, "index"}, {6, "roll"},
    {7, "clear"}, {8, "count"}, {9, "mark"}, {10, "cleartomark"}, {11, "counttomark"}, {12, "add"},
    {13, "div"}, {14, "idiv"}, {15, "mod"}, {16, "mul"}, {17, "sub"}, {18, "abs"}, {19, "neg"},
    {20, "ceiling"}, {21, "floor"}, {22, "round"}, {23, "truncate"}, {24, "sqrt"}, {25, "atan"},
    {26, "cos"}, {27, "sin"}, {28, "exp"}, {29, "ln"}, {30, "log"}, {31, "rand"}, {32, "srand"},
    {33, "rrand"}, {34, "array"}, {35, "]"}, {36, "length"}, {37, "get"}, {38, ".forceput"},
    {39, "put"}, {40, "getinterval"}, {41, "putinterval"}, {42, "aload"}, {43, "astore"},
    {44, "forall"}, {45, "setpacking"}, {46, "currentpacking"}, {47, "packedarray"}, {48, "dict"},
    {49, "maxlength"}, {50, "begin"}, {51, "end"}, {52, "def"}, {53, "undef"}, {54, "load"},
    {55, "store"}, {56, "known"}, {57, "where"}, {58, "errordict"}, {59, "systemdict"},
    {60, "globaldict"}, {61, "userdict"}, {62, "customdict"}, {63, "currentdict"},
    {64, "countdictstack"}, {65, "cleardictstack"}, {66, "dictstack"}, {67, "string"},
    {68, "unistring"}, {69, "anchorsearch"}, {70, "search"}, {71, "token"}, {72, "eqcase"},
    {73, "eq"}, {74, "ne"}, {75, "ge"}, {76, "gt"}, {77, "le"}, {78, "lt"}, {79, "and"},
    {80, "not"}, {81, "or"}, {82, "xor"}, {83, "true"}, {84, "false"}, {85, "bitshift"},
    {86, "exec"}, {87, "if"}, {88, "ifelse"}, {89, "for"}, {90, "repeat"}, {91, "loop"},
    {92, "exit"}, {93, "stop"}, {94, "stopped"}, {95, "countexecstack"}, {96, "execstack"},
    {97, "quit"}, {98, "start"}, {99, "type"}, {100, "subtype"}, {101, "cvlit"}, {102, "cvop"},
    {103, "cvx"}, {104, "xcheck"}, {105, "readwriteaccess"}, {106, "executeonly"},
    {107, "noaccess"}, {108, "readonly"}, {109, "rcheck"}, {110, "wcheck"}, {111, "gcheck"},
    {112, "cvi"}, {113, "cvn"}, {114, "cvr"}, {115, "cvrs"}, {116, "cvs"}, {117, "cvu"},
    {118, "file"}, {119, "gzfile"}, {120, "crc32"}, {121, "pipefile"}, {122, "pipefile-exitcode"},
    {123, "closefile"}, {124, "read"}, {125, "write"}, {126, "readhexstring"},
    {127, "writehexstring"}, {128, "readstring"}, {129, "writestring"}, {130, "readline"},
    {131, "bytesavailable"}, {132, "flush"}, {133, "flushfile"}, {134, "resetfile"},
    {135, "status"}, {136, "fileisdir"}, {137, "writeobject"}, {138, "filename"}, {139, "run"},
    {140, "currentfile"}, {141, "print"}, {142, "="}, {143, "stack"}, {144, "=="}, {145, "pstack"},
    {146, "prompt"}, {147, "echo"}, {148, "filter"}, {149, "filterdict"}, {150, "/StringDecode"},
    {151, "fileposition"}, {152, "setfileposition"}, {153, "setfilebytesavailable"},
    {154, "filenameforall"}, {155, "save"}, {156, "restore"}, {157, "vmstatus"}, {158, "setglobal"},
    {159, "currentglobal"}, {160, "dynamicaldict"}, {161, "freedict"}, {162, "bind"}, {163, "null"},
    {164, "usertime"}, {165, "version"}, {166, "defineresource"}, {167, "undefineresource"},
    {168, "findresource"}, {169, "resourcestatus"}, {170, "resourceforall"}, {171, "getoptparam"},
    {172, "setoptparam"}, {173, "findword"}, {174, "translatechars"}, {175, "translatechars+"},
    {176, "getcwd"}, {177, "chdir"}, {178, "mkdir"}, {179, "getenv"}, {180, "setenv"},
    {181, "gettime"}, {182, "deletefile"}, {183, "renamefile"}, {184, "type1decrypt"},
    {185, "type1encrypt"}, {186, "type1forall"}, {187, "getprofilestring"},
    {188, "profilestringforall"}, {189, "RegSetValue"}, {190, "RegQueryValue"},
    {191, "setprofilestring"}, {192, "GetWindowsDirectory"}, {193, "GetVolumeInformation"},
    {194, "RegSetValueEx"}, {195, "RegQueryValueEx"}, {196, "FindVolume"}, {197, "FindExecutable"},
    {198, "shellexecute"}, {199, "consolecodepage"}, {200, "LKDFind"}, {201, "LKDValue"},
    {202, "LKDetValue"}, {203, "TEXMF.INI"}, {204, "Pellix.INI"}, {205, "LKDNewFile"},
    {206, "idecrypt"}, {207, "iencrypt"}, {208, "daytime"}, {209, ".errorhandler"},
    {210, "realtime"},
    {0, nullptr},
};

namespace {

// Being constexpr and made only of function addresses, the table can be built as a constant, so it
// is filled before any dynamic initialiser runs and needs no set-up call. Each assignment gives
// its index in full, so that it can be checked against the number in the name row. Indexes must
// stay below PS_CORE_OPERATORS, and also below 256, because an operator value is family x 256 +
// index and a larger index would read as one of the next family.
constexpr std::array<PSCoreOp, PS_CORE_OPERATORS> core_handlers() {
    // The empty braces set every handler to null, and the assignments below then fill the slots.
    // Indexes 0, 55, 98 and 196 get none and stay null, which the execution loop takes as
    // "unregistered". Without the braces those slots would hold indeterminate pointers.
    std::array<PSCoreOp, PS_CORE_OPERATORS> t{};
    t[1] = OP_pop;
    t[2] = OP_exch;
    t[3] = OP_dup;
    // There is one index for both kinds of "copy": OP_copycomposite has no slot, since OP_copy
    // calls it for composite operands.
    t[4] = OP_copy;
    t[5] = OP_index;
    t[6] = OP_roll;
    t[7] = OP_clear;
    t[8] = OP_count;
    t[9] = OP_mark;
    t[10] = OP_cleartomark;
    t[11] = OP_counttomark;
    t[12] = OP_add;
    t[13] = OP_div;
    t[14] = OP_idiv;
    t[15] = OP_mod;
    t[16] = OP_mul;
    t[17] = OP_sub;
    t[18] = OP_abs;
    t[19] = OP_neg;
    t[20] = OP_ceiling;
    t[21] = OP_floor;
    t[22] = OP_round;
    t[23] = OP_truncate;
    t[24] = OP_sqrt;
    t[25] = OP_atan;
    t[26] = OP_cos;
    t[27] = OP_sin;
    t[28] = OP_exp;
    t[29] = OP_ln;
    t[30] = OP_log;
    t[31] = OP_rand;
    t[32] = OP_srand;
    t[33] = OP_rrand;
    t[34] = OP_array;
    // The name of index 35 is "]", which cannot be part of a C++ identifier, hence OP_endarray.
    // The same holds for other names with punctuation, such as "pipefile-exitcode" at 122,
    // "translatechars+" at 175 and "TEXMF.INI" at 203.
    t[35] = OP_endarray;
    t[36] = OP_length;
    t[37] = OP_get;
    // Here .forceput comes before put, the reverse of their order in core_ops_more.h. Permission
    // for content is decided by the registered name, not by the handler, so exchanging these two
    // lines would run OP_forceput under the permission given to "put".
    t[38] = OP_forceput;
    t[39] = OP_put;
    t[40] = OP_getinterval;
    t[41] = OP_putinterval;
    t[42] = OP_aload;
    t[43] = OP_astore;
    t[44] = OP_forall;
    t[45] = OP_setpacking;
    t[46] = OP_currentpacking;
    t[47] = OP_packedarray;
    t[48] = OP_dict;
    t[49] = OP_maxlength;
    t[50] = OP_begin;
    t[51] = OP_end;
    t[52] = OP_def;
    t[53] = OP_undef;
    t[54] = OP_load;
    t[56] = OP_known;
    t[57] = OP_where;
    t[58] = OP_errordict;
    t[59] = OP_systemdict;
    t[60] = OP_globaldict;
    t[61] = OP_userdict;
    t[62] = OP_customdict;
    t[63] = OP_currentdict;
    t[64] = OP_countdictstack;
    t[65] = OP_cleardictstack;
    t[66] = OP_dictstack;
    t[67] = OP_string;
    t[68] = OP_unistring;
    t[69] = OP_anchorsearch;
    t[70] = OP_search;
    t[71] = OP_token;
    t[72] = OP_eqcase;
    t[73] = OP_eq;
    t[74] = OP_ne;
    t[75] = OP_ge;
    t[76] = OP_gt;
    t[77] = OP_le;
    t[78] = OP_lt;
    t[79] = OP_and;
    t[80] = OP_not;
    t[81] = OP_or;
    t[82] = OP_xor;
    t[83] = OP_true;
    t[84] = OP_false;
    t[85] = OP_bitshift;
    t[86] = OP_exec;
    t[87] = OP_if;
    t[88] = OP_ifelse;
    t[89] = OP_for;
    t[90] = OP_repeat;
    t[91] = OP_loop;
    t[92] = OP_exit;
    t[93] = OP_stop;
    t[94] = OP_stopped;
    t[95] = OP_countexecstack;
    t[96] = OP_execstack;
    t[97] = OP_quit;
    t[99] = OP_type;
    t[100] = OP_subtype;
    t[101] = OP_cvlit;
    t[102] = OP_cvop;
    t[103] = OP_cvx;
    t[104] = OP_xcheck;
    t[105] = OP_readwriteaccess;
    t[106] = OP_executeonly;
    t[107] = OP_noaccess;
    t[108] = OP_readonly;
    t[109] = OP_rcheck;
    t[110] = OP_wcheck;
    t[111] = OP_gcheck;
    t[112] = OP_cvi;
    t[113] = OP_cvn;
    t[114] = OP_cvr;
    t[115] = OP_cvrs;
    t[116] = OP_cvs;
    t[117] = OP_cvu;
    // A slot here gives content no right to the operator. While the interpreter is safe,
    // PS_ContentOperatorCheck is asked before the handler is called, so file and system operators
    // need no separate table.
    t[118] = OP_file;
    t[119] = OP_gzfile;
    t[120] = OP_crc32;
    t[121] = OP_pipefile;
    t[122] = OP_pipefile_exitcode;
    t[123] = OP_closefile;
    t[124] = OP_read;
    t[125] = OP_write;
    t[126] = OP_readhexstring;
    t[127] = OP_writehexstring;
    t[128] = OP_readstring;
    t[129] = OP_writestring;
    t[130] = OP_readline;
    t[131] = OP_bytesavailable;
    t[132] = OP_flush;
    t[133] = OP_flushfile;
    t[134] = OP_resetfile;
    t[135] = OP_status;
    t[136] = OP_fileisdir;
    t[137] = OP_writeobject;
    t[138] = OP_filename;
    t[139] = OP_run;
    t[140] = OP_currentfile;
    t[141] = OP_print;
    // "=" and "==" share one handler, as do "stack" and "pstack" at 143 and 145. The handler
    // receives the executed operator in call.object, whose index, 142 or 144, tells which form was
    // asked for.
    t[142] = OP_equals;
    t[143] = OP_stack;
    t[144] = OP_equals;
    t[145] = OP_stack;
    t[146] = OP_prompt;
    // The operand of echo is dropped and no echo state is kept. An error raised through PS_fail
    // still passes on the echo operator object, not that of pop.
    t[147] = OP_pop;  // echo
    t[148] = OP_filter;
    t[149] = OP_filterdict;
    // The registered name is "/StringDecode": the leading slash marks a filter's name and belongs
    // to the string that the content list is matched against.
    t[150] = OP_StringDecode;
    t[151] = OP_fileposition;
    t[152] = OP_setfileposition;
    t[153] = OP_setfilebytesavailable;
    t[154] = OP_filenameforall;
    t[155] = OP_save;
    t[156] = OP_restore;
    t[157] = OP_vmstatus;
    t[158] = OP_setglobal;
    t[159] = OP_currentglobal;
    t[160] = OP_dynamicaldict;
    t[161] = OP_freedict;
    t[162] = OP_bind;
    t[163] = OP_null;
    t[164] = OP_usertime;
    t[165] = OP_version;
    t[166] = OP_defineresource;
    t[167] = OP_undefineresource;
    t[168] = OP_findresource;
    t[169] = OP_resourcestatus;
    t[170] = OP_resourceforall;
    t[171] = OP_getoptparam;
    t[172] = OP_setoptparam;
    t[173] = OP_findword;
    t[174] = OP_translatechars;
    t[175] = OP_translatecharsplus;
    t[176] = OP_getcwd;
    t[177] = OP_chdir;
    t[178] = OP_mkdir;
    t[179] = OP_getenv;
    t[180] = OP_setenv;
    t[181] = OP_gettime;
    t[182] = OP_deletefile;
    t[183] = OP_renamefile;
    t[184] = OP_type1decrypt;
    t[185] = OP_type1encrypt;
    t[186] = OP_type1forall;
    t[187] = OP_getprofilestring;
    t[188] = OP_profilestringforall;
    t[189] = OP_RegSetValue;
    t[190] = OP_RegQueryValue;
    t[191] = OP_setprofilestring;
    t[192] = OP_GetWindowsDirectory;
    t[193] = OP_GetVolumeInformation;
    t[194] = OP_RegSetValueEx;
    t[195] = OP_RegQueryValueEx;
    t[197] = OP_FindExecutable;
    t[198] = OP_shellexecute;
    t[199] = OP_consolecodepage;
    t[200] = OP_LKDFind;
    t[201] = OP_LKDValue;
    t[202] = OP_LKDetValue;
    t[203] = OP_TEXMFINI;
    t[204] = OP_PellixINI;
    t[205] = OP_LKDNewFile;
    t[206] = OP_idecrypt;
    t[207] = OP_iencrypt;
    t[208] = OP_daytime;
    t[209] = OP_errorhandler;
    // Indexes follow no grouping at the end: realtime stands far from usertime at 164, because
    // moving an operator would change the value its objects carry. A further operator would take
    // index 211, with its name row just before the null row and PS_CORE_OPERATORS at least 212.
    t[210] = OP_realtime;
    return t;
}

}  // namespace

// A const at namespace scope is local to its source file unless declared extern first. The
// declaration in core_ops.h does that, so the include is needed for PS_exec to link to this array.
const std::array<PSCoreOp, PS_CORE_OPERATORS> PS_CoreOps = core_handlers();
