/*
 * Puts off beginning a writer page until something is painted. A copy of the writer's driver gets
 * six painting entries that call begin_page before forwarding, while its other entries stay the
 * writer's own. Showpage and the document's end both close pages through end_page, and the
 * file-level state ties these calls together.
 */
#include "tools/psexport/lazy_pages.h"

#include "graphics/gstate.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_text.h"

namespace {

DeviceDriver wrapper;
bool page_open = false;
int next_page = 0;
int written = 0;

void begin_page() {
    if (page_open) return;
    PDFWrite_SetNextPage(next_page + 1);
    // A failed begin leaves page_open false, so the next painting call tries again.
    page_open = PDFWrite_BeginPage(next_page, 1, nullptr) != 0;
}

int stroke(const PathElement* path, int count) {
    begin_page();
    return PDFWrite_Stroke(path, count);
}

int fill(const PathElement* path, int count, int rule) {
    begin_page();
    return PDFWrite_Fill(path, count, rule);
}

int image_begin(ImageRecord* image, int encoded, void** stream, uint8_t* palette) {
    begin_page();
    return PDFWrite_Image_Begin(image, encoded, stream, palette);
}

int shading(ShadingRecord* record) {
    // A null record is forwarded without beginning a page.
    if (record) begin_page();
    return PDFWrite_Shading(record);
}

// A font is selected just before its first run is shown.
int select_font() {
    begin_page();
    return PDFWrite_SelectFont();
}

int text_out(float x, float y, const char* bytes, int length, float dx, float dy) {
    begin_page();
    return PDFWrite_TextOut(x, y, bytes, length, dx, dy);
}

void end_page() {
    if (page_open) {
        PDFWrite_EndPage();
        ++written;
    }
    page_open = false;
    // Advances even when no page could be begun, so numbering follows showpage while written
    // counts only ended pages.
    ++next_page;
}

}  // namespace

void LazyPages_Attach() {
    wrapper = PDFWrite_Driver;
    wrapper.Stroke = stroke;
    wrapper.Fill = fill;
    wrapper.Image_Begin = image_begin;
    wrapper.Shading = shading;
    wrapper.SelectFont = select_font;
    wrapper.TextOut = text_out;
    PS_GState.driver = &wrapper;
}

void LazyPages_Output(int) {
    begin_page();
    end_page();
}

void LazyPages_Finish() {
    if (page_open) end_page();
}

int LazyPages_Written() { return written; }
