/*
 * Paints one page of the preview's document into a memory image, optionally crops it to what
 * differs from the background, and writes it to a file in the format of the path's extension. The
 * screen's own painter does the drawing, with its zoom and page size changed for that time, and
 * hands over the links it meets. Those links stay in a file-level list, shifted to match the
 * cropped image, until the next save replaces them.
 */
#include "dvi/export/save_page.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

#include "dvi/dvi_document.h"
#include "dvi/dvi_reader.h"
#include "dvi/export/export_job.h"
#include "dvi/preview/dvi_color_table.h"
#include "dvi/preview/page_render.h"
#include "dvi/preview/preview_state.h"
#include "dvi/render/dvi_writer_links.h"
#include "graphics/drivers/gdi/device_context.h"
#include "graphics/gstate.h"
#include "lokadis/lokadis.h"
#include "platform/durable_write.h"
#include "platform/failure_cause.h"

namespace {

std::vector<SavedLink> links;
int links_page = -1;

void keep_link(const DVI_Anchor& anchor, int x0, int y0, int x1, int y1) {
    links.push_back(SavedLink{static_cast<int>(anchor.kind), anchor.offset, x0, y0, x1, y1});
}

// The screen's painter drawing at another zoom and page size for a while.
class PaintScope {
public:
    // The old values are kept by the initializers before the body overwrites them. The destructor
    // clears the running flag whatever it was before, so the scope may be opened only when no job
    // runs; App_SavePage checks that first.
    PaintScope(float zoom, int width, int height)
        : zoom_(Preview.slide.zoom), width_(Preview.slide.page_width), height_(Preview.slide.page_height) {
        Preview.slide.zoom = zoom;
        Preview.slide.page_width = width;
        Preview.slide.page_height = height;
        Export_SetRunning(true);
        DVI_Writer_SetLinkSink(keep_link);
    }
    ~PaintScope() {
        DVI_Writer_SetLinkSink(nullptr);
        Export_SetRunning(false);
        Preview.slide.zoom = zoom_;
        Preview.slide.page_width = width_;
        Preview.slide.page_height = height_;
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    float zoom_;
    int width_, height_;
};

// The pixel as 0xRRGGBB. Rows are found by the stride because it is in bytes and may include
// padding, and the mask drops the top byte so that it cannot affect comparisons. Drawing must be
// flushed before this reads the memory, and x and y are not checked.
uint32_t rgb_of(cairo_surface_t* image, int x, int y) {
    const unsigned char* row = cairo_image_surface_get_data(image) + static_cast<size_t>(y) *
                                                                         cairo_image_surface_get_stride(image);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

CropBox ink_box(cairo_surface_t* image, uint32_t background) {
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    // Starts inside out, so the first differing pixel sets all four sides. Right and bottom are
    // exclusive: a single pixel at (5, 7) gives 5,7 .. 6,8.
    CropBox box{width, height, 0, 0};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (rgb_of(image, x, y) != background) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
            }
    // A page with nothing on it leaves right at 0; one pixel is kept so that the image still has a
    // size.
    if (box.right <= box.left) box = CropBox{0, 0, 1, 1};
    return box;
}

// The box of the image as a toolkit image, saved by the path's extension.
int save_image(cairo_surface_t* image, const CropBox& box, const char* path) {
    // The new image is not cleared, since the loop sets every pixel of it.
    wxImage out(box.right - box.left, box.bottom - box.top, false);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) {
            const uint32_t p = rgb_of(image, x, y);
            out.SetRGB(x - box.left, y - box.top, p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF);
        }
    const wxString name = wxString::FromUTF8(path);
    const wxString ext = name.AfterLast('.').Lower();
    // AfterLast returns the whole name when there is no dot, so a file called just "jpg" needs the
    // separate test. No dot, an empty extension or one without a handler all lead to PNG.
    wxImageHandler* handler = name.Find('.') == wxNOT_FOUND || ext.empty() ? nullptr
                                                                           : wxImage::FindHandler(ext, wxBITMAP_TYPE_ANY);
    // Encoding goes to memory first, so a failure there leaves an existing file at the path
    // untouched.
    wxMemoryOutputStream bytes;
    if (!out.SaveFile(bytes, handler ? handler->GetType() : wxBITMAP_TYPE_PNG)) {
        Preview_Post("ERROR: Can't encode the page image: ", path, LKD_KIND_ERROR);
        return 0;
    }
    std::string encoded(bytes.GetLength(), '\0');
    bytes.CopyTo(encoded.data(), encoded.size());
    if (!pellix::platform::durable_write_file(path, encoded, pellix::platform::target_file_mode(path), ".page-")) {
        // The cause before the path: a message holds 100 bytes, and a long
        // path would cut the cause off.
        const std::string head = "ERROR: Can't write the page image, " + pellix::platform::failure_cause(errno) + ": ";
        Preview_Post(head.c_str(), path, LKD_KIND_ERROR);
        return 0;
    }
    return 1;
}

CropBox whole(cairo_surface_t* image) {
    return CropBox{0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
}

}  // namespace

// This is the live list, not a copy: the next save clears it. The page number is -1 until a first
// save.
const std::vector<SavedLink>& Saved_Page_Links() { return links; }
int Saved_Page() { return links_page; }

// A nonzero result from visit ends the walk and is returned; 0 means the end was reached. A link
// whose text can't be read is reported and skipped. The text lives in a local buffer, so visit
// must copy what it wants to keep.
int32_t Saved_Page_LinksForAll(int32_t (*visit)(void* context, const char* text, int kind, int offset, int x0,
                                                int y0, int x1, int y1),
                               void* context) {
    const std::vector<SavedLink> walked = links;  // visit may save another page
    for (const SavedLink& link : walked) {
        char text[1024];
        if (!Preview.document || !DVI_Read_Special(Preview.document, link.offset, text, sizeof text)) {
            Preview_Post("ERROR: ", "Can't locate bitmap special.", LKD_KIND_ERROR);
            continue;
        }
        if (const int32_t result = visit(context, text, link.kind, static_cast<int>(link.offset), link.x0, link.y0,
                                         link.x1, link.y1))
            return result;
    }
    return 0;
}

// The box is handed back because the caller needs its corner to shift the links.
int Save_Bitmap(cairo_surface_t* image, const char* path, uint32_t background, CropBox* box) {
    cairo_surface_flush(image);
    *box = ink_box(image, background);
    char line[96];
    std::snprintf(line, sizeof line, "BBox: %d,%d .. %d,%d", box->left, box->top, box->right, box->bottom);
    Preview_Post("Save_Bitmap: ", line, LKD_KIND_PLAIN);
    return save_image(image, *box, path);
}

int App_SavePage(int page, float z, int crop, const char* path) {
    DVI_Document* document = Preview.document;
    if (!document || page < 0 || page >= document->page_count || !path) return 0;
    if (PS_GState.driver || App_Painting() || Export_Running()) {
        Preview_Post("ERROR: Saving page error - ", "GC is already locked ...", LKD_KIND_ERROR);
        Preview_Post("ERROR: Saving bitmap: ", path, LKD_KIND_ERROR);
        return 0;
    }
    Preview_Post("INFO: App_SavePage - ", path, LKD_KIND_RUN);
    // From here on the links of the previous save are gone, even if this one fails.
    links.clear();
    links_page = page;
    float zoom = z;
    // Used when the page size is unknown; z is then taken as a plain zoom, however large.
    int width = 1000, height = 1000;
    const float scale = Preview.slide.scale > 0 ? Preview.slide.scale : 2;
    if (Preview.page_pt.width > 0 && Preview.page_pt.height > 0) {
        // Above 20 the value is a resolution.
        if (z > 20) zoom = z / (72 * scale);
        // With scale 2 and z 300 the zoom is 300 / 144 = 2.083, and a page 612 pt wide becomes 2 *
        // 612 * 2.083 = 2550 pixels.
        width = static_cast<int>(std::lround(scale * Preview.page_pt.width * zoom));
        height = static_cast<int>(std::lround(scale * Preview.page_pt.height * zoom));
    }
    char line[96];
    std::snprintf(line, sizeof line, "Page %d -> ", page);
    Preview_Post("PNG-Generation: ", (line + std::string(path)).c_str(), LKD_KIND_PLAIN);
    // A zero or negative zoom gives no positive size and ends in the same error as a failed
    // allocation.
    std::unique_ptr<pellix::gdi::DeviceContext> bitmap =
        width > 0 && height > 0 ? pellix::gdi::DeviceContext::create_image(width, height) : nullptr;
    if (!bitmap) {
        std::snprintf(line, sizeof line, "%d x %d = %ld", width, height, static_cast<long>(width) * height);
        Preview_Post("ERROR: Can't allocate page cache bitmap: ", line, LKD_KIND_ERROR);
        return 0;
    }
    // When cropping, the bytes are swapped to the order rgb_of returns, or the whole page would
    // count as ink: 0x00336699 becomes 0x996633. Without cropping the page is laid on white.
    const uint32_t page_colour = DVI_Color_Defined(DVI_COLOR_PAGE) ? DVI_Color_Ref(DVI_COLOR_PAGE) : 0xFFFFFF;
    // The colour table keeps 0x00BBGGRR.
    const uint32_t background = crop ? (page_colour & 0xFF) << 16 | (page_colour & 0xFF00) | (page_colour >> 16 & 0xFF)
                                     : 0xFFFFFF;
    cairo_t* cr = bitmap->cairo();
    cairo_save(cr);
    cairo_set_source_rgb(cr, (background >> 16 & 0xFF) / 255.0, (background >> 8 & 0xFF) / 255.0,
                         (background & 0xFF) / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
    Preview_Post("INFO: App_SavePage - ", "painting ...", LKD_KIND_PLAIN);
    {
        // The inner block ends the scope right after painting, so the preview has its own zoom and
        // size back before the file is written.
        const PaintScope scope(zoom, width, height);
        App_Paint(bitmap.get(), 0, page, nullptr);
    }
    Preview_Post("INFO: App_SavePage - ", "saving ...", LKD_KIND_PLAIN);
    cairo_surface_t* image = bitmap->image_surface();
    CropBox box = whole(image);
    // Both branches flush the surface before its pixels are read.
    const int saved = crop ? Save_Bitmap(image, path, background, &box) : (cairo_surface_flush(image), save_image(image, box, path));
    // The links were recorded in coordinates of the whole page image. With a box starting at left
    // 40, a link from x 100 to 180 moves to 60 to 140. This is done even when writing the file
    // failed.
    if (crop && !links.empty()) {
        std::snprintf(line, sizeof line, "Shift Links: %d,%d .. %d,%d", box.left, box.top, box.right, box.bottom);
        Preview_Post("SavePageImage: ", line, LKD_KIND_PLAIN);
        for (SavedLink& link : links) {
            link.x0 -= box.left;
            link.x1 -= box.left;
            link.y0 -= box.top;
            link.y1 -= box.top;
        }
    }
    Preview_Post("INFO: App_SavePage - ", "End.", LKD_KIND_PLAIN);
    return saved;
}
