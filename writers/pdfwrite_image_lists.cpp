// The image lists: the lookup tables of Indexed images, shared by equal
// tables across the document, and the XObjects placed on the page.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/drivers/driver_params.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_image.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_state.h"

namespace {

// count {blue, green, red, 0} entries as RGB, or CMYK with the black
// taken out of the other three.
std::vector<uint8_t> table_bytes(int count, const uint8_t* entries, bool cmyk) {
    // Inversion happens on the RGB values, before any CMYK conversion, so the black part is worked
    // out from the inverted colour.
    const bool negative = PDFWrite_Settings.PDF_NegativeImage != 0;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(count) * (cmyk ? 4 : 3));
    for (int i = 0; i < count; ++i) {
        uint8_t rgb[3] = {entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]};
        if (negative)
            for (uint8_t& b : rgb) b = static_cast<uint8_t>(255 - b);
        if (!cmyk) {
            bytes.insert(bytes.end(), rgb, rgb + 3);
            continue;
        }
        // Black is the smallest of the three inks and comes out of each: RGB 200, 100, 50 gives
        // inks 55, 155, 205, so k is 55 and the bytes are 0, 100, 150, 55.
        const uint8_t c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2], k = std::min({c, m, y});
        bytes.insert(bytes.end(), {static_cast<uint8_t>(c - k), static_cast<uint8_t>(m - k), static_cast<uint8_t>(y - k), k});
    }
    return bytes;
}

}  // namespace

// Compares the converted bytes, not the caller's entries, so the same entries registered as RGB
// and as CMYK normally get separate objects. The length is checked first because memcmp reads that
// many bytes from the stored table.
int PDFWrite_RegisterPalette(int count, const uint8_t* entries, bool cmyk) {
    PDFWriteState& w = PDFWrite;
    const std::vector<uint8_t> bytes = table_bytes(count, entries, cmyk);
    const int length = static_cast<int>(bytes.size());
    for (const PDFPalette* p = w.palettes; p; p = p->next)
        if (p->length == length && std::memcmp(p->bytes, bytes.data(), bytes.size()) == 0) return p->object;
    auto* p = static_cast<PDFPalette*>(PDFWrite_Alloc(sizeof(PDFPalette)));
    // The extra byte keeps the request above zero when the table is empty.
    uint8_t* copy = static_cast<uint8_t*>(PDFWrite_Alloc(static_cast<uint32_t>(length) + 1));
    const int object = PDFWrite_NewObject();
    // Without memory the number stays unwritten: the table lists it free.
    if (!p || !copy) return object;
    std::memcpy(copy, bytes.data(), bytes.size());
    *p = PDFPalette{w.palettes, object, false, length, copy};
    w.palettes = p;
    return object;
}

// Takes a node from the free list before asking the pool for one. If there is no node, the number
// is still returned but the page's resources will not list it.
int PDFWrite_RegisterXObject(int image) {
    PDFWriteState& w = PDFWrite;
    PDFXObjectRef* ref = w.free_xobjects;
    if (ref)
        w.free_xobjects = ref->next;
    else
        ref = static_cast<PDFXObjectRef*>(PDFWrite_Alloc(sizeof(PDFXObjectRef)));
    const int object = PDFWrite_NewObject();
    if (!ref) return object;
    *ref = PDFXObjectRef{w.xobjects, object, image};
    w.xobjects = ref;
    return object;
}

void PDFWrite_ResetImages() {
    PDFWriteState& w = PDFWrite;
    std::free(w.image.bitmap);
    // Clearing the whole struct also drops the pointer just freed; the two file numbers must be
    // set after it, or this assignment would overwrite them.
    w.image = PDFImageWork{};
    w.image.flate_file = w.image.crypt_file = -1;
    w.image_counter = 0;
    w.xobjects = w.free_xobjects = nullptr;
    w.palettes = nullptr;
}

// Moves the page's nodes to the free list for RegisterXObject to use again. Palettes stay, since
// later pages may share them.
void PDFWrite_ResetPageImages() {
    PDFWriteState& w = PDFWrite;
    while (PDFXObjectRef* ref = w.xobjects) {
        // The head must move on before ref->next is redirected, or the rest of the list would be
        // lost.
        w.xobjects = ref->next;
        ref->next = w.free_xobjects;
        w.free_xobjects = ref;
    }
}

// Can be called repeatedly: the written flag lets a table go out once, while tables registered
// since the last call are still picked up.
void PDFWrite_WritePalettes() {
    PDFWriteState& w = PDFWrite;
    PSStream* s = w.object_stream;
    for (PDFPalette* p = w.palettes; p; p = p->next) {
        if (p->written) continue;
        PDFWrite_BeginObject(p->object);  // keys the encryption for it
        PDFWrite_PutString(s, "<<\n/Length ");
        PDFWrite_PutInt(s, p->length);
        PDFWrite_PutString(s, "\n>>\nstream\n");
        // Encryption turns one byte into one byte, so the Length written above holds either way.
        // The newline after the data is neither encrypted nor counted.
        for (int i = 0; i < p->length; ++i) PDFWrite_PutByte(s, w.encrypt ? PDFCrypt_CryptByte(p->bytes[i]) : p->bytes[i]);
        PDFWrite_PutByte(s, '\n');
        PDFWrite_PutString(s, "endstream\nendobj\n");
        p->written = true;
    }
}

// Writes no dictionary at all for a page without images. Image 3 in object 12 becomes "/Im3 12 0
// R".
void PDFWrite_WriteXObjectResources(PSStream* s) {
    if (!PDFWrite.xobjects) return;
    PDFWrite_PutString(s, "/XObject <<\n");
    for (const PDFXObjectRef* ref = PDFWrite.xobjects; ref; ref = ref->next) {
        PDFWrite_PutString(s, "/Im");
        PDFWrite_PutInt(s, ref->image);
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, ref->object);
        PDFWrite_PutString(s, " 0 R\n");
    }
    PDFWrite_PutString(s, ">>\n");
}
