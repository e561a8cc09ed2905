/*
 * Joins the graphics operators to the interpreter as one family: a table of names and ids, and a
 * dispatcher that turns an id into a call. The family record hands both over, together with the
 * start function and the save and restore hooks. When an operator runs, PSGraph_Dispatch offers
 * its id to one operator group after another until one of them takes it. The table and the groups
 * share nothing but the ids, so a number changed on one side must change on the other.
 */
#include "graphics/graphics_family.h"

#include <initializer_list>

#include "graphics/gstate.h"
#include "graphics/image_ops.h"
#include "graphics/ops_cache.h"
#include "graphics/ops_device.h"
#include "graphics/ops_support.h"
#include "graphics/ops_text.h"
#include "ps/dict.h"
#include "ps/names.h"

// Each id equals its row, and the rows run without gaps from 0 to 158. The array has one place
// more than PSGRAPH_OPERATORS for the closing row with a null name. A new operator needs its row
// before that one, a higher PSGRAPH_OPERATORS and a group that answers to its id. Some names carry
// a leading slash or dot, which is part of the name.
const PSOpName PSGraph_OpNames[PSGRAPH_OPERATORS + 1] = {
    {0, "gsave"}, {1, "grestore"}, {2, "grestoreall"}, {3, "clipsave"}, {4, "cliprestore"},
    {5, "initgraphics"}, {6, "setlinewidth"}, {7, "currentlinewidth"}, {8, "setlinecap"},
    {9, "currentlinecap"}, {10, "setlinejoin"}, {11, "currentlinejoin"}, {12, "setmiterlimit"},
    {13, "currentmiterlimit"}, {14, "setdash"}, {15, "currentdash"}, {16, "setflat"}, {17, "currentflat"},
    {18, "setgray"}, {19, "currentgray"}, {20, "sethsbcolor"}, {21, "currenthsbcolor"},
    {22, "setrgbcolor"}, {23, "currentrgbcolor"}, {24, "setcmykcolor"}, {25, "currentcmykcolor"},
    {26, "setblackgeneration"}, {27, "currentblackgeneration"}, {28, "setundercolorremoval"},
    {29, "currentundercolorremoval"}, {30, "gstate"}, {31, "setgstate"}, {32, "currentgstate"},
    {33, "settransfer"}, {34, "currenttransfer"}, {35, "setcolortransfer"}, {36, "currentcolortransfer"},
    {37, "setcolorrendering"}, {38, "currentcolorrendering"}, {39, "sethalftone"}, {40, "currenthalftone"},
    {41, "matrix"}, {42, "initmatrix"}, {43, "identmatrix"}, {44, "defaultmatrix"}, {45, "currentmatrix"},
    {46, "setmatrix"}, {47, "translate"}, {48, "scale"}, {49, "rotate"}, {50, "concat"},
    {51, "concatmatrix"}, {52, "transform"}, {53, "dtransform"}, {54, "itransform"}, {55, "idtransform"},
    {56, "invertmatrix"}, {57, "newpath"}, {58, "currentpoint"}, {59, "moveto"}, {60, "rmoveto"},
    {61, "lineto"}, {62, "rlineto"}, {63, "arc"}, {64, "arcn"}, {65, "arcto"}, {66, "arct"},
    {67, "curveto"}, {68, "rcurveto"}, {69, "closepath"}, {70, "flattenpath"}, {71, "reversepath"},
    {72, "strokepath"}, {73, "charpath"}, {74, "pathbbox"}, {75, "pathforall"}, {76, "initclip"},
    {77, "clip"}, {78, "eoclip"}, {79, "clippath"}, {80, "setclipstate"}, {81, "erasepage"}, {82, "fill"},
    {83, "eofill"}, {84, "stroke"}, {85, "showpage"}, {86, "copypage"}, {87, "banddevice"},
    {88, "framedevice"}, {89, "nulldevice"}, {90, "renderbands"}, {91, "definefont"}, {92, "makefontID"},
    {93, "findfont"}, {94, "scalefont"}, {95, "makefont"}, {96, "setfont"}, {97, ".app.setfont"},
    {98, "currentfont"}, {99, "rootfont"}, {100, "currentfontdict"}, {101, "show"}, {102, "glyphshow"},
    {103, "ashow"}, {104, "widthshow"}, {105, "awidthshow"}, {106, "kshow"}, {107, "cshow"},
    {108, "stringwidth"}, {109, "cachestatus"}, {110, "setcachedevice"}, {111, "setcharwidth"},
    {112, "setcachelimit"}, {113, "setfontmapping"}, {114, "getfontmapping"}, {115, "sethatchtype"},
    {116, "currenthatchtype"}, {117, "setpagesize"}, {118, "currentpagesize"}, {119, "currentpagedevice"},
    {120, "setcolorspace"}, {121, "currentcolorspace"}, {122, "setcolor"}, {123, "currentcolor"},
    {124, "colorimage"}, {125, "image"}, {126, "imagemask"}, {127, "/DCTDecode"}, {128, "/CCITTFaxDecode"},
    {129, "loadmetafile"}, {130, "playmetafile"}, {131, ".setbbox"}, {132, ".getbbox"},
    {133, ".addactiverectangle"}, {134, "setstrokeadjust"}, {135, "currentstrokeadjust"},
    {136, "setoverprint"}, {137, "currentoverprint"}, {138, "PDFWrite.PageObject"},
    {139, "PDFWrite.SaveObject"}, {140, "PDFWrite.RegisterAnnotation"}, {141, "settextoutmode"},
    {142, "currentworldtransformflags"}, {143, "setworldtransformflags"}, {144, "shfill"},
    {145, "setsmoothness"}, {146, "currentsmoothness"}, {147, "svgmark"}, {148, "svgstatus"},
    {149, "svgframe"}, {150, ".exec4cache"}, {151, ".exec2cache"}, {152, ".fontmapline"}, {153, "pdfmark"},
    {154, ".fontbyfullname"}, {155, ".fontsubstitute"}, {156, "xshow"}, {157, "yshow"}, {158, "xyshow"},
    {0, nullptr},
};

// Filled by position, so the entries have to follow the member order of PSOpFamily.
const PSOpFamily PSGraph_Family = {PSGraph_OpNames, PSGraph_Init, PSGraph_Dispatch, PSGraph_SaveHook,
                                   PSGraph_RestoreHook, nullptr};

// Reduces whatever nonzero result GState_Start gives to 1.
int PSGraph_Init() { return GState_Start() != 0 ? 1 : 0; }

// Returns the result of the first group that knows the id, or the result of call.fail when none
// does.
int32_t PSGraph_Dispatch(int id, PSExecFrame* frame, PSObject* op) {
    // Built once, before a group has run, and passed to each group in turn. A group that answers
    // OPG_NOT_HERE should therefore leave it as it found it.
    GraphCall call{{frame, op, PS_ocount}};
    // Tested ahead of the groups, so they see just ids from 0 to PSGRAPH_OPERATORS - 1.
    if (id < 0 || id >= PSGRAPH_OPERATORS) return call.fail(PSE_unregistered);
    // The order matters only if two groups answer to the same id: the earlier one would win. A new
    // group has to be added to this list to be reached.
    for (auto group : {OPG_gstate_group, OPG_matrix_group, OPG_path_group, OPG_color_group, OPG_shading_group,
                        OPG_image_group, OPG_text_group, OPG_device_group, OPG_writer_group,
                        OPG_cache_group, OPG_picture_group}) {
        const int32_t result = group(id, call);
        // An error from a group is an answer too and ends the search; OPG_NOT_HERE alone passes
        // the id on. That value must stay distinct from the results an operator can give.
        if (result != OPG_NOT_HERE) return result;
    }
    // Operators whose modules are not built yet are unregistered, as the
    // page operators are for good.
    return call.fail(PSE_unregistered);
}
