// Sampled images: the parsed image record, the data sources and the row
// loop that hands rows to the current driver.
//
// The image operators parse their operands or image dictionary into an
// ImageRecord, bind the data sources to streams, and call PS_image, which
// reads Height rows and gives them to the driver between Image_Begin and
// Image_End. A driver may instead take the still-encoded JPEG or fax data
// from the decoding filter that source 0 is.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/color_space.h"
#include "graphics/matrix.h"
#include "ps/exec.h"
#include "ps/filters/ccitt_decoder.h"
#include "ps/object.h"
#include "ps/stream.h"

constexpr int IMAGE_MAX_SOURCES = 4;
constexpr int IMAGE_MAX_DECODE = 2 * IMAGE_MAX_SOURCES;
// 40 bytes of bitmap header for the driver, then 256 entries {blue, green,
// red, 0}.
constexpr int IMAGE_HEADER_BYTES = 40;
constexpr int IMAGE_PALETTE_ENTRIES = 256;
constexpr int IMAGE_COLOR_BLOCK = IMAGE_HEADER_BYTES + 4 * IMAGE_PALETTE_ENTRIES;
// The largest image a page can take: row length x height above this is
// refused with limitcheck before any row is read, and a driver never has
// to hold more than this in one bitmap.
constexpr int64_t IMAGE_MAX_BYTES = int64_t{1} << 29;
// Samples in one row (width x components) beyond which an image is refused
// the same way: the row buffers never exceed this many bytes each.
constexpr int64_t IMAGE_MAX_ROW_SAMPLES = int64_t{1} << 24;

// Conversion flags a driver sets in Image_Begin.
constexpr int32_t IMAGE_CONVERT_DECODE = 1;  // multi-component rows through the decode tables
constexpr int32_t IMAGE_CONVERT_CMYK = 2;    // four components become three (RGB)

// ImageType 3: the mask, read whole before the image's rows: Width x
// Height samples of one bit, rows `stride` bytes apart, placed by its own
// ImageMatrix. The image shows where a sample decodes to 0.
struct ImageMaskPlane {
    int32_t Width = 0, Height = 0, stride = 0;
    Matrix ImageMatrix{};
    bool inverted = false;  // Decode [1 0]: samples of 1 show the image
    std::vector<uint8_t> bits;
};

struct ImageRecord {
    int32_t ImageType;       // 1 image/colorimage, 0 imagemask, 3 or 4 from a dictionary
    int32_t InterleaveType;  // ImageType 3 only
    int32_t ImageMask;       // 1 bit per sample painted in the current colour
    int32_t polarity;        // masks: the samples are inverted before use
    int32_t Width, Height;
    int32_t BitsPerComponent;
    int32_t sources;                          // 1, or the component count with several sources
    int32_t source_files[IMAGE_MAX_SOURCES];  // file-table indices
    int32_t close_flags[IMAGE_MAX_SOURCES];   // the stream was opened for this image
    Matrix ImageMatrix;
    ColorSpace color_space;
    PSObject MaskColor;         // ImageType 4: array of integers
    PSStream* first_stream;     // the stream of source 0
    int32_t conversion_flags;   // IMAGE_CONVERT_*, set by the driver
    float Decode[IMAGE_MAX_DECODE];
    const ImageMaskPlane* mask_plane;  // ImageType 3 only; drivers that cannot mask draw the image whole
};

// A record for the operator forms: DeviceGray, Decode [0 1], ImageType 1,
// one source, no stream bound.
void Image_InitRecord(ImageRecord* image);

// Binds a data source (procedure, string or file) to a stream. A string or
// procedure gets a new slot, which *close_flag marks for closing after the
// image; a file is used as it is. 0, "typecheck" for any other object,
// "limitcheck" without a free slot, or the file's "ioerror". name labels
// the slot ("image", "colorimage", "Image:DataSource", ...).
int32_t Image_BindSource(const PSObject& source, int* index, int* close_flag, const char* name);

// Parses an image dictionary (ImageType 1, 3 with a DataDict, or 4) into
// the record and binds its sources. 0 or an error id; on an error no
// source stays bound.
int32_t Image_ParseDict(PSDict* dict, ImageRecord* image);

// Reads the MaskDict of an ImageType 3 dictionary (InterleaveType 3: the
// mask has its own DataSource) into *plane; the image operator reads it
// when the dictionary has one. 0 or an error id: "typecheck" for a missing
// or malformed MaskDict, "rangecheck" for samples of more
// than one bit, "limitcheck" or "VMerror" for a mask beyond what a page
// may hold. A mask whose data ends early keeps the rest masked out.
int32_t Image_ReadMaskPlane(PSDict* image_dict, ImageMaskPlane* plane);

// Closes every source whose close flag is set and clears the flags.
void Image_CloseSources(ImageRecord* image);

// The row loop: reads Height rows from the sources and hands them to the
// current driver. 0 or an error id ("undefinedresult" for a Pattern space,
// "limitcheck" for a record it cannot take, "rangecheck" for an Indexed
// hival outside 0..4095); premature end of the data is a message, not an
// error, and the driver still receives Image_End.
int32_t PS_image(ImageRecord* image, PSExecFrame* frame);

// Level-0 component count of the image's rows: 1 for masks and Indexed.
int Image_Components(const ImageRecord* image);

// ImageType 4: the masked range of component c, negative values clamped
// to 0 and values beyond the sample range to its top. False when the
// record has no usable MaskColor for that component.
bool Image_MaskRange(const ImageRecord* image, int c, int* low, int* high);

// The parameters of the fax decoding filter that source 0 of the current
// image is, as PostScript dictionary entries ("/K -1 /Columns 1728 ..."),
// empty when source 0 is no such filter. The document writers read it.
const char* Image_FilterParameterText();

// What the row loop asks of the decoding filters: the kind of a stream (1
// JPEG, 2 fax with its parameters filled, 0 other), and the target every
// encoded byte read from then on is copied to (none stops copying). The
// built-in probe knows the JPEG filter; a module that can say more
// registers its own, none brings the built-in one back.
struct ImageFilterProbe {
    int (*kind)(PSStream* stream, pellix::ps::CCITTFaxParams* fax);
    void (*copy_to)(PSStream* target);
};
void Image_SetFilterProbe(const ImageFilterProbe* probe);
