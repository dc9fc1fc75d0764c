// The light state and the device's fixed-function lights, the matrix built
// from translation, rotation and scale, and the view frustum.
#include <cmath>
#include <cstring>

#include "Files/Graphics/Graphics_3D.h"
#include "Platform/Graphics/Graphics.h"

namespace {

LightState g_L{};
uint32_t g_ambient = 0xFFFFFFFFu;
FrustumPlanes g_F{};

// A colour's low, second and third bytes as 0..1.
void Rgb(uint32_t colour, float out[3]) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
}

// A change of the device's lights applies to what is drawn after it, not
// to the batch still open.
GraphicsLight LightOf(uint32_t type, uint32_t colour) {
    GraphicsFlush();
    GraphicsLight l;
    l.type = type;
    Rgb(colour, l.diffuse);
    l.diffuse[3] = 0;
    return l;
}

// The double sine and cosine rounded to float. Out of line: inlined, g++
// 12 at -O2 merges the sine and cosine of one angle into one sincos call and
// drops the rounding of its results.
[[gnu::noinline]] float RoundedSin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
[[gnu::noinline]] float RoundedCos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

void StoreColour(int32_t index, uint32_t colour) {
    Rgb(colour, g_L.colour[index]);
    g_L.colour[index][3] = 1;
}

}  // namespace

LightState& GR_Light_State() { return g_L; }
uint32_t GR_Light_GetAmbient() { return g_ambient; }
void GR_Light_SetAmbientColour(uint32_t colour) { g_ambient = colour; }

void GR_Light_SetAmbient(uint32_t colour) {
    GraphicsFlush();
    GraphicsMaterial m;
    for (int c = 0; c < 4; ++c) m.diffuse[c] = m.ambient[c] = m.specular[c] = 1;
    m.power = 1;
    Graphics_SetMaterial(m);
    const uint32_t swapped = (colour & 0xFF00FF00u) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
    Graphics_SetRenderState(GRS_AMBIENT, swapped);
}

void GR_Light_SetDirectional(int32_t index, float x, float y, float z, uint32_t colour) {
    GraphicsLight l = LightOf(GLIGHT_DIRECTIONAL, colour);
    l.direction[0] = x, l.direction[1] = y, l.direction[2] = z;
    Graphics_SetLight(static_cast<uint32_t>(index) & 7u, l);
}

void GR_Light_SetPoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    GraphicsLight l = LightOf(GLIGHT_POINT, colour);
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    l.range = range;
    l.attenuation0 = 1;
    l.attenuation1 = range > 0 ? 1.0f / range : 0.0f;
    l.attenuation2 = 0;
    Graphics_SetLight(static_cast<uint32_t>(index) & 7u, l);
}

void GR_Light_Enable(int32_t index, bool on) {
    GraphicsFlush();
    Graphics_LightEnable(static_cast<uint32_t>(index) & 7u, on);
}

void GR_Light_OnViewChange() {}

bool GR_Light_DefineDirection(int32_t index, float dx, float dy, float dz, uint32_t colour) {
    if (static_cast<uint32_t>(index) > 7) return false;
    const float f = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
    float ux = dx * f, uy = dy * f, uz = dz * f;
    float* d = g_L.direction[index];
    if (std::isfinite(ux) && std::isfinite(uy) && std::isfinite(uz)) {
        d[0] = -ux, d[1] = -uy, d[2] = -uz;
    } else {
        // A zero or non-finite vector has no direction: the light adds nothing.
        ux = uy = uz = 0;
        d[0] = d[1] = d[2] = 0;
    }
    d[3] = 1;
    std::memset(g_L.posRange[index], 0, sizeof g_L.posRange[index]);
    StoreColour(index, colour);
    GR_Light_SetDirectional(index, ux, uy, uz, colour);
    return true;
}

bool GR_Light_DefinePoint(int32_t index, float x, float y, float z, float range, uint32_t colour) {
    if (static_cast<uint32_t>(index) > 7) return false;
    float* p = g_L.posRange[index];
    p[0] = x, p[1] = y, p[2] = z, p[3] = range;
    std::memset(g_L.direction[index], 0, sizeof g_L.direction[index]);
    StoreColour(index, colour);
    GR_Light_SetPoint(index, x, y, z, range, colour);
    return true;
}

bool GR_Light_DefineEnable(int32_t index, bool on) {
    if (static_cast<uint32_t>(index) > 7) return false;
    g_L.enabled[index] = on ? 1.0f : 0.0f;
    GR_Light_Enable(index, on);
    return true;
}

void Matrix_BuildTRS(Matrix* out, float x, float y, float z, float ax, float ay, float az, float sx, float sy,
                     float sz) {
    // Each sine and cosine rounded to float before the double products.
    const float fsa = RoundedSin(ax), fca = RoundedCos(ax), fsb = RoundedSin(ay), fcb = RoundedCos(ay);
    const float fsc = RoundedSin(az), fcc = RoundedCos(az);
    const double sa = fsa, ca = fca, sb = fsb, cb = fcb, sc = fsc, cc = fcc;
    const double sasc = static_cast<float>(sa * sc);
    const double nsacc = static_cast<float>(-sa * cc);
    float* m = out->m;
    m[0] = static_cast<float>((cb * cc - sasc * sb) * sx);
    m[1] = static_cast<float>((cb * sc - nsacc * sb) * sy);
    m[2] = static_cast<float>(-ca * sb * sz);
    m[3] = 0;
    m[4] = static_cast<float>(-ca * sc * sx);
    m[5] = static_cast<float>(ca * cc * sy);
    m[6] = static_cast<float>(sa * sz);
    m[7] = 0;
    m[8] = static_cast<float>((sb * cc + sasc * cb) * sx);
    m[9] = static_cast<float>((sb * sc + nsacc * cb) * sy);
    m[10] = static_cast<float>(ca * cb * sz);
    m[11] = 0;
    m[12] = x, m[13] = y, m[14] = z, m[15] = 1;
}

void Frustum_BuildPlanes(const Matrix& mat) {
    const float* m = mat.m;
    // Column k: (m[k], m[4 + k], m[8 + k], m[12 + k]).
    auto col = [m](int k, int e) { return m[4 * e + k]; };
    for (int e = 0; e < 4; ++e) {
        const float c0 = col(0, e), c1 = col(1, e), c2 = col(2, e), c3 = col(3, e);
        g_F.plane[0][e] = c3 + c0;
        g_F.plane[1][e] = c3 - c0;
        g_F.plane[2][e] = c3 - c1;
        g_F.plane[3][e] = c3 + c1;
        g_F.plane[4][e] = c2;
        g_F.plane[5][e] = c3 - c2;
    }
    for (auto& p : g_F.plane) {
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (float& v : p) v /= len;
    }
}

const FrustumPlanes& Frustum_Planes() { return g_F; }

bool Frustum_TestSphere(float x, float y, float z, float r) {
    for (const auto& p : g_F.plane) {
        float s = p[0] * x;
        s = s + p[1] * y;
        s = s + p[2] * z;
        s = s + p[3];
        if (s + r < 0) return false;
    }
    return true;
}
