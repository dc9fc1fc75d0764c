/*
 * Converts between the byte orders and colour models that drawing uses, and blends colours channel
 * by channel. The HSV functions pass through ColourTriple: a colour is split into bytes, worked on
 * as floats from 0 to 1 with hue in degrees, and rounded back to bytes by Limit and Byte. The
 * packing functions differ in how they treat channels outside 0..255, some masking them and the
 * script ones letting them carry, so they are not interchangeable. Nothing here keeps state
 * between calls.
 */
#include "Files/Graphics/Graphics_Colour.h"

#include <cmath>
#include <cstddef>

namespace {
// trunc(x), limited to 0..255.
uint8_t Limit(float x) {
    const float v = std::trunc(x);
    // Limited before the cast, since converting a float that does not fit the byte is undefined.
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}
// Adding 0.5 before truncation rounds halves up: 0.5 gives 128, where Colour_AlphaToByte gives
// 127.
uint8_t Byte(float c) { return Limit(c * 255.0f + 0.5f); }
// Round to nearest, halves to even (the default rounding mode).
int32_t RoundEven(float v) { return static_cast<int32_t>(std::nearbyint(v)); }
}  // namespace

uint32_t VertexColour(uint32_t colour, uint32_t alphaByte) {
    return ((alphaByte & 0xFF) << 24) | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
uint32_t Colour_AlphaToByte(float alpha) {
    if (alpha > 1.0f) return 255;
    // NaN passes both range comparisons as false, so it needs its own test before the cast.
    if (alpha < 0.0f || std::isnan(alpha)) return 0;
    return static_cast<uint32_t>(alpha * 255.0f);
}
uint32_t Colour_SetAlpha(uint32_t colour, uint32_t alphaByte) { return (alphaByte << 24) | (colour & 0xFFFFFF); }
uint32_t Colour_Mix(uint32_t c1, uint32_t c2, float amount) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((c1 >> shift) & 0xFF), b = static_cast<float>((c2 >> shift) & 0xFF);
        // Only the low 8 bits survive, so an amount outside 0..1 can wrap: 0 and 200 with amount 2
        // give 400, stored as 144.
        out |= (static_cast<uint32_t>(RoundEven(b * amount + a * (1.0f - amount))) & 0xFF) << shift;
    }
    return out;
}

// Masking keeps a channel from spilling into the next: 256 counts as 0 and -1 as 255.
uint32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(r & 0xFF) + static_cast<uint32_t>(g & 0xFF) * 256u +
           static_cast<uint32_t>(b & 0xFF) * 65536u;
}
// Stores blue first, the order ColourTriple_ToColour expects when it puts b[0] in the highest of
// the three bytes.
ColourTriple* ColourTriple_SetRGB(ColourTriple* t, int32_t r, int32_t g, int32_t b) {
    t->b[0] = static_cast<uint8_t>(b);
    t->b[1] = static_cast<uint8_t>(g);
    t->b[2] = static_cast<uint8_t>(r);
    return t;
}
ColourTriple* ColourTriple_SetHSV(ColourTriple* t, int32_t h, int32_t s, int32_t v) {
    t->b[0] = static_cast<uint8_t>(h);
    t->b[1] = static_cast<uint8_t>(s);
    t->b[2] = static_cast<uint8_t>(v);
    return t;
}
uint32_t ColourTriple_ToColour(const ColourTriple& t) { return t.b[0] * 65536u + t.b[1] * 256u + t.b[2]; }

ColourTriple ColourTriple_RGBToHSV(const ColourTriple& rgb) {
    const float r = rgb.b[2] / 255.0f, g = rgb.b[1] / 255.0f, b = rgb.b[0] / 255.0f;
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    float h = 0, s = 0;
    const float v = mx;
    // Black keeps hue and saturation 0, which avoids dividing by a zero maximum; greys stop at the
    // next test, where the spread d would be zero.
    if (mx != 0) {
        s = (mx - mn) / mx;
        if (s != 0) {
            const float d = mx - mn;
            if (r == mx)
                h = 60.0f * (g - b) / d;
            else if (g == mx)
                h = 60.0f * (b - r) / d + 120.0f;
            else
                h = 60.0f * (r - g) / d + 240.0f;
            // Only the red case can go negative: red 1, green 0, blue 0.5 gives -30, which becomes
            // 330.
            if (h < 0) h += 360.0f;
        }
    }
    ColourTriple out;
    // Scales degrees to a byte: 120 becomes 85.
    out.b[0] = Limit(h * 255.0f / 360.0f + 0.5f);
    out.b[1] = Byte(s);
    out.b[2] = Byte(v);
    return out;
}

ColourTriple ColourTriple_HSVToRGB(const ColourTriple& hsv) {
    float h = static_cast<float>(hsv.b[0] * 360) / 255.0f;
    // Hue byte 255 comes out as exactly 360 degrees and is folded to 0, so bytes 0 and 255 are the
    // same red and the sector below stays within 0..5.
    if (h == 360.0f) h = 0;
    const float s = hsv.b[1] / 255.0f, v = hsv.b[2] / 255.0f;
    float r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        // The sector of 60 degrees and the fraction within it: byte 85 is 120 degrees, so i = 2
        // and f = 0, and at full saturation and value that is pure green.
        const int32_t i = static_cast<int32_t>(h / 60.0f);
        const float f = h / 60.0f - static_cast<float>(i);
        const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (i) {
            case 0: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    ColourTriple out;
    out.b[0] = Byte(b);
    out.b[1] = Byte(g);
    out.b[2] = Byte(r);
    return out;
}

ColourTriple Colour_ToHSV(uint32_t c) {
    ColourTriple rgb;
    ColourTriple_SetRGB(&rgb, static_cast<int32_t>(c & 0xFF), static_cast<int32_t>((c >> 8) & 0xFF),
                        static_cast<int32_t>((c >> 16) & 0xFF));
    return ColourTriple_RGBToHSV(rgb);
}
uint32_t Colour_FromHSV(const ColourTriple& hsv) { return ColourTriple_ToColour(ColourTriple_HSVToRGB(hsv)); }

uint32_t Colour_MakeHSV(int32_t h, int32_t s, int32_t v) {
    ColourTriple hsv;
    // The setter returns its argument, which allows the chaining; its byte casts reduce a hue of
    // 256 to 0.
    return Colour_FromHSV(*ColourTriple_SetHSV(&hsv, h, s, v));
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float t) {
    const float s = 1.0f - t;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float ca = static_cast<float>((a >> shift) & 0xFF), cb = static_cast<float>((b >> shift) & 0xFF);
        out |= (static_cast<uint32_t>(RoundEven(ca * s + cb * t)) & 0xFF) << shift;
    }
    return out;
}

int32_t Colour_ScriptRGB(int32_t r, int32_t g, int32_t b) {
    // Wrapping 32-bit arithmetic, as the script's integer colour maths.
    return static_cast<int32_t>(static_cast<uint32_t>(r) + static_cast<uint32_t>(g) * 256u +
                                static_cast<uint32_t>(b) * 65536u);
}
// The remainder takes the sign of the colour, so -1 reads as -1 and not 255.
int32_t Colour_GetRed(int32_t c) { return c % 256; }
int32_t Colour_GetGreen(int32_t c) { return (c / 256) % 256; }
int32_t Colour_GetBlue(int32_t c) { return (c / 65536) % 256; }

void Pixels_SwapRedBlue(uint8_t* p, int32_t width, int32_t height) {
    if (!p || width < 1 || height < 1) return;
    // Multiplied as size_t because the product of two int32 values could overflow.
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i, p += 4) {
        const uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}
void Pixels_ForceOpaque(uint8_t* p, int32_t width, int32_t height) {
    if (!p || width < 1 || height < 1) return;
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < n; ++i) p[i * 4 + 3] = 255;
}
