// fontconv IN.pfb -o OUT.{ttf,otf,pfa,cff} [--family NAME]
//
// Converts a Type 1 font file (.pfb or .pfa) with the conversion family
// the programs use: .ttf gives a hinted TrueType font and .otf an
// OpenType font with CFF outlines (both through converttoTTF, with the
// font's own encoding, as a text font), .pfa the whole font as a Type 1
// program and .cff as a bare CFF font. --family names the TrueType and
// OpenType family (default: the FontName). The font file runs in the
// interpreter's safe mode, in a job behind the tools' Landlock wall that
// writes only into a folder made for it beside the output; the font
// replaces the output once whole (a link named like it is replaced, not
// followed). Exit code 0
// when the file is written, 1 when the font cannot be read or converted
// (nothing is left behind), 2 for a wrong command line.
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fontconv/convert/convert_font_data.h"
#include "fontconv/convert/ttf_family.h"
#include "fontconv/type1/font_file.h"
#include "graphics/graphics_family.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/landlock_wall.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "ps/stream.h"
#include "tools/fontconv/font_style.h"
#include "tools/psrender/render_support.h"
#include "writers/export_staging.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "platform/message_text.h"
#include "platform/program_help.h"

using pellix::platform::escape_control_bytes;

namespace {

enum class Output { TrueType, Type1, CFF };

struct Options {
    std::string in, out, family;
    Output output = Output::TrueType;
};

const pellix::platform::ProgramHelp kHelp = {
    "fontconv",
    "IN.pfb -o OUT.{ttf,otf,pfa,cff} [--family NAME]",
    "Converts a Type 1 font (.pfb or .pfa) to TrueType, OpenType (CFF), Type 1 (.pfa) or bare CFF by\n"
    "OUT's extension.",
    "  -o OUT             the output file; its extension picks the format\n"
    "  --family NAME      the TrueType and OpenType family name (default: the FontName)\n",
    "  0  the file is written\n"
    "  1  the font cannot be read or converted; nothing is left behind\n"
    "  2  a wrong command line\n",
};

int usage() {
    return pellix::platform::refuse_command_line(kHelp);
}

bool output_of(const std::string& path, Output* output) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    const char* extension = path.c_str() + dot + 1;
    if (strcasecmp(extension, "ttf") == 0 || strcasecmp(extension, "otf") == 0) *output = Output::TrueType;
    else if (strcasecmp(extension, "pfa") == 0) *output = Output::Type1;
    else if (strcasecmp(extension, "cff") == 0) *output = Output::CFF;
    else return false;
    return true;
}

bool parse_options(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "-o" && has_value) {
            o->out = argv[++i];
        } else if (arg == "--family" && has_value) {
            o->family = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && o->in.empty()) {
            o->in = arg;
        } else {
            return false;
        }
    }
    return !o->in.empty() && !o->out.empty() && output_of(o->out, &o->output);
}

// Errors to the terminal; warnings and progress notes nowhere.
int messages(const char* text, const char* suffix) {
    const std::string line = std::string(text ? text : "") + (suffix ? suffix : "");
    if (line.find("ERROR") != std::string::npos)
        std::fprintf(stderr, "fontconv: %s\n", escape_control_bytes(line).c_str());
    return 1;
}

// The font file run as a document, on the content clock: its dictionary,
// or none.
PSDict* load_font(const std::string& path) {
    const int base = PS_ocount;
    if (PS_push_string(path.c_str(), 1) != 0) return nullptr;
    const int token = PS_BeginDocument();
    PS_ResetContentTime();
    const int content = PS_BeginContent();
    const int32_t error = PS_runstring(".loadfontfile");
    PS_EndContent(content);
    PS_EndDocument(token);
    PSDict* font = nullptr;
    if (error == 0 && PS_ocount > base && PS_typeof(PS_top()) == PS_DICT) font = PS_top().value.dict;
    PS_ocount = base;
    return font;
}

// converttoTTF with the font's own encoding, as a text font.
bool convert_to_ttf(PSDict* font, const FontStyle& style, int file) {
    PSObject* encoding = Convert_Lookup(font, "Encoding");
    if (!encoding || (PS_typeof(*encoding) != PS_ARRAY && PS_typeof(*encoding) != PS_PACKEDARRAY)) {
        std::fprintf(stderr, "fontconv: the font has no encoding array\n");
        return false;
    }
    const int base = PS_ocount;
    const bool pushed = PS_push_string(style.family.c_str(), 1) == 0 && PS_push_int(style.weight) == 0 &&
                        PS_push_int(style.italic ? 1 : 0) == 0 && PS_push_int(0) == 0 && PS_push(*encoding) == 0 &&
                        PS_push(PS_fileobject(file)) == 0 && PS_push(PS_dictobject(font)) == 0;
    const bool ok = pushed && PS_runstring("converttoTTF") == 0;
    PS_ocount = base;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (auto answered = pellix::platform::answer_help_or_version(argc, argv, kHelp)) return *answered;
    Options options;
    if (!parse_options(argc, argv, &options)) return usage();
    if (!Render_FileExists(options.in)) {
        std::fprintf(stderr, "fontconv: cannot read %s\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    // The font is written into a folder of its own beside the output and
    // put in its place whole, by this process: the font runs in a job
    // behind the wall, which may write into that folder only.
    ExportStaging staging(options.out);
    if (!staging.ready()) {
        std::fprintf(stderr, "fontconv: cannot create %s\n", escape_control_bytes(options.out).c_str());
        return 1;
    }
    const mode_t mode = pellix::platform::target_file_mode(options.out);
    if (int code = 0; !Render_StartJob("fontconv", [&] { return staging.publish(); }, &code)) return code;
    PS_SetMessageHook(messages);
    PS_SetFileSearch(Render_KernelFiles);
    static PSOpFamily families[] = {{}, PSGraph_Family, TTF_Family(), {}};
    if (PS_Init("fontconv", families, 0) != 1) {
        std::fprintf(stderr, "fontconv: the interpreter did not start\n");
        return 1;
    }
    const std::string font_procedures = Render_TexmfFile("fonts.ps", "fonts");
    if (PS_runfile(font_procedures.c_str()) != 0) {
        std::fprintf(stderr, "fontconv: the font procedures did not load\n");
        return 1;
    }
    PS_RaiseLandlockWall("fontconv", {options.in}, {staging.folder()});
    // The font runs as document content (a font file is a program from
    // anyone), whose reading keeps to the TeX tree; the file the user
    // named is readable wherever it lies.
    PS_SafeNoteFound(options.in.c_str());
    PSDict* font = load_font(options.in);
    if (!font) {
        std::fprintf(stderr, "fontconv: %s is not a Type 1 font\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    const std::string staged = staging.path();
    int file = -1;
    if (PS_file(staged.c_str(), "wb", &file) != 0 || chmod(staged.c_str(), mode) != 0) {
        std::fprintf(stderr, "fontconv: cannot create %s\n", escape_control_bytes(options.out).c_str());
        return 1;
    }
    // The conversion runs the font's own procedures (OtherSubrs) as
    // document content (ps/font_procedure.h).
    bool ok = false;
    switch (options.output) {
    case Output::TrueType: ok = convert_to_ttf(font, FontStyle_Of(font, options.family), file); break;
    case Output::Type1: ok = FontFile_Write(font, FONT_FILE_PFA, PS_fileptr(file)); break;
    case Output::CFF: ok = FontFile_Write(font, FONT_FILE_CFF, PS_fileptr(file)); break;
    }
    // A write that failed (a full disk) fails the close too, with its
    // cause: that, not the font, is what stopped the conversion then.
    const bool closed = PS_closefile(file) == 0;
    if (closed && !ok) {
        std::fprintf(stderr, "fontconv: %s was not converted\n", escape_control_bytes(options.in).c_str());
        return 1;
    }
    if (!closed || !staging.publish()) {
        std::fprintf(stderr, "fontconv: cannot write %s: %s\n", escape_control_bytes(options.out).c_str(),
                     pellix::platform::failure_cause(errno).c_str());
        return 1;
    }
    return 0;
}
