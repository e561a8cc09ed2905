// The current colour: device colour functions, transfer and packing.
#include "graphics/gstate.h"
#include "ps/errors.h"
#include "ps/opstack.h"

namespace {

// The PostScript colour setters convert their operands to RGB, clamp them, run them through the
// transfer procedures and send the packed result to the driver. The graphics state keeps both
// forms: rgb holds the values before transfer, from which the getters answer, and color holds the
// packed result. Color_SetPacked skips the transfer step and derives rgb from the packed value.
bool has_elements(const PSObject& proc) {
    const int type = PS_typeof(proc);
    return (type == PS_ARRAY || type == PS_PACKEDARRAY) && proc.length > 0;
}

PackedColor send(PackedColor c) {
    DeviceDriver* driver = PS_GState.driver;
    if (driver && driver->SetColor) driver->SetColor(c);
    return c;
}

}  // namespace

PackedColor Color_SetPacked(PackedColor c) {
    GState& g = PS_GState;
    g.color = c;
    // A channel byte of 51 reads back as 51 / 255 = 0.2.
    g.rgb[0] = Color_Red(c) / 255.0f;
    g.rgb[1] = Color_Green(c) / 255.0f;
    g.rgb[2] = Color_Blue(c) / 255.0f;
    return send(c);
}

PackedColor Color_Transfer(const float rgb[3], PSExecFrame* frame) {
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        // This untransferred channel stands when there is no procedure, the push or the procedure
        // fails, or no number comes back.
        channel[i] = Color_Channel(rgb[i]);
        const PSObject proc = PS_GState.transfer[i];
        if (!has_elements(proc)) continue;
        const int height = PS_ocount;
        if (PS_push_real(rgb[i]) != 0) continue;
        const int32_t error = PS_execobject(proc, frame);
        if (error != 0) {
            PS_handleerror(error);
        } else if (PS_ocount > height) {
            // PS_popmiss tells a failed pop from a number. It is cleared before the pop to forget
            // an older miss, and afterwards so that this one does not reach later code.
            PS_popmiss = 0;
            const float v = PS_pop_number("Transfer");
            if (PS_popmiss == 0) channel[i] = Color_Channel(v);
            PS_popmiss = 0;
        }
        PS_ocount = height;
    }
    return Color_Pack(channel[0], channel[1], channel[2]);
}

void PS_setrgbcolor(float r, float g, float b) {
    GState& s = PS_GState;
    // Clamping comes before the transfer, so 1.5 is both stored and handed to the procedure as 1.
    s.rgb[0] = Color_Clamp01(r);
    s.rgb[1] = Color_Clamp01(g);
    s.rgb[2] = Color_Clamp01(b);
    s.color = Color_Transfer(s.rgb, nullptr);
    send(s.color);
}

void PS_setgray(float v) { PS_setrgbcolor(v, v, v); }

void PS_sethsbcolor(float h, float s, float b) {
    float rgb[3];
    Color_HSBToRGB(h, s, b, rgb);
    PS_setrgbcolor(rgb[0], rgb[1], rgb[2]);
}

void PS_currenthsbcolor(float* h, float* s, float* b) { Color_RGBToHSB(PS_GState.rgb, h, s, b); }

void PS_setcmykcolor(float c, float m, float y, float k) {
    float rgb[3];
    Color_CMYKToRGB(c, m, y, k, rgb);
    PS_setrgbcolor(rgb[0], rgb[1], rgb[2]);
}

void PS_currentcmykcolor(float* c, float* m, float* y, float* k) {
    float cmyk[4];
    Color_RGBToCMYK(PS_GState.rgb, cmyk);
    *c = cmyk[0];
    *m = cmyk[1];
    *y = cmyk[2];
    *k = cmyk[3];
}

void Color_GetRGB(float* r, float* g, float* b) {
    *r = PS_GState.rgb[0];
    *g = PS_GState.rgb[1];
    *b = PS_GState.rgb[2];
}
