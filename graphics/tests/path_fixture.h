// A path over a small buffer of its own, built through the identity CTM
// unless a test sets another.
#pragma once

#include <string>
#include <vector>

#include "graphics/path_build.h"
#include "graphics/tests/recording_driver.h"

struct PathFixture {
    explicit PathFixture(int size = 256) : buffer(static_cast<size_t>(size)) {
        Path_InitBuffer(&path, buffer.data(), size);
        Matrix_Identity(&ctm);
    }
    PathBuilder builder() { return PathBuilder{&path, point, &ctm}; }
    std::string text() const { return RecordingDriver_Path(path.elements, path.count); }
    int count_kind(int kind) const {
        int n = 0;
        for (int i = 0; i < path.count; ++i) n += path.elements[i].kind == kind;
        return n;
    }

    std::vector<PathElement> buffer;
    PathDescriptor path{};
    float point[2] = {0, 0};
    Matrix ctm{};
};
