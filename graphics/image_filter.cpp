// What the row loop knows of decoding filters, and the colour key of
// ImageType 4 as a driver reads it.
#include <algorithm>
#include <string>

#include "graphics/image.h"
#include "graphics/image_pass.h"
#include "ps/filter_image.h"

namespace {

// The JPEG decoding filter is known by its refill procedure. The fax
// filter keeps its parameters to itself, so without a probe registered by
// its module fax data always arrives decoded.
int builtin_kind(PSStream* stream, pellix::ps::CCITTFaxParams*) { return stream->refill == DCTDecode_Read ? 1 : 0; }

const ImageFilterProbe builtin_probe{builtin_kind, PS_SetCopyTarget};
const ImageFilterProbe* filter_probe = &builtin_probe;
std::string parameter_text;

void add(const std::string& entry) {
    if (!parameter_text.empty()) parameter_text += ' ';
    parameter_text += entry;
}

}  // namespace

void Image_SetFilterProbe(const ImageFilterProbe* probe) { filter_probe = probe ? probe : &builtin_probe; }

const char* Image_FilterParameterText() { return parameter_text.c_str(); }

int ImagePass_Kind(ImageRecord* image) {
    parameter_text.clear();
    if (!filter_probe || !filter_probe->kind || !image->first_stream) return 0;
    pellix::ps::CCITTFaxParams fax;
    const int kind = filter_probe->kind(image->first_stream, &fax);
    if (kind != 2) return kind == 1 ? 1 : 0;
    if (fax.k != 0) add("/K " + std::to_string(fax.k));
    if (fax.encoded_byte_align) add("/EncodedByteAlign true");
    add("/Columns " + std::to_string(fax.columns));
    if (fax.rows != 0) add("/Rows " + std::to_string(fax.rows));
    if (fax.black_is_1 != (image->polarity != 0)) add("/BlackIs1 true");
    return 2;
}

void ImagePass_CopyTo(PSStream* target) {
    if (filter_probe && filter_probe->copy_to) filter_probe->copy_to(target);
}

bool Image_MaskRange(const ImageRecord* image, int c, int* low, int* high) {
    const PSObject& mask = image->MaskColor;
    if (image->ImageType != 4 || (PS_typeof(mask) != PS_ARRAY && PS_typeof(mask) != PS_PACKEDARRAY)) return false;
    const int n = Image_Components(image);
    const bool pairs = mask.length == static_cast<uint32_t>(2 * n);
    if (!pairs && mask.length != static_cast<uint32_t>(n)) return false;
    if (c < 0 || c >= n) return false;
    const PSObject& first = mask.value.array[pairs ? 2 * c : c];
    const PSObject& second = mask.value.array[pairs ? 2 * c + 1 : c];
    if (PS_typeof(first) != PS_INTEGER || PS_typeof(second) != PS_INTEGER) return false;
    // Negative keys mean nothing to a sample; keep them inside the range a
    // sample can have instead of letting them index a palette.
    const int top = (1 << std::clamp(image->BitsPerComponent, 1, 8)) - 1;
    *low = std::clamp(first.value.integer, 0, top);
    *high = std::clamp(second.value.integer, 0, top);
    return true;
}
