/*
 * Keeps the window's placement as four numbers in an INI file below the user's configuration
 * folder. Loading replaces unusable values by defaults and then fits the result to the screen;
 * saving creates the folders first.
 */
#include "apps/guidara/window_placement.h"

#include "platform/ini.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace guidara {
namespace {

// The registry stand-in: one INI section per key path.
constexpr const char* kPlacementSection = "HKEY_CURRENT_USER\\Software\\Pellix\\Guidara";

std::string registry_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    std::string config = xdg && *xdg ? xdg : std::string(home ? home : "") + "/.config";
    return config + "/Pellix";
}

std::string registry_file() { return registry_folder() + "/registry.ini"; }

// The whole text must be one int: "120px", a number too large for int or an absent value gives the
// fallback. A leading minus is accepted.
int stored_or(const char* name, int fallback) {
    std::string text = pellix::platform::ini_value(registry_file(), kPlacementSection, name).value_or("");
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : fallback;
}

}  // namespace

WindowPlacement LoadWindowPlacement(int screen_width, int screen_height) {
    WindowPlacement p;
    // On a 1920 x 1080 screen the defaults are 1680 x 810 at 120, 135.
    p.width = stored_or("Width", screen_width - screen_width / 8);
    p.height = stored_or("Height", screen_height - screen_height / 4);
    p.x = stored_or("xPos", screen_width / 16);
    p.y = stored_or("yPos", screen_height / 8);
    // The inner max keeps the upper bound from falling below 100, which std::clamp does not allow.
    p.width = std::clamp(p.width, 100, std::max(100, screen_width));
    p.height = std::clamp(p.height, 100, std::max(100, screen_height));
    p.x = std::min(p.x, screen_width - 128);
    p.y = std::min(p.y, screen_height - 128);
    return p;
}

bool SaveWindowPlacement(const WindowPlacement& placement) {
    std::string config = registry_folder();
    // Makes the configuration folder, then "Pellix" in it. The results are ignored, since the
    // folders usually exist.
    mkdir(config.substr(0, config.find_last_of('/')).c_str(), 0700);
    mkdir(config.c_str(), 0700);
    bool saved = true;
    // The write stands before && saved, so a failed value does not keep the later ones from being
    // written.
    for (auto [name, value] : {std::pair{"Width", placement.width}, std::pair{"Height", placement.height},
                               std::pair{"xPos", placement.x}, std::pair{"yPos", placement.y}})
        saved = pellix::platform::ini_write_string(registry_file(), kPlacementSection, name, std::to_string(value).c_str()) &&
                saved;
    return saved;
}

}  // namespace guidara
