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
    uint32_t position;  // next array element or string byte
    PSStream* stream;   // a file DataSource, or none
    int bits_left;      // unread bits of `byte`
    uint32_t byte;
    bool ended;
} reader;

bool next_byte(const ShadingRecord* s, uint32_t* byte) {
    const PSObject& src = s->data_source;
    if (reader.stream) {
        const int c = reader.stream->cur < reader.stream->end ? *reader.stream->cur++ : PS_getc(reader.stream);
        if (c < 0) return false;
        *byte = static_cast<uint32_t>(c);
        return true;
    }
    if (reader.position >= src.length) return false;
    *byte = static_cast<uint8_t>(src.value.string[reader.position++]);
    return true;
}

bool read_bits(const ShadingRecord* s, int bits, uint64_t* value) {
    uint64_t v = 0;
    while (bits > 0) {
        if (reader.bits_left == 0) {
            if (!next_byte(s, &reader.byte)) return false;
            reader.bits_left = 8;
        }
        const int take = bits < reader.bits_left ? bits : reader.bits_left;
        const uint32_t part = (reader.byte >> (reader.bits_left - take)) & ((1u << take) - 1);
        v = (v << take) | part;
        reader.bits_left -= take;
        bits -= take;
    }
    *value = v;
    return true;
}

int end_of_data() {
    reader.ended = true;
    return SHADING_END_OF_DATA;
}

}  // namespace

void Shading_StartMesh(const ShadingRecord* s) {
    reader = MeshReader{};
    if (PS_typeof(s->data_source) != PS_FILE) return;
    PSStream* stream = nullptr;
    if (PS_streamof(s->data_source, &stream) != 0) {
        reader.ended = true;
        return;
    }
    if (PS_fileposition(stream) != 0) PS_setfileposition(stream, 0);
    reader.stream = stream;
}

int Shading_ReadValue(const ShadingRecord* s, int which, float* out) {
    if (reader.ended) return SHADING_END_OF_DATA;
    const PSObject& src = s->data_source;
    const int type = PS_typeof(src);
    if (type == PS_ARRAY || type == PS_PACKEDARRAY) {
        if (reader.position >= src.length) return end_of_data();
        const PSObject& o = src.value.array[reader.position++];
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
    const float lo = s->decode[2 * which], hi = s->decode[2 * which + 1];
    const double divisor = bits == 32 ? std::ldexp(1.0, 32) : std::ldexp(1.0, bits) - 1;
    *out = static_cast<float>(lo + static_cast<double>(v) * (hi - lo) / divisor);
    return 0;
}

int Shading_ReadColor(float* colour, const ShadingRecord* s) {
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
    if (PS_typeof(s->data_source) != PS_FILE || !reader.stream) return;
    long skipped = 0;
    uint32_t byte;
    while (next_byte(s, &byte)) ++skipped;
    if (skipped > 0) PS_Message("WARNING-Paint_Shadding: skipped trailing bytes: ", std::to_string(skipped).c_str());
}
