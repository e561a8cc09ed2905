// SVG links: <a xlink:href> elements around linked material, written
// lazily before the next painting.
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "ps/message.h"
#include "writers/link_targets.h"
#include "writers/pdfwrite_driver.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"
#include "writers/pdfwrite_text.h"
#include "writers/svg_features.h"

namespace {

// The page of a named destination, asking the export for labels the DVI
// reader did not place; -1 when unknown.
int destination_page(const char* name) {
    for (PDFDestination* d = PDFWrite.destinations; d; d = d->next) {
        if (std::strcmp(d->name, name) != 0) continue;
        if (d->page < 0 && PDFWrite_Hooks.find_label_page) d->page = PDFWrite_Hooks.find_label_page(name);
        return d->page;
    }
    return -1;
}

// The page a navigation command leads to, -1 for none.
int menu_page(const char* command) {
    const PDFWriteState& w = PDFWrite;
    if (strcasecmp(command, "FirstPage") == 0) return w.current_page != w.first_page ? w.first_page : -1;
    if (strcasecmp(command, "PrevPage") == 0) return w.current_page != w.first_page ? w.previous_page : -1;
    if (strcasecmp(command, "NextPage") == 0) return w.current_page != w.last_page ? w.next_page : -1;
    if (strcasecmp(command, "LastPage") == 0) return w.current_page != w.last_page ? w.last_page : -1;
    return -1;
}

std::string output_extension() {
    const std::string path = PDFWrite.output_path ? PDFWrite.output_path : "";
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return ".svg";
    return path.substr(dot);
}

// The href of a target outside this document, and whether it opens in
// the parent frame.
std::string file_href(const std::string& target, bool* parent) {
    *parent = false;
    const size_t hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::string fragment = hash == std::string::npos ? "" : target.substr(hash + 1);
    const size_t slash = file.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    // A DVI target (.dvv, or no extension) becomes the page files of its export.
    if (name.empty() || (!extension.empty() && strcasecmp(extension.c_str(), ".dvv") != 0)) return target;
    const std::string output = output_extension();
    std::string href = file.substr(0, file.size() - extension.size()) + output;
    if (!fragment.empty()) href += "#" + fragment;
    *parent = strcasecmp(output.c_str(), ".svg") != 0;
    return href;
}

void set_tag(const std::string& href, bool parent) {
    std::string tag = "<a xlink:href=\"" + SVGWrite_Markup(href) + (parent ? "\" target=\"_parent\">" : "\">");
    // The tag has 256 bytes; a target that does not fit makes no link.
    if (tag.size() >= sizeof PDFWrite.link_tag) {
        PS_Message("WARNING: Link target too long: ", href.c_str());
        return;
    }
    std::memcpy(PDFWrite.link_tag, tag.c_str(), tag.size() + 1);
}

}  // namespace

void SVGWrite_CloseLink() {
    if (!PDFWrite.link_open) return;
    if (PDFWrite_Text.object_open) SVGWrite_CloseTextRun();
    PDFWrite_PutString(PDFWrite.content_stream, " </a>\n");
    PDFWrite.link_open = false;
}

void SVGWrite_OpenPendingLink() {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen() || w.link_open || !w.link_tag[0]) return;
    // Inside text the link stands between runs of glyphs and holds the
    // runs after it, which close before it does.
    if (PDFWrite_Text.object_open) SVGWrite_CloseTextRun();
    PDFWrite_PutString(w.content_stream, " ");
    PDFWrite_PutString(w.content_stream, w.link_tag);
    PDFWrite_PutString(w.content_stream, "\n");
    w.link_open = true;
}

void SVGWrite_BeginLink(const char* target) {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen() || !target) return;
    SVGWrite_CloseLink();
    w.link_tag[0] = 0;
    const char* t = target;
    while (*t && static_cast<unsigned char>(*t) <= ' ') ++t;
    // "file:" with a relative path names a file beside the export; one with
    // a path from the root ("file:///home/...") is a local file of the
    // reader's machine, refused as the PDF refuses it (without its scheme
    // it would even read as a web host, "//home").
    if (strncasecmp(t, "file:", 5) == 0) {
        t += 5;
        if (*t == '/') {
            PDFWrite_ReportRefusedLink(target);
            return;
        }
    }
    while (*t == ' ') ++t;
    if (*t == '#') {
        const int page = destination_page(t + 1);
        if (page < 0) {
            PS_Message("WARNING: Unresolved local reference: ", target);
            return;
        }
        set_tag(PDFWrite_OutputName(page, true), false);
        return;
    }
    if (strncasecmp(t, "menu:", 5) == 0) {
        const int page = menu_page(t + 5);
        if (page >= 0) set_tag(PDFWrite_OutputName(page, true), false);
        return;
    }
    const LinkTarget kind = PDFWrite_ClassifyLink(t);
    if (kind != LinkTarget::Web && kind != LinkTarget::Relative) {
        PDFWrite_ReportRefusedLink(target);
        return;
    }
    bool parent = false;
    const std::string href = file_href(t, &parent);
    set_tag(href, parent);
}

void SVGWrite_EndLink() {
    if (!PDFWrite_SvgPageOpen()) return;
    PDFWrite.link_tag[0] = 0;
    SVGWrite_CloseLink();
}
