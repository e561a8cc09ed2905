// SVG from the DVI file's svg specials, with the current path and point
// put in for "$p", "$x", "$y", "$-x" and "$-y". The markup passes the
// filter of what documents may draw first (svg_markup_filter.h).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/gstate.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_paint.h"
#include "writers/pdfwrite_state.h"
#include "writers/svg_features.h"
#include "writers/svg_markup_filter.h"

namespace {

// The device y is turned over for SVG, and the minus form turns the result once more: for 1000,
// "$y" gives -72 and "$-y" gives 72.
void put_point_value(PSStream* s, float device, bool y, bool negative) {
    float v = y ? -device * 0.072f : device * 0.072f;
    if (negative) v = -v;
    PDFWrite_PutReal(s, v);
}

// Raw SVG must not land inside a clip group the writer opened: the clip
// is closed and forgotten (the next painting writes it again).
void leave_clip() {
    PDFWriteState& w = PDFWrite;
    if (w.clip_count > 0) {
        PDFWrite_GRestore();
        w.clip_count = 0;
    }
}

}  // namespace

// Uses the same scale and sign as "$x" and "$y", so a path and a point put into one special fit
// together. An empty path writes nothing.
void SVGWrite_PathData(PSStream* s) {
    const PathDescriptor& path = PS_GState.path;
    for (int i = 0; i < path.count; ++i) {
        const PathElement& e = path.elements[i];
        if (e.kind == PATH_CLOSEPATH) {
            PDFWrite_PutByte(s, 'Z');
            continue;
        }
        if (e.kind > PATH_CURVE_END) continue;
        if (e.kind == PATH_MOVETO) PDFWrite_PutByte(s, 'M');
        if (e.kind == PATH_LINETO) PDFWrite_PutByte(s, 'L');
        // One "C" serves both control points and the end point; a letter before the second control
        // point would break the curve apart.
        if (e.kind == PATH_CURVE_CONTROL && (i == 0 || path.elements[i - 1].kind != PATH_CURVE_CONTROL))
            PDFWrite_PutByte(s, 'C');
        PDFWrite_PutReal(s, e.x * 0.072f);
        PDFWrite_PutByte(s, ',');
        PDFWrite_PutReal(s, -e.y * 0.072f);
        PDFWrite_PutByte(s, ' ');
    }
}

// Returns 1 when the markup was written and 0 when there is no open page, no text or the markup
// was turned down. Both checks come before the first change, so a special that is ignored leaves
// the page state as it was.
int SVGWrite_Special(const char* raw) {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen() || !raw) return 0;
    while (*raw == ' ') ++raw;
    PS_Message("SVG Special: ", raw);
    std::string clean, why;
    SVGMarkupGroups groups;
    if (!SVGMarkup_Filter(raw, &clean, &why, &groups)) {
        PS_Message("WARNING: SVG special ignored, ", why.c_str());
        return 0;
    }
    // A group closed that no special opened would close the writer's own.
    if (groups.closed > w.svg_groups) {
        PS_Message("WARNING: SVG special ignored, ", "it ends a group no special began");
        return 0;
    }
    // "</g><g>" leaves the count unchanged, though it needs a group open beforehand.
    w.svg_groups += groups.opened - groups.closed;
    const char* text = clean.c_str();
    // Text waiting to be written belongs before the special, and the clip group and link have to
    // be closed so that the special's tags do not cross theirs.
    SVGWrite_FlushText();
    leave_clip();
    SVGWrite_CloseLink();
    PSStream* s = w.content_stream;
    // The placeholders are ordinary characters to the filter and come through it unchanged. What
    // replaces them is numbers and path letters.
    for (const char* p = text; *p; ++p) {
        if (*p != '$') {
            PDFWrite_PutByte(s, *p);
            continue;
        }
        const bool negative = p[1] == '-';
        // p[2] is read only when p[1] is a '-', so a "$" or "$-" at the end does not read past the
        // terminator.
        const char which = negative ? p[2] : p[1];
        if (which == 'p') {
            SVGWrite_PathData(s);
        } else if (which == 'x' || which == 'y') {
            put_point_value(s, PS_GState.point[which == 'y'], which == 'y', negative);
        } else if (!which) {
            break;  // a "$" at the end goes
        }
        // Together with the loop's own step this passes two characters for "$x" and three for
        // "$-x". An unknown letter, as in "$z", is dropped with its "$".
        p += negative && which ? 2 : 1;
    }
    PDFWrite_PutString(s, "\n");
    return 1;
}

// Begins a run of frames. count is the index the next frame will take, so 1 means none is
// finished, and 0 means that no run is going on.
int SVGWrite_StartFrames() {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen()) return 0;
    PS_Message("SVG: ", "Start Frames");
    SVGWrite_FlushText();
    leave_clip();
    SVGWrite_CloseLink();
    w.frames.count = 1;
    w.frames.repeat = 0;
    // The position where the coming frame's drawing begins. It is taken after text, clip and link
    // are dealt with, so that nothing of the earlier page falls into the frame.
    w.frames.start = PS_fileposition(w.content_stream);
    return 1;
}

// Returns 0 without an open page, 1 when no frames have been started and 2 otherwise, even for a
// key it cannot use. A duration holds for the frames ended after it, as SVGWrite_NextFrame copies
// it when it records one.
int SVGWrite_FrameParams(const PSObject& key, const PSObject& value) {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen()) return 0;
    if (w.frames.count == 0) return 1;
    PS_Message("SVG: ", "Frame Params");
    if (PS_typeof(key) != PS_NAME) {
        PS_Message("ERROR: Invalid key in svgframe operator", nullptr);
        return 2;
    }
    const char* name = PS_namestring(static_cast<int32_t>(key.value.word));
    if (std::strcmp(name, "Dur") == 0 && (PS_typeof(value) == PS_INTEGER || PS_typeof(value) == PS_REAL)) {
        w.frames.duration = PS_typeof(value) == PS_INTEGER ? static_cast<float>(value.value.integer) : value.value.real;
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(w.frames.duration));
        PS_Message("Frame Duration: ", text);
    } else if (std::strcmp(name, "repeatCount") == 0) {
        if (PS_typeof(value) == PS_INTEGER)
            w.frames.repeat = value.value.integer;
        else
            PS_Message("SVGWrite_FrameParams Warning: Wrong type of repeatCount", nullptr);
    }
    return 2;
}

// Ends the current frame: what was drawn since start is copied into a numbered group in the object
// stream, which SVGWrite_EndFrames refers to by its id. Text, clip and link are finished first so
// that the copied piece is complete in itself.
int SVGWrite_NextFrame() {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen()) return 0;
    SVGFrameTable& f = w.frames;
    if (f.count == 0) return 1;
    PS_Message("SVG: ", "Next Frame");
    SVGWrite_FlushText();
    leave_clip();
    SVGWrite_CloseLink();
    // Unlike count, this number goes on through later runs on the same page, so two runs do not
    // share an id.
    ++f.id_counter;
    // Entry 0 stays unused; recorded frames take 1 up to SVG_MAX_FRAMES - 1.
    if (f.count < SVG_MAX_FRAMES) f.frames[f.count] = {f.id_counter, f.duration};
    PSStream* page = w.object_stream;
    PDFWrite_PutString(page, "  <g id=\"Fr");
    PDFWrite_PutInt(page, f.id_counter);
    PDFWrite_PutString(page, "\">\n");
    CopyBuffer(w.content_stream, f.start, page);
    PDFWrite_PutString(page, "  </g>\n");
    ++f.count;
    return 2;
}

int SVGWrite_EndFrames() {
    PDFWriteState& w = PDFWrite;
    if (!PDFWrite_SvgPageOpen()) return 0;
    SVGWrite_FlushText();
    SVGFrameTable& f = w.frames;
    if (f.count == 0) return 1;
    PS_Message("SVG: ", "End Frames");
    // With count still at 1 no frame was ended, so there is nothing to animate and the drawing
    // stays an ordinary part of the page.
    if (f.count > 1) {
        // Drawing after the last Next becomes a final frame of its own.
        if (PS_fileposition(w.content_stream) > f.start) SVGWrite_NextFrame();
        // Frames beyond the table were written but are not animated.
        const int recorded = std::min(f.count, SVG_MAX_FRAMES) - 1;
        float total = 0;
        for (int i = 1; i <= recorded; ++i) total += f.frames[i].duration;
        PSStream* s = w.content_stream;
        // Shows the first frame; the animation inside, written when there are at least two,
        // changes the link to the others in turn.
        PDFWrite_PutString(s, "<use x=\"0\" y=\"0\" xlink:href=\"#Fr");
        PDFWrite_PutInt(s, f.frames[1].id);
        PDFWrite_PutString(s, "\">\n");
        if (recorded >= 2) {
            PDFWrite_PutString(s, "  <animate attributeType=\"XML\" attributeName=\"xlink:href\"\n    begin=\"0s\" dur=\"");
            PDFWrite_PutReal(s, total);
            PDFWrite_PutString(s, "s\" repeatCount=\"");
            // A repeat count of zero, as set by Start, or below runs without end.
            if (f.repeat > 0)
                PDFWrite_PutInt(s, f.repeat);
            else
                PDFWrite_PutString(s, "indefinite");
            PDFWrite_PutString(s, "\" fill=\"freeze\"\n    values=");
            for (int i = 1; i <= recorded; ++i) {
                PDFWrite_PutString(s, i == 1 ? "\"" : ";");
                PDFWrite_PutString(s, "#Fr");
                PDFWrite_PutInt(s, f.frames[i].id);
            }
            PDFWrite_PutString(s, "\"\n    keyTimes=");
            // Each key time is the share of the total that has passed when its frame begins:
            // durations of 0.1 and 0.3 give "0;0.25". A total of zero gives 0 throughout instead
            // of a division by zero.
            float at = 0;
            for (int i = 1; i <= recorded; ++i) {
                PDFWrite_PutString(s, i == 1 ? "\"" : ";");
                PDFWrite_PutReal(s, total > 0 ? at / total : 0);
                at += f.frames[i].duration;
            }
            PDFWrite_PutString(s, "\"\n  />\n");
        }
        PDFWrite_PutString(s, "</use>\n");
    }
    f.count = 0;
    f.start = 0;
    return 2;
}

// Passes on the result of the command and returns 0 for one it does not know. For Params the
// result is that of the last pair; without pairs it is 1 on an open page. An odd object at the end
// is ignored.
int SVGWrite_Frame(const char* command, const PSObject* pairs, int count) {
    if (std::strcmp(command, "Start") == 0) return SVGWrite_StartFrames();
    if (std::strcmp(command, "Next") == 0) return SVGWrite_NextFrame();
    if (std::strcmp(command, "End") == 0) return SVGWrite_EndFrames();
    if (std::strcmp(command, "Params") != 0) return 0;
    int result = PDFWrite_SvgPageOpen() ? 1 : 0;
    for (int i = 0; i + 1 < count; i += 2) result = SVGWrite_FrameParams(pairs[i], pairs[i + 1]);
    return result;
}
