/*
 * Runs ghostscript as a child process with a time limit, lets it write a raw PPM beside the
 * PostScript file, and loads that file into an Image before deleting it.
 */
#include "tests/image_compare/gs_render.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "platform/process.h"
#include "tests/image_compare/image_io.h"

namespace pellix::image_compare {

bool gs_available() {
    auto r = platform::run_command({"gs", "--version"}, std::chrono::minutes(2));
    return r.exit_code == 0;
}

bool gs_render(const std::string& ps_file, int dpi, int width, int height, Image* out,
               std::string* error) {
    namespace fs = std::filesystem;
    // The process id in the name keeps apart test processes that render the same file at once:
    // page.ps becomes page.gs123.ppm in process 123.
    fs::path ppm = fs::path(ps_file).replace_extension(".gs" + std::to_string(getpid()) + ".ppm");
    auto r = platform::run_command(
        {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=ppmraw", "-dTextAlphaBits=1",
         "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
         "-g" + std::to_string(width) + "x" + std::to_string(height),
         "-sOutputFile=" + ppm.string(), ps_file},
        std::chrono::minutes(2));
    if (r.exit_code != 0) {
        if (error) *error = "gs failed (" + std::to_string(r.exit_code) + "): " + r.output;
        return false;
    }
    bool ok = read_ppm(ppm.string(), out, error);
    // The removal's own error is dropped, so the result depends on the read alone.
    std::error_code ignored;
    fs::remove(ppm, ignored);
    return ok;
}

}  // namespace pellix::image_compare
