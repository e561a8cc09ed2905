// Image operators: image, imagemask and colorimage, with operands or an
// image dictionary.
#include <cmath>

#include "graphics/image.h"
#include "graphics/image_ops.h"
#include "graphics/matrix_array.h"
#include "ps/composite.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/names.h"
#include "ps/opstack.h"

namespace {

constexpr int OP_COLORIMAGE = 124;
constexpr int OP_IMAGE = 125;
constexpr int OP_IMAGEMASK = 126;

bool valid_bits(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// The record is parsed and its sources bound; the operands are already
// off the stack. Errors of the row loop come before any data is read, so
// the operands can still be put back.
int32_t run_image(GraphCall& call, ImageRecord& image) {
    const int32_t e = PS_image(&image, call.frame);
    Image_CloseSources(&image);
    return e ? call.fail(e) : 0;
}

// width height bits|polarity matrix, below the sources; the sources are
// bound already and closed here on an error.
int32_t pop_geometry(GraphCall& call, ImageRecord& image, int below, bool mask) {
    const PSObject& matrix = PS_top(below);
    const PSObject& bits = PS_top(below + 1);
    if (!PS_is_arraylike(matrix) || !Op_IsNumber(PS_top(below + 2)) || !Op_IsNumber(PS_top(below + 3)) ||
        (mask ? PS_typeof(bits) != PS_BOOLEAN : !Op_IsNumber(bits))) {
        Image_CloseSources(&image);
        return call.fail(PSE_typecheck);
    }
    if (mask) {
        image.polarity = bits.value.word ? 1 : 0;
    } else {
        image.BitsPerComponent = static_cast<int32_t>(Op_Number(bits));
        if (!valid_bits(image.BitsPerComponent)) {
            Image_CloseSources(&image);
            return call.fail(PSE_rangecheck);
        }
    }
    Matrix_FromArray(matrix, &image.ImageMatrix);
    image.Height = static_cast<int32_t>(std::trunc(Op_Number(PS_top(below + 2))));
    image.Width = static_cast<int32_t>(std::trunc(Op_Number(PS_top(below + 3))));
    PS_ocount -= below + 4;
    return 0;
}

// dict image
// dict imagemask
int32_t image_dictionary(GraphCall& call, bool mask) {
    ImageRecord image;
    PSDict* dict = PS_top().value.dict;
    if (!mask) {
        if (int32_t e = Image_ParseDict(dict, &image)) return call.fail(e);
        ImageMaskPlane plane;
        // An ImageType 3 dictionary without a mask draws its data whole,
        // as it always did; a mask given is read and shows the image
        // through it.
        if (image.ImageType == 3 && PS_lookup(dict, PS_intern("MaskDict", 0))) {
            if (int32_t e = Image_ReadMaskPlane(dict, &plane)) {
                Image_CloseSources(&image);
                return call.fail(e);
            }
            image.mask_plane = &plane;
        }
        --PS_ocount;
        return run_image(call, image);
    }
    Image_InitRecord(&image);
    image.ImageType = 0;
    image.ImageMask = 1;
    image.BitsPerComponent = 1;
    const PSObject* width = PS_lookup(dict, PS_intern("Width", 0));
    const PSObject* height = PS_lookup(dict, PS_intern("Height", 0));
    const PSObject* matrix = PS_lookup(dict, PS_intern("ImageMatrix", 0));
    const PSObject* source = PS_lookup(dict, PS_intern("DataSource", 0));
    const PSObject* decode = PS_lookup(dict, PS_intern("Decode", 0));
    if (!width || !height || PS_typeof(*width) != PS_INTEGER || PS_typeof(*height) != PS_INTEGER || !matrix ||
        !source || !decode || !PS_is_arraylike(*decode))
        return call.fail(PSE_typecheck);
    if (decode->length != 2 || !Op_IsNumber(decode->value.array[0]) || !Op_IsNumber(decode->value.array[1]))
        return call.fail(PSE_rangecheck);
    // Values above 1 count as 1; the pair must be [0 1] or [1 0].
    const bool first = Op_Number(decode->value.array[0]) >= 1;
    const bool second = Op_Number(decode->value.array[1]) >= 1;
    if (first == second) return call.fail(PSE_rangecheck);
    image.polarity = first ? 1 : 0;
    image.Decode[0] = first ? 1.0f : 0.0f;
    image.Decode[1] = first ? 0.0f : 1.0f;
    if (int32_t e = Matrix_FromArray(*matrix, &image.ImageMatrix)) return call.fail(e);
    image.Width = width->value.integer;
    image.Height = height->value.integer;
    if (int32_t e = Image_BindSource(*source, &image.source_files[0], &image.close_flags[0], "imagemask DataSource"))
        return call.fail(e);
    --PS_ocount;
    return run_image(call, image);
}

// width height bits matrix source image
// width height polarity matrix source imagemask
int32_t image_operands(GraphCall& call, bool mask) {
    if (int32_t e = Op_Need(5)) return call.fail(e);
    ImageRecord image;
    Image_InitRecord(&image);
    if (mask) {
        image.ImageType = 0;
        image.ImageMask = 1;
        image.BitsPerComponent = 1;
    }
    if (int32_t e = Image_BindSource(PS_top(), &image.source_files[0], &image.close_flags[0],
                                     mask ? "imagemask" : "image"))
        return call.fail(e);
    if (int32_t e = pop_geometry(call, image, 1, mask)) return e;
    return run_image(call, image);
}

int32_t image_operator(GraphCall& call, bool mask) {
    if (int32_t e = Op_Need(1)) return call.fail(e);
    if (PS_typeof(PS_top()) == PS_DICT) return image_dictionary(call, mask);
    return image_operands(call, mask);
}

// width height bits matrix source0 .. source(n-1) multi ncomp colorimage
int32_t colorimage(GraphCall& call) {
    if (int32_t e = Op_Need(2)) return call.fail(e);
    const PSObject& ncomp = PS_top();
    const PSObject& multi = PS_top(1);
    if (PS_typeof(ncomp) != PS_INTEGER || PS_typeof(multi) != PS_BOOLEAN) return call.fail(PSE_typecheck);
    const int n = ncomp.value.integer;
    if (n != 1 && n != 3 && n != 4) return call.fail(PSE_rangecheck);
    const int sources = multi.value.word && n > 1 ? n : 1;
    if (int32_t e = Op_Need(sources + 6)) return call.fail(e);

    ImageRecord image;
    Image_InitRecord(&image);
    const char* space = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : "DeviceCMYK";
    if (int32_t e = Parse_ColorSpace(PS_make_name(PS_intern(space, 0), false), &image.color_space, 0))
        return call.fail(e);
    image.sources = sources;
    for (int i = sources - 1; i >= 0; --i) {
        const PSObject& source = PS_top(2 + (sources - 1 - i));
        if (int32_t e = Image_BindSource(source, &image.source_files[i], &image.close_flags[i], "colorimage")) {
            Image_CloseSources(&image);
            return call.fail(e);
        }
    }
    const int below = sources + 2;
    if (PS_typeof(PS_top(below + 1)) != PS_INTEGER) {
        Image_CloseSources(&image);
        return call.fail(PSE_typecheck);
    }
    if (int32_t e = pop_geometry(call, image, below, false)) return e;
    return run_image(call, image);
}

}  // namespace

int32_t OPG_image_group(int id, GraphCall& call) {
    switch (id) {
    case OP_COLORIMAGE: return colorimage(call);
    case OP_IMAGE: return image_operator(call, false);
    case OP_IMAGEMASK: return image_operator(call, true);
    default: return OPG_NOT_HERE;
    }
}
