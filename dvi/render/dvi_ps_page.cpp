#include "dvi/render/dvi_ps_page.h"

#include <cstdio>
#include <string>

#include "dvi/dvi_document.h"
#include "dvi/dvi_document_cache.h"
#include "dvi/dvi_message.h"
#include "dvi/render/dvi_mark_links.h"
#include "dvi/render/dvi_ps_headers.h"
#include "dvi/render/dvi_select_font.h"
#include "dvi/tex_font.h"
#include "graphics/pdfmark_forms.h"
#include "lokadis/lokadis.h"
#include "ps/safe_mode.h"
#include "ps/save.h"
#include "ps/vm.h"

namespace {

// The folder of the document's file; none for a document without one.
std::string document_folder(const std::string& path)
{
    if (path.empty())
        return "";
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Runs `bind` with the prolog as it stands now, before anything of the
// document ran: fonts load into global VM while nothing of the document
// exists yet, with a time limit of their own.
template <class Bind>
void bind_before_document(DVI_Document* document, Bind bind)
{
    DVI_PS_Take_Prolog();
    PS_SafeSetDocumentFolder(document_folder(document->path));
    const int fonts = PS_BeginDocument();
    PS_ResetContentTime();
    bind();
    PS_EndDocument(fonts);
}

// The save level a job keeps for its document's headers, while a
// DVI_PS_DocumentLevel lives: -1 until its first page opens it (or when no
// level was free, and every page runs the headers in its own level).
struct DocumentLevel {
    int jobs = 0;
    DVI_Document* document = nullptr;
    int level = -1;
    bool opened = false;
};
DocumentLevel document_level;

// At the job's first page, after that page's fonts are bound as without
// the job: the headers run as the page would run them, in a level of
// their own.
void open_document_level(DVI_Document* document)
{
    DocumentLevel& d = document_level;
    if (d.jobs == 0 || d.opened || d.document != document)
        return;
    d.opened = true;
    d.level = PS_save();
    if (d.level < 0)
        return;
    const int safe = PS_BeginDocument();
    PS_ResetContentTime();
    PS_AllocMode = 0;
    PS_DynaContext = nullptr;
    DVI_PS_Run_Headers(document);
    PS_EndDocument(safe);
}

bool headers_in_document_level(const DVI_Document* document)
{
    return document_level.document == document && document_level.level >= 0;
}

}  // namespace

DVI_PS_DocumentLevel::DVI_PS_DocumentLevel(DVI_Document* document)
{
    // One level for the outermost job: a nested one draws in it.
    if (document_level.jobs++ == 0)
        document_level = {1, document, -1, false};
}

DVI_PS_DocumentLevel::~DVI_PS_DocumentLevel()
{
    if (--document_level.jobs > 0)
        return;
    if (document_level.level >= 0)
        PS_restore(document_level.level, 1);
    document_level = {};
    Forget_DVI_Font_Bindings();
}

DVI_PSPageResult DVI_PS_Draw_Page(DVI_Document* document, int page, int32_t h_start, int32_t v_start,
                                  double hdiv, double vdiv, const DVI_PSTargetOptions* options)
{
    DVI_PSPageResult result;
    if (!document)
        return result;
    bind_before_document(document, [&] {
        const bool later = options && options->bitmap_fonts_later;
        if (later)
            LKDFind("!NoMake");
        Bind_DVI_Page_Fonts(document, page);
        if (later)
            LKDFind("!MakeAlways");
    });
    open_document_level(document);
    const int level = PS_save();
    if (level < 0) {
        DVI_Message("ERROR: No save level is free: page " + std::to_string(page + 1) + " is not drawn");
        return result;
    }
    const int safe = PS_BeginDocument();
    PS_ResetContentTime();
    // A page that ran out of time before is drawn without waiting again.
    if (document->timed_out_pages.count(page))
        PS_MarkContentTimedOut();
    PS_AllocMode = 0;
    PS_DynaContext = nullptr;

    if (!headers_in_document_level(document))
        DVI_PS_Run_Headers(document);
    const DVI_DrawTarget target = DVI_PS_Target(options);
    const DVI_MarkLinkScope mark_links;
    Redraw_DVI_Page(document, page, h_start, v_start, hdiv, vdiv, &target);
    result.drawn = true;
    result.timed_out = PS_ContentTimedOut();
    if (result.timed_out) {
        document->timed_out_pages.insert(page);
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", PS_ContentTimeLimit());
        DVI_Message("ERROR: The document's PostScript on page " + std::to_string(page + 1) +
                    " ran longer than the time limit of " + limit + " s and was stopped");
    }

    PS_EndDocument(safe);
    PdfmarkForms_Close();
    PS_restore(level, 1);
    // The page's TeX fonts are bound again on the next page, unless a job
    // draws the document's pages: its fonts (in global VM, at the job's
    // one resolution) stay bound until the job ends, where finding each
    // again for every page cost a long export a twentieth of its time.
    if (document_level.jobs == 0 || document_level.document != document)
        Forget_DVI_Font_Bindings();
    DVI_PS_Forget_Prolog();
    return result;
}

void DVI_PS_Load_Font_Ahead(DVI_Document* document, TeXFont* font)
{
    bind_before_document(document, [&] {
        // A font without an outline would have its bitmaps made now, for
        // a second or so in which nothing paints: they are made when a page
        // needs them.
        if (DVI_Font_Has_Outline(font))
            Bind_DVI_Font(font, "the pages ahead");
        else
            font->load_tried = true;
    });
    Forget_DVI_Font_Bindings();
    DVI_PS_Forget_Prolog();
}
