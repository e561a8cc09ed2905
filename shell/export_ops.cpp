/*
 * Connects the preview's export commands to the export job and the progress display. Once
 * Shell_InstallExportOps has filled the hook tables, a PDF or SVG request reaches export_to, which
 * stages a path, runs App_Export on it and publishes the result. A page image goes straight to
 * App_SavePage, without export_to's staging.
 */
#include "shell/export_ops.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "dvi/export/export_job.h"
#include "writers/export_staging.h"
#include "dvi/export/save_page.h"
#include "dvi/preview/preview_family.h"
#include "lokadis/lokadis.h"
#include "platform/failure_cause.h"
#include "shell/event_state.h"
#include "shell/gui/app_message_box.h"
#include "shell/gui/progress.h"
#include "shell/shell_post.h"
#include "writers/pdfwrite_driver.h"

namespace {

void show_failure(const char* text, const char* caption) { App_MessageBox(text, caption, 0, 0, 1); }

// The job writes beside the chosen file and replaces it only when the
// whole document is written. Failures go to the job's message box, which
// a program without windows replaces.
bool export_to(const char* device, int from, int to, int flags, const char* path) {
    ExportStaging staging(path);
    if (!staging.ready()) {
        const std::string why = std::string(path) + ": " + pellix::platform::failure_cause(errno);
        Export_Hooks.message_box(why.c_str(), "Can't write the export");
        return false;
    }
    // job.path points into this string, so it must stay alive and unchanged until App_Export
    // returns.
    const std::string staged = staging.path();
    ExportJob job;
    job.from_page = from;
    job.to_page = to;
    job.flags = flags;
    job.device = device;
    job.path = staged.c_str();
    // Leaves before publish, so the chosen file is not replaced; no message is added here.
    if (!App_Export(job)) return false;
    if (!staging.publish()) {
        const std::string why = std::string(path) + ": " + pellix::platform::failure_cause(errno);
        Export_Hooks.message_box(why.c_str(), "Can't write the export");
        return false;
    }
    Shell_Post("INFO: Exported ", path, LKD_KIND_RUN);
    return true;
}

bool export_pdf(int from, int to, int flags, const char* path) { return export_to("PDF", from, to, flags, path); }
bool export_svg(int from, int to, int flags, const char* path) { return export_to("SVG", from, to, flags, path); }

}  // namespace

// Overwrites the message box and progress slots, so a program with its own sets them after this
// call.
void Shell_InstallExportOps() {
    PDFWrite_Install();
    Export_Hooks.progress_start = [](const char* title) { Progress_Start(title); };
    Export_Hooks.progress_message = [](const char* text, int value) { Progress_Message(text, value); };
    Export_Hooks.progress_end = [] { Progress_End(); };
    Export_Hooks.message_box = show_failure;
    PreviewExportOps ops;
    ops.export_pdf = export_pdf;
    ops.export_svg = export_svg;
    ops.save_page_image = [](int page, float zoom, bool crop, const char* path) {
        // Exactly 1 counts as success; any other result becomes false.
        return App_SavePage(page, zoom, crop ? 1 : 0, path) == 1;
    };
    ops.links_for_all = Saved_Page_LinksForAll;
    Set_Preview_Export_Ops(ops);
    // The setter replaces the whole table, so the current one is copied and a single slot changed;
    // starting from an empty link would drop restart and the other slots already installed.
    ShellPreviewLink link = Shell_PreviewLink();
    link.job_running = Export_Running;
    Shell_SetPreviewLink(link);
}
