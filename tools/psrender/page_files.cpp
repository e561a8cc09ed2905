#include "tools/psrender/page_files.h"

#include <cerrno>

#include "platform/durable_write.h"
#include "platform/failure_cause.h"
#include "tools/psrender/page_output.h"

PageFiles::PageFiles(const RenderOptions& options) : options_(options), staging_(options.out) {}

bool PageFiles::Ready(std::string* error) const {
    if (staging_.ready()) return true;
    *error = "cannot write " + options_.out + ": " + pellix::platform::failure_cause(errno);
    return false;
}

bool PageFiles::Write(cairo_surface_t* surface, int page, std::string* error) {
    const std::string out = Render_PageOutput(options_, page);
    // The pages take their names in the output's folder: a page number in
    // a folder's name would scatter them.
    if (pellix::platform::folder_of(out) != pellix::platform::folder_of(options_.out)) {
        *error = "cannot write " + out + ": the page number must be in the file's name, not its folder's";
        return false;
    }
    const std::string name = out.substr(out.rfind('/') == std::string::npos ? 0 : out.rfind('/') + 1);
    std::string why;
    if (Page_Write(surface, staging_.path_of(name), PageFormat_Of(out), pellix::platform::target_file_mode(out), &why))
        return true;
    *error = "cannot write " + out + ": " + why;
    return false;
}

bool PageFiles::Publish(std::string* error) {
    // One sync of the file system for the run's pages, not one for each.
    bool synced = false;
    ExportStaging::Steps steps;
    steps.sync = [&](const std::string& page) {
        return synced || (synced = pellix::platform::sync_file_system_of(page));
    };
    if (staging_.publish(steps)) return true;
    *error = "cannot write " + options_.out + ": " + pellix::platform::failure_cause(errno);
    return false;
}
