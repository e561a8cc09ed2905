/*
 * Keeps one decoded RGB picture at a time and paints it through the image operators. Load_Picture
 * checks the file and its claimed size, has the installed reader decode it and stores the result,
 * which Picture_Size and Play_Picture then use until Picture_Forget or another successful load.
 * Picture_SetReader must come first, since a load without a reader fails.
 */
#include "graphics/picture.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "graphics/color_space.h"
#include "graphics/gstate.h"
#include "graphics/image.h"
#include "graphics/matrix.h"
#include "graphics/path_build.h"
#include "graphics/picture_header.h"
#include "graphics/report.h"
#include "ps/content_limits.h"
#include "ps/file_gate.h"
#include "ps/names.h"
#include "ps/safe_mode.h"
#include "ps/stream.h"

namespace {

PictureReader reader = nullptr;
Picture held;
bool holding = false;

// Directories, devices and other non-regular files count as unreadable.
bool readable_file(const char* path) {
    struct stat info {};
    return PS_GatedStat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the memory gate lets the reader decode the picture: it holds
// the whole picture decoded (three bytes a pixel, and as much again for
// the rows kept here), so the size its header claims is asked first.
// Document content loads only pictures whose size can be read so.
bool affordable(const char* path) {
    FILE* file = PS_GatedFopen(path, "rb", PSFileUse::read);
    int64_t width = 0, height = 0;
    const bool known = Picture_HeaderSize(file, &width, &height);
    if (file) std::fclose(file);
    if (!known) return !PS_SafeMode();
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
    // A 1000 by 500 picture asks the gate for 3,000,000 bytes.
    return PS_ContentAllocCheck(static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 6) == 0;
}

// The picture's rows through the row loop of the image operators.
int32_t draw_rows(PSExecFrame* frame) {
    ImageRecord image;
    Image_InitRecord(&image);
    if (int32_t e = Parse_ColorSpace(PS_make_name(PS_intern("DeviceRGB", 0), false), &image.color_space, 0)) return e;
    image.Width = held.width;
    image.Height = held.height;
    image.BitsPerComponent = 8;
    // Maps the unit square to pixels with y flipped, as the rows run from the top: at height 100,
    // y = 1 gives row 0 and y = 0 gives 100.
    image.ImageMatrix = Matrix{static_cast<float>(held.width), 0, 0, -static_cast<float>(held.height), 0,
                               static_cast<float>(held.height)};
    int index = -1;
    if (int32_t e = PS_stringfile(held.rgb.data(), static_cast<int32_t>(held.rgb.size()), &index)) return e;
    image.source_files[0] = index;
    image.close_flags[0] = 1;
    const int32_t e = PS_image(&image, frame);
    // Runs even when PS_image failed, so the string stream opened above is closed on both paths.
    Image_CloseSources(&image);
    return e;
}

void red_box() {
    PS_newpath();
    const PathBuilder path = GState_PathBuilder();
    Path_MoveTo(path, 0, 0, 0);
    Path_LineTo(path, 1, 0, 0);
    Path_LineTo(path, 1, 1, 0);
    Path_LineTo(path, 0, 1, 0);
    Path_ClosePath(path);
    PS_setrgbcolor(1, 0, 0);
    PS_fill(PATH_CLIP_NONZERO);
}

}  // namespace

void Picture_SetReader(PictureReader picture_reader) { reader = picture_reader; }

const char* Load_Picture(const char* path) {
    if (!path || !readable_file(path)) return "No such file";
    if (!affordable(path)) return "Image was not loaded";
    Picture picture;
    // The byte count must match exactly, 60,000 for 200 by 100, and fit the int32_t length that
    // draw_rows passes on. On failure the picture held before stays.
    const bool read = reader && reader(path, &picture) && picture.width > 0 && picture.height > 0 &&
                      picture.rgb.size() == static_cast<size_t>(picture.width) * picture.height * 3 &&
                      picture.rgb.size() <= static_cast<size_t>(INT32_MAX);
    if (!read) return "Image was not loaded";
    held = std::move(picture);
    holding = true;
    char line[96];
    std::snprintf(line, sizeof line, "Image width=%d, height=%d", held.width, held.height);
    Graphics_Report("INFO: Load_Picture - ", line);
    return nullptr;
}

void Picture_Forget() {
    held = {};
    holding = false;
}

int Picture_Size(int* width, int* height) {
    if (!holding) return 0;
    *width = held.width;
    *height = -held.height;
    return 1;
}

int32_t Play_Picture(float x, float y, float w, float h, PSExecFrame* frame) {
    if (!holding) return 0;
    float ux = x, uy = y;
    // x and y are device units; their user space values serve only the report.
    Matrix_ITransform(&PS_GState.CTM, &ux, &uy);
    char line[160];
    std::snprintf(line, sizeof line, "Image x=%g(%g), y=%g(%g), width=%g, height=%g", static_cast<double>(ux),
                  static_cast<double>(x), static_cast<double>(uy), static_cast<double>(y), static_cast<double>(w),
                  static_cast<double>(h));
    Graphics_Report("INFO: Play_Picture - ", line);
    if (!PS_GState.driver || !PS_gsave()) return 0;
    Matrix& m = PS_GState.CTM;
    // The unit square now starts at device point (x, y) and spans w by -h user units, which is
    // where draw_rows and red_box paint.
    m.tx = x;
    m.ty = y;
    m.a *= w;
    m.b *= w;
    m.c *= -h;
    m.d *= -h;
    const int32_t e = draw_rows(frame);
    if (e) {
        Graphics_Report("ERROR: Play_Picture - can't draw the picture as an image", "");
        red_box();
    }
    // Also undoes the path and colour set by red_box; the error is still returned.
    PS_grestore();
    return e;
}
