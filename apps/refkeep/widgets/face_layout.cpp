/*
 * Turns the text after a bitmap face's letter into drawing options and works out rectangles and
 * colours. ParseFaceArgument yields the FaceOptions that PlaceFace uses to cut out the source part
 * and fit it into the target; FacePalette separately prepares the colours for the control's state.
 * The functions keep nothing between calls and draw nothing themselves, so the caller passes in
 * the bitmap size, target and button colours.
 */
#include "apps/refkeep/widgets/face_layout.h"

#include <cctype>
#include <cstdlib>

namespace {

// Reads up to three numbers separated by '.'; returns how many.
int read_numbers(const std::string& text, size_t& at, int out[3])
{
    int count = 0;
    while (count < 3 && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        int value = 0;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            // Once the value reaches 100000, further digits are passed over but not added, so a
            // long number can't overflow: 1234567 gives 123456.
            if (value < 100000) value = value * 10 + (text[at] - '0');
            ++at;
        }
        out[count++] = value;
        if (at < text.size() && text[at] == '.' && count < 3) ++at;
        else break;
    }
    return count;
}

// The weights add up to 5, so the result stays within a byte: face 192, own 0 and shadow 128 give
// (384 + 0 + 256) / 5 = 128.
uint8_t blend(int face, int own, int shadow) { return static_cast<uint8_t>((2 * face + own + 2 * shadow) / 5); }

}  // namespace

// Letters may be of either case, and characters that are no option are stepped over. A minus sign
// is not read as part of a number, so x and y can't go below zero: "X-5" leaves x at 0.
FaceOptions ParseFaceArgument(const std::string& argument)
{
    FaceOptions options;
    size_t semicolon = argument.find(';');
    options.name = argument.substr(0, semicolon);
    if (semicolon == std::string::npos) return options;
    size_t at = semicolon + 1;
    while (at < argument.size()) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[at++])));
        int n[3] = {0, 0, 0};
        int count = 0;
        switch (letter) {
        case 'X': read_numbers(argument, at, n); options.x = n[0]; break;
        case 'Y': read_numbers(argument, at, n); options.y = n[0]; break;
        case 'W': read_numbers(argument, at, n); options.width = n[0]; break;
        case 'H': read_numbers(argument, at, n); options.height = n[0]; break;
        case 'S': options.stretch = true; break;
        case 'T':
            count = read_numbers(argument, at, n);
            if (count == 1) n[1] = n[2] = n[0];
            if (count == 2) n[2] = n[1];
            if (count > 0) options.key = RGBColour(n[0] & 0xFF, n[1] & 0xFF, n[2] & 0xFF);
            break;
        default: break;
        }
        // Skips digits the option did not take, such as the 1 in "S1" or a fourth number after T.
        while (at < argument.size() && (std::isdigit(static_cast<unsigned char>(argument[at])) ||
                                         argument[at] == '.'))
            ++at;
    }
    return options;
}

FacePlacement PlaceFace(int width, int height, const FaceOptions& o, int left, int top, int right,
                        int bottom)
{
    FacePlacement p{};
    p.src_x = o.x < width ? o.x : 0;
    p.src_y = o.y < height ? o.y : 0;
    p.src_width = o.width < 0 ? width : o.width;
    p.src_height = o.height < 0 ? height : o.height;
    // Clips the source to the bitmap: a 32 wide bitmap taken from x 20 leaves 12 columns.
    if (p.src_x + p.src_width > width) p.src_width = width - p.src_x;
    if (p.src_y + p.src_height > height) p.src_height = height - p.src_y;

    int target_width = right - left + 1;
    int target_height = bottom - top + 1;
    p.dst_x = left;
    p.dst_y = top;
    if (o.stretch) {
        p.dst_width = target_width;
        p.dst_height = target_height;
        return p;
    }
    // A 32 wide source in a 20 wide target starts 6 columns further in and shows 20; in a 40 wide
    // target it is drawn whole, 4 pixels in from the left.
    if (target_width < p.src_width) {
        p.src_x += (p.src_width - target_width) / 2;
        p.src_width = target_width;
    } else {
        p.dst_x += (target_width - p.src_width) / 2;
    }
    if (target_height < p.src_height) {
        p.src_y += (p.src_height - target_height) / 2;
        p.src_height = target_height;
    } else {
        p.dst_y += (target_height - p.src_height) / 2;
    }
    p.dst_width = p.src_width;
    p.dst_height = p.src_height;
    return p;
}

std::array<PaletteEntry, 256> FacePalette(const BMPCacheEntry& entry, bool disabled,
                                          ColourRef background, bool drawn_by_theme,
                                          ColourRef button_face, ColourRef button_shadow)
{
    std::array<PaletteEntry, 256> palette;
    for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = entry.palette[i];
    ColourRef key = drawn_by_theme ? RGBColour(255, 255, 255) : background;
    if (disabled) {
        for (PaletteEntry& p : palette) {
            p.red = blend(RedOf(button_face), p.red, RedOf(button_shadow));
            p.green = blend(GreenOf(button_face), p.green, GreenOf(button_shadow));
            p.blue = blend(BlueOf(button_face), p.blue, BlueOf(button_shadow));
        }
        key = drawn_by_theme ? RGBColour(255, 255, 255) : button_face;
    }
    // The key entry is set after the blending, so it holds the exact key colour and not a blend;
    // key_index has to lie within 0 to 255.
    PaletteEntry& k = palette[static_cast<size_t>(entry.key_index)];
    k.red = static_cast<uint8_t>(RedOf(key));
    k.green = static_cast<uint8_t>(GreenOf(key));
    k.blue = static_cast<uint8_t>(BlueOf(key));
    return palette;
}
