// Where and how a bitmap face is drawn: the options of its face text, the
// source and target rectangles, and the palette for the control's state.
#pragma once

#include <array>
#include <string>

#include "apps/refkeep/widgets/bmp_reader.h"

// The argument of a 'B' or 'b' face: "name" or "name;options", where an
// option is a letter and a number: X, Y the source corner (Y from the top
// row), W, H the source size, S stretch over the target, T r.g.b the key
// colour (one number r means r.r.r, two r.g mean r.g.g).
struct FaceOptions {
    std::string name;
    int x = 0, y = 0;
    int width = -1, height = -1;  // -1: the bitmap's own
    bool stretch = false;
    ColourRef key = RGBColour(192, 192, 192);
};
FaceOptions ParseFaceArgument(const std::string& argument);

struct FacePlacement {
    int src_x, src_y, src_width, src_height;
    int dst_x, dst_y, dst_width, dst_height;
};
// Places the source part of a width x height bitmap into the target
// rectangle given by inclusive coordinates: stretched with S, else 1:1 and
// centred, a narrower target showing the central part.
FacePlacement PlaceFace(int width, int height, const FaceOptions& options, int left, int top,
                        int right, int bottom);

// The palette to draw with: the key entry takes the background (white
// when the theme drew the frame); a disabled face blends every colour
// towards the button colours as (2 face + own + 2 shadow) / 5.
std::array<PaletteEntry, 256> FacePalette(const BMPCacheEntry& entry, bool disabled,
                                          ColourRef background, bool drawn_by_theme,
                                          ColourRef button_face, ColourRef button_shadow);
