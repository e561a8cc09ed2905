// The HTML index page of an SVG export: the document outline and the list
// of pages, each linked into the frame "rod2ire-main" of the page that
// holds the export.
#include <strings.h>

#include <string>

#include "ps/message.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_outline.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_output_files.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"

namespace {

// The tag a local link to the name gets in the page files, made into an
// HTML link into the main frame.
std::string named_link(const char* name) {
    SVGWrite_BeginLink((std::string("#") + name).c_str());
    std::string tag = PDFWrite.link_tag;
    PDFWrite.link_tag[0] = 0;
    const size_t xlink = tag.find("xlink:");
    if (xlink != std::string::npos) tag.erase(xlink, 6);
    if (tag.find(" target=") == std::string::npos && !tag.empty()) tag.replace(tag.size() - 1, 1, " target=\"rod2ire-main\">");
    return tag;
}

int outline_list(PSStream* s, const PDFOutlineItem* first, bool top) {
    if (top) PS_Message("SVGWrite: ", "Store Document Outline");
    int written = 0;
    for (const PDFOutlineItem* item = first; item; item = item->next_sibling) {
        const char* text = item->destination;
        std::string link;
        if (*text) {
            if (PDFWrite_DestPage(text) >= 0) {
                link = named_link(text);
            } else {
                const int page = PDFWrite_Hooks.find_label_page ? PDFWrite_Hooks.find_label_page(text) : -1;
                if (page >= 0)
                    link = "<a href=\"" + SVGWrite_Markup(PDFWrite_OutputName(page, true)) + "\" target=\"rod2ire-main\">";
                else
                    PS_Message("WARNING: There is no bookmark destination: ", text);
            }
        }
        if (!link.empty()) {
            PDFWrite_PutString(s, "<li>");
            PDFWrite_PutString(s, link.c_str());
            SVGWrite_PutTitleText(item->title, item->title_length);
            PDFWrite_PutString(s, "</a>\n");
            ++written;
        }
        if (item->first_child) {
            PDFWrite_PutString(s, "<ul>\n");
            written += outline_list(s, item->first_child, false);
            PDFWrite_PutString(s, "</ul>\n");
        }
    }
    return written;
}

bool html_output() {
    const std::string path = PDFWrite.output_path ? PDFWrite.output_path : "";
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string extension = path.substr(dot);
    return strcasecmp(extension.c_str(), ".html") == 0 || strcasecmp(extension.c_str(), ".htm") == 0;
}

}  // namespace

void SVGWrite_IndexPage() {
    PDFWriteState& w = PDFWrite;
    if (w.format != PDFWRITE_SVG || !html_output()) return;
    std::string name = w.output_path;
    name.erase(name.rfind('.'));
    name += "_toc.html";
    int file = -1;
    if (PDFWrite_OpenOutput(name, false, &file)) return;
    PSStream* s = PS_fileptr(file);
    PSStream* const content = w.content_stream;
    // Title texts go to the content stream: the index page is it for now.
    w.content_stream = s;
    PDFWrite_PutString(s, "<html>\n\n<head>\n<title>");
    SVGWrite_PutMarkup(s, PDFWrite_OutputName(w.first_page, true));
    PDFWrite_PutString(s, " Document Outline and Page Index</title>\n</head>\n\n<body bgcolor=\"#C0C0C0\">\n<ul>\n");
    outline_list(s, PDFWrite_OutlineRoot(), true);
    PDFWrite_PutString(s, "<li>Pages\n<ul>\n");
    // A PostScript file without a %%Pages comment leaves the last page
    // of the range unknown: the last page drawn is the end then.
    const int last = w.last_page > w.current_page ? w.last_page : w.current_page;
    for (int page = 0; page <= last && page < w.page_capacity; ++page) {
        if (w.page_objects[page] == 0) continue;
        const std::string line = "<li><a href=\"" + SVGWrite_Markup(PDFWrite_OutputName(page, true)) +
                                 "\" target=\"rod2ire-main\">" + std::to_string(page + 1) + "</a>\n";
        PDFWrite_PutString(s, line.c_str());
    }
    PDFWrite_PutString(s, "</ul>\n</ul>\n\n</body>\n\n</html>\n");
    PDFWrite_CloseOutput(&file);
    w.content_stream = content;
}
