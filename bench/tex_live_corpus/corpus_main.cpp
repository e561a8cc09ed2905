// tex_live_corpus [--documents N] [--pages N] [--jobs N] [--work DIR] [ROOT...]
//
// TeX Live's documentation as the acceptance corpus of the page tools:
// the LaTeX documents under the roots (by default the installed
// documentation trees) that compile with latex, each page compared with
// dvips | gs and classified, the PDF and SVG exports checked against
// dvipdfmx's words, texincr's DVI file against latex's, and every EPS and
// PostScript file of the trees drawn by psrender against gs. Prints a
// table and the worst pages. Run by hand; it takes some minutes.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/tex_live_corpus/corpus.h"

namespace {

using namespace corpus;
namespace fs = std::filesystem;

// The settings of a plain run. parse accepts only values above zero for the three counts, which
// in_parallel relies on: with no thread at all, no job would run and the table would be empty.
struct Options {
    int documents = 80;  // at most this many documents that compile
    int pages = 6;       // the first pages of each
    int jobs = 4;
    // Holds one folder per thread: job0, job1 and so on for documents, fig0, fig1 and so on for
    // figures. check_figure deletes its folder before use, so nothing worth keeping may lie under
    // those names.
    std::string work = "/tmp/tex-live-corpus";
    std::vector<std::string> roots;
};

// Options and roots may come in any order; a repeated option keeps its last value, while roots add
// up. On false, main prints the usage and returns 2, and `o` may be partly filled.
bool parse(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Reads the argument after the option and moves i past it. atoi gives 0 for text without a
        // leading number, so "--jobs x" fails the same test as "--jobs 0"; a missing value fails
        // before argv is read.
        auto number = [&](int* value) {
            if (i + 1 >= argc) return false;
            *value = std::atoi(argv[++i]);
            return *value > 0;
        };
        if (a == "--documents") {
            if (!number(&o->documents)) return false;
        } else if (a == "--pages") {
            if (!number(&o->pages)) return false;
        } else if (a == "--jobs") {
            if (!number(&o->jobs)) return false;
        } else if (a == "--work" && i + 1 < argc) {
            o->work = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            o->roots.push_back(a);
        } else {
            // An unknown option, an empty argument, or --work as the last argument with no folder
            // after it.
            return false;
        }
    }
    // The default trees count only when no root was named. One that is absent or is a symbolic
    // link is passed over.
    if (o->roots.empty())
        for (const char* root : {"/usr/share/texlive/texmf-dist/doc", "/usr/share/doc/texlive-doc"})
            if (fs::is_directory(root) && !fs::is_symlink(root)) o->roots.push_back(root);
    // main takes roots.front() without a check, so an empty list has to end here.
    return !o->roots.empty();
}

// Runs job(i) for i in 0..count-1 on `jobs` threads; stop() ends the
// handing out early.
template <class Job, class Stop>
void in_parallel(size_t count, int jobs, Job job, Stop stop) {
    // The atomic counter hands each index to exactly one thread. A thread asks stop() before it
    // takes an index, so jobs already begun run to their end after stop() turns true.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&, t] {
            for (size_t i; !stop() && (i = next++) < count;) job(i, t);
        });
    // The threads hold references to next, job and stop, which live only as long as this call, so
    // all must be joined before it returns. The thread number t is copied instead, since the loop
    // above goes on changing it.
    for (auto& thread : threads) thread.join();
}

// The documents in turns of their packages (the first two folders under
// the root): the first of every package, then the second of each, so that
// a limited run covers many packages rather than the first few.
std::vector<std::string> by_package(const std::vector<std::string>& sources, const std::string& root) {
    // The key of latex/foo/a.tex is "latex/foo"; a file directly under the root is a key of its
    // own. The map is sorted by key, so the same sources give the same order in each run.
    std::map<std::string, std::vector<std::string>> packages;
    for (const std::string& source : sources) {
        const fs::path relative = fs::relative(source, root);
        auto part = relative.begin();
        std::string key = part->string();
        if (++part != relative.end()) key += "/" + part->string();
        packages[key].push_back(source);
    }
    std::vector<std::string> turns;
    // With packages A (a1, a2) and B (b1), turn 0 adds a1 and b1 and turn 1 adds a2. Every source
    // sits in exactly one package, so the size of `turns` reaches that of `sources` and the loop
    // ends.
    for (size_t turn = 0; turns.size() < sources.size(); ++turn)
        for (const auto& [key, files] : packages)
            if (turn < files.size()) turns.push_back(files[turn]);
    return turns;
}

// The path below the root it was found under.
std::string under_root(const std::string& path, const std::vector<std::string>& roots) {
    // The added slash keeps /usr/share/doc from matching /usr/share/doc2/x. A path under none of
    // the roots comes back whole.
    for (const std::string& root : roots)
        if (path.rfind(root + "/", 0) == 0) return path.substr(root.size() + 1);
    return path;
}

// Takes a fraction, not a percentage: 0.987 gives "98.7%".
std::string percent(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", share * 100);
    return text;
}

}  // namespace

// Documents are checked in parallel, then figures, and the table is added up only after both sets
// of threads have been joined, so the reporting part reads the results without a lock.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, &o)) {
        std::fprintf(stderr, "usage: tex_live_corpus [--documents N] [--pages N] [--jobs N] [--work DIR] [ROOT...]\n");
        return 2;
    }
    const std::vector<std::string> sources = by_package(find_documents(o.roots), o.roots.front());
    std::printf("%zu LaTeX documents under %s\n", sources.size(), o.roots.front().c_str());

    // Guards `documents` and keeps the progress lines in step with it. `compiled` is atomic
    // instead, because the stop test reads it without the lock.
    std::mutex lock;
    std::vector<DocumentResult> documents;
    std::atomic<int> compiled{0};
    in_parallel(
        sources.size(), o.jobs,
        [&](size_t i, int thread) {
            const std::string root = o.roots.front();
            // The folder carries the thread number, so two checks running at once never share one.
            // A source that does not start with the first root is given "/" as its root.
            DocumentResult r = check_document(sources[i], sources[i].rfind(root, 0) == 0 ? root : "/",
                                              o.work + "/job" + std::to_string(thread), o.pages);
            // Other threads may still be busy when the limit is reached. With a limit of 80 and 79
            // counted, two that finish together count 80 and 81; the first is kept and the second
            // dropped, so `documents` never exceeds the limit.
            if (r.compiled && ++compiled > o.documents) return;
            const std::lock_guard<std::mutex> guard(lock);
            std::fprintf(stderr, "%s: %s\n", r.name.c_str(), r.compiled ? "compared" : r.note.c_str());
            // Results arrive in the order the threads finish, so the lists printed per document
            // may change order from run to run.
            if (r.compiled) documents.push_back(std::move(r));
        },
        [&] { return compiled >= o.documents; });

    const std::vector<std::string> figure_files = find_figures(o.roots);
    // Sized before the threads start: each job writes only its own slot, so no lock is needed and
    // the figures keep the sorted order of find_figures.
    std::vector<FigureResult> figures(figure_files.size());
    in_parallel(
        figure_files.size(), o.jobs,
        [&](size_t i, int thread) { figures[i] = check_figure(figure_files[i], o.work + "/fig" + std::to_string(thread)); },
        [] { return false; });

    // ---- The table ----
    std::map<PageClass, int> classes;
    // A flat copy of the pages, which is sorted and thinned out below while `documents` keeps its
    // own pages for the later lists.
    std::vector<PageResult> pages;
    int pdf_valid = 0, pdf_embedded = 0, svg_pages = 0, svg_well_formed = 0, texincr_ran = 0, texincr_same = 0;
    // The least shares start at 1 and the sums at 0, so a run in which no document compiled prints
    // a mean of 0.0% and a least of 100.0%.
    double pdf_words_min = 1, svg_words_min = 1, pdf_words_sum = 0, svg_words_sum = 0;
    double agreed_min = 1, agreed_sum = 0, svg_agreed_min = 1, svg_agreed_sum = 0;
    int documents_differing = 0, words_from_gs = 0;
    for (const DocumentResult& d : documents) {
        bool differs = false;
        for (const PageResult& p : d.pages) {
            ++classes[p.verdict.kind];
            pages.push_back(p);
            // A page without a reference says nothing about our drawing, so it does not make its
            // document a differing one.
            differs = differs || (p.verdict.kind != PageClass::same && p.verdict.kind != PageClass::no_reference);
        }
        documents_differing += differs;
        pdf_valid += d.pdf_valid;
        pdf_embedded += d.pdf_fonts_embedded;
        pdf_words_min = std::min(pdf_words_min, d.pdf_words);
        svg_words_min = std::min(svg_words_min, d.svg_words);
        pdf_words_sum += d.pdf_words;
        agreed_min = std::min(agreed_min, d.pdf_words_agreed);
        agreed_sum += d.pdf_words_agreed;
        svg_words_sum += d.svg_words;
        svg_agreed_min = std::min(svg_agreed_min, d.svg_words_agreed);
        svg_agreed_sum += d.svg_words_agreed;
        words_from_gs += d.words_from_gs;
        svg_pages += d.svg_pages;
        svg_well_formed += d.svg_well_formed;
        texincr_ran += d.texincr_ran;
        texincr_same += d.texincr_same;
    }
    // Divisor of the means; 1 for an empty run, to avoid dividing by zero.
    const double n = documents.empty() ? 1 : static_cast<double>(documents.size());
    const int same = classes[PageClass::same];
    // Pages without a reference leave the denominator: of 100 pages with 4 such, the share is
    // taken of 96. Reading a class with [] also enters it in the map, so the loop below prints a
    // no_reference line even when its count is 0.
    const size_t counted = pages.size() - classes[PageClass::no_reference];
    std::printf("\n| what | result |\n|---|---|\n");
    std::printf("| documents compiled and compared | %zu of %zu tried (%d differ on some page) |\n", documents.size(),
                sources.size(), documents_differing);
    std::printf("| pages within tolerance of dvips + gs | %d of %zu (%s) |\n", same, counted,
                percent(counted == 0 ? 0 : same / static_cast<double>(counted)).c_str());
    for (const auto& [kind, count] : classes)
        if (kind != PageClass::same) std::printf("| pages: %s | %d |\n", class_name(kind), count);
    std::printf("| PDF: qpdf --check passes | %d of %zu |\n", pdf_valid, documents.size());
    std::printf("| PDF: every font embedded (pdffonts) | %d of %zu |\n", pdf_embedded, documents.size());
    std::printf("| PDF: dvipdfmx's words found (mean / least) | %s / %s |\n", percent(pdf_words_sum / n).c_str(),
                percent(pdf_words_min).c_str());
    std::printf("| PDF: words dvipdfmx and dvips + gs both read, found (mean / least) | %s / %s |\n",
                percent(agreed_sum / n).c_str(), percent(agreed_min).c_str());
    std::printf("| PDF and SVG words: dvips + gs's, where dvipdfmx cannot run the PostScript | %d of %zu |\n",
                words_from_gs, documents.size());
    std::printf("| SVG: pages well-formed (xmllint) | %d of %d |\n", svg_well_formed, svg_pages);
    std::printf("| SVG: dvipdfmx's words found (mean / least) | %s / %s |\n", percent(svg_words_sum / n).c_str(),
                percent(svg_words_min).c_str());
    std::printf("| SVG: words dvipdfmx and dvips + gs both read, found (mean / least) | %s / %s |\n",
                percent(svg_agreed_sum / n).c_str(), percent(svg_agreed_min).c_str());
    std::printf("| texincr: DVI file as latex's | %d of %d that it typeset (of %zu) |\n", texincr_same, texincr_ran,
                documents.size());
    std::map<PageClass, int> figure_classes;
    int figures_drawn = 0;
    // A figure that was not drawn by both has no verdict to count, so the classes below are shares
    // of figures_drawn, not of all the files.
    for (const FigureResult& f : figures)
        if (f.drawn) ++figures_drawn, ++figure_classes[f.verdict.kind];
    std::printf("| EPS/PS files drawn by psrender and gs | %d of %zu |\n", figures_drawn, figures.size());
    std::printf("| EPS/PS: within tolerance of gs | %d of %d |\n", figure_classes[PageClass::same], figures_drawn);
    for (const auto& [kind, count] : figure_classes)
        if (kind != PageClass::same) std::printf("| EPS/PS: %s | %d |\n", class_name(kind), count);

    // Largest mismatch first, so that the cut at 30 lines below keeps the worst pages.
    std::sort(pages.begin(), pages.end(),
              [](const PageResult& a, const PageResult& b) { return a.verdict.mismatch > b.verdict.mismatch; });
    std::printf("\nWorst pages:\n\n| document | page | class | pixels without partner |\n|---|---:|---|---:|\n");
    pages.erase(std::remove_if(pages.begin(), pages.end(),
                               [](const PageResult& p) { return p.verdict.kind == PageClass::no_reference; }),
                pages.end());
    // Every page outside the tolerance: a page of few pixels without partner
    // may still be one (its ink off by more than the tolerance).
    int listed = 0;
    for (size_t i = 0; i < pages.size() && listed < 30; ++i)
        if (pages[i].verdict.kind != PageClass::same) {
            ++listed;
            std::printf("| %s | %d | %s | %s |\n", pages[i].document.c_str(), pages[i].page,
                        class_name(pages[i].verdict.kind), percent(pages[i].verdict.mismatch).c_str());
        }
    std::printf("\nPages dvips or gs could not draw:\n\n");
    for (const DocumentResult& d : documents)
        for (const PageResult& p : d.pages)
            if (p.verdict.kind == PageClass::no_reference) std::printf("- %s: page %d\n", d.name.c_str(), p.page);
    std::printf("\nDocuments dvirender failed on or reported errors for:\n\n");
    for (const DocumentResult& d : documents)
        if (d.render_errors > 0 || !d.note.empty())
            std::printf("- %s: %s%s%d error lines, the first: %s\n", d.name.c_str(), d.note.c_str(),
                        d.note.empty() ? "" : "; ", d.render_errors, d.first_render_error.c_str());
    std::printf("\nDocuments texincr typeset otherwise than latex:\n\n");
    // Covers both cases, and texincr_ran tells them apart: a DVI file that differs, or no DVI file
    // at all.
    for (const DocumentResult& d : documents)
        if (!d.texincr_same)
            std::printf("- %s: %s\n", d.name.c_str(), d.texincr_ran ? "another DVI file" : "texincr failed");
    std::printf("\nFigures that differ:\n\n");
    for (const FigureResult& f : figures)
        if (!f.drawn || f.verdict.kind != PageClass::same)
            std::printf("- %s: %s\n", under_root(f.name, o.roots).c_str(),
                        f.drawn ? class_name(f.verdict.kind) : "not drawn by both");
    std::printf("\nDocuments whose exports fall short:\n\n");
    // One shortfall is enough to be listed. Word shares may miss up to one word in a hundred:
    // 0.985 is listed, 0.992 is not.
    for (const DocumentResult& d : documents)
        if (!d.pdf_valid || !d.pdf_fonts_embedded || d.pdf_words < 0.99 || d.svg_words < 0.99 ||
            d.svg_well_formed < d.svg_pages)
            std::printf("- %s: PDF %s, fonts %s, PDF words %s (%s of those both peers read), SVG words %s (of %s's; "
                        "%s of those both peers read), SVG well-formed %d of %d\n",
                        d.name.c_str(), d.pdf_valid ? "valid" : "INVALID", d.pdf_fonts_embedded ? "embedded" : "NOT ALL",
                        percent(d.pdf_words).c_str(), percent(d.pdf_words_agreed).c_str(), percent(d.svg_words).c_str(),
                        d.words_from_gs ? "dvips + gs" : "dvipdfmx", percent(d.svg_words_agreed).c_str(),
                        d.svg_well_formed, d.svg_pages);
    // Differences do not change the exit status; only a wrong command line gives another value, 2.
    return 0;
}
