// The graphics state: one current record, a 33-record gsave stack, the
// shared path and clip buffers, gstate objects and the save/restore hooks.
//
// All gsave levels share one path buffer and one clip buffer: each level
// continues after the elements the saved levels still use, so gsave and
// path construction never allocate. Coordinates are device units
// (graphics/device_space.h).
#pragma once

#include <cstdint>

#include "graphics/color_space.h"
#include "graphics/drivers/device_driver.h"
#include "graphics/matrix.h"
#include "graphics/packed_color.h"
#include "graphics/path_build.h"
#include "ps/dict.h"

struct FontRecord;

constexpr int GSAVE_LEVELS = 32;
constexpr int GSTATE_RECORDS = GSAVE_LEVELS + 1;  // the extra one is grestore's scratch during charpath
constexpr int32_t PATH_BUFFER_SIZE = 0x40000;
constexpr int32_t CLIP_BUFFER_SIZE = 0x8000;
constexpr int CLIPSAVE_LEVELS = 32;
constexpr int DASH_MAX = 11;
constexpr int SAVE_LEVELS = 15;

struct ClipSaveRecord {
    PathDescriptor clip;
    float box[4];
};

struct GState {
    PSExtended header;  // gstate objects: type "gstatetype"; stack copies: save level at the gsave
    Matrix CTM;
    DeviceDriver* driver;    // the current output driver, or none
    PSObject page_device;    // the dictionary currentpagedevice pushes
    PSObject currentfont;    // cached currentfont dictionary, or null
    FontRecord* font;        // current font record, or none
    Matrix font_matrix;
    PSObject root_font;      // or null
    int16_t hatch_type;
    PSObject transfer[4];    // red, green, blue, gray
    PSObject black_generation;
    PSObject undercolor_removal;
    ColorSpace color_space;
    PackedColor color;
    PackedColor background;
    float rgb[3];
    float point[2];          // current point, device units
    float line_width;
    float miter_limit;
    float flatness;
    float smoothness;
    uint8_t line_cap;
    uint8_t line_join;
    uint8_t stroke_adjust;
    uint8_t overprint;
    int16_t dash_count;
    float dash_offset;
    float dash[DASH_MAX];
    PathDescriptor path;
    PathDescriptor clip;
    float clip_box[4];       // x0, y0, x1, y1
    int32_t clipsave_depth;
    ClipSaveRecord clipsave[CLIPSAVE_LEVELS];
    PSObject color_rendering;
    PSObject halftone;
};

// The current graphics state.
extern GState PS_GState;

// Family-wide state beside the record.
struct SaveLevelRecord {
    uint32_t font_serial;
    int32_t gsave_depth;
    bool show_redefined;
};

struct GraphicsWorld {
    GState* stack;  // GSTATE_RECORDS records
    int depth;      // 0..GSAVE_LEVELS
    PathElement* path_buffer;
    PathElement* clip_buffer;
    SaveLevelRecord saves[SAVE_LEVELS];
    int32_t charpath_depth;
    bool font_changed;
    uint32_t font_serial;  // next font-record serial number
    PackedColor default_color;
    float page_width, page_height;  // points
    int32_t gstatetype, fonttype;   // name ids
};

extern GraphicsWorld PS_Graphics;

// Told the page size setpagesize keeps (points): the program's preview
// lays its pages out on it. None: nobody is told.
using PageSizeListener = void (*)(float width, float height);
void PageSize_SetListener(PageSizeListener listener);

// Allocates the stack and buffers (once) and resets the state as the
// family start does. 0, or 1 after "PS CRASH: Can't allocate memory for
// some arrays".
int GState_Start();

// A builder over the current path, current point and CTM.
inline PathBuilder GState_PathBuilder() { return PathBuilder{&PS_GState.path, PS_GState.point, &PS_GState.CTM}; }

void PS_initgraphics();
// The "initgraphics" operator, as PostScript means it: the matrix, path,
// clip, colour and line parameters go back to their defaults, and the
// gsave stack stays (pgf's patterns run "gsave initgraphics ... grestore"
// in the middle of a page).
void PS_initgraphics_operator();
int PS_ResetGraphics(DeviceDriver* driver, PackedColor color, PackedColor background);
// 1, or 0 at the 32nd level.
int PS_gsave();
// 1, or 0 when refused (empty stack, or a record pushed by save).
int PS_grestore();
void PS_newpath();
void PS_initmatrix();

// Path construction on the current state (graphics/current_path.cpp); see
// graphics/path_build.h and graphics/flatten.h for what each does.
int PS_moveto(float x, float y, int relative);
int PS_lineto(float x, float y, int relative);
int PS_curveto(float x1, float y1, float x2, float y2, float x3, float y3, int relative);
int PS_closepath();
int PS_arc(float x, float y, float r, float angle1, float angle2, int negative);
int PS_arcto(float* x1, float* y1, float* x2, float* y2, float r);
void PS_flattenpath();
void PS_reversepath();

// A zeroed record in the current VM as an extended object, or a null
// object when memory runs out.
PSObject GState_New();
int32_t PS_currentgstate(const PSObject& gstate);
int32_t PS_setgstate(const PSObject& gstate);
// The record of a gstate object, or none when the object is not one.
GState* GState_Of(const PSObject& object);

void PSGraph_SaveHook(int level);
void PSGraph_RestoreHook(int level);

// The colour functions of the current state (graphics/color_set.cpp).
PackedColor Color_SetPacked(PackedColor c);
void PS_setrgbcolor(float r, float g, float b);
void PS_setgray(float v);
void PS_sethsbcolor(float h, float s, float b);
void PS_currenthsbcolor(float* h, float* s, float* b);
void PS_setcmykcolor(float c, float m, float y, float k);
void PS_currentcmykcolor(float* c, float* m, float* y, float* k);
void Color_GetRGB(float* r, float* g, float* b);
PackedColor Color_Transfer(const float rgb[3], PSExecFrame* frame);

// Clipping and stroking (graphics/clip.cpp).
int PS_stroke();
// Fills the current path with rule 5 or 6 (graphics/fill.cpp); a pattern
// colour paints its pattern inside the path (graphics/pattern_fill.h).
int32_t PS_fill(int rule);
int32_t PS_clip(int rule);
void PS_initclip();
// Appends the page rectangle as a closed subpath of the current path: the
// clip path when no clip is set.
void Page_RectPath();
int32_t PS_clipsave();
int PS_cliprestore();
