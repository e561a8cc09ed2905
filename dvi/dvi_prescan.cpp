// The file-level read of a DVI file: preamble, postamble, font
// definitions, global specials, post_post, page index and the headers of
// the first page.
#include <algorithm>
#include <strings.h>

#include "dvi/dvi_message.h"
#include "dvi/dvi_opcodes.h"
#include "dvi/dvi_page_walk.h"
#include "dvi/dvi_reader.h"
#include "dvi/dvi_special_args.h"

namespace {

constexpr int KEYWORD_LIMIT = 63;
// post[1] p[4] num[4] den[4] mag[4] l[4] u[4] s[2] t[2]
constexpr int POSTAMBLE_FIXED_BYTES = 29;

// One global special (between the postamble's font definitions and
// post_post); the opcode has been read. Sets *index_loaded when it carried
// the page index.
void read_global_special(DVI_Document* document, DVI_Source* source, int opcode,
                         bool* index_loaded)
{
    int64_t length = DVI_Get_Unsigned(source, opcode - DVI_XXX1 + 1);
    length = std::min(length, DVI_Remaining(source));
    std::string keyword;
    while (length > 0 && static_cast<int>(keyword.size()) < KEYWORD_LIMIT) {
        int byte = DVI_Get_Byte(source);
        --length;
        if (byte < '!' || byte == '=' || byte == ':')
            break;
        keyword.push_back(static_cast<char>(byte));
    }
    DVI_Message("Global special: " + keyword);
    if (strcasecmp(keyword.c_str(), "pageindex") == 0) {
        int64_t needed = (int64_t(document->page_count) + 1) * 8;
        if (length < needed) {
            DVI_Message("Too short pageindex");
        } else {
            Load_Page_Index(document, source);
            length -= needed;
            *index_loaded = true;
        }
    } else if (keyword == "header") {
        DVI_Message("Global header");
    } else if (Special_Starts_With_Nocase(keyword, "papersize")) {
        DVI_Message("Global papersize specification");
    } else if (Special_Starts_With_Nocase(keyword, "landscape")) {
        DVI_Message("Global landscape specification");
    } else {
        DVI_Message("Skipped DVI Resource: " + keyword);
    }
    DVI_Skip(source, length);
}

// The "header" and literal "!" specials of the first page.
void collect_first_page_headers(DVI_Document* document, int fd)
{
    DVI_Message("Scanning headers on first page of " + document->path);
    std::string header;
    std::vector<std::string> literals;
    DVI_PageWalk walk;
    walk.on_special = [&](int64_t, const std::string& text) {
        if (Special_Starts_With_Nocase(text, "header")) {
            if (!header.empty())
                header.push_back(';');
            if (text.size() > 7)
                header.append(text, 7);
        } else if (text.starts_with("!") || text.starts_with(" !")) {
            literals.insert(literals.begin(), text);
        }
    };
    DVI_Source source;
    DVI_Source_Open_File(&source, fd, document->page_offsets[0]);
    std::string error;
    if (!DVI_Walk_Page(&source, walk, &error))
        DVI_Message("ERROR: " + error);
    document->header = header;
    document->literal_headers = std::move(literals);
}

bool prescan(DVI_Document* document, int fd)
{
    if (!Read_Preamble(fd, document))
        return false;
    int64_t last_bop = Read_Postamble(fd, document);
    if (last_bop == 0)
        return false;
    DVI_Source source;
    DVI_Source_Open_File(&source, fd, document->postamble_offset + POSTAMBLE_FIXED_BYTES);
    int opcode = Read_Font_Defs(document, &source);
    if (opcode < 0)
        return false;
    bool index_loaded = false;
    while (opcode >= DVI_XXX1 && opcode <= DVI_XXX4) {
        read_global_special(document, &source, opcode, &index_loaded);
        opcode = DVI_Get_Byte(&source);
    }
    if (opcode != DVI_POST_POST) {
        DVI_Message("ERROR: Illegal code when DVI POSTPOST expected");
        return false;
    }
    if (!index_loaded && !Walk_Page_Index(last_bop, document, fd))
        return false;
    if (document->page_count > 0 && document->page_offsets[0] != 0)
        collect_first_page_headers(document, fd);
    return true;
}

}  // namespace

int DVI_Prescan(DVI_Document* document, int fd)
{
    // Scanned into a copy: a file TeX is still writing fails its scan and
    // leaves the document as it was, its pages and its change stamp.
    DVI_Document scanned = *document;
    if (!prescan(&scanned, fd))
        return 0;
    scanned.change_stamp = DVI_Stamp_Of(fd);
    scanned.timed_out_pages.clear();
    *document = std::move(scanned);
    return 1;
}
