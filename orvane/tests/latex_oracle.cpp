/*
 * Gets DVI pages from latex and from the engine into one form, so that they can be compared as
 * plain strings. On the latex side the job runs in a temporary folder, its DVI file is read whole
 * and DviImage finds where each page starts and ends. On the engine side the buffer's own offsets
 * cut the pages. Both sides then clear the same field of each page.
 */
#include "latex_oracle.h"

#include <fstream>
#include <sstream>

#include "dvi/tests/peer_support.h"
#include "orvane/orvane_pages.h"

namespace {

std::string read_file(const std::string& path)
{
    // A file that cannot be opened reads as empty, so a missing aux or toc compares like an empty
    // one.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// bop c0[4]..c9[4] p[4]: p, the previous page's offset, is bytes 41..44.
std::string without_back_pointer(std::string page)
{
    // One opcode byte and ten counts of four bytes put p at 1 + 40 = 41.
    if (page.size() >= 45)
        page.replace(41, 4, 4, '\0');
    return page;
}

std::vector<std::string> pages_of(const std::string& bytes)
{
    orvane::DviImage image;
    image.write(0, bytes, static_cast<int64_t>(bytes.size()));
    std::vector<std::string> pages;
    for (int page = 0; page < image.page_count(); ++page)
        pages.push_back(without_back_pointer(
            bytes.substr(image.offsets[page], image.page_end(page) - image.offsets[page])));
    return pages;
}

}  // namespace

std::vector<std::string> Dvi_File_Pages(const std::string& path) { return pages_of(read_file(path)); }

std::string Latex_Dvi_File(const std::map<std::string, std::string>& files, const std::string& main)
{
    TempFolder folder;
    for (const auto& [name, text] : files)
        Write_Text(folder.file(name), text);
    std::string job = main.substr(0, main.rfind('.'));
    std::string aux, toc;
    // The first run has nothing to compare with, so latex runs at least twice, and six times at
    // most if the files keep changing.
    for (int run = 0; run < 6; ++run) {
        Run_Program({"latex", "-src-specials", "-interaction=nonstopmode", "-file-line-error", main},
                    folder.path());
        std::string new_aux = read_file(folder.file(job + ".aux")), new_toc = read_file(folder.file(job + ".toc"));
        if (run > 0 && new_aux == aux && new_toc == toc)
            break;
        aux = new_aux;
        toc = new_toc;
    }
    return read_file(folder.file(job + ".dvi"));
}

std::vector<std::string> Latex_Pages(const std::map<std::string, std::string>& files, const std::string& main)
{
    return pages_of(Latex_Dvi_File(files, main));
}

std::vector<std::string> Engine_Pages(DVIBUF* buffer, DVIBUF_Get_Proc get)
{
    std::vector<std::string> pages;
    for (int page = 0; page < buffer->page_count; ++page) {
        int32_t start = buffer->page_offsets[page];
        int32_t end = page + 1 < buffer->page_count ? buffer->page_offsets[page + 1] : buffer->total_bytes;
        const uint8_t* run = nullptr;
        // A page the buffer cannot give whole ends the list, so the result can be shorter than
        // page_count.
        if (end < start || get(buffer, start, &run) < end - start)
            break;
        pages.push_back(without_back_pointer(std::string(reinterpret_cast<const char*>(run), end - start)));
    }
    return pages;
}
