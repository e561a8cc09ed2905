/*
 * Interprets a postfix drawing script for a button face. Run splits the text at blanks, gathers
 * numbers in args_ and lets Command use them at the next letter, after which they are dropped.
 * Commands leave state for later ones, so order matters: 'w' must precede 'h', and 'h' must
 * precede the points, rectangles and font sizes it scales. Rectangles and code texts go to the
 * driver, 't' texts to the DC. Colour and font commands also change PS_GState, which is not
 * restored here.
 */
#include "shell/gui/button_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/drivers/device_driver.h"
#include "graphics/gstate.h"
#include "graphics/matrix.h"
#include "graphics/packed_color.h"
#include "graphics/show.h"
#include "lokadis/lokadis.h"
#include "ps/kept_stacks.h"
#include "ps/runner.h"
#include "shell/shell_post.h"

namespace {

// Faces are a few dozen pixels: anything farther than this from the face
// is out of sight, and holding it here keeps every conversion to int
// defined.
constexpr double REACH = 30000;
// A font taller than this cannot show on any button.
constexpr double MAX_FONT_PIXELS = 1000;
// The show engine's device-font unit: the float just below 1000.
constexpr float FONT_UNIT = 999.99994f;
constexpr int SYMBOL_RANGE = 0xF000;
// Limits the whole font label, so a long first line leaves less room for the font name after it.
constexpr size_t MAX_FONT_TEXT = 63;

// The cast keeps bytes from 128 up from being negative and counting as blank.
bool blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Characters that would end a PostScript name or start other syntax.
bool plain_name(const std::string& name) {
    if (name.empty()) return false;
    // Font puts the name into PostScript source, where such a character would split it:
    // "Times-Roman" passes, "Times Roman" does not.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return blank(c) || std::string("()<>[]{}/%").find(c) != std::string::npos; });
}

// One run of one script. It keeps references and the bare script pointer, so all of them must
// outlive it.
class ScriptRun {
public:
    ScriptRun(const char* script, int width, int height, wxDC& dc, DeviceDriver& driver, const ButtonFontTable& fonts)
        : script_(script), width_(width), height_(height), dc_(dc), driver_(driver), fonts_(fonts) {}

    void Run();

private:
    // Whether the command at `at` has at least n numbers; reports it when
    // not.
    bool Needs(size_t n, const char* at) {
        // Surplus numbers are accepted, and the commands that use fixed positions read from the
        // front: "9 1 2 m" moves to 9, 1.
        if (args_.size() >= n) return true;
        Shell_Post("WARNING: Draw_Script - missing numbers for the command: ", at, LKD_KIND_PLAIN);
        return false;
    }
    // Cuts towards zero, as 2.7 to 2 and -2.7 to -2. Converting a double outside int's range is
    // undefined, so the value is limited first and NaN becomes 0. The flag lets Run report this
    // once per script.
    int Pixel(double v) {
        if (!std::isfinite(v) || std::fabs(v) > REACH) {
            out_of_reach_ = true;
            v = std::isnan(v) ? 0 : std::clamp(v, -REACH, REACH);
        }
        return static_cast<int>(v);
    }
    void Command(char c, const char* at);
    void Font(bool symbol, const char* at);
    void Rectangle(double w, double h);
    void Codes();
    void Text(const char* text);

    const char* script_;
    int width_, height_;
    wxDC& dc_;
    DeviceDriver& driver_;
    const ButtonFontTable& fonts_;
    std::vector<double> args_;
    // Scale in pixels per script unit, offsets of the origin, and the content width from 'w'.
    // Until an 'h' comes, one unit is one pixel.
    double s_ = 1, ox_ = 0, oy_ = 0, cw_ = 0;
    // The current point, already in device pixels. The driver's y grows upwards, so points down
    // the face are negative.
    int x_ = 0, y_ = 0;
    bool symbol_ = false;
    // Stays set when a later font command fails.
    bool font_ = false;
    bool out_of_reach_ = false;
};

void ScriptRun::Run() {
    const char* p = script_;
    while (*p) {
        if (blank(*p)) {
            ++p;
            continue;
        }
        const char* end = p;
        while (*end && !blank(*end)) ++end;
        // The whole blank-separated word becomes one number: "12f" reads as 12 and its 'f' is
        // lost, so a command needs a blank before it.
        if (*p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
            args_.push_back(std::atof(std::string(p, end).c_str()));
            p = end;
            continue;
        }
        // Just the letter is taken, and what follows it directly is read next: "w5" runs 'w' on
        // the earlier numbers, and 5 begins a new list.
        const char c = *p++;
        // Text gets everything after the letter, the separating blank included, and no command can
        // follow.
        if (c == 't') {
            Text(p);
            break;
        }
        // Otherwise the 's' of "fs" would run as a command of its own.
        if ((c == 'f' || c == 'F') && (*p == 's' || *p == 'o')) ++p;
        Command(c, p - 1);
        // Dropped after failed and unknown commands too, so stale numbers never reach the next
        // one.
        args_.clear();
    }
    if (out_of_reach_) Shell_Post("WARNING: Draw_Script - drawing held to the face's reach: ", script_, LKD_KIND_PLAIN);
}

void ScriptRun::Command(char c, const char* at) {
    switch (c) {
    case 'f':
    case 'F': Font(c == 'f', at); break;
    case 'a': Shell_Post("ERROR: Draw_Script ignores text alignment specification", "", LKD_KIND_WARNING); break;
    case 'c':
        if (Needs(3, at)) {
            // Limits before converting and cuts fractions: "300 -5 127.9 c" gives 255, 0, 127.
            const auto channel = [this](size_t i) { return static_cast<int>(std::clamp(args_[i], 0.0, 255.0)); };
            const int r = channel(0), g = channel(1), b = channel(2);
            // State, driver and DC must agree, since rectangles and codes are drawn by the driver
            // but 't' texts by the DC.
            PS_GState.color = Color_Pack(r, g, b);
            driver_.SetColor(PS_GState.color);
            dc_.SetTextForeground(wxColour(r, g, b));
        }
        break;
    case 'w':
        // Takes effect at the next 'h', which computes the centring.
        if (Needs(1, at)) cw_ = args_[0];
        break;
    case 'h':
        if (!Needs(2, at)) break;
        // Equal ends would divide by zero below.
        if (args_[1] == args_[0]) {
            Shell_Post("WARNING: Draw_Script - an empty height range: ", at, LKD_KIND_PLAIN);
            break;
        }
        // On a face of 40 x 20, "10 w 0 10 h" gives a scale of 2, oy_ 0 and ox_ 20 - 10 = 10, so
        // the content covers pixels 10 to 30. "0 10 m" then sets the point to 10, -20, the bottom
        // of the face.
        s_ = height_ / (args_[1] - args_[0]);
        oy_ = -args_[0] * s_;
        ox_ = width_ / 2.0 - s_ * cw_ / 2;
        break;
    case 'm':
        if (!Needs(2, at)) break;
        x_ = Pixel(s_ * args_[0] + ox_);
        y_ = -Pixel(s_ * args_[1] + oy_);
        break;
    case 'r':
        if (Needs(2, at)) Rectangle(args_[0], args_[1]);
        break;
    case 's':
        if (Needs(1, at)) Codes();
        break;
    default:
        Shell_Post("WARNING: Wrong Script command: ", at, LKD_KIND_PLAIN);
        Shell_Post("WARNING: In the script: ", script_, LKD_KIND_PLAIN);
    }
}

void ScriptRun::Font(bool symbol, const char* at) {
    // Changes even when the font is refused below, so it still governs a later 't'.
    symbol_ = symbol;
    if (!Needs(2, at)) return;
    const int number = static_cast<int>(std::clamp(args_[0], -1e9, 1e9));
    // An empty table and an unknown number end alike, as an unspecified font.
    const wxString* text = fonts_ ? fonts_(number) : nullptr;
    if (!text) {
        const std::string n = std::to_string(number);
        Shell_Post("ERROR: Unspecified Font: ", n.c_str(), LKD_KIND_PLAIN);
        Shell_Post("ERROR: In the script: ", n.c_str(), LKD_KIND_PLAIN);
        return;
    }
    std::string bytes;
    for (wxUniChar ch : *text) {
        if (bytes.size() == MAX_FONT_TEXT) break;
        // Keeps the low byte of each character.
        bytes.push_back(static_cast<char>(ch.GetValue() & 0xFF));
    }
    // The font name is the label's second line: "Heading\nTimes-Roman" gives "Times-Roman". A
    // third line makes plain_name refuse it, as a line feed counts as blank.
    const size_t feed = bytes.find('\n');
    if (feed == std::string::npos) {
        Shell_Post("ERROR: Can't find PS font name in ", bytes.c_str(), LKD_KIND_PLAIN);
        return;
    }
    const std::string name = bytes.substr(feed + 1);
    if (!plain_name(name)) {
        Shell_Post("ERROR: Draw_Script - not a font name: ", name.c_str(), LKD_KIND_PLAIN);
        return;
    }
    // Script units become pixels here, so an 'h' after the font does not resize it.
    double size = args_[1] * s_;
    if (!std::isfinite(size) || std::fabs(size) > MAX_FONT_PIXELS) {
        Shell_Post("WARNING: Draw_Script - font size held to the face's reach: ", script_, LKD_KIND_PLAIN);
        // The sign survives, as a range with y0 above y1 makes the scale negative.
        size = std::isnan(size) ? 0 : std::clamp(size, -MAX_FONT_PIXELS, MAX_FONT_PIXELS);
    }
    {
        const KeptStacks kept;
        if (PS_runstring(("/" + name + " findfont setfont").c_str()) != 0) return;
    }
    GState& g = PS_GState;
    // Follows setfont and precedes SelectFont, so the driver finds these matrices. Glyph outlines
    // commonly use 1000 units to the em: a size of 12 pixels gives a scale of 0.012.
    Matrix_Identity(&g.CTM);
    Matrix_Identity(&g.font_matrix);
    Matrix_Scale(&g.font_matrix, 0.001f, 0.001f);
    Matrix_Scale(&g.font_matrix, static_cast<float>(size), static_cast<float>(size));
    PS_Show.funit = FONT_UNIT;
    driver_.SelectFont();
    font_ = true;
}

void ScriptRun::Rectangle(double w, double h) {
    // Adds a half and truncates the extent before moving from the current point: a width of 1.3 at
    // scale 2 is 2.6 and becomes 3 pixels.
    const int x1 = Pixel(x_ + std::trunc(0.5 + s_ * w));
    const int y1 = Pixel(y_ + std::trunc(0.5 + s_ * h));
    const auto fx = static_cast<float>(x_), fy = static_cast<float>(y_);
    const PathElement path[] = {{PATH_MOVETO, fx, fy},
                                {PATH_LINETO, static_cast<float>(x1), fy},
                                {PATH_LINETO, static_cast<float>(x1), static_cast<float>(y1)},
                                {PATH_LINETO, fx, static_cast<float>(y1)},
                                {PATH_CLOSEPATH, fx, fy}};
    // Any rule fills a rectangle alike; nonzero is one the driver knows.
    driver_.Fill(path, 5, PATH_CLIP_NONZERO);
}

void ScriptRun::Codes() {
    // font_ is set after a font command has gone all the way through, so a refused first font also
    // ends here.
    if (!font_) {
        Shell_Post("WARNING: Draw_Script - a text before any font: ", script_, LKD_KIND_PLAIN);
        return;
    }
    std::string bytes;
    // Numbers are cut to integers and their low byte kept: 65.9 and 321 both give 65.
    for (double code : args_) bytes.push_back(static_cast<char>(static_cast<int>(std::clamp(code, -1e9, 1e9)) & 0xFF));
    // The length goes along, so a code of 0 does not cut the text short here.
    driver_.TextOut(static_cast<float>(x_), static_cast<float>(y_), bytes.data(), static_cast<int>(bytes.size()), 0, 0);
}

// Bytes in the symbol range after 'f', else text in the runtime's code
// page, as the label was given.
void ScriptRun::Text(const char* text) {
    wxString shown;
    if (symbol_) {
        // The unsigned cast keeps high bytes above the base: 0xE1 becomes 0xF0E1, not a code below
        // 0xF000.
        for (const char* p = text; *p; ++p) shown += wxUniChar(static_cast<unsigned char>(*p) + SYMBOL_RANGE);
    } else {
        shown = wxString(text, wxConvLibc);
    }
    dc_.DrawText(shown, 0, 0);
}

}  // namespace

void Run_Button_Script(const char* script, int width, int height, wxDC& dc, DeviceDriver& driver,
                       const ButtonFontTable& fonts) {
    ScriptRun(script, width, height, dc, driver, fonts).Run();
}
