// The document writer's single state: one document at a time.
//
// Every per-document block (object index chunks, lists, the clip work
// area, copied texts) comes from the writer's own memory pool, which
// returns to the save level taken at StartDoc when the document ends or a
// new one starts; nothing in here is freed one by one.
#pragma once

#include <cstdint>

#include "graphics/gstate.h"
#include "graphics/packed_color.h"
#include "graphics/path_element.h"
#include "ps/stream.h"
#include "ps/vm.h"

enum PDFWriteFormat { PDFWRITE_PDF = 1, PDFWRITE_SVG = 2, PDFWRITE_PS = 3 };

// Fixed object numbers of every PDF the writer produces.
constexpr int PDF_OBJ_INFO = 1;
constexpr int PDF_OBJ_PROCSET = 2;
constexpr int PDF_OBJ_CATALOG = 3;
constexpr int PDF_OBJ_PAGES = 4;
constexpr int PDF_OBJ_FIRST_FREE = 5;

constexpr int32_t PDFWRITE_CLIP_WORK = 32768;

struct PDFObjectIndexChunk;
struct FunctionNode;
struct ShadingNode;
struct PDFFontResource;
struct PDFEncoding;

// What the writer last wrote of the graphics state on the current page.
struct PDFTrackedState {
    float line_width;
    float miter_limit;
    int line_cap;
    int line_join;
    int dash_count;
    float dash[DASH_MAX];
    float dash_offset;
    PackedColor fill;
    PackedColor stroke;
};

// A link area of the current page, newest first.
struct PDFLink {
    PDFLink* next;
    int annotation;  // object number once written, else 0
    float rect[4];   // points
    char* extra;     // more annotation entries, or none
    char* target;
};

// An annotation object the prolog registered for the current page.
struct PDFAnnotRef {
    PDFAnnotRef* next;
    int number;
    int value;
};

// A named destination of the document, newest first.
struct PDFDestination {
    PDFDestination* next;
    int page;  // document page index, -1 while unknown
    float y;   // points from the bottom of the page
    char* name;
};

// An image XObject placed on the current page.
struct PDFXObjectRef {
    PDFXObjectRef* next;
    int object;
    int image;  // the number in its name "/Im<n>"
};

// The lookup table of an Indexed colour space, newest first; identical
// tables share one object, written at the end of the page that first
// used it.
struct PDFPalette {
    PDFPalette* next;
    int object;
    bool written;
    int length;
    uint8_t* bytes;
};

// The image between Image_Begin and Image_End.
struct PDFImageWork {
    bool open;         // placed by Image_Begin, not yet finished
    bool inline_data;  // PDF and PostScript: rows go into the content
    int number;        // the image's number in the document
    int object, length_object;
    int32_t data_start;  // document file position of the stream data
    int flate_file, crypt_file;  // filters opened for the data, or -1
    PSStream* data;      // where raw rows and encoded bytes go
    uint8_t* bitmap;     // SVG: the rows, stride bytes each, or none
    int stride;
    int rows;
};

// SVG frame animation of the current page.
constexpr int SVG_MAX_FRAMES = 128;
struct SVGFrameTable {
    int count;  // 0: no animation in progress; 1 after Start
    int id_counter;
    float duration;  // of the next frame, seconds
    int repeat;
    int32_t start;   // content position where the current frame began
    struct {
        int id;
        float duration;
    } frames[SVG_MAX_FRAMES];
};

struct PDFWriteState {
    int format = PDFWRITE_PDF;
    int next_object = 0;  // 0: no document open
    int current_object = 0;
    char* output_path = nullptr;

    VMTYPE pool{};
    bool pool_ready = false;
    int save_mark = -1;

    int document_file = -1;
    int page_file = -1;   // SVG: the open page file; otherwise the document file
    int pages_file = -1;  // PostScript: the side file of the pages
    int buffer_file = -1; // the page's BufferWrite filter
    int flate_file = -1;  // the FlateEncode filter over it, or -1

    PSStream* object_stream = nullptr;
    PSStream* content_stream = nullptr;
    int cr_flag = 1;
    int32_t last_line_end = 0;

    PDFObjectIndexChunk* index = nullptr;

    int32_t* page_objects = nullptr;   // page object number by document page index
    int32_t* written_pages = nullptr;  // page object numbers in the order written
    int page_count = 0;                // document pages as StartDoc was told
    int page_capacity = 0;             // entries of both tables
    int pages_written = 0;
    int first_page = -1, previous_page = -1, current_page = -1, next_page = -1, last_page = -1;

    bool encrypt = false;
    int encrypt_object = 0;

    PDFLink* links = nullptr;
    PDFAnnotRef* annotations = nullptr;
    PDFDestination* destinations = nullptr;

    PDFTrackedState tracked{};
    PDFTrackedState saved{};
    PathElement* clip_work = nullptr;
    int32_t clip_count = 0;  // elements of the clip last written, 0 = none
    int svg_clip_counter = 0;
    int svg_group_depth = 0;

    int image_counter = 0;
    PDFImageWork image{};
    PDFXObjectRef* xobjects = nullptr;       // placed on the current page
    PDFXObjectRef* free_xobjects = nullptr;  // records of earlier pages
    PDFPalette* palettes = nullptr;

    FunctionNode* functions = nullptr;
    ShadingNode* shadings = nullptr;
    int shading_counter = 0;
    int gradient_counter = 0;
    int svg_mask_counter = 0;  // <mask> elements of the document's SVG pages

    char link_tag[256] = {};  // the pending <a ...> tag, empty when none
    bool link_open = false;
    int svg_groups = 0;  // <g> opened by specials and svgmark
    SVGFrameTable frames{};

    PDFFontResource* fonts = nullptr;  // newest first
    int font_count = 0;
    PDFEncoding* encodings = nullptr;  // newest first
};

extern PDFWriteState PDFWrite;

// An SVG page is being written: its content stream is open.
inline bool PDFWrite_SvgPageOpen() {
    return PDFWrite.next_object && PDFWrite.format == PDFWRITE_SVG && PDFWrite.content_stream;
}

// Page size in points, as setpagesize left it.
inline float PDFWrite_PageWidth() { return PS_Graphics.page_width; }
inline float PDFWrite_PageHeight() { return PS_Graphics.page_height; }

// Bytes from the writer's pool, zeroed; none when it is exhausted (the pool
// reports that).
void* PDFWrite_Alloc(uint32_t size);
// count x size bytes, zeroed; none when the product does not fit or the
// pool is exhausted.
void* PDFWrite_AllocArray(uint32_t count, uint32_t size);
// The writer's files and filters belong to the document, not to the save
// level of the page description that is running: a restore in the page
// must not close them under the writer.
void PDFWrite_KeepStream(int index);

// A copy of text in the pool, or none.
char* PDFWrite_CopyText(const char* text);
