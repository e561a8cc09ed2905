// Shadings written once per document: a PDF shading object, or in
// PostScript a shading dictionary defined as "/Sh<n>", painted by name.
#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/drivers/driver_params.h"
#include "ps/filter.h"
#include "ps/message.h"
#include "ps/names.h"
#include "ps/opstack.h"
#include "writers/pdf_crypt.h"
#include "writers/pdfwrite_objects.h"
#include "writers/pdfwrite_output.h"
#include "writers/pdfwrite_shading.h"
#include "writers/pdfwrite_state.h"

namespace {

// Types 4 to 7 carry their vertices as a data stream; types 1 to 3 are described by dictionary
// entries alone.
bool mesh(int type) { return type >= 4 && type <= 7; }

// With a function, a vertex carries one parameter that the function turns into a colour; without
// one, it carries a value for each colour component. This fixes how long Decode is.
int colour_values(const ShadingNode& s) { return s.function_count ? 1 : s.components; }

// Compares exactly, with no tolerance: values that differ by rounding make a second shading.
bool floats_equal(const float* a, const float* b, int n) { return std::equal(a, a + n, b); }

// The node of the record; mesh bytes still the record's own (or packed
// into the pool for an array).
bool describe_shading(const ShadingRecord* r, ShadingNode* s) {
    *s = ShadingNode{};
    s->type = r->type;
    s->components = Shading_Components(r);
    s->function_count = std::min(r->function_count, SHADING_MAX_FUNCTIONS);
    // Functions are registered first, for two reasons. Equal functions get the same number, so
    // shadings can be compared by these numbers, and a new function is written out before the
    // shading that refers to it is begun.
    for (int i = 0; i < s->function_count; ++i) s->functions[i] = PDFWrite_RegisterFunction(&r->functions[i]);
    s->has_bbox = r->has_bbox != 0;
    std::copy(r->bbox, r->bbox + 4, s->bbox);
    std::copy(r->domain, r->domain + 4, s->domain);
    Matrix_ToValues(r->matrix, s->matrix);
    std::copy(r->coords, r->coords + 6, s->coords);
    s->extend[0] = r->extend[0];
    s->extend[1] = r->extend[1];
    // The other types leave data_kind at 0, so no data are copied for them later.
    if (!mesh(r->type)) return true;
    s->vertices_per_row = r->vertices_per_row;
    const PSObject& source = r->data_source;
    if (PS_typeof(source) == PS_STRING) {
        s->data_kind = 1;
        // Borrowed, not copied: the bytes belong to the interpreter's string until keep_shading
        // takes its own copy. Nothing may change the string in between.
        s->data = reinterpret_cast<uint8_t*>(source.value.string);
        s->data_length = source.length;
    } else if (PS_typeof(source) == PS_FILE) {
        // Only the kind is noted. Reading the file here would use up its data before the shading
        // is written.
        s->data_kind = 2;
    } else {
        s->data_kind = 1;
        // Packing sets its own widths and decode ranges, so the record's values are not copied
        // over them; hence the early return.
        if (!PDFWrite_PackMesh(r, &s->data, &s->data_length, s->decode)) return false;
        s->bits_per_coordinate = 16;
        s->bits_per_component = s->bits_per_flag = 8;
        return true;
    }
    s->bits_per_coordinate = r->bits_per_coordinate;
    s->bits_per_component = r->bits_per_component;
    s->bits_per_flag = r->bits_per_flag;
    std::copy(r->decode, r->decode + SHADING_DECODE_SIZE, s->decode);
    return true;
}

bool same_shading(const ShadingNode& a, const ShadingNode& b) {
    // Type and counts come first because the comparisons after them rely on both sides having the
    // same layout.
    if (a.type != b.type || a.components != b.components || a.function_count != b.function_count) return false;
    if (!std::equal(a.functions, a.functions + a.function_count, b.functions)) return false;
    if (a.has_bbox != b.has_bbox || (a.has_bbox && !floats_equal(a.bbox, b.bbox, 4))) return false;
    // Each case looks at the entries its type uses, so a difference in an unrelated field does not
    // prevent sharing. For types 2 and 3 only the first two domain values count, while type 1 has
    // a range for each of two variables.
    switch (a.type) {
    case 1: return floats_equal(a.domain, b.domain, 4) && floats_equal(a.matrix, b.matrix, 6);
    case 2:
    case 3:
        return floats_equal(a.coords, b.coords, 6) && floats_equal(a.domain, b.domain, 2) &&
               a.extend[0] == b.extend[0] && a.extend[1] == b.extend[1];
    default:
        // Data read from a file are gone once read: never shared.
        if (a.data_kind != 1 || b.data_kind != 1 || a.data_length != b.data_length) return false;
        // Type 5 is a lattice: it has a row length and no edge flags, and the other mesh types are
        // the other way round.
        if (a.type == 5 && a.vertices_per_row != b.vertices_per_row) return false;
        if (a.bits_per_coordinate != b.bits_per_coordinate || a.bits_per_component != b.bits_per_component) return false;
        if (a.type != 5 && a.bits_per_flag != b.bits_per_flag) return false;
        // Decode holds four coordinate limits and a pair for each colour value: 10 numbers for RGB
        // without a function, 6 with one. The lengths were found equal above, so memcmp stays
        // within both blocks.
        return floats_equal(a.decode, b.decode, 4 + 2 * colour_values(a)) &&
               std::memcmp(a.data, b.data, a.data_length) == 0;
    }
}

// Makes the node last beyond the call. The structure is copied first and then its borrowed data
// pointer is replaced by a copy in the pool, since later shadings are compared with these bytes.
// On failure nothing has been linked into the list yet.
ShadingNode* keep_shading(const ShadingNode& node) {
    auto* kept = static_cast<ShadingNode*>(PDFWrite_Alloc(sizeof(ShadingNode)));
    if (!kept) return nullptr;
    *kept = node;
    // For file data the pointer stays null; those bytes are read when the shading is written.
    if (node.data_kind == 1 && node.data_length) {
        kept->data = static_cast<uint8_t*>(PDFWrite_Alloc(node.data_length));
        if (!kept->data) return nullptr;
        std::memcpy(kept->data, node.data, node.data_length);
    }
    return kept;
}

// Consumes the file up to its end, so a second call finds nothing more. A file without a stream
// gives an empty result.
std::vector<uint8_t> read_to_end(const PSObject& file) {
    std::vector<uint8_t> bytes;
    PSStream* s = PS_fileptr(static_cast<int>(file.value.word));
    if (!s) return bytes;
    for (int c; (c = PS_getc(s)) >= 0;) bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

void put_floats(PSStream* s, const float* v, int n) {
    PDFWrite_PutByte(s, '[');
    for (int i = 0; i < n; ++i) {
        if (i) PDFWrite_PutByte(s, ' ');
        PDFWrite_PutReal(s, v[i]);
    }
    PDFWrite_PutByte(s, ']');
}

// PostScript refers to a function by its defined name, such as Func3, and PDF by its object
// number, as in 3 0 R.
void put_function_reference(PSStream* s, int number) {
    if (PDFWrite.format == PDFWRITE_PS) {
        PDFWrite_PutString(s, "Func");
        PDFWrite_PutInt(s, number);
    } else {
        PDFWrite_PutInt(s, number);
        PDFWrite_PutString(s, " 0 R");
    }
}

// The stream of a mesh in PDF: Flate when compressing, then encryption.
// Its length.
int32_t put_pdf_stream(PSStream* s, const ShadingNode& node, const uint8_t* bytes, size_t length) {
    PDFWrite_PutString(s, "stream\n");
    // Taken after the keyword and its line end, so that the length counts the data alone.
    const int32_t start = PS_fileposition(s);
    int crypt = -1, flate = -1;
    PSStream* data = s;
    // The filters are stacked from the file upwards: encryption writes to the file and Flate
    // writes to encryption. The bytes are therefore compressed first and encrypted second, the
    // order in which a PDF reader undoes them.
    if (PDFWrite.encrypt) {
        if (PDFCrypt_OpenFilter(s, node.object, &crypt) == 0) {
            data = PS_fileptr(crypt);
        } else {
            crypt = -1;
            PS_Message("ERROR-PS_shfill Crypt: ", "Can't access Encryption filter");
        }
    }
    if (PDFWrite_Settings.PDF_Compression != 0) {
        // The new filter takes its target from the operand stack: the encryption filter when it is
        // open, else the page file. If the filter cannot be made, the object pushed here is
        // dropped again, so the stack keeps its height.
        PS_push(PS_fileobject(crypt >= 0 ? crypt : PDFWrite.page_file));
        if (PS_newfilter(PS_intern("FlateEncode", 0), &flate) == 0)
            data = PS_fileptr(flate);
        else
            --PS_ocount, flate = -1;
    }
    PS_write(data, reinterpret_cast<const char*>(bytes), static_cast<int>(length));
    // Flate has to be closed first, because closing it sends its last bytes into the encryption
    // filter, which must still be open. The length is taken after both, when everything has been
    // passed on.
    for (int f : {flate, crypt})
        if (f >= 0) PS_closefile(f);
    const int32_t written = PS_fileposition(s) - start;
    PDFWrite_PutString(s, "\nendstream\n");
    return written;
}

// Takes the kept node, whose numbers are already set. The record is needed only for mesh data that
// come from a file.
void write_shading(const ShadingNode& node, const ShadingRecord* record) {
    PSStream* s = PDFWrite.object_stream;
    const bool ps = PDFWrite.format == PDFWRITE_PS;
    PDFWrite_BeginResource("/Sh", node.number, node.object);
    PDFWrite_PutString(s, "<<\n/ShadingType ");
    PDFWrite_PutInt(s, node.type);
    // The colour space is chosen by the number of components alone. Any count but 1, 3 or 4 is
    // reported and leaves the entry out.
    switch (node.components) {
    case 1: PDFWrite_PutString(s, "\n/ColorSpace /DeviceGray"); break;
    case 3: PDFWrite_PutString(s, "\n/ColorSpace /DeviceRGB"); break;
    case 4: PDFWrite_PutString(s, "\n/ColorSpace /DeviceCMYK"); break;
    default: PS_Message("PDFWrite_RegisterShading ERROR: ", "unsupported ColorSpace");
    }
    if (node.has_bbox) {
        PDFWrite_PutString(s, "\n/BBox ");
        put_floats(s, node.bbox, 4);
    }
    if (node.function_count) {
        PDFWrite_PutString(s, "\n/Function ");
        // A single function is written bare; several, one for each colour component, form an
        // array.
        if (node.function_count > 1) PDFWrite_PutByte(s, '[');
        for (int i = 0; i < node.function_count; ++i) {
            if (i) PDFWrite_PutByte(s, ' ');
            put_function_reference(s, node.functions[i]);
        }
        if (node.function_count > 1) PDFWrite_PutByte(s, ']');
    }
    // Stays 0 unless a PDF mesh stream is written, and so tells the end of the routine whether a
    // length object is owed.
    int length_object = 0;
    int32_t length = 0;
    if (node.type == 1) {
        static const float unit_domain[4] = {0, 1, 0, 1}, identity[6] = {1, 0, 0, 1, 0, 0};
        // Domain, Matrix and Extend are written only where they differ from the defaults a reader
        // assumes.
        if (!floats_equal(node.domain, unit_domain, 4)) {
            PDFWrite_PutString(s, "\n/Domain ");
            put_floats(s, node.domain, 4);
        }
        if (!floats_equal(node.matrix, identity, 6)) {
            PDFWrite_PutString(s, "\n/Matrix ");
            put_floats(s, node.matrix, 6);
        }
        PDFWrite_PutString(s, "\n>>\n");
    } else if (node.type == 2 || node.type == 3) {
        PDFWrite_PutString(s, "\n/Coords ");
        // An axial shading has two points, x0 y0 x1 y1; a radial one has two circles with a radius
        // after each centre.
        put_floats(s, node.coords, node.type == 2 ? 4 : 6);
        if (node.domain[0] != 0 || node.domain[1] != 1) {
            PDFWrite_PutString(s, "\n/Domain ");
            put_floats(s, node.domain, 2);
        }
        if (node.extend[0] || node.extend[1]) {
            PDFWrite_PutString(s, "\n/Extend [");
            PDFWrite_PutString(s, node.extend[0] ? "true " : "false ");
            PDFWrite_PutString(s, node.extend[1] ? "true]" : "false]");
        }
        PDFWrite_PutString(s, "\n>>\n");
    } else if (mesh(node.type)) {
        if (node.type == 5) {
            PDFWrite_PutString(s, "\n/VerticesPerRow ");
            PDFWrite_PutInt(s, node.vertices_per_row);
        }
        PDFWrite_PutString(s, "\n/BitsPerCoordinate ");
        PDFWrite_PutInt(s, node.bits_per_coordinate);
        PDFWrite_PutString(s, "\n/BitsPerComponent ");
        PDFWrite_PutInt(s, node.bits_per_component);
        if (node.type != 5) {
            PDFWrite_PutString(s, "\n/BitsPerFlag ");
            PDFWrite_PutInt(s, node.bits_per_flag);
        }
        PDFWrite_PutString(s, "\n/Decode ");
        put_floats(s, node.decode, 4 + 2 * colour_values(node));
        // File data are read here, once: the writer keeps no copy.
        std::vector<uint8_t> file_bytes;
        if (node.data_kind == 2) file_bytes = read_to_end(record->data_source);
        // The pointer may lead into file_bytes, so that vector has to live until the data are
        // written.
        const uint8_t* bytes = node.data_kind == 2 ? file_bytes.data() : node.data;
        const size_t count = node.data_kind == 2 ? file_bytes.size() : node.data_length;
        if (ps) {
            // In PostScript the data become a hexadecimal string within the dictionary, which
            // needs neither a length nor a filter.
            PDFWrite_PutString(s, "\n/DataSource <");
            for (size_t i = 0; i < count; ++i) PDFWrite_PutHexByte(s, bytes[i]);
            PDFWrite_PutString(s, ">\n>> ");
        } else {
            if (PDFWrite_Settings.PDF_Compression != 0) PDFWrite_PutString(s, "\n/Filter /FlateDecode");
            // The length is known only after compression and encryption, when the dictionary has
            // already been written. The dictionary therefore refers to an object of its own, which
            // follows once the shading's object is closed.
            length_object = PDFWrite_NewObject();
            PDFWrite_PutString(s, "\n/Length ");
            PDFWrite_PutInt(s, length_object);
            PDFWrite_PutString(s, " 0 R\n>>\n");
            length = put_pdf_stream(s, node, bytes, count);
        }
    } else {
        PS_Message("PDFWrite_RegisterShading ERROR: ", "unsupported shading type");
        PDFWrite_PutString(s, "\n>>\n");
    }
    // PostScript ends the entry by defining the dictionary under its name; there is no object to
    // close.
    if (ps) {
        PDFWrite_PutString(s, "def\n");
        return;
    }
    PDFWrite_PutString(s, "endobj\n");
    if (!length_object) return;
    PDFWrite_BeginObject(length_object);
    PDFWrite_PutLong(s, length);
    PDFWrite_PutString(s, "\nendobj\n");
}

}  // namespace

ShadingNode* PDFWrite_RegisterShading(const ShadingRecord* shading) {
    PDFWriteState& w = PDFWrite;
    ShadingNode node;
    if (!describe_shading(shading, &node)) return nullptr;
    // A match returns before any number is taken, so painting the same shading again adds nothing
    // to the document but the painting itself.
    for (ShadingNode* s = w.shadings; s; s = s->next)
        if (same_shading(*s, node)) return s;
    ShadingNode* kept = keep_shading(node);
    if (!kept) return nullptr;
    // Numbers are given only once the pool has supplied the node, and before writing, which needs
    // both: the object number also selects the encryption of the data.
    kept->object = PDFWrite_NewObject();
    // Counted up before use, so the first shading is Sh1.
    kept->number = ++w.shading_counter;
    kept->next = w.shadings;
    w.shadings = kept;
    write_shading(*kept, shading);
    return kept;
}

// Only forgets the lists and does not free the nodes, whose memory belongs to the writer's pool.
// The counters restart with them, so names begin again at Sh1.
void PDFWrite_ResetShadings() {
    PDFWriteState& w = PDFWrite;
    w.functions = nullptr;
    w.shadings = nullptr;
    w.shading_counter = 0;
    w.gradient_counter = 0;
}

void PDFWrite_WriteShadingResources(PSStream* s) {
    bool any = false;
    for (ShadingNode* node = PDFWrite.shadings; node; node = node->next) {
        if (!node->painted) continue;
        // The dictionary is opened at the first painted shading, so a page without any gets no
        // empty entry.
        if (!any) PDFWrite_PutString(s, "/Shading <<\n");
        any = true;
        PDFWrite_PutString(s, "/Sh");
        PDFWrite_PutInt(s, node->number);
        PDFWrite_PutByte(s, ' ');
        PDFWrite_PutInt(s, node->object);
        PDFWrite_PutString(s, " 0 R\n");
        // Clearing the mark while writing leaves the next page with just its own shadings. It also
        // means that a second call for the same page would write nothing.
        node->painted = false;
    }
    if (any) PDFWrite_PutString(s, ">>\n");
}
