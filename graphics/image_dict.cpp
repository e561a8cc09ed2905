// Image dictionaries (ImageType 1, 3 and 4, with the mask of type 3 read
// whole) and the record the operator forms start from.
#include <algorithm>
#include <new>

#include "graphics/gstate.h"
#include "graphics/image.h"
#include "graphics/matrix_array.h"
#include "graphics/ops_support.h"
#include "ps/composite.h"
#include "ps/content_limits.h"
#include "ps/dict.h"
#include "ps/errors.h"
#include "ps/message.h"
#include "ps/names.h"

namespace {

// Gives null for a missing key; the callers decide whether that is an error or means a default.
const PSObject* entry(const PSDict* dict, const char* key) { return PS_lookup(dict, PS_intern(key, 0)); }


// Required integer entry.
int32_t required_integer(const PSDict* dict, const char* key, int32_t* out) {
    const PSObject* v = entry(dict, key);
    // A missing entry and a wrong type give the same error, and a real such as 8.0 is not accepted
    // for an integer.
    if (!v || PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
    *out = v->value.integer;
    return 0;
}

int32_t optional_boolean(const PSDict* dict, const char* key, int32_t* out) {
    *out = 0;
    const PSObject* v = entry(dict, key);
    // A missing entry counts as false and is no error.
    if (!v) return 0;
    if (PS_typeof(*v) != PS_BOOLEAN) return PSE_typecheck;
    *out = v->value.word ? 1 : 0;
    return 0;
}

// Decode: the default, or exactly two numbers per component. A space of
// more components than the record holds pairs for cannot be taken.
int32_t parse_decode(const PSDict* dict, ImageRecord* image, int components) {
    const PSObject* v = entry(dict, "Decode");
    if (!v) {
        const bool indexed = image->color_space.family[0] == CS_INDEXED;
        // An Indexed sample is itself the table index, so the default must map it to itself: 4
        // bits give 0 to 15. Other spaces, and masks, which keep the DeviceGray of
        // Image_InitRecord, use 0 to 1.
        const float top = indexed ? static_cast<float>((1 << image->BitsPerComponent) - 1) : 1.0f;
        for (int c = 0; c < IMAGE_MAX_SOURCES; ++c) {
            image->Decode[2 * c] = 0;
            image->Decode[2 * c + 1] = top;
        }
        return 0;
    }
    if (!PS_is_arraylike(*v)) return PSE_typecheck;
    // The length is checked against the space first and the record's room second: for a space of 5
    // components, 8 numbers are a rangecheck, while the correct 10 are a limitcheck.
    if (static_cast<int64_t>(v->length) != 2 * components) return PSE_rangecheck;
    if (v->length > IMAGE_MAX_DECODE) return PSE_limitcheck;
    for (uint32_t i = 0; i < v->length; ++i) {
        if (!Op_IsNumber(v->value.array[i])) return PSE_typecheck;
        image->Decode[i] = Op_Number(v->value.array[i]);
    }
    return 0;
}

int32_t parse_mask_color(const PSDict* dict, ImageRecord* image, int components) {
    const PSObject* v = entry(dict, "MaskColor");
    if (!v || !PS_is_arraylike(*v)) return PSE_typecheck;
    // Either one exact value per component or a low and high pair for each: an RGB image takes 3
    // or 6 integers.
    if (v->length != static_cast<uint32_t>(components) && v->length != static_cast<uint32_t>(2 * components))
        return PSE_rangecheck;
    for (uint32_t i = 0; i < v->length; ++i)
        if (PS_typeof(v->value.array[i]) != PS_INTEGER) return PSE_typecheck;
    // Only the array object is kept; its values are not range-checked here, and Image_MaskRange
    // clamps them when they are used.
    image->MaskColor = *v;
    return 0;
}

int32_t bind_sources(const PSDict* dict, ImageRecord* image) {
    const PSObject* v = entry(dict, "DataSource");
    if (!v) return PSE_typecheck;
    // With one source, DataSource is the source itself; otherwise it is an array holding one
    // source per component.
    if (image->sources == 1)
        return Image_BindSource(*v, &image->source_files[0], &image->close_flags[0], "Image:MultiDataSource");
    // An executable array is a procedure, thus a single source and not a list of them.
    if (!PS_is_arraylike(*v) || PS_isexec(*v)) return PSE_typecheck;
    // Extra elements are tolerated and ignored.
    if (v->length < static_cast<uint32_t>(image->sources)) return PSE_rangecheck;
    for (int i = 0; i < image->sources; ++i) {
        if (int32_t e = Image_BindSource(v->value.array[i], &image->source_files[i], &image->close_flags[i],
                                         "Image:DataSource")) {
            // The sources before this one are already bound. Their close flags, zero since
            // Image_InitRecord, tell which of them were opened here and need closing.
            Image_CloseSources(image);
            return e;
        }
    }
    return 0;
}

// ImageType 1 or 4 entries (a type 3 dictionary's DataDict included).
int32_t parse_samples(PSDict* dict, ImageRecord* image) {
    // Nothing is bound to a stream in this function, so each error can return at once without
    // cleaning up. ImageType must already be set, since it decides whether MaskColor is read.
    if (int32_t e = required_integer(dict, "Width", &image->Width)) return e;
    if (int32_t e = required_integer(dict, "Height", &image->Height)) return e;
    if (int32_t e = required_integer(dict, "BitsPerComponent", &image->BitsPerComponent)) return e;
    const PSObject* matrix = entry(dict, "ImageMatrix");
    if (!matrix) return PSE_typecheck;
    if (int32_t e = Matrix_FromArray(*matrix, &image->ImageMatrix)) return e;
    int32_t multiple = 0;
    if (int32_t e = optional_boolean(dict, "MultipleDataSources", &multiple)) return e;
    if (int32_t e = optional_boolean(dict, "ImageMask", &image->ImageMask)) return e;

    // A mask paints in the current colour, whatever the space: its samples
    // are one bit each and its Decode one pair.
    if (!image->ImageMask) image->color_space = PS_GState.color_space;
    if (image->color_space.family[0] == CS_PATTERN) return PSE_undefinedresult;
    const int components = image->ImageMask ? 1 : image->color_space.components[0];
    if (multiple && components > IMAGE_MAX_SOURCES) return PSE_limitcheck;
    // A DeviceRGB image with MultipleDataSources true reads from three sources; with false it
    // reads interleaved samples from one.
    image->sources = multiple && components > 1 ? components : 1;

    if (int32_t e = parse_decode(dict, image, components)) return e;
    // Decode [1 0] starts with 1 and sets the polarity; the default [0 1] leaves it 0.
    if (image->ImageMask) image->polarity = image->Decode[0] >= 1 ? 1 : 0;
    if (image->ImageType == 4)
        if (int32_t e = parse_mask_color(dict, image, components)) return e;
    return 0;
}

}  // namespace

// Overwrites the whole record, source slots and close flags included, without closing anything, so
// a record with bound sources must go through Image_CloseSources first.
void Image_InitRecord(ImageRecord* image) {
    *image = ImageRecord{};
    image->ImageType = 1;
    image->sources = 1;
    image->BitsPerComponent = 8;
    ColorSpace_InitGray(&image->color_space);
    image->MaskColor = PS_make_null();
    for (int c = 0; c < IMAGE_MAX_SOURCES; ++c) {
        image->Decode[2 * c] = 0;
        image->Decode[2 * c + 1] = 1;
    }
    Matrix_Identity(&image->ImageMatrix);
}

int32_t Image_ParseDict(PSDict* dict, ImageRecord* image) {
    Image_InitRecord(image);
    // A dictionary without ImageType is treated as type 1.
    int32_t type = 1;
    if (const PSObject* v = entry(dict, "ImageType")) {
        if (PS_typeof(*v) != PS_INTEGER) return PSE_typecheck;
        type = v->value.integer;
    }
    if (type == 3) {
        const PSObject* interleave = entry(dict, "InterleaveType");
        if (!interleave || PS_typeof(*interleave) != PS_INTEGER) return PSE_typecheck;
        image->InterleaveType = interleave->value.integer;
        if (image->InterleaveType != 3) {
            PS_Message("ERROR: image don't support InterleaveType != 3", nullptr);
            return PSE_rangecheck;
        }
        const PSObject* data = entry(dict, "DataDict");
        if (!data || PS_typeof(*data) != PS_DICT) return PSE_typecheck;
        // A DataDict of type 3 (itself, say) would nest without end.
        const PSObject* inner_type = entry(data->value.dict, "ImageType");
        // Refusing type 3 here limits the recursion below to a single step.
        if (inner_type && PS_typeof(*inner_type) == PS_INTEGER && inner_type->value.integer == 3)
            return PSE_rangecheck;
        // The recursive call resets the record, so the value has to be carried across it.
        const int32_t interleave_type = image->InterleaveType;
        if (int32_t e = Image_ParseDict(data->value.dict, image)) return e;
        image->InterleaveType = interleave_type;
        // A DataDict of type 4 parses successfully and ends up here with its sources bound, so
        // they are closed before the error is returned.
        if (image->ImageType != 1) {
            Image_CloseSources(image);
            return PSE_rangecheck;
        }
        image->ImageType = 3;
        return 0;
    }
    if (type != 1 && type != 4) return PSE_rangecheck;
    image->ImageType = type;
    if (int32_t e = parse_samples(dict, image)) return e;
    // Binding comes last, when every other entry has been accepted, so a bad dictionary opens no
    // stream.
    return bind_sources(dict, image);
}

int32_t Image_ReadMaskPlane(PSDict* image_dict, ImageMaskPlane* plane) {
    const PSObject* mask = entry(image_dict, "MaskDict");
    if (!mask || PS_typeof(*mask) != PS_DICT) return PSE_typecheck;
    const PSDict* dict = mask->value.dict;
    int32_t bits = 0;
    if (int32_t e = required_integer(dict, "Width", &plane->Width)) return e;
    if (int32_t e = required_integer(dict, "Height", &plane->Height)) return e;
    if (int32_t e = required_integer(dict, "BitsPerComponent", &bits)) return e;
    // Negative sizes are refused before they enter the size computations below.
    if (bits != 1 || plane->Width < 0 || plane->Height < 0) return PSE_rangecheck;
    const PSObject* matrix = entry(dict, "ImageMatrix");
    if (!matrix) return PSE_typecheck;
    if (int32_t e = Matrix_FromArray(*matrix, &plane->ImageMatrix)) return e;
    if (const PSObject* decode = entry(dict, "Decode")) {
        if (!PS_is_arraylike(*decode) || decode->length != 2 || !Op_IsNumber(decode->value.array[0]))
            return PSE_typecheck;
        // Only the first number decides: Decode [1 0] inverts the mask, [0 1] does not.
        plane->inverted = Op_Number(decode->value.array[0]) >= 1;
    }
    const PSObject* source = entry(dict, "DataSource");
    if (!source) return PSE_typecheck;

    plane->stride = (plane->Width + 7) / 8;
    // Rows are padded to whole bytes: a mask 10 samples wide and 4 high has a stride of 2 and
    // takes 8 bytes, and the allocation check below counts 8 + 40 = 48. The product is formed in
    // 64 bits so that it cannot wrap before the limit is tested.
    const int64_t bytes = static_cast<int64_t>(plane->stride) * plane->Height;
    // This limit also keeps the byte count within the int that PS_read is given.
    if (bytes > IMAGE_MAX_BYTES) return PSE_limitcheck;
    // The samples here and the coverage a raster driver makes of them, a
    // byte a sample.
    if (int32_t e = PS_ContentAllocCheck(static_cast<uint64_t>(bytes) +
                                         static_cast<uint64_t>(plane->Width) * static_cast<uint64_t>(plane->Height)))
        return e;
    int file = 0, close = 0;
    // Bound only after the size checks, so the errors above have no stream to close.
    if (int32_t e = Image_BindSource(*source, &file, &close, "Image:MaskDict DataSource")) return e;
    try {
        plane->bits.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        // The stream is closed only if it was opened for this mask; a file supplied by the program
        // stays open.
        if (close) PS_closefile(file);
        return PSE_VMerror;
    }
    const int got = bytes > 0 ? PS_read(PS_fileptr(file), reinterpret_cast<char*>(plane->bits.data()),
                                        static_cast<int>(bytes))
                              : 0;
    if (got < bytes) {
        PS_Message("PS_image: Prematurely EOF in ", "the MaskDict's data");
        // The missing samples get the value that hides the image: 1 normally, 0 when inverted. If
        // 5 of 8 bytes arrive, bytes 5 to 7 are filled; a negative result from PS_read counts as
        // nothing read.
        std::fill(plane->bits.begin() + std::max(got, 0), plane->bits.end(), plane->inverted ? 0x00 : 0xFF);
    }
    if (close) PS_closefile(file);
    // Data that ended early has been reported as a message and still counts as success, so the
    // image is drawn with the part of the mask that was read.
    return 0;
}
