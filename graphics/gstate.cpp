/*
 * Keeps the current graphics state in one global record and saves it by copying that record onto a
 * fixed stack. Path and clip elements are not copied at a gsave: they stay in two shared buffers,
 * and the new level gets the part behind the elements in use. A gstate object owns its element
 * arrays, so capturing or installing one copies elements between those arrays and the shared
 * buffers. A save pushes a gsave record and notes the stack depth, which the matching restore
 * returns to. GState_Start must succeed first, because it allocates the stack and buffers and
 * interns the name that marks gstate objects.
 */
#include "graphics/gstate.h"

#include "graphics/device_pixels.h"

#include <cstdlib>
#include <cstring>

#include "graphics/page_device.h"
#include "graphics/pdfmark_forms.h"
#include "graphics/report.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/vm.h"

GState PS_GState;
GraphicsWorld PS_Graphics;

namespace {

// An executable array without elements leaves its operand as it is, so it serves as the identity
// function for transfer, black generation and undercolour removal.
PSObject empty_procedure() { return PS_make(PS_ARRAY | PS_EXEC, 0); }

// Where this level's own part of a shared buffer begins: after the
// elements the saved levels still use.
void start_level_after(PathDescriptor* p) {
    // Only the base moves; elements and count stay, so the inherited path is still the current
    // one. With 10 elements in a fresh path buffer of 262144, the base becomes element 10 and
    // 262134 remain.
    p->base = p->elements + p->count;
    p->base_capacity = p->capacity - p->count;
}

// Compares address and length, not coordinates, which is enough for grestore to see whether the
// clip was replaced since the gsave.
bool same_place(const PathDescriptor& a, const PathElement* elements, int32_t count) {
    return a.elements == elements && a.count == count;
}

// What the "initgraphics" operator resets: the matrix, the colour and the
// line parameters.
void reset_matrix_colour_and_lines(GState& g) {
    Matrix_Default(&g.CTM);
    ColorSpace_InitGray(&g.color_space);
    // This works on PS_GState and not on the parameter, so g has to be the current state, as it is
    // in both callers.
    Color_SetPacked(PS_Graphics.default_color);
    g.point[0] = g.point[1] = 0;
    g.line_width = 1;
    g.miter_limit = 10;
    g.line_cap = 0;
    g.line_join = 0;
    g.dash_count = 0;
    g.dash_offset = 0;
}

}  // namespace

int GState_Start() {
    GraphicsWorld& w = PS_Graphics;
    if (!w.stack) {
        w.stack = static_cast<GState*>(std::calloc(GSTATE_RECORDS, sizeof(GState)));
        w.path_buffer = static_cast<PathElement*>(std::calloc(PATH_BUFFER_SIZE, sizeof(PathElement)));
        w.clip_buffer = static_cast<PathElement*>(std::calloc(CLIP_BUFFER_SIZE, sizeof(PathElement)));
        if (!w.stack || !w.path_buffer || !w.clip_buffer) {
            PS_Message("PS CRASH: Can't allocate memory for some arrays", nullptr);
            return 1;
        }
    }
    Graphics_SetReportSink(PS_Message);
    // GState_New stamps this id into its objects and GState_Of compares against it, so it must be
    // interned before either is used.
    w.gstatetype = PS_intern("gstatetype", 0);
    w.fonttype = PS_intern("fonttype", 0);
    w.page_width = w.page_height = 595;
    w.default_color = 0;
    w.charpath_depth = 0;
    std::memset(w.saves, 0, sizeof w.saves);
    // Clearing the record also drops the driver, so the PS_initgraphics call below resets the
    // state without calling into one.
    std::memset(&PS_GState, 0, sizeof PS_GState);
    PS_GState.page_device = PageDevice_New();
    if (PS_typeof(PS_GState.page_device) != PS_DICT || ColorSpace_Start() != 0) {
        PS_Message("PS CRASH: Can't allocate memory for some arrays", nullptr);
        return 1;
    }
    PS_GState.color_rendering = PS_make_null();
    PS_GState.halftone = PS_make_null();
    Matrix_Identity(&PS_GState.font_matrix);
    PS_GState.background = 0xffffff;
    PS_ResetStacks();
    PS_initgraphics();
    PS_GState.driver = nullptr;
    return 0;
}

void PS_initmatrix() { Matrix_Default(&PS_GState.CTM); }

void PS_initgraphics() {
    GState& g = PS_GState;
    g.currentfont = PS_make_null();
    g.font = nullptr;
    g.root_font = PS_make_null();
    g.hatch_type = -1;
    for (PSObject& t : g.transfer) t = empty_procedure();
    g.black_generation = empty_procedure();
    g.undercolor_removal = empty_procedure();
    reset_matrix_colour_and_lines(g);
    g.flatness = 5;
    g.smoothness = 0.025f;
    g.stroke_adjust = DevicePixels_AdjustStrokes() ? 1 : 0;
    g.overprint = 0;
    // Both descriptors get their whole buffer again, which is only right because the gsave stack
    // is emptied just below: saved levels would otherwise have their elements overwritten.
    Path_InitBuffer(&g.path, PS_Graphics.path_buffer, PATH_BUFFER_SIZE);
    Path_InitBuffer(&g.clip, PS_Graphics.clip_buffer, CLIP_BUFFER_SIZE);
    PS_Graphics.depth = 0;
    if (g.driver && g.driver->InitGraphics) g.driver->InitGraphics();
    g.clipsave_depth = -1;
    PS_clipsave();
    // The colour is sent after the driver's own InitGraphics, so the driver ends up with g.color
    // whatever that call did.
    if (g.driver && g.driver->SetColor) g.driver->SetColor(g.color);
}

void PS_initgraphics_operator() {
    reset_matrix_colour_and_lines(PS_GState);
    // The path is reset within this level's part of the buffer. Path_InitBuffer would hand out
    // elements that saved levels still use, since the stack stays here.
    PS_newpath();
    PS_initclip();
}

int PS_ResetGraphics(DeviceDriver* driver, PackedColor color, PackedColor background) {
    // Without a driver argument the present driver stays in place.
    if (driver) PS_GState.driver = driver;
    // Has to be set before PS_initgraphics, which makes this the current colour.
    PS_Graphics.default_color = color;
    PS_GState.background = background;
    PS_ResetStacks();
    PS_initgraphics();
    return 0;
}

void PS_newpath() { Path_Reset(&PS_GState.path); }

int PS_gsave() {
    GraphicsWorld& w = PS_Graphics;
    if (w.depth >= GSAVE_LEVELS) return 0;
    GState& g = PS_GState;
    // The stamp is taken before the copy so that it lands in the stacked record, where grestore
    // compares it with the save level of its own time.
    g.header.save_level = static_cast<uint8_t>(PS_SaveLevel());
    w.stack[w.depth++] = g;
    start_level_after(&g.path);
    start_level_after(&g.clip);
    // The new level starts a clipsave chain of its own; the old chain is in the stacked copy and
    // returns with it.
    g.clipsave_depth = -1;
    PS_clipsave();
    return 1;
}

int PS_grestore() {
    GraphicsWorld& w = PS_Graphics;
    GState& g = PS_GState;
    // A record stamped below the present save level belongs to a save and only restore may pop it:
    // at save level 2, a top record stamped 1 is refused.
    if (w.depth == 0 || w.stack[w.depth - 1].header.save_level < PS_SaveLevel()) return 0;
    const PathElement* clip_elements = g.clip.elements;
    const int32_t clip_count = g.clip.count;
    --w.depth;
    if (w.charpath_depth > 0) {
        // The glyph procedure's path survives its gsave/grestore.
        GState& scratch = w.stack[w.depth + 1];
        scratch.path = g.path;
        g = w.stack[w.depth];
        g.path = scratch.path;
    } else {
        g = w.stack[w.depth];
        // A moveto after the gsave replaced the saved path's trailing moveto
        // in place; put the saved point back.
        if (g.path.count > 0) {
            PathElement& last = g.path.elements[g.path.count - 1];
            // The restored current point still holds the old position. If the saved path ended in
            // a moveto to 10 10 and a later one overwrote it with 50 50, 10 10 is written back.
            if (last.kind == PATH_MOVETO && (last.x != g.point[0] || last.y != g.point[1])) {
                last.x = g.point[0];
                last.y = g.point[1];
            }
        }
    }
    w.font_changed = true;
    if (g.driver) {
        if (g.driver->SetColor) g.driver->SetColor(g.color);
        // The driver is given the clip again only when the descriptor shows that it changed.
        if (!same_place(g.clip, clip_elements, clip_count) && g.driver->Clip)
            g.driver->Clip(g.clip.elements, g.clip.count, 0);
    }
    if (w.depth > 0 && w.stack[w.depth - 1].header.save_level < PS_SaveLevel()) {
        PS_Message("WARNING: keep on stack top level gsave made with 'save' ... ", nullptr);
        // The popped record is still intact in its slot, so raising the depth keeps it, and a
        // further grestore can return to the same state.
        ++w.depth;
    }
    return 1;
}

GState* GState_Of(const PSObject& object) {
    if (PS_typeof(object) != PS_EXTENDED || !object.value.dict) return nullptr;
    if (object.value.dict->type_name != PS_Graphics.gstatetype) return nullptr;
    // The header is the first member of GState, so its address is also the record's address.
    return reinterpret_cast<GState*>(object.value.dict);
}

PSObject GState_New() {
    auto* g = static_cast<GState*>(PS_alloc(1, sizeof(GState)));
    if (!g) return PS_make_null();
    // Zero capacities make the first PS_currentgstate allocate arrays of the size it needs.
    std::memset(g, 0, sizeof *g);
    g->header.type_name = PS_Graphics.gstatetype;
    g->header.flags = PS_AllocMode ? 192 : 64;
    g->header.save_level = static_cast<uint8_t>(PS_AllocMode ? 0 : PS_SaveLevel());
    PSObject object = PS_make(PS_EXTENDED);
    object.value.dict = &g->header;
    PS_stamp(object);
    return object;
}

namespace {

// Makes room for count elements in a gstate object's own array, allocated
// in the object's memory. 0, or VMerror.
int32_t fit(PathDescriptor* p, int32_t count, bool global, const char* what) {
    // An array that is large enough is reused and never shrunk: after growing to 25 elements, a
    // path of 12 needs no allocation.
    if (p->capacity >= count) return 0;
    PS_Message("PS_currentgstate: ", what);
    const int mode = PS_AllocMode;
    // A global object must not refer to local memory, which a restore can reclaim, so the
    // allocation mode follows the object and is put back even on failure.
    PS_AllocMode = global ? 1 : 0;
    auto* elements = static_cast<PathElement*>(PS_alloc(static_cast<uint32_t>(count), sizeof(PathElement)));
    PS_AllocMode = mode;
    if (!elements) return PSE_VMerror;
    // The old elements are not carried over, because the caller overwrites them.
    p->elements = p->base = elements;
    p->capacity = p->base_capacity = count;
    return 0;
}

}  // namespace

int32_t PS_currentgstate(const PSObject& object) {
    GState* target = GState_Of(object);
    if (!target) return PSE_typecheck;
    const bool global = PS_isglobal(object);
    // Room is made on copies of the descriptors, so a VMerror leaves the object's record as it
    // was.
    PathDescriptor path = target->path, clip = target->clip;
    if (int32_t e = fit(&path, PS_GState.path.count, global, "Reallocate Current Path")) return e;
    if (int32_t e = fit(&clip, PS_GState.clip.count, global, "Reallocate Clip Path")) return e;
    const PSExtended header = target->header;
    *target = PS_GState;
    // The whole-record copy brought in the current state's header and descriptors into the shared
    // buffers; the object gets its own back before any elements are copied.
    target->header = header;
    target->path = path;
    target->clip = clip;
    target->path.count = PS_GState.path.count;
    target->clip.count = PS_GState.clip.count;
    if (PS_GState.path.count > 0)
        std::memcpy(target->path.elements, PS_GState.path.elements,
                    sizeof(PathElement) * static_cast<size_t>(PS_GState.path.count));
    if (PS_GState.clip.count > 0)
        std::memcpy(target->clip.elements, PS_GState.clip.elements,
                    sizeof(PathElement) * static_cast<size_t>(PS_GState.clip.count));
    return 0;
}

int32_t PS_setgstate(const PSObject& object) {
    const GState* source = GState_Of(object);
    if (!source) return PSE_typecheck;
    GState& g = PS_GState;
    // Checked before anything changes, so a limitcheck leaves the state intact. The elements go
    // into this level's own part: with 4 elements left there, a path of 5 is refused.
    if (source->path.count > g.path.base_capacity || source->clip.count > g.clip.base_capacity) return PSE_limitcheck;
    DeviceDriver* driver = g.driver;
    PathDescriptor path = g.path, clip = g.clip;
    const PSExtended header = g.header;
    const int32_t clipsave_depth = g.clipsave_depth;
    ClipSaveRecord clipsave[CLIPSAVE_LEVELS];
    std::memcpy(clipsave, g.clipsave, sizeof clipsave);
    g = *source;
    // The object's clipsave records point wherever it was taken; this
    // level keeps its own chain.
    std::memcpy(g.clipsave, clipsave, sizeof clipsave);
    g.clipsave_depth = clipsave_depth;
    g.header = header;
    // Output goes on to the driver in use now, not to the one that was current when the object was
    // taken.
    g.driver = driver;
    // Resetting first moves the copy away from elements inherited from a saved level, which must
    // survive until its grestore.
    Path_Reset(&path);
    Path_Reset(&clip);
    path.count = source->path.count;
    clip.count = source->clip.count;
    if (path.count) std::memcpy(path.elements, source->path.elements, sizeof(PathElement) * static_cast<size_t>(path.count));
    if (clip.count) std::memcpy(clip.elements, source->clip.elements, sizeof(PathElement) * static_cast<size_t>(clip.count));
    g.path = path;
    g.clip = clip;
    PS_Graphics.font_changed = true;
    if (driver) {
        if (driver->SetColor) driver->SetColor(g.color);
        if (driver->Clip) driver->Clip(g.clip.elements, g.clip.count, 5);
    }
    return 0;
}

void PSGraph_SaveHook(int level) {
    PS_gsave();
    if (level < 0 || level >= SAVE_LEVELS) return;
    // The depth is noted after the push, so it includes the record made for this save: a save at
    // depth 3 notes 4.
    PS_Graphics.saves[level] = SaveLevelRecord{PS_Graphics.font_serial, PS_Graphics.depth, PS_ShowRedefined};
}

void PSGraph_RestoreHook(int level) {
    PdfmarkForms_Restored(level);
    if (level < 0 || level >= SAVE_LEVELS) return;
    const SaveLevelRecord& saved = PS_Graphics.saves[level];
    // Happens when the stack was emptied in between, as PS_initgraphics does. The font serial and
    // PS_ShowRedefined then also stay as they are.
    if (PS_Graphics.depth < saved.gsave_depth) {
        PS_Message("WARNING: PS_restore, PS_grestore is ignored, because gsave stack underflow", nullptr);
        return;
    }
    // Drops the gsaves made since the save, leaving its own record on top for PS_grestore to pop.
    // That works only once PS_SaveLevel is no higher than the level stamped in the record.
    PS_Graphics.depth = saved.gsave_depth;
    PS_Graphics.font_serial = saved.font_serial;
    PS_ShowRedefined = saved.show_redefined;
    PS_grestore();
}
