// A draw target that records what a page does: every character with its
// font, position and colour, rules, colours, PostScript handed over,
// figures, anchors, source marks and marker icons, and a readable log
// line per call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dvi/dvi_draw.h"

struct RecordedChar {
    std::string font;
    uint32_t code;
    int32_t h, v;
    int32_t scale;
    std::string color;
    int page;
};

struct RecordedRule {
    double x, y, width, height;
    std::string color;
};

struct RecordedPostScript {
    DVI_PSKind kind;
    std::string text;
    double x, y;
};

struct RecordedFigure {
    std::string file;
    double x, y;
    double values[16];
    uint32_t set;
};

struct RecordedAnchor {
    DVI_AnchorKind kind;
    std::string target;
    std::vector<DVI_Rect> rects;
};

struct RecordedMarker {
    std::string icon;
    double x, y;
    int dx, dy;
};

struct RecordedPage {
    int page;
    std::string background;        // from the page start
    std::string color_stack;
    std::vector<std::string> fills;  // fill_background calls
};

class RecordingTarget {
public:
    RecordingTarget();
    const DVI_DrawTarget* target() const { return &target_; }

    std::vector<RecordedChar> chars;
    std::vector<RecordedRule> rules;
    std::vector<std::string> colors;     // every set_color, in order
    std::vector<RecordedPostScript> postscript;
    std::vector<RecordedFigure> figures;
    std::vector<RecordedAnchor> anchors;
    std::vector<DVI_SourceMark> marks;
    std::vector<std::string> mark_files;
    std::vector<RecordedMarker> markers;
    std::vector<std::pair<int32_t, std::string>> operators;
    std::vector<std::string> svg;
    std::vector<RecordedPage> pages;
    std::vector<std::string> log;
    std::string current_color = "Default";

private:
    DVI_DrawTarget target_;
};

// The colour of a dvips colour text as "#rrggbb" ("Default" and
// anything unknown: black), as dvisvgm converts the models.
std::string Color_Spec_To_Hex(const std::string& spec);
