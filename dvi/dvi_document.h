// An open DVI document: a DVI file on disk, or the DVI output the TeX
// engine keeps in memory. The reader fills the file-level parts (preamble,
// postamble, font definitions, page index); the page interpreter and the
// document cache use the rest.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "dvi/dvibuf.h"

struct TeXFont;
struct DVI_Document;

// The engine entry points the reader needs, resolved by the engine link.
struct DVI_EngineLink {
    DVIBUF* buffer = nullptr;
    DVIBUF_Get_Proc get = nullptr;
    GetTeXFontInfo_Proc font_info = nullptr;
    // Lets the engine typeset on until `page` exists (-1: to the end) or
    // it has finished, and brings the document's page tables up to date.
    // The searches use it to go on past the pages typeset so far.
    void (*continue_to)(DVI_Document* document, int page) = nullptr;
};

// What identifies one version of a file on disk: a rewrite within the same
// second, or one that keeps the time but not the length, still shows.
struct DVI_ChangeStamp {
    int64_t mtime_ns = 0;
    int64_t size = -1;
    // A file replaced by another one of the same size and time is a new
    // file all the same.
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const DVI_ChangeStamp&) const = default;
};

struct DVI_FontDef {
    int32_t number = 0;
    int32_t scale = 0;          // DVI units
    uint32_t checksum = 0;
    int32_t design_size = 0;    // DVI units
    std::string name;
    TeXFont* font = nullptr;
};

struct DVI_Document {
    std::string path;
    const DVI_EngineLink* engine = nullptr;   // set for the engine document
    int state = 0;
    float zoom = 1.0f;
    std::string comment;
    DVI_ChangeStamp change_stamp;
    uint32_t num = 0, den = 0;
    int32_t mag = 0;
    double mag_factor = 0;
    int current_page = 0;
    int page_count = 0;
    // The engine document's page count when its engine last reached the
    // document's end; -1 before. Whether its last page was taken for a
    // place past it since, the engine being asked for the end afterwards:
    // until it reaches the end again, searches ask it themselves.
    int page_count_at_end = -1;
    bool last_page_taken = false;
    int max_stack_depth = 0;
    uint32_t max_height_depth = 0;            // l of the postamble
    uint32_t max_width = 0;                   // u of the postamble
    // page_count + 1 entries: each page's bop, then the postamble.
    std::vector<int64_t> page_offsets;
    int64_t postamble_offset = 0;             // found by the last postamble read
    std::vector<int32_t> page_count0;
    std::vector<std::string> color_stacks;
    std::vector<std::string> backgrounds;
    // Newest definition first.
    std::vector<DVI_FontDef> font_defs;
    std::string header;                       // "header" specials joined by ';'
    std::vector<std::string> literal_headers; // "!" specials, newest first
    // The version of the file whose first page gave `header` and
    // `literal_headers` to a walk of that page: drawing the next page of
    // the same file walks it again for nothing.
    bool headers_walked = false;
    DVI_ChangeStamp headers_stamp;
    // Pages whose content ran past the time limit: drawn again without
    // waiting for it, until the pages change.
    std::set<int> timed_out_pages;
    // The paper pages asked for (Paper_AskedByPages), read page by page
    // from the first: each entry holds the page's offset, so that a page
    // rewritten since is read again, with the file version they came from.
    struct AskedPaper {
        int64_t offset = 0;
        bool asked = false;
        double width = 0, height = 0;
    };
    std::vector<AskedPaper> asked_papers;
    DVI_ChangeStamp asked_papers_stamp;
};

// The change stamp of an open file; size -1 when it cannot be read.
DVI_ChangeStamp DVI_Stamp_Of(int fd);
DVI_ChangeStamp DVI_Stamp_Of_Path(const std::string& path);
