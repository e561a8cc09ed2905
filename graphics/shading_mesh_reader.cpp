// The mesh data reader: flags, coordinates and colour values from an
// array, a string or a file, bit-packed most significant bit first.
#include <cmath>
#include <string>

#include "graphics/shading.h"
#include "ps/message.h"
#include "ps/stream.h"

namespace {

// One mesh is read at a time; every painter starts it afresh.
struct MeshReader {
    // Counts elements for an array and bytes for a string; a file uses the stream's own position
    // instead.
    uint32_t position;  // next array element or string byte
    PSStream* stream;   // a file DataSource, or none
    int bits_left;      // unread bits of `byte`
    uint32_t byte;
    // Once set, each further Shading_ReadValue returns SHADING_END_OF_DATA until Shading_StartMesh
    // clears it.
    bool ended;
} mesh_reader;

bool next_byte(const ShadingRecord* s, uint32_t* byte) {
    const PSObject& src = s->data_source;
    if (mesh_reader.stream) {
        PSStream* stream = mesh_reader.stream;
        // Takes the byte straight from the stream's buffer while it has one, and calls PS_getc
        // only when the buffer is used up.
        const int c = stream->cur < stream->end ? *stream->cur++ : PS_getc(stream);
        if (c < 0) return false;
        *byte = static_cast<uint32_t>(c);
        return true;
    }
    if (mesh_reader.position >= src.length) return false;
    *byte = static_cast<uint8_t>(src.value.string[mesh_reader.position++]);
    return true;
}

// Unread bits stay in mesh_reader for the next call, so values may straddle bytes. Reading 12 bits
// from AB CD (hex) takes 8 bits, then 4, and gives ABC; the D is left for the next value. If the
// data ends midway, the bits taken so far are lost and value is not set.
bool read_bits(const ShadingRecord* s, int bits, uint64_t* value) {
    uint64_t v = 0;
    while (bits > 0) {
        if (mesh_reader.bits_left == 0) {
            if (!next_byte(s, &mesh_reader.byte)) return false;
            mesh_reader.bits_left = 8;
        }
        const int take = bits < mesh_reader.bits_left ? bits : mesh_reader.bits_left;
        const uint32_t part = (mesh_reader.byte >> (mesh_reader.bits_left - take)) & ((1u << take) - 1);
        v = (v << take) | part;
        mesh_reader.bits_left -= take;
        bits -= take;
    }
    *value = v;
    return true;
}

int end_of_data() {
    mesh_reader.ended = true;
    return SHADING_END_OF_DATA;
}

}  // namespace

void Shading_StartMesh(const ShadingRecord* s) {
    mesh_reader = MeshReader{};
    if (PS_typeof(s->data_source) != PS_FILE) return;
    PSStream* stream = nullptr;
    // A file without a usable stream reads as an empty mesh.
    if (PS_streamof(s->data_source, &stream) != 0) {
        mesh_reader.ended = true;
        return;
    }
    if (PS_fileposition(stream) != 0) PS_setfileposition(stream, 0);
    mesh_reader.stream = stream;
}

int Shading_ReadValue(const ShadingRecord* s, int which, float* out) {
    if (mesh_reader.ended) return SHADING_END_OF_DATA;
    const PSObject& src = s->data_source;
    const int type = PS_typeof(src);
    // Array elements are taken as they stand: neither the bit widths nor Decode apply. An element
    // that is not a number ends the mesh.
    if (type == PS_ARRAY || type == PS_PACKEDARRAY) {
        if (mesh_reader.position >= src.length) return end_of_data();
        const PSObject& o = src.value.array[mesh_reader.position++];
        if (PS_typeof(o) != PS_INTEGER && PS_typeof(o) != PS_REAL) return end_of_data();
        *out = Function_Number(o);
        return 0;
    }
    if (type != PS_STRING && type != PS_FILE) {
        PS_Message("ERROR: Shading Dictionary (shfill): ", "Strange type of DataSource");
        return end_of_data();
    }
    int bits = s->bits_per_component;
    if (which == SHADING_READ_FLAG) bits = s->bits_per_flag;
    if (which == SHADING_READ_X || which == SHADING_READ_Y) bits = s->bits_per_coordinate;
    uint64_t v = 0;
    if (!read_bits(s, bits, &v)) return end_of_data();
    if (which == SHADING_READ_FLAG) {
        *out = static_cast<float>(v);
        return 0;
    }
    // The index works because X is 0, Y is 1 and colour value i is 2 + i, matching the order of
    // pairs in Decode. An 8-bit value of 51 with the pair 0 100 gives 51 * 100 / 255 = 20.
    const float lo = s->decode[2 * which], hi = s->decode[2 * which + 1];
    const double divisor = bits == 32 ? std::ldexp(1.0, 32) : std::ldexp(1.0, bits) - 1;
    *out = static_cast<float>(lo + static_cast<double>(v) * (hi - lo) / divisor);
    return 0;
}

int Shading_ReadColor(float* colour, const ShadingRecord* s) {
    // With functions the mesh holds one parametric value per vertex, however many functions there
    // are.
    if (s->function_count > 0) {
        float t = 0;
        if (Shading_ReadValue(s, SHADING_READ_COLOUR, &t)) return SHADING_END_OF_DATA;
        Shading_ApplyFunction(s, &t, colour);
        return 0;
    }
    for (int i = 0; i < Shading_Components(s); ++i)
        if (Shading_ReadValue(s, SHADING_READ_COLOUR + i, &colour[i])) return SHADING_END_OF_DATA;
    return 0;
}

void Shading_FinishMesh(const ShadingRecord* s) {
    // Strings and arrays are not checked for leftovers.
    if (PS_typeof(s->data_source) != PS_FILE || !mesh_reader.stream) return;
    // Counts whole bytes; unread bits of the byte in hand are not included.
    long skipped = 0;
    uint32_t byte;
    while (next_byte(s, &byte)) ++skipped;
    if (skipped > 0) PS_Message("WARNING-Paint_Shadding: skipped trailing bytes: ", std::to_string(skipped).c_str());
}
