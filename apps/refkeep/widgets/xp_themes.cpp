/*
 * Switches native frames on, through the shared XPTheme, when a manifest file lies beside the
 * program; no_themes is left untouched here.
 */
#include "apps/refkeep/widgets/xp_themes.h"

#include <unistd.h>

#include <climits>

#include "apps/refkeep/report_message.h"

XPThemeApi XPTheme;

namespace {

std::string own_program_path()
{
    char self[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

}  // namespace

void InitXPThemes(const std::string& program_path)
{
    std::string manifest = (program_path.empty() ? own_program_path() : program_path) + ".manifest";
    if (access(manifest.c_str(), F_OK) != 0) return;
    ReportMessage("INFO: Enabling XP Style controls by ", manifest.c_str());
    XPTheme.themes_on = true;
    ReportMessage("XP Themes Mode is ", "ON");
}

void FreeXPThemes()
{
    XPTheme.themes_on = false;
    XPTheme.drawn_by_theme = false;
}
