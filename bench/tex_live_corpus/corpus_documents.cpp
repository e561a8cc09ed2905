// One document of the corpus: its folder copied, compiled by latex, and
// its first pages through dvirender against dvips | gs, dviexport's PDF
// (qpdf, pdffonts, words against dvipdfmx), its SVG pages (xmllint, words)
// and texincr's DVI file against latex's.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/tex_live_corpus/corpus.h"
#include "tests/export_text/svg_reading.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace corpus {

namespace fs = std::filesystem;

namespace {

// A folder larger than this is not copied (a package's whole example set).
constexpr std::uintmax_t MAX_FOLDER_BYTES = 30u << 20;

bool is_document(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const size_t cls = head.find("\\documentclass");
    if (cls == std::string::npos || head.find("\\begin{document}") == std::string::npos) return false;
    // Not commented out, and not a fragment of a larger document's source
    // (dtx-like files, documents that need pdflatex, xelatex or lualatex).
    const size_t line = head.rfind('\n', cls);
    if (head.find('%', line == std::string::npos ? 0 : line) < cls) return false;
    for (const char* engine : {"\\usepackage{fontspec}", "\\RequirePackage{fontspec}", "\\pdfoutput=1",
                               "% !TeX program = lualatex", "% !TeX program = xelatex", "\\directlua"})
        if (head.find(engine) != std::string::npos) return false;
    return true;
}

std::uintmax_t folder_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    return total;
}

// The pages of a DVI file, from its postamble's page count.
int dvi_pages(const std::string& dvi) {
    const std::string bytes = file_text(dvi);
    size_t end = bytes.size();
    while (end > 0 && static_cast<unsigned char>(bytes[end - 1]) == 223) --end;
    if (end < 6) return 0;
    const size_t post = (static_cast<unsigned char>(bytes[end - 5]) << 24) |
                        (static_cast<unsigned char>(bytes[end - 4]) << 16) |
                        (static_cast<unsigned char>(bytes[end - 3]) << 8) | static_cast<unsigned char>(bytes[end - 2]);
    if (post + 29 > bytes.size()) return 0;
    return (static_cast<unsigned char>(bytes[post + 27]) << 8) | static_cast<unsigned char>(bytes[post + 28]);
}

// The DVI file after its preamble's comment (latex writes the date there).
std::string dvi_body(const std::string& path) {
    const std::string bytes = file_text(path);
    if (bytes.size() < 15) return bytes;
    const size_t comment = static_cast<unsigned char>(bytes[14]);
    return bytes.size() > 15 + comment ? bytes.substr(15 + comment) : std::string();
}

// The files a pass of latex writes for the next (.aux, .toc, beamer's
// .nav ...), in the folder.
std::vector<std::string> auxiliary_files(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string ext = entry.path().extension().string();
        for (const char* kind : {".aux", ".toc", ".lof", ".lot", ".nav", ".snm", ".out", ".vrb", ".idx", ".ind"})
            if (ext == kind) files.push_back(entry.path().string());
    }
    return files;
}

// On an empty font cache dvirender and dviexport wait for every bitmap
// font the pages declare, as dvips waits for mktexpk: a beamer talk's
// sans fonts, each tried at three resolutions, take minutes on a busy
// machine.
constexpr std::chrono::seconds FONT_MAKING_TIME{900};

void compare_pages(const std::string& folder, const std::string& stem, int pages, DocumentResult* result) {
    const std::string last = std::to_string(pages);
    const Run drawn = run({DVIRENDER_PATH, "-r", std::to_string(DPI), "-p", "1-" + last, "-o", "ours-%d.ppm",
                           stem + ".dvi"},
                          folder, FONT_MAKING_TIME);
    if (drawn.exit_code != 0)
        result->note = drawn.exit_code == -1 ? "dvirender ran out of time" : "dvirender failed";
    std::istringstream lines(drawn.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("ERROR") == std::string::npos && line.find("Error") == std::string::npos) continue;
        if (result->render_errors++ == 0) result->first_render_error = line;
    }
    for (int page = 1; page <= pages; ++page) {
        PageResult p{result->name, page, {PageClass::not_drawn, 1}};
        ic::Image ours, reference;
        std::string error;
        const std::string n = std::to_string(page);
        if (ic::read_ppm(folder + "/ours-" + n + ".ppm", &ours, &error)) {
            // dvips on the paper dvirender drew (the papersize special's),
            // gs on as many pixels.
            const std::string paper = std::to_string(ours.width * 72.0 / DPI) + "bp," +
                                      std::to_string(ours.height * 72.0 / DPI) + "bp";
            // "=N": the page by its place in the file, as dvirender counts.
            run({"dvips", "-q", "-D", std::to_string(DPI), "-T", paper, "-p", "=" + n, "-l", "=" + n, "-o", "page.ps",
                 stem + ".dvi"},
                folder);
            run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
                 "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(DPI),
                 "-g" + std::to_string(ours.width) + "x" + std::to_string(ours.height), "-dFIXEDMEDIA",
                 "-sOutputFile=gs-" + n + ".ppm", "page.ps"},
                folder);
            p.verdict = ic::read_ppm(folder + "/gs-" + n + ".ppm", &reference, &error)
                            ? classify(ours, reference)
                            : PageVerdict{PageClass::no_reference, 0};
        }
        result->pages.push_back(p);
    }
}

// A PDF's words as pdftotext reads them, but for the glyphs of LaTeX's
// picture fonts, which are no text.
std::vector<std::string> pdf_words(const std::string& folder, const std::string& pdf) {
    const auto pieces = picture_piece_text(run({"pdftohtml", "-q", "-xml", "-i", "-stdout", pdf}, folder).output);
    return without_words(words_of(plain_text(run({"pdftotext", "-q", pdf, "-"}, folder).output)),
                         words_of(plain_text(pieces)));
}

// A PDF's words as its pages show them apart, for the SVG text, but for
// the glyphs of LaTeX's picture fonts.
ReferenceWords shown_words(const std::string& folder, const std::string& pdf) {
    const auto pieces = picture_piece_text(run({"pdftohtml", "-q", "-xml", "-i", "-stdout", pdf}, folder).output);
    return reference_words(run({"pdftotext", "-q", "-bbox-layout", pdf, "-"}, folder).output,
                           words_of(plain_text(pieces)));
}

void check_pdf(const std::string& folder, const std::string& stem, int pages, DocumentResult* result) {
    const std::string range = "1-" + std::to_string(pages);
    if (run({DVIEXPORT_PATH, stem + ".dvi", "-o", "ours.pdf", "--pages", range, "--physical"}, folder, FONT_MAKING_TIME)
            .exit_code != 0)
        return;
    result->pdf_valid = run({"qpdf", "--check", "ours.pdf"}, folder).exit_code == 0;
    const Run fonts = run({"pdffonts", "ours.pdf"}, folder);
    result->pdf_fonts_embedded = fonts.exit_code == 0;
    std::istringstream lines(fonts.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line.rfind("name", 0) == 0 || line.rfind("----", 0) == 0) continue;
        const auto fields = words_of(line);
        if (fields.size() >= 6 && fields[fields.size() - 5] != "yes") result->pdf_fonts_embedded = false;
    }
    // dvipdfmx runs no PostScript of its own: where it reports code it
    // could not interpret, its page lacks those figures and their labels
    // (PSTricks, pgf's dvips driver), and the words are dvips + gs's.
    // dvips + gs's PDF is read as well: where the two peers read a word
    // apart, neither is a reference for it (a font without a text map
    // read by its codes, letters pdftotext splits or joins by their
    // positions). dvipdfmx's own page, where it lacks figures, still tells
    // which of gs's words it reads alike.
    run({"dvips", "-q", "-p", "=1", "-l", "=" + std::to_string(pages), "-o", "peer.ps", stem + ".dvi"}, folder);
    run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=gs.pdf", "peer.ps"}, folder);
    const Run peer = run({"dvipdfmx", "-s", range, "-o", "dvipdfmx.pdf", stem + ".dvi"}, folder);
    result->words_from_gs = peer.output.find("Interpreting PS code failed") != std::string::npos;
    const std::string reference = result->words_from_gs ? "gs.pdf" : "dvipdfmx.pdf";
    const auto theirs = readable_words(pdf_words(folder, reference));
    const auto agreed = common_words(
        theirs, common_words(readable_words(pdf_words(folder, "dvipdfmx.pdf")), readable_words(pdf_words(folder, "gs.pdf"))));
    const auto ours = pdf_words(folder, "ours.pdf");
    result->pdf_words = words_share(ours, theirs);
    result->pdf_words_agreed = words_share(ours, agreed);

    if (run({DVIEXPORT_PATH, stem + ".dvi", "-o", "ours.svg", "--pages", range, "--physical"}, folder, FONT_MAKING_TIME)
            .exit_code != 0)
        return;
    std::string svg_text;
    for (int page = 0; page < pages; ++page) {
        const std::string file = page == 0 ? "ours.svg" : "ours_p" + std::to_string(page) + ".svg";
        if (!fs::exists(folder + "/" + file)) break;
        ++result->svg_pages;
        if (run({"xmllint", "--noout", "--nonet", file}, folder).exit_code == 0) ++result->svg_well_formed;
        svg_text += pellix::export_text::svg_reading(file_text(folder + "/" + file));
    }
    // The SVG text is read by its own spaces, the references by the
    // spaces their pages show.
    const auto svg_words = hyphens_joined(words_of(plain_text(svg_text)));
    const auto shown = shown_words(folder, reference);
    result->svg_words = words_share(svg_words, shown);
    result->svg_words_agreed =
        words_share(svg_words, common_words(shown, common_words(shown_words(folder, "dvipdfmx.pdf"),
                                                                 shown_words(folder, "gs.pdf"))));
}

}  // namespace

std::vector<std::string> find_documents(const std::vector<std::string>& roots) {
    std::vector<std::string> found;
    for (const std::string& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && it->path().extension() == ".tex" && is_document(it->path()))
                found.push_back(it->path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

DocumentResult check_document(const std::string& source, const std::string& root, const std::string& work,
                              int max_pages) {
    DocumentResult result;
    result.name = fs::relative(source, root).string();
    const fs::path from = fs::path(source).parent_path();
    if (folder_bytes(from) > MAX_FOLDER_BYTES) {
        result.note = "folder too large";
        return result;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    fs::copy(from, work, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    const std::string stem = fs::path(source).stem().string();
    run({"latex", "-interaction=nonstopmode", stem + ".tex"}, work, std::chrono::seconds(120));
    const int pages = dvi_pages(work + "/" + stem + ".dvi");
    if (pages <= 0) {
        result.note = "latex made no pages";
        return result;
    }
    result.compiled = true;
    const int compared = std::min(pages, max_pages);
    compare_pages(work, stem, compared, &result);
    check_pdf(work, stem, compared, &result);
    // texincr typesets the same file through the engine library; its DVI
    // file is latex's (with source specials) but for the preamble's
    // comment. Both read the same auxiliary files (latex's second pass
    // wrote them).
    run({"latex", "-interaction=nonstopmode", stem + ".tex"}, work, std::chrono::seconds(120));
    const std::vector<std::string> written = auxiliary_files(work);
    for (const std::string& file : written) fs::copy_file(file, file + ".kept", fs::copy_options::overwrite_existing, ec);
    const Run incr = run({TEXINCR_PATH, stem + ".tex", "--dvi", "texincr.dvi"}, work, std::chrono::seconds(300));
    for (const std::string& file : written) fs::rename(file + ".kept", file, ec);
    // The engine marks source lines as latex -src-specials does. A pass
    // that ships no page writes no DVI file (koma-script's notecolumn
    // examples stop at a pdfTeX error once their .slnc files exist): the
    // first pass's file must not stand in for it, nor for texincr's.
    fs::remove(work + "/" + stem + ".dvi", ec);
    run({"latex", "-src-specials", "-interaction=nonstopmode", stem + ".tex"}, work, std::chrono::seconds(120));
    fs::copy_file(work + "/" + stem + ".dvi", work + "/latex.dvi", fs::copy_options::overwrite_existing, ec);
    result.texincr_ran = incr.exit_code == 0;
    result.texincr_same = result.texincr_ran && dvi_body(work + "/texincr.dvi") == dvi_body(work + "/latex.dvi");
    return result;
}

}  // namespace corpus
