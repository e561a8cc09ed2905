// Path elements and the descriptor of a path inside a shared buffer.
//
// Paths are flat arrays of elements in device units (graphics/device_space.h),
// already transformed by the CTM. A curve is two control-point elements
// followed by its end point. The clip path is a concatenation of closed-off
// paths, each ended by a marker whose kind is its fill rule; the rule
// values 5 and 6 are also the rule arguments of the drivers' Fill and Clip.
#pragma once

#include <cstdint>

enum PathKind : int32_t {
    PATH_MOVETO = 0,
    PATH_LINETO = 1,
    PATH_CURVE_CONTROL = 2,
    PATH_CURVE_END = 3,
    PATH_CLOSEPATH = 4,    // point: the start of the subpath it closes
    PATH_CLIP_NONZERO = 5, // clip marker and fill rule: nonzero winding
    PATH_CLIP_EVENODD = 6, // clip marker and fill rule: even-odd
};

struct PathElement {
    int32_t kind;
    float x;
    float y;
};
static_assert(sizeof(PathElement) == 12, "path elements are 12 bytes");

inline bool Path_IsMarker(int32_t kind) { return kind == PATH_CLIP_NONZERO || kind == PATH_CLIP_EVENODD; }

// A path inside the buffer shared by all gsave levels. elements and
// capacity say where this path lies and how many elements may be written
// from there; base and base_capacity where this gsave level's own part of
// the buffer begins. newpath returns to the base.
struct PathDescriptor {
    PathElement* elements;
    int32_t count;
    int32_t capacity;
    PathElement* base;
    int32_t base_capacity;
};

// Empties the path at its level's base.
inline void Path_Reset(PathDescriptor* path) {
    path->elements = path->base;
    path->capacity = path->base_capacity;
    path->count = 0;
}

// A path over a whole buffer: base = start, base capacity = size, empty.
inline void Path_InitBuffer(PathDescriptor* path, PathElement* buffer, int32_t size) {
    path->base = buffer;
    path->base_capacity = size;
    Path_Reset(path);
}

inline const PathElement* Path_Last(const PathDescriptor* path) {
    return path->count > 0 ? &path->elements[path->count - 1] : nullptr;
}
