// The font and text operators' group of the graphics family dispatcher.
#pragma once

#include "graphics/ops_support.h"

int32_t OPG_text_group(int id, GraphCall& call);

// font mapfile .fontmapline [words] | null (font_map.h)
int32_t OP_fontmapline(GraphCall& call);
// font .fontbyfullname file true | false (font_full_name.h)
int32_t OP_fontbyfullname(GraphCall& call);
// font .fontsubstitute standard-font | null (font_substitute.h)
int32_t OP_fontsubstitute(GraphCall& call);
