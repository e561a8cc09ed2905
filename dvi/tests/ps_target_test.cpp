// The PostScript draw target in a started interpreter whose prolog
// procedures are stand-ins that leave their operands and their own name
// on the stack, so a test reads what the target asked for.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dvi/dvi_special_args.h"
#include "dvi/render/dvi_ps_target.h"
#include "dvi/tex_font.h"
#include "message_capture.h"
#include "ps/dict.h"
#include "ps/kernel.h"
#include "ps/kernel_search.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "ps/runner.h"
#include "ps/safe_mode.h"
#include "peer_support.h"

namespace {

const char* texmf_files(const char* type, const char* name)
{
    static std::string path;
    if (std::strcmp(type, "VM") != 0)
        return nullptr;
    path = std::string(PELLIX_TEXMF_DIR) + "/VM/" + name;
    return access(path.c_str(), R_OK) == 0 ? path.c_str() : nullptr;
}

std::string stack_text()
{
    std::string out;
    for (int i = 0; i < PS_ocount; ++i) {
        const PSObject& o = PS_ostack[i];
        char number[32];
        if (i)
            out += ' ';
        switch (PS_typeof(o)) {
        case PS_INTEGER:
            out += std::to_string(o.value.integer);
            break;
        case PS_REAL:
            std::snprintf(number, sizeof number, "%g", static_cast<double>(o.value.real));
            out += number;
            break;
        case PS_BOOLEAN:
            out += o.value.word ? "true" : "false";
            break;
        case PS_NAME:
            out += (PS_isexec(o) ? "" : "/") + std::string(PS_namestring(static_cast<int32_t>(o.value.word)));
            break;
        case PS_STRING:
            out += "(" + std::string(o.value.string, o.length) + ")";
            break;
        default:
            out += "?";
        }
    }
    return out;
}

// Each stand-in leaves its operands and its name.
const char* const STAND_INS = R"(
/moveto {/moveto} def /bop {/bop} def /eop {/eop} def /setrgbcolor {/setrgbcolor} def
/rectfill* {/rectfill*} def /TeXcolorrgb {/TeXcolorrgb} def /Red {/Red} def
/findDVIfont {/findDVIfont} def /setfont {/setfont} def /fillpage {/fillpage} def
/gsave {/gsave} def /grestore {/grestore} def
/@beginspecial {/@beginspecial} def /@setspecial {/@setspecial} def
/@endspecial {/@endspecial} def /@hscale {/@hscale} def /@clip {/@clip} def
/ImportPSFile {/ImportPSFile} def /TeXDict 10 dict def
)";

class PSTargetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PS_SetFileSearch(texmf_files);
        ASSERT_EQ(PS_Init("PellixTest", nullptr, 0), 1);
        ASSERT_EQ(PS_runstring(STAND_INS), 0);
    }
    void SetUp() override { PS_ocount = 0; }
    DVI_PSTargetOptions options;
    DVI_DrawTarget target = DVI_PS_Target(&options);
    MessageCapture quiet;
};

TEST_F(PSTargetTest, ColourSpecificationsByForm)
{
    struct Case {
        const char* spec;
        const char* stack;
    } cases[] = {
        {"rgb 1 0 0.5", "1 0 0.5 /TeXcolorrgb"},
        {"Red", "/Red"},
        {"Default", "0 0 0 /setrgbcolor"},
        {"  \"0.5 0.5 0 setrgbcolor", "0.5 0.5 0 /setrgbcolor"},
        {"rgb 1 (x) file", ""},
    };
    for (const Case& c : cases) {
        PS_ocount = 0;
        DVI_PS_Set_Color(c.spec, &options);
        EXPECT_EQ(stack_text(), c.stack) << c.spec;
    }
}

TEST_F(PSTargetTest, PagesRulesAndFigures)
{
    DVI_PageStart start;
    start.page = 2;
    start.count0 = 3;
    start.x = 10;
    start.y = 20;
    target.page_start(target.context, start);
    EXPECT_EQ(stack_text(), "1 1 1 /setrgbcolor 10 20 /moveto 3 2 /bop");
    PS_ocount = 0;
    target.rule(target.context, 1, 2, 3, 4);
    EXPECT_EQ(stack_text(), "1 2 3 -4 /rectfill*");
    PS_ocount = 0;
    DVI_Figure f;
    f.file = "fig.eps";
    f.x = 5;
    f.y = 6;
    f.values[PSFILE_HSCALE] = 50;
    f.set = (1u << PSFILE_HSCALE) | (1u << PSFILE_CLIP);
    target.figure(target.context, f);
    EXPECT_EQ(stack_text(), "5 6 /moveto /@beginspecial 50 /@hscale /@clip /@setspecial (fig.eps) "
                            "/ImportPSFile /@endspecial");
    PS_ocount = 0;
    target.fill_background(target.context, "rgb 1 1 0");
    EXPECT_EQ(stack_text(), "/gsave 1 1 0 /TeXcolorrgb /fillpage /grestore");
    PS_ocount = 0;
    target.postscript(target.context, DVI_PSKind::Literal, "7 8", 1, 2);
    EXPECT_EQ(stack_text(), "1 2 /moveto 7 8 1 2 /moveto");
}

TEST_F(PSTargetTest, DocumentPostScriptRunsInTheSafeMode)
{
    TempFolder folder;
    std::string victim = folder.file("HACKED");
    std::string text = "(" + victim + ") (w) file closefile";
    // A folder outside the temporary one; writes there are refused. The
    // test's own folders all lie inside the system's temporary folder, so
    // the interpreter is given a temporary folder of its own.
    std::string root = std::getenv("PELLIX_TEST_ROOT");
    std::filesystem::create_directories(root + "/tmp");
    setenv("TMPDIR", (root + "/tmp").c_str(), 1);
    std::string outside = root + "/HACKED-dvi-ps-target";
    std::string outside_text = "(" + outside + ") (w) file closefile";
    target.postscript(target.context, DVI_PSKind::Raw, outside_text.c_str(), 0, 0);
    target.postscript(target.context, DVI_PSKind::Raw, "(echo x) (r) pipefile", 0, 0);
    DVI_PS_Set_Color(("\"" + outside_text).c_str(), &options);
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_FALSE(PS_SafeMode());
    // Outside document content the interpreter is as it was.
    PS_ocount = 0;
    EXPECT_EQ(PS_runstring(text.c_str()), 0);
    EXPECT_EQ(access(victim.c_str(), F_OK), 0);
}

}  // namespace
