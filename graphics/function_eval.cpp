// Evaluation of parsed function records.
#include <cmath>
#include <cstdio>

#include "graphics/function.h"
#include "ps/message.h"

namespace {

// v held to [lo, hi]; NaN becomes lo so that no index is made from it.
float clip(float v, float lo, float hi) {
    // Written as a negated test because NaN fails each comparison: with v < lo it would pass both
    // lines and reach the index arithmetic.
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

float number(const PSObject* array, int i) { return Function_Number(array[i]); }

}  // namespace

// Reads the n samples of one grid point, which lie next to each other from bit_offset on, as raw
// integers; Function_EvalSampled scales them after interpolation.
void Function_ReadSamples(const FunctionRecord* r, uint64_t bit_offset, double* out) {
    // Every width is read most significant bit first: this gives the bit
    // groups of 1, 2 and 4 bits, the 12-bit pairs in three bytes and the
    // big-endian 16, 24 and 32-bit samples alike.
    for (int j = 0; j < r->n; ++j) {
        uint64_t value = 0;
        for (int b = 0; b < r->bits; ++b, ++bit_offset) {
            const uint8_t byte = r->samples[bit_offset >> 3];
            // With 12-bit samples the second one starts at bit 12: byte 1, bit 4 from the top, so
            // the first shift is 3.
            value = (value << 1) | ((byte >> (7 - (bit_offset & 7))) & 1u);
        }
        out[j] = static_cast<double>(value);
    }
}

// Finds the next input that lies between two grid points, evaluates both sides with the remaining
// inputs and blends them. With all m fractions nonzero this reads 2^m grid points.
void Function_Interpolate(const FunctionRecord* r, const float* fractions, const uint64_t* strides, double* out,
                          uint64_t bit_offset, int first) {
    for (int i = first; i < r->m; ++i) {
        // An input exactly on a grid point needs no upper neighbour. On the last grid point there
        // is none, and the stride would lead outside the grid.
        if (fractions[i] == 0) continue;
        double low[FUNCTION_MAX_OUTPUTS], high[FUNCTION_MAX_OUTPUTS];
        Function_Interpolate(r, fractions, strides, low, bit_offset, i + 1);
        Function_Interpolate(r, fractions, strides, high, bit_offset + strides[i], i + 1);
        // Low 10, high 20 and fraction 0.25 give 12.5.
        for (int j = 0; j < r->n; ++j) out[j] = low[j] + fractions[i] * (high[j] - low[j]);
        return;
    }
    Function_ReadSamples(r, bit_offset, out);
}

void Function_EvalSampled(const FunctionRecord* r, const float* inputs, float* outputs) {
    float fractions[FUNCTION_MAX_INPUTS];
    uint64_t strides[FUNCTION_MAX_INPUTS];
    // Strides are in bits, and the first input varies fastest. With Size [3 2], three outputs and
    // 8 bits they are 24 and 72.
    uint64_t stride = static_cast<uint64_t>(r->n) * static_cast<uint64_t>(r->bits);
    uint64_t bit_offset = 0;
    for (int i = 0; i < r->m; ++i) {
        const float d0 = number(r->domain, 2 * i), d1 = number(r->domain, 2 * i + 1);
        const float x = clip(inputs[i], d0, d1);
        const int32_t size = r->size[i].value.integer;
        const float last = static_cast<float>(size - 1);
        // A Domain of zero width maps every input to the start of the
        // encoded range instead of dividing by zero.
        const float width = d1 - d0;
        float e;
        if (r->encode) {
            const float e0 = number(r->encode, 2 * i), e1 = number(r->encode, 2 * i + 1);
            e = width != 0 ? e0 + (e1 - e0) * (x - d0) / width : e0;
        } else {
            // Without Encode the Domain spans the whole grid: Domain [0 1], size 5 and x = 0.6
            // give e = 2.4, so grid point 2 with fraction 0.4.
            e = width != 0 ? (x - d0) * last / width : 0;
        }
        // Encode may name positions outside the grid, so e is clipped before it becomes an offset.
        e = clip(e, 0, last);
        const float t = std::trunc(e);
        fractions[i] = e - t;
        strides[i] = stride;
        bit_offset += static_cast<uint64_t>(t) * stride;
        stride *= static_cast<uint64_t>(size);
    }
    double values[FUNCTION_MAX_OUTPUTS];
    Function_Interpolate(r, fractions, strides, values, bit_offset, 0);

    // Kept in double because the largest 32-bit sample, 4294967295, has no exact float.
    const double top = std::ldexp(1.0, r->bits) - 1;
    for (int j = 0; j < r->n; ++j) {
        float r0 = 0, r1 = static_cast<float>(top);
        if (r->range) r0 = number(r->range, 2 * j), r1 = number(r->range, 2 * j + 1);
        float d0 = r0, d1 = r1;
        if (r->decode) d0 = number(r->decode, 2 * j), d1 = number(r->decode, 2 * j + 1);
        // An 8-bit value of 51 with Decode [-1 1] gives -1 + 2 * 51 / 255 = -0.6.
        const float v = static_cast<float>(d0 + (d1 - d0) * values[j] / top);
        outputs[j] = clip(v, r0, r1);
    }
}

void Function_EvalExponential(const FunctionRecord* r, const float* inputs, float* outputs) {
    const float x = clip(inputs[0], number(r->domain, 0), number(r->domain, 1));
    // With C0 [0], C1 [1] and exponent 2, x = 0.5 gives 0.25.
    const float g = std::pow(x, r->exponent);
    for (int j = 0; j < r->n; ++j) {
        const float c0 = number(r->c0, j), c1 = number(r->c1, j);
        float v = c0 + g * (c1 - c0);
        if (r->range) v = clip(v, number(r->range, 2 * j), number(r->range, 2 * j + 1));
        outputs[j] = v;
    }
}

void Function_EvalStitching(const FunctionRecord* r, const float* inputs, float* outputs) {
    const float d0 = number(r->domain, 0), d1 = number(r->domain, 1);
    float x = inputs[0];
    int u = 0;
    if (!(x >= d0)) {
        x = d0;
    } else if (x > d1) {
        x = d1;
        u = r->k - 1;
    } else {
        while (u < r->k - 1 && x > number(r->bounds, u)) ++u;
    }
    // The outer intervals end at the Domain, the inner ones at Bounds, which holds k - 1 numbers.
    const float lower = u == 0 ? d0 : number(r->bounds, u - 1);
    const float upper = u == r->k - 1 ? d1 : number(r->bounds, u);
    const float e0 = number(r->stitch_encode, 2 * u), e1 = number(r->stitch_encode, 2 * u + 1);
    // A subfunction whose interval has no width (a bound equal to its
    // neighbour) takes the start of its Encode pair.
    float sub_inputs[FUNCTION_MAX_INPUTS] = {};
    // Domain [0 1], Bounds [0.5], x = 0.75 and a second Encode pair [1 0] give 1 - 0.25 / 0.5 =
    // 0.5. The other sub_inputs stay 0 for a subfunction with more inputs.
    sub_inputs[0] = upper != lower ? e0 + (e1 - e0) * (x - lower) / (upper - lower) : e0;
    Function_Eval(&r->functions[u], sub_inputs, outputs);
}

// Function_EvalStitching comes back here for its subfunction; parse_at bounds how deep that goes.
int32_t Function_Eval(const FunctionRecord* r, const float* inputs, float* outputs) {
    switch (r->type) {
    case 0: Function_EvalSampled(r, inputs, outputs); break;
    case 2: Function_EvalExponential(r, inputs, outputs); break;
    case 3: Function_EvalStitching(r, inputs, outputs); break;
    default: {
        char number_text[16];
        std::snprintf(number_text, sizeof number_text, "%d", r->type);
        PS_Message("ERROR Unknown function type ", number_text);
        break;
    }
    }
    return 0;
}
