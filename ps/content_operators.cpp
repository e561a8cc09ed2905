#include "ps/content_operators.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "ps/errors.h"
#include "ps/exec.h"
#include "ps/safe_mode.h"

namespace {

// THE REVIEWED LIST: the only operators document content may run. Every
// name here gives content the operator of that name in every family, so
// a name goes in only when what it does stays on the page (or in the
// files the safe mode confines) whatever its operands. Application
// families (GUI, PSWin, PSEdit, engine link, preview, DVI view, window
// configuration, TrueType conversion, spelling) have no row here on
// purpose, and neither have the core's settings, profile, registry,
// shell, environment-changing and Lokadis-writing operators.
constexpr const char* ALLOWED[] = {
    // Operand stack.
    "pop", "exch", "dup", "copy", "index", "roll", "clear", "count", "mark", "cleartomark", "counttomark",
    // Arithmetic and numbers.
    "add", "div", "idiv", "mod", "mul", "sub", "abs", "neg", "ceiling", "floor", "round", "truncate", "sqrt",
    "atan", "cos", "sin", "exp", "ln", "log", "rand", "srand", "rrand",
    // Arrays.
    "array", "]", "length", "get", "put", "getinterval", "putinterval", "aload", "astore", "forall",
    "setpacking", "currentpacking", "packedarray",
    // Dictionaries (stores into global ones are checked by the safe mode).
    "dict", "maxlength", "begin", "end", "def", "undef", "load", "store", "known", "where", "errordict",
    "systemdict", "globaldict", "userdict", "customdict", "currentdict", "countdictstack", "cleardictstack",
    "dictstack",
    // Strings.
    "string", "unistring", "anchorsearch", "search", "token",
    // Relations and booleans.
    "eqcase", "eq", "ne", "ge", "gt", "le", "lt", "and", "not", "or", "xor", "true", "false", "bitshift",
    // Control.
    "exec", "if", "ifelse", "for", "repeat", "loop", "exit", "stop", "stopped", "countexecstack",
    "execstack", ".errorhandler",
    // Types, attributes and conversions (access only ever narrows: what
    // the program made read-only stays so).
    "type", "subtype", "cvlit", "cvop", "cvx", "xcheck", "executeonly", "noaccess",
    "readonly", "rcheck", "wcheck", "gcheck", "cvi", "cvn", "cvr", "cvrs", "cvs", "cvu", "null",
    // Files: opening, listing and making folders are confined to what the
    // safe mode lets the document read and write; getenv answers nothing
    // but the scratch folder.
    "file", "gzfile", "crc32", "closefile", "read", "write", "readhexstring", "writehexstring", "readstring",
    "writestring", "readline", "bytesavailable", "flush", "flushfile", "resetfile", "status", "fileisdir",
    "writeobject", "filename", "run", "currentfile", "print", "=", "stack", "==", "pstack", "prompt", "echo",
    "filter", "filterdict", "/StringDecode", "fileposition", "setfileposition", "setfilebytesavailable",
    "filenameforall", "mkdir", "getenv",
    // Memory.
    "save", "restore", "vmstatus", "setglobal", "currentglobal", "bind",
    // Resources (fonts, encodings, patterns, forms, ...).
    "defineresource", "undefineresource", "findresource", "resourcestatus", "resourceforall",
    // Time, and the interpreter's name and version (headers ask which one
    // runs them).
    "usertime", "realtime", "gettime", "daytime", "product", "version",
    // Type 1 fonts.
    "type1decrypt", "type1encrypt", "type1forall",
    // File search: a plain lookup only, checked by the operator itself.
    "LKDFind",

    // Graphics state.
    "gsave", "grestore", "grestoreall", "clipsave", "cliprestore", "initgraphics", "setlinewidth",
    "currentlinewidth", "setlinecap", "currentlinecap", "setlinejoin", "currentlinejoin", "setmiterlimit",
    "currentmiterlimit", "setdash", "currentdash", "setflat", "currentflat", "setstrokeadjust",
    "currentstrokeadjust", "setoverprint", "currentoverprint", "setsmoothness", "currentsmoothness",
    "gstate", "setgstate", "currentgstate", "sethatchtype", "currenthatchtype",
    // Colour.
    "setgray", "currentgray", "sethsbcolor", "currenthsbcolor", "setrgbcolor", "currentrgbcolor",
    "setcmykcolor", "currentcmykcolor", "setblackgeneration", "currentblackgeneration",
    "setundercolorremoval", "currentundercolorremoval", "settransfer", "currenttransfer", "setcolortransfer",
    "currentcolortransfer", "setcolorrendering", "currentcolorrendering", "sethalftone", "currenthalftone",
    "setcolorspace", "currentcolorspace", "setcolor", "currentcolor",
    // Coordinates.
    "matrix", "initmatrix", "identmatrix", "defaultmatrix", "currentmatrix", "setmatrix", "translate", "scale",
    "rotate", "concat", "concatmatrix", "transform", "dtransform", "itransform", "idtransform", "invertmatrix",
    "currentworldtransformflags", "setworldtransformflags",
    // Paths and clipping.
    "newpath", "currentpoint", "moveto", "rmoveto", "lineto", "rlineto", "arc", "arcn", "arcto", "arct",
    "curveto", "rcurveto", "closepath", "flattenpath", "reversepath", "strokepath", "charpath", "pathbbox",
    "pathforall", "initclip", "clip", "eoclip", "clippath", "setclipstate",
    // Painting, images and shadings.
    "erasepage", "fill", "eofill", "stroke", "colorimage", "image", "imagemask", "shfill", "/DCTDecode",
    "/CCITTFaxDecode", "loadmetafile", "playmetafile",
    // The page and its device (the page size is the program's).
    "showpage", "copypage", "nulldevice", "currentpagesize", "currentpagedevice", ".setbbox", ".getbbox",
    // Fonts and text.
    "definefont", "makefontID", "findfont", "scalefont", "makefont", "setfont", ".app.setfont", "currentfont",
    "rootfont", "currentfontdict", "show", "glyphshow", "ashow", "widthshow", "awidthshow", "kshow", "cshow",
    "xshow", "yshow", "xyshow",
    "stringwidth", "cachestatus", "setcachedevice", "setcharwidth", "setcachelimit", "setfontmapping",
    "getfontmapping", "settextoutmode", ".fontmapline", ".fontbyfullname", ".fontsubstitute",
    // Marks for the exports (their links are checked by the writer) and
    // the rendered-image cache.
    "pdfmark", ".addactiverectangle", "svgmark", "svgstatus", "svgframe", ".exec4cache", ".exec2cache",
    // TeX's packed bitmaps (PK glyphs).
    "/TeXPKDecode",
    // The page hand-over of the rendering tools.
    ".outputpage", ".erasepage", ".pagesize",
};

std::unordered_set<std::string_view> allowed_names() {
    std::unordered_set<std::string_view> names;
    for (const char* name : ALLOWED) names.insert(name);
    return names;
}

// One byte per operator value: 1 when content may run it.
std::vector<unsigned char> granted;

}  // namespace

bool PS_ContentMayRunName(const char* name) {
    static const std::unordered_set<std::string_view> names = allowed_names();
    return name && names.count(name) != 0;
}

void PS_GrantContentOperators() {
    granted.assign(static_cast<size_t>(PS_FamilyCount) * 256, 0);
    for (const PSRegisteredOperator& op : PS_RegisteredOperators())
        if (op.code < granted.size()) granted[op.code] = PS_ContentMayRunName(op.name.c_str()) ? 1 : 0;
}

int32_t PS_ContentOperatorCheck(uint32_t code) {
    if (!PS_SafeMode()) return 0;
    return code < granted.size() && granted[code] ? 0 : PSE_invalidaccess;
}

std::vector<PSRegisteredOperator> PS_RegisteredOperators() {
    std::vector<PSRegisteredOperator> operators;
    for (int f = 0; f < PS_FamilyCount; ++f) {
        if (!PS_Families[f].names) continue;
        for (const PSOpName* row = PS_Families[f].names; row->name; ++row)
            operators.push_back({static_cast<uint32_t>(f) * 256 + row->index, row->name});
    }
    return operators;
}
