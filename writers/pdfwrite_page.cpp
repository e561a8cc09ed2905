// BeginPage and EndPage: each page's content goes into a memory buffer
// (compressed for PDF) so that objects can be written to the file while
// the page is drawn; EndPage writes the content stream, the page object
// and its annotations, or closes the SVG page file or the PostScript page.
#include <cstdio>

#include "graphics/drivers/driver_params.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_links.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_prolog.h"
#include "writers/pdfwrite_shading.h"
#include "writers/svg_features.h"
#include "writers/pdfwrite_text.h"
#include "writers/pdfwrite_fonts.h"

const char SVGWrite_Prologue[] =
    "<?xml version=\"1.0\" standalone=\"no\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 20010904//EN\"\n"
    "  \"http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd\">\n";

namespace {

// Writes the head of the page and leaves its <defs> open. Definitions can then go straight to the
// file through object_stream while the drawing collects in the buffer; end_svg_page closes <defs>
// and puts the drawing behind it.
bool open_svg_page(int page) {
    PDFWriteState& w = PDFWrite;
    // A page file that is already open is used as it stands, without a second prologue.
    if (w.page_file < 0) {
        if (PDFWrite_OpenOutput(PDFWrite_OutputName(page, false), PDFWrite_SvgCompressed(), &w.page_file))
            return false;
        w.object_stream = w.content_stream = PS_fileptr(w.page_file);
        PDFWrite_PutString(w.object_stream, SVGWrite_Prologue);
    }
    if (int32_t* entry = PDFWrite_PageEntry(page)) *entry = 1;  // the page exists
    PSStream* s = w.object_stream;
    PDFWrite_PutString(s, "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 ");
    PDFWrite_PutReal(s, PDFWrite_PageWidth());
    PDFWrite_PutString(s, " ");
    PDFWrite_PutReal(s, PDFWrite_PageHeight());
    // Images and links use xlink:href; a reader that does not load the
    // DTD needs the prefix declared.
    PDFWrite_PutString(s, "\"\n     xmlns=\"http://www.w3.org/2000/svg\"\n"
                          "     xmlns:xlink=\"http://www.w3.org/1999/xlink\"\n"
                          "     xmlns:a=\"http://ns.adobe.com/AdobeSVGViewerExtensions/3.0/\">\n<defs>\n");
    return true;
}

// A BufferWrite filter, with FlateEncode over it for compressed PDF.
bool open_content_buffer() {
    PDFWriteState& w = PDFWrite;
    if (PS_newfilter(PS_intern("BufferWrite", 0), &w.buffer_file)) {
        w.buffer_file = -1;
        return false;
    }
    PDFWrite_KeepStream(w.buffer_file);
    w.content_stream = PS_fileptr(w.buffer_file);
    if (w.format != PDFWRITE_PDF || PDFWrite_Settings.PDF_Compression == 0) return true;
    // The buffer is the operand FlateEncode writes into. If the filter can't be made, it is taken
    // off again so the operand stack keeps its depth.
    PS_push(PS_fileobject(w.buffer_file));
    if (PS_newfilter(PS_intern("FlateEncode", 0), &w.flate_file)) {
        --PS_ocount;
        w.flate_file = -1;
        return true;  // the page goes out uncompressed
    }
    PDFWrite_KeepStream(w.flate_file);
    w.content_stream = PS_fileptr(w.flate_file);
    return true;
}

// Flips the page left to right with x' = width - x: on a page 612 wide, 100 goes to 512. It has to
// be the first operator of the content, so that everything drawn later is flipped.
void write_mirror() {
    const float width = PDFWrite_PageWidth(), height = PDFWrite_PageHeight();
    if (width <= 0 || height <= 0) {
        PS_Message("ERROR: ", "Can't mirror image with undefined page size");
        return;
    }
    PSStream* s = PDFWrite.content_stream;
    PDFWrite_PutString(s, "-1 0 0 1 ");
    PDFWrite_PutReal(s, width);
    PDFWrite_PutString(s, " 0 cm\n");
}

// Closes the page's filters: the content's length and whether it was
// compressed. The buffer's chunks stay pending for the flush.
long close_content(bool* compressed) {
    PDFWriteState& w = PDFWrite;
    *compressed = w.flate_file >= 0;
    // The compressor is closed first, since closing it sends its last bytes into the buffer. Only
    // then is the buffer's position the full length of the content.
    if (w.flate_file >= 0) PS_closefile(w.flate_file);
    w.flate_file = -1;
    long length = 0;
    if (w.buffer_file >= 0) {
        length = PS_fileposition(PS_fileptr(w.buffer_file));
        PS_closefile(w.buffer_file);
    }
    w.buffer_file = -1;
    // Both streams go back to the page file, or to null, so nothing keeps pointing at a closed
    // filter.
    w.object_stream = w.content_stream = w.page_file >= 0 ? PS_fileptr(w.page_file) : nullptr;
    return length;
}

void end_svg_page() {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    PDFWrite_PutString(s, "</defs>\n");
    PDFWrite_FlushStream(s, 0);
    PDFWrite_PutString(s, "</svg>\n");
    // When the page file is also the document file, that slot is forgotten here, so that it is not
    // used or closed again after this close.
    if (w.page_file == w.document_file) w.document_file = -1;
    PDFWrite_CloseOutput(&w.page_file);
    w.object_stream = w.content_stream = nullptr;
}

void end_ps_page() {
    PDFWriteState& w = PDFWrite;
    PSStream* pages = PS_fileptr(w.pages_file);
    // Moves the buffered content behind the page's BeginPage line; the "end" below matches the
    // "PSWrite.Dict begin" written there.
    BufferChunk_Flush(pages);
    PDFWrite_PutString(pages, "\nEndPage\nend\n");
    ++w.pages_written;
}

// Writes the content stream, the palettes, the page object, its annotations and its font
// resources, in that order. Objects can't nest, so the page refers to fonts and annotations by
// numbers reserved beforehand, and those objects follow once the page object is closed.
void end_pdf_page(long length, bool compressed) {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    const int content = PDFWrite_NewObject();
    PDFWrite_BeginObject(content);
    PDFWrite_PutString(s, "<<\n/Length ");
    PDFWrite_PutLong(s, length);
    // Deflate of nothing is no Flate stream at all: an empty page is
    // written as an empty plain stream.
    if (compressed && length > 0) PDFWrite_PutString(s, "\n/Filter /FlateDecode");
    PDFWrite_PutString(s, "\n>>\nstream\n");
    PDFWrite_FlushStream(s, content);
    PDFWrite_PutByte(s, '\n');
    PDFWrite_PutString(s, "endstream\nendobj\n");
    PDFWrite_WritePalettes();

    const int fonts = PDFWrite_NewObject();
    int32_t* entry = PDFWrite_PageEntry(w.current_page);
    // A positive entry is an object number the page already has; it must be used, or references
    // made with it would miss the page. With 0 or less a new number is taken and stored.
    int page = entry ? *entry : 0;
    if (page <= 0) page = PDFWrite_NewObject();
    if (entry) *entry = page;
    // Lists the pages in the order they are written, which can differ from their page numbers.
    // PDFWrite_BeginPage made room for this index.
    w.written_pages[w.pages_written++] = page;

    PDFWrite_BeginObject(page);
    // Parent and ProcSet are named by fixed numbers, so objects 4 and 2 must stay reserved for
    // them.
    PDFWrite_PutString(s, "<<\n/Type /Page\n/Parent 4 0 R\n");
    // The procedure runs with the document file as its operand while the page dictionary is still
    // open, so whatever it writes lands among the page's entries.
    PS_push(PS_fileobject(w.document_file));
    PDFWrite_RunInternal("PDFWrite_ThisPage", 1);
    PDFWrite_PutString(s, "/Resources <<\n/Font ");
    PDFWrite_PutInt(s, fonts);
    PDFWrite_PutString(s, " 0 R\n");
    PDFWrite_WriteShadingResources(s);
    PDFWrite_WriteXObjectResources(s);
    PDFWrite_PutString(s, "/ProcSet 2 0 R\n>>\n/Contents ");
    PDFWrite_PutInt(s, content);
    PDFWrite_PutString(s, " 0 R\n");
    int annotations = 0;
    // A page with neither links nor annotations gets no /Annots entry, and
    // PDFWrite_WriteAnnotations is then called with 0.
    if (w.links || w.annotations) {
        annotations = PDFWrite_NewObject();
        PDFWrite_PutString(s, "/Annots ");
        PDFWrite_PutInt(s, annotations);
        PDFWrite_PutString(s, " 0 R\n");
    }
    PDFWrite_PutString(s, ">>\nendobj\n");
    PDFWrite_WriteAnnotations(annotations);

    PDFWrite_BeginObject(fonts);
    PDFWrite_PutString(s, "<<\n");
    PDFWrite_WritePageFontResources(s);
    PDFWrite_PutString(s, ">>\nendobj\n");
}

}  // namespace

// Returns 1 when the page is ready for drawing, 0 without an open document, for a negative page,
// or when a table, file or buffer can't be had. The state of the last page is cleared before
// anything is written.
int PDFWrite_BeginPage(int page, float, int*) {
    PDFWriteState& w = PDFWrite;
    if (!w.next_object || page < 0) return 0;
    PDFWrite_ResetTracked();
    w.links = nullptr;
    w.annotations = nullptr;
    PDFWrite_ResetPageImages();
    PDFWrite_ResetText();
    PDFWrite_BeginPageFonts();
    SVGWrite_ResetPage();
    // With a count left from the last page, PDFWrite_SyncClip would restore a state this page
    // never saved, or skip a clip that looks unchanged.
    w.clip_count = 0;
    w.svg_clip_counter = 0;
    w.svg_group_depth = 0;
    w.previous_page = w.current_page;
    w.current_page = page;
    // Room in both tables: this page's entry and its place in written order.
    if (!PDFWrite_PageEntry(page < w.pages_written ? w.pages_written : page)) return 0;
    if (w.format == PDFWRITE_SVG && !open_svg_page(page)) return 0;
    if (w.format == PDFWRITE_PS) {
        PSStream* pages = PS_fileptr(w.pages_file);
        char line[64];
        // The first number is the page's label, the second its place in the file: page index 4
        // written first gives "%%Page: 5 1".
        std::snprintf(line, sizeof line, "%%%%Page: %d %d\n", page + 1, w.pages_written + 1);
        PDFWrite_PutString(pages, line);
        PDFWrite_PutString(pages, "PSWrite.Dict begin\n[");
        PDFWrite_PutReal(pages, PDFWrite_PageWidth());
        PDFWrite_PutString(pages, " ");
        PDFWrite_PutReal(pages, PDFWrite_PageHeight());
        PDFWrite_PutString(pages, "] ");
        PDFWrite_PutInt(pages, page);
        PDFWrite_PutString(pages, " BeginPage\n");
    }
    // Comes after the SVG head, which needs the streams on the file; from here on content_stream
    // is the buffer or the compressor.
    if (!open_content_buffer()) return 0;
    if (w.format != PDFWRITE_SVG && PDFWrite_Settings.PDF_MirrorImage) write_mirror();
    return 1;
}

int PDFWrite_EndPage() {
    PDFWriteState& w = PDFWrite;
    // Without an open buffer there is nothing to end, so a second call does nothing and still
    // returns 1.
    if (!w.next_object || w.buffer_file < 0) return 1;
    PDFWrite_EndText();
    // A recorded clip means a saved state is still open; it must be closed while content_stream
    // still leads to the buffer.
    if (w.clip_count > 0) {
        PDFWrite_GRestore();
        w.clip_count = 0;
    }
    // The page's fonts go into its <defs>, which the page file holds open.
    if (w.format == PDFWRITE_SVG) PDFWrite_FontDicts(1);
    if (w.format == PDFWRITE_SVG) SVGWrite_FinishPage();
    bool compressed = false;
    const long length = close_content(&compressed);
    if (w.format == PDFWRITE_SVG)
        end_svg_page();
    else if (w.format == PDFWRITE_PS)
        end_ps_page();
    else
        end_pdf_page(length, compressed);
    return 1;
}
