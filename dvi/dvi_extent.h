// What a DVI file's postamble says of its pages: the largest |h| and |v|
// its commands reach (the widest and tallest page, as dvitype checks
// them) and the deepest push. Fed one page command at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class DVI_Extent {
public:
    // The width of character `code` of font `font` in DVI units.
    using CharWidth = std::function<int32_t(int font, uint32_t code)>;
    explicit DVI_Extent(CharWidth width) : width_(std::move(width)) {}

    // `parameters` are the command's bytes after its opcode.
    void command(int opcode, const uint8_t* parameters);

    int32_t max_h() const { return max_h_; }
    int32_t max_v() const { return max_v_; }
    int max_depth() const { return max_depth_; }

private:
    struct Registers {
        int32_t h = 0, v = 0, w = 0, x = 0, y = 0, z = 0;
    };
    void right(int32_t by);
    void down(int32_t by);

    CharWidth width_;
    Registers r_;
    std::vector<Registers> stack_;
    int font_ = -1;
    int32_t max_h_ = 0, max_v_ = 0;
    int max_depth_ = 0;
};
