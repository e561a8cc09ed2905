// Native-look drawing of framed faces. A program opts in as Windows
// programs did with a manifest: when "<program path>.manifest" exists the
// frames are drawn by the toolkit's native renderer, else by the kit's own
// flat and bevelled edges.
#pragma once

#include <string>

struct XPThemeApi {
    bool themes_on = false;       // the native renderer is in use
    bool drawn_by_theme = false;  // the last frame came from the renderer
    bool no_themes = true;        // set by the program: !themes_on
};

extern XPThemeApi XPTheme;

// Looks for the manifest beside the program (or at `program_path` +
// ".manifest" when given) and switches themes on when it is there.
void InitXPThemes(const std::string& program_path = "");
// Switches themes off.
void FreeXPThemes();
