// Clipping, clipsave/cliprestore and stroke.
#include "graphics/bbox_tracker.h"
#include "graphics/device_space.h"
#include "graphics/gstate.h"
#include "ps/errors.h"
#include "ps/message.h"

namespace {

// Keeps the clip path and its bounding box in the graphics state and passes clips and strokes to
// the device driver. The clip path is a run of elements in which a marker, whose kind is the clip
// rule, ends each part. PS_clip appends a part and narrows the box; PS_stroke reads the box to
// skip useless work. The box counts only while the clip path has elements. PS_clipsave and
// PS_cliprestore move path and box together through a stack of records.
bool clip_box_empty(const float* box) { return box[2] <= box[0] || box[3] <= box[1]; }

void send_clip(const PathDescriptor& clip, int rule) {
    DeviceDriver* driver = PS_GState.driver;
    if (driver && driver->Clip) driver->Clip(clip.elements, clip.count, rule);
}

void append(PathDescriptor* p, const PathElement& e) { p->elements[p->count++] = e; }

}  // namespace

int PS_stroke() {
    GState& g = PS_GState;
    if (g.clip.count > 0 && clip_box_empty(g.clip_box)) return 0;
    float box[4];
    // Two opposite corners are enough to grow the tracked box; the path is measured only while
    // some tracker is active.
    if (BBox_AnyActive() && Path_BBox(g.path.elements, g.path.count, nullptr, box)) {
        BBox_AddPoint(box[0], box[1]);
        BBox_AddPoint(box[2], box[3]);
    }
    if (g.driver && g.driver->Stroke) g.driver->Stroke(g.path.elements, g.path.count);
    return 0;
}

int32_t PS_clip(int rule) {
    GState& g = PS_GState;
    PathDescriptor& clip = g.clip;
    const PathDescriptor& path = g.path;
    const int32_t room = clip.capacity - clip.count;
    // The same as path.count > room. The exact need can be larger and is tested again below, once
    // the markers are counted.
    if (path.count >= room + 1) return PSE_limitcheck;
    if (path.count <= 1) {
        // Nothing can be painted inside an empty path.
        for (float& v : g.clip_box) v = 0;
        // A lone marker makes clip.count nonzero, which is what lets PS_stroke notice the zeroed
        // box.
        if (clip.count == 0) append(&clip, PathElement{rule, 0, 0});
        return 0;
    }
    float box[4];
    if (Path_BBox(path.elements, path.count, nullptr, box)) {
        if (clip.count == 0) {
            for (int i = 0; i < 4; ++i) g.clip_box[i] = box[i];
        } else {
            // Intersects the boxes: [0 0 100 100] with [50 -10 200 80] gives [50 0 100 80]. Boxes
            // that do not meet leave a maximum at or below its minimum, which clip_box_empty takes
            // as empty.
            if (box[0] > g.clip_box[0]) g.clip_box[0] = box[0];
            if (box[1] > g.clip_box[1]) g.clip_box[1] = box[1];
            if (box[2] < g.clip_box[2]) g.clip_box[2] = box[2];
            if (box[3] < g.clip_box[3]) g.clip_box[3] = box[3];
        }
    }
    int last_marker = -1, markers = 0;
    for (int i = 0; i < path.count; ++i) {
        if (!Path_IsMarker(path.elements[i].kind)) continue;
        last_marker = i;
        ++markers;
    }
    const int n = path.count;
    // A path without markers is one plain part and gets a closing marker; one that ends in a
    // marker already has the clip path's form and is copied as it stands.
    if (last_marker < 0 || last_marker == n - 1) {
        const bool ends_in_marker = last_marker == n - 1;
        if (n + (ends_in_marker ? 0 : 1) > room) return PSE_limitcheck;
        for (int i = 0; i < n; ++i) append(&clip, path.elements[i]);
        if (!ends_in_marker) append(&clip, PathElement{rule, 0, 0});
    } else {
        // A clip path (as clippath leaves it) followed by more elements: the
        // trailing elements join every part of the clip path.
        PS_Message("PS_clip: ", "concatenating clippath with a <path>");
        const int tail = n - last_marker - 1;
        // The tail is written once before each marker. With markers at 4 and 9 and n = 12, tail is
        // 2 and the result takes 10 + 2 * 2 = 14 elements.
        if (last_marker + 1 + markers * tail > room) return PSE_limitcheck;
        for (int i = 0; i <= last_marker; ++i) {
            const PathElement& e = path.elements[i];
            if (Path_IsMarker(e.kind)) {
                for (int k = last_marker + 1; k < n; ++k) append(&clip, path.elements[k]);
                if (e.kind != rule)
                    PS_Message("PS_clip WARNING: ", "inconsistent concatenating clippath with a <path>");
            }
            append(&clip, e);
        }
    }
    send_clip(clip, rule);
    return 0;
}

void Page_RectPath() {
    GState& g = PS_GState;
    const PathBuilder b = GState_PathBuilder();
    const float w = PS_Graphics.page_width * DEVICE_UNITS_PER_POINT;
    const float h = PS_Graphics.page_height * DEVICE_UNITS_PER_POINT;
    Path_Append(b, PATH_MOVETO, 0, 0);
    Path_Append(b, PATH_LINETO, w, 0);
    // The height is negated because the page spans y from -h to 0 here.
    Path_Append(b, PATH_LINETO, w, -h);
    Path_Append(b, PATH_LINETO, 0, -h);
    Path_Append(b, PATH_CLOSEPATH, 0, 0);
    g.point[0] = g.point[1] = 0;
}

void PS_initclip() {
    Path_Reset(&PS_GState.clip);
    DeviceDriver* driver = PS_GState.driver;
    if (driver && driver->Clip) driver->Clip(nullptr, 0, 0);
}

int32_t PS_clipsave() {
    GState& g = PS_GState;
    if (g.clipsave_depth != -1) PS_Message("WARNING: there is use of not well tested Level 3 operator ", "clipsave");
    // Depth -1 means nothing is saved, so the first save fills record 0 and CLIPSAVE_LEVELS saves
    // fit.
    if (g.clipsave_depth + 1 >= CLIPSAVE_LEVELS) return PSE_limitcheck;
    ClipSaveRecord& r = g.clipsave[++g.clipsave_depth];
    r.clip = g.clip;
    for (int i = 0; i < 4; ++i) r.box[i] = g.clip_box[i];
    return 0;
}

int PS_cliprestore() {
    GState& g = PS_GState;
    PS_Message("WARNING: there is use of not well tested Level 3 operator ", "cliprestore");
    const ClipSaveRecord& r = g.clipsave[g.clipsave_depth > 0 ? g.clipsave_depth-- : 0];
    const bool changed = r.clip.elements != g.clip.elements || r.clip.count != g.clip.count;
    g.clip = r.clip;
    for (int i = 0; i < 4; ++i) g.clip_box[i] = r.box[i];
    if (changed) send_clip(g.clip, 0);
    return 1;
}
