// The EPS and PostScript files of the TeX tree: page 1 of each drawn by
// psrender and by gs (EPS files cropped to their box, as gs -dEPSCrop).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "bench/tex_live_corpus/corpus.h"
#include "tests/image_compare/image_io.h"
#include "build_paths.h"

namespace corpus {

namespace fs = std::filesystem;

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A PostScript file by its name: .ps, .eps (.epsi, .epsf), in any case,
// or any of them gzipped, as Debian keeps most of its documentation (35
// of the 43 files of the tree end in .gz).
bool is_postscript_name(std::string name) {
    if (ends_with(name, ".gz")) name.resize(name.size() - 3);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* kind : {".ps", ".eps", ".epsi", ".epsf"})
        if (ends_with(name, kind)) return true;
    return false;
}

// EPS is what gs crops: "EPSF" on the first line.
bool is_eps(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string first;
    std::getline(in, first);
    return first.find("EPSF") != std::string::npos;
}

}  // namespace

std::vector<std::string> find_figures(const std::vector<std::string>& roots) {
    std::vector<std::string> found;
    for (const std::string& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            if (it->is_regular_file(ec) && is_postscript_name(it->path().filename().string())) found.push_back(path);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

FigureResult check_figure(const std::string& path, const std::string& work) {
    FigureResult result{path, false, {}};
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::string file = work + "/figure.ps";
    if (ends_with(path, ".gz")) {
        std::ofstream(file, std::ios::binary) << run({"gzip", "-dc", path}, work).output;
    } else {
        file = work + "/" + fs::path(path).filename().string();
        fs::copy_file(path, file, ec);
    }
    const bool eps = is_eps(file);
    if (run({PSRENDER_PATH, "-r", std::to_string(DPI), "-o", "ours.ppm", file}, work, std::chrono::seconds(60))
            .exit_code != 0 && !fs::exists(work + "/ours.ppm"))
        return result;
    ic::Image ours, reference;
    std::string error;
    if (!ic::read_ppm(work + "/ours.ppm", &ours, &error)) return result;
    std::vector<std::string> gs{"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dUseFastColor", "-sDEVICE=ppmraw",
                                "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(DPI),
                                "-dFirstPage=1", "-dLastPage=1", "-sOutputFile=gs.ppm"};
    if (eps) {
        gs.push_back("-dEPSCrop");
    } else {
        gs.push_back("-g" + std::to_string(ours.width) + "x" + std::to_string(ours.height));
    }
    gs.push_back(file);
    run(gs, work, std::chrono::seconds(60));
    if (!ic::read_ppm(work + "/gs.ppm", &reference, &error)) return result;
    result.drawn = true;
    result.verdict = classify(ours, reference);
    return result;
}

}  // namespace corpus
