// Image data sources: procedures, strings and files, each read as a stream.
#include "graphics/image.h"
#include "ps/filter.h"

int32_t Image_BindSource(const PSObject& source, int* index, int* close_flag, const char* name) {
    int close_index = 0;
    const int32_t e = Prepare_FilterSource(source, index, &close_index, name);
    *close_flag = e == 0 && close_index != 0 ? 1 : 0;
    return e;
}

void Image_CloseSources(ImageRecord* image) {
    for (int i = 0; i < IMAGE_MAX_SOURCES; ++i) {
        if (image->close_flags[i]) PS_closefile(image->source_files[i]);
        image->close_flags[i] = 0;
    }
}
