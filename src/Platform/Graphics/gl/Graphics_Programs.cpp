// Graphics layer, gl back end: the device's fixed-function programs.
//
// Alpha test, fog, flat shading and stage 0's texture operations, which the
// core profile lacks, are done by the device's own shader. One source covers
// every combination; a draw runs a program made from it with the
// fixed-function states of that draw written in as constants, so a plain
// textured 2D draw runs a few instructions instead of branching on uniforms
// for features it does not use (llvmpipe executes every branch of a
// uniform-controlled shader). Programs are made on first use and kept until
// the context goes. Each variant computes what the general shader computes
// for those states, the same operations in the same order, so the pixels do
// not depend on which program drew them.
//
// Values that change between draws without changing the program (matrices,
// the pixel size, the alpha reference, fog colour and range, the lights) are
// uniforms.
// GL keeps uniforms per program, so the device keeps the current values and
// a version number for each group, and a program is sent the groups whose
// version moved since it last drew.
#include <cmath>
#include <cstdio>
#include <string>

#include "Platform/Graphics/gl/GraphicsDevice.h"

namespace glgraphics {

namespace {

// Bits of a program key.
enum : uint32_t {
    kKeyFlat = 1u << 0,
    kKeyTextured = 1u << 1,
    // 2-3 colour op class, 4 colour arg 1 is the texture, 5 arg 2 is the
    // texture, 6-7 alpha op class, 8 and 9 the alpha args (textured only)
    kKeyAlphaTest = 1u << 10,
    // 11-14 alpha compare 1-8 (alpha test only)
    // 15-16 fog mode 0-3
    kKeyFogDepth = 1u << 17,  // table fog by depth (fog mode 1 only)
    kKeyDualSource = 1u << 18,
    kKeyFixDepth = 1u << 19,
    kKeyLit = 1u << 20,  // fixed-function lighting in the vertex shader
};

// D3D9's stage operations as the shader tells them apart: 0 the first
// argument, 1 the second (SELECTARG2 and DISABLE), 2 saturated add, 3
// modulate (every other operation).
uint32_t OpClass(uint32_t op) {
    switch (op) {
        case GTOP_SELECTARG1:
            return 0;
        case 1:
        case 3:
            return 1;
        case 7:
            return 2;
        default:
            return 3;
    }
}
uint32_t ArgIsTexture(uint32_t arg) { return arg == GTA_TEXTURE ? 1u : 0u; }

// The D3D9 compare numbers 1-7 as they are; any other means "always" (8).
uint32_t CompareNumber(uint32_t f) { return f >= 1 && f <= 7 ? f : 8u; }

uint32_t FogMode() {
    if (!g.rs[GRS_FOGENABLE]) return 0;
    if (g.rs[GRS_FOGTABLEMODE] == 3) return 1;
    if (g.rs[GRS_FOGVERTEXMODE] == 3) return g.rs[GRS_RANGEFOGENABLE] ? 3 : 2;
    return 0;
}

bool UsesSecondSource(uint32_t factor) { return factor == 16 || factor == 17; }

uint32_t CurrentKey() {
    uint32_t k = 0;
    if (g.rs[GRS_SHADEMODE] == 1) k |= kKeyFlat;
    if (g.textures[0] != 0) {
        k |= kKeyTextured;
        k |= OpClass(g.tss[GTSS_COLOROP]) << 2;
        k |= ArgIsTexture(g.tss[GTSS_COLORARG1]) << 4;
        k |= ArgIsTexture(g.tss[GTSS_COLORARG2]) << 5;
        k |= OpClass(g.tss[GTSS_ALPHAOP]) << 6;
        k |= ArgIsTexture(g.tss[GTSS_ALPHAARG1]) << 8;
        k |= ArgIsTexture(g.tss[GTSS_ALPHAARG2]) << 9;
    }
    if (g.rs[GRS_ALPHATESTENABLE]) k |= kKeyAlphaTest | CompareNumber(g.rs[GRS_ALPHAFUNC]) << 11;
    const uint32_t fog = FogMode();
    k |= fog << 15;
    if (fog == 1 && g.projection[11] == 0.0f) k |= kKeyFogDepth;
    if (UsesSecondSource(g.rs[GRS_SRCBLEND]) || UsesSecondSource(g.rs[GRS_DESTBLEND])) k |= kKeyDualSource;
    if (!g.clipControl) k |= kKeyFixDepth;
    if (g.rs[GRS_LIGHTING]) k |= kKeyLit;
    return k;
}

const char* kVertexBody = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec4 aTex;
#if LIT
// A layout without normals reads (0, 0, 0).
layout(location = 3) in vec3 aNormal;
uniform mat3 uNormal;  // inverse transpose of world x view
// The enabled lights, packed first, in eye space: position and range of a
// point light; the unit vector towards a directional light; diffuse colour;
// attenuation 0-2 and the kind (1 point, 3 directional).
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightColour[8];
uniform vec4 uLightAtt[8];
uniform vec3 uAmbient;  // ambient state x the material's ambient colour
#endif
uniform mat4 uWVP;
uniform mat4 uWV;
uniform vec2 uPixel;  // one pixel in clip units: (2 / width, 2 / height)
#if FLAT
flat out vec4 vFlat;
#else
out vec4 vColour;
#endif
#if EYE_Z
out float vEyeZ;
#endif
#if EYE_DIST
out float vEyeDist;
#endif
#if TEXTURED
out vec2 vTex;
#endif
void main() {
    vec4 p = uWVP * vec4(aPos, 1.0);
    p.y = -p.y;
    // D3D9 samples pixels at whole coordinates, GL at their centres.
    p.xy += 0.5 * uPixel * p.w;
#if FIX_DEPTH
    // No clip control: map D3D's 0..w to GL's -w..w.
    p.z = 2.0 * p.z - p.w;
#endif
    gl_Position = p;
#if EYE_Z || EYE_DIST || LIT
    vec4 e = uWV * vec4(aPos, 1.0);
#endif
#if LIT
    vec3 n = uNormal * aNormal;
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec4 att = uLightAtt[i];
        if (att.w == 3.0) {
            sum += max(dot(n, uLightDir[i].xyz), 0.0) * uLightColour[i].rgb;
        } else {
            vec3 d = uLightPos[i].xyz - e.xyz;
            float dist = length(d);
            if (dist <= uLightPos[i].w && dist > 0.0)
                sum += max(dot(n, d / dist), 0.0) / (att.x + att.y * dist + att.z * dist * dist) *
                       uLightColour[i].rgb;
        }
    }
    vec4 colour = vec4(clamp(uAmbient + aColour.rgb * sum, 0.0, 1.0), aColour.a);
#else
    vec4 colour = aColour;
#endif
#if EYE_Z
    vEyeZ = e.z;
#endif
#if EYE_DIST
    vEyeDist = length(e.xyz);
#endif
#if FLAT
    vFlat = colour;
#else
    vColour = colour;
#endif
#if TEXTURED
    vTex = aTex.xy;
#endif
}
)";

const char* kFragmentBody = R"(
#if FLAT
flat in vec4 vFlat;
#else
in vec4 vColour;
#endif
#if EYE_Z
in float vEyeZ;
#endif
#if EYE_DIST
in float vEyeDist;
#endif
#if TEXTURED
in vec2 vTex;
uniform sampler2D uTex;
#endif
uniform float uAlphaRef;  // 0-255
uniform vec4 uFogColour;
uniform vec2 uFogRange;   // start, end
layout(location = 0, index = 0) out vec4 oColour;
#if DUAL_SOURCE
layout(location = 0, index = 1) out vec4 oColour2;
#endif
bool Compare(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
// Stage 0: an argument is the texture (1) or the diffuse colour (0); the
// operation takes the first argument (0), the second (1), their saturated
// sum (2) or their product (3).
vec4 Arg(int a, vec4 t, vec4 d) { return a == 1 ? t : d; }
vec4 Op(int op, vec4 a1, vec4 a2) {
    if (op == 0) return a1;
    if (op == 1) return a2;
    if (op == 2) return min(a1 + a2, vec4(1.0));
    return a1 * a2;
}
void main() {
#if FLAT
    vec4 c = vFlat;
#else
    vec4 c = vColour;
#endif
#if TEXTURED
    vec4 t = texture(uTex, vTex);
    vec3 rgb = Op(COLOUR_OP, Arg(COLOUR_ARG1, t, c), Arg(COLOUR_ARG2, t, c)).rgb;
    float a = Op(ALPHA_OP, Arg(ALPHA_ARG1, t, c), Arg(ALPHA_ARG2, t, c)).a;
    c = vec4(rgb, a);
#endif
#if ALPHA_TEST
    if (!Compare(ALPHA_FUNC, floor(c.a * 255.0 + 0.5), uAlphaRef)) discard;
#endif
#if FOG != 0
#if FOG == 1 && FOG_DEPTH
    float d = gl_FragCoord.z;
#elif FOG == 3
    float d = vEyeDist;
#else
    float d = vEyeZ;
#endif
    float f = clamp((uFogRange.y - d) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    c.rgb = mix(uFogColour.rgb, c.rgb, f);
#endif
    oColour = c;
#if DUAL_SOURCE
    oColour2 = c;
#endif
}
)";

std::string Defines(uint32_t k) {
    const uint32_t fog = (k >> 15) & 3;
    const bool eyeZ = fog == 2 || (fog == 1 && !(k & kKeyFogDepth));
    struct {
        const char* name;
        uint32_t value;
    } const defs[] = {
        {"FLAT", (k & kKeyFlat) ? 1u : 0u},
        {"TEXTURED", (k & kKeyTextured) ? 1u : 0u},
        {"COLOUR_OP", (k >> 2) & 3},
        {"COLOUR_ARG1", (k >> 4) & 1},
        {"COLOUR_ARG2", (k >> 5) & 1},
        {"ALPHA_OP", (k >> 6) & 3},
        {"ALPHA_ARG1", (k >> 8) & 1},
        {"ALPHA_ARG2", (k >> 9) & 1},
        {"ALPHA_TEST", (k & kKeyAlphaTest) ? 1u : 0u},
        {"ALPHA_FUNC", (k >> 11) & 15},
        {"FOG", fog},
        {"FOG_DEPTH", (k & kKeyFogDepth) ? 1u : 0u},
        {"EYE_Z", eyeZ ? 1u : 0u},
        {"EYE_DIST", fog == 3 ? 1u : 0u},
        {"DUAL_SOURCE", (k & kKeyDualSource) ? 1u : 0u},
        {"FIX_DEPTH", (k & kKeyFixDepth) ? 1u : 0u},
        {"LIT", (k & kKeyLit) ? 1u : 0u},
    };
    std::string s = "#version 330 core\n";
    for (const auto& d : defs) s += "#define " + std::string(d.name) + " " + std::to_string(d.value) + "\n";
    return s;
}

// Whether a shader compiled or a program linked; when not, says why on
// stderr with the driver's log.
template <typename Get, typename Log>
bool Succeeded(GLuint object, Get get, GLenum status, Log log, const char* what) {
    GLint ok = 0;
    get(object, status, &ok);
    if (ok) return true;
    char text[2048];
    log(object, sizeof text, nullptr, text);
    std::fprintf(stderr, "The device's shader does not %s: %s\n", what, text);
    return false;
}

GLuint Compile(GLenum kind, const std::string& src) {
    GLuint s = glCreateShader(kind);
    const char* text = src.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    if (!Succeeded(s, glGetShaderiv, GL_COMPILE_STATUS, glGetShaderInfoLog, "compile")) {
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// The program of one key; its name is 0 when the driver refuses it (said on
// stderr once, the key then draws nothing).
Device::Program Make(uint32_t k) {
    Device::Program p;
    const std::string defines = Defines(k);
    const GLuint vs = Compile(GL_VERTEX_SHADER, defines + kVertexBody);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, defines + kFragmentBody);
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return p;
    }
    const GLuint name = glCreateProgram();
    glAttachShader(name, vs);
    glAttachShader(name, fs);
    glLinkProgram(name);
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!Succeeded(name, glGetProgramiv, GL_LINK_STATUS, glGetProgramInfoLog, "link")) {
        glDeleteProgram(name);
        return p;
    }
    p.name = name;
    p.uWVP = glGetUniformLocation(name, "uWVP");
    p.uWV = glGetUniformLocation(name, "uWV");
    p.uPixel = glGetUniformLocation(name, "uPixel");
    p.uAlphaRef = glGetUniformLocation(name, "uAlphaRef");
    p.uFogColour = glGetUniformLocation(name, "uFogColour");
    p.uFogRange = glGetUniformLocation(name, "uFogRange");
    if (k & kKeyLit) {
        p.uNormal = glGetUniformLocation(name, "uNormal");
        p.uLightCount = glGetUniformLocation(name, "uLightCount");
        p.uLightPos = glGetUniformLocation(name, "uLightPos");
        p.uLightDir = glGetUniformLocation(name, "uLightDir");
        p.uLightColour = glGetUniformLocation(name, "uLightColour");
        p.uLightAtt = glGetUniformLocation(name, "uLightAtt");
        p.uAmbient = glGetUniformLocation(name, "uAmbient");
    }
    glUseProgram(name);
    glUniform1i(glGetUniformLocation(name, "uTex"), 0);
    // Nothing sent yet: every group is stale.
    for (uint32_t& v : p.seen) v = ~0u;
    return p;
}

// The inverse of the upper 3x3 of a row-major row-vector matrix, row-major:
// as a column-vector matrix it is the normals' inverse transpose. A singular
// matrix gives zero (its normals light nothing).
void NormalMatrix(const float* m, float out[9]) {
    const double a = m[0], b = m[1], c = m[2], d = m[4], e = m[5], f = m[6], h = m[8], i = m[9], j = m[10];
    const double det = a * (e * j - f * i) - b * (d * j - f * h) + c * (d * i - e * h);
    if (det == 0 || !std::isfinite(det)) {
        for (int n = 0; n < 9; ++n) out[n] = 0;
        return;
    }
    const double r = 1 / det;
    const double inv[9] = {(e * j - f * i) * r, (c * i - b * j) * r, (b * f - c * e) * r,
                           (f * h - d * j) * r, (a * j - c * h) * r, (c * d - a * f) * r,
                           (d * i - e * h) * r, (b * h - a * i) * r, (a * e - b * d) * r};
    for (int n = 0; n < 9; ++n) out[n] = static_cast<float>(inv[n]);
}

// The enabled lights in eye space (the view of the draw), packed first.
void SendLights(const Device::Program& p) {
    float pos[32] = {}, dir[32] = {}, colour[32] = {}, att[32] = {};
    int32_t n = 0;
    const float* v = g.view;
    for (uint32_t i = 0; i < kGraphicsLights; ++i) {
        if (!g.lightOn[i]) continue;
        const GraphicsLight& l = g.lights[i];
        if (l.type != GLIGHT_POINT && l.type != GLIGHT_DIRECTIONAL) continue;  // spot lights are not used
        float* P = pos + 4 * n;
        float* D = dir + 4 * n;
        for (int c = 0; c < 3; ++c) {
            P[c] = l.position[0] * v[c] + l.position[1] * v[4 + c] + l.position[2] * v[8 + c] + v[12 + c];
            D[c] = -(l.direction[0] * v[c] + l.direction[1] * v[4 + c] + l.direction[2] * v[8 + c]);
        }
        P[3] = l.range;
        const float len = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
        for (int c = 0; c < 3; ++c) D[c] = len > 0 && std::isfinite(len) ? D[c] / len : 0.0f;
        for (int c = 0; c < 4; ++c) colour[4 * n + c] = l.diffuse[c];
        att[4 * n] = l.attenuation0, att[4 * n + 1] = l.attenuation1, att[4 * n + 2] = l.attenuation2;
        att[4 * n + 3] = static_cast<float>(l.type);
        ++n;
    }
    glUniform1i(p.uLightCount, n);
    glUniform4fv(p.uLightPos, 8, pos);
    glUniform4fv(p.uLightDir, 8, dir);
    glUniform4fv(p.uLightColour, 8, colour);
    glUniform4fv(p.uLightAtt, 8, att);
    const uint32_t a = g.rs[GRS_AMBIENT];
    const float* m = g.material.ambient;
    glUniform3f(p.uAmbient, ((a >> 16) & 0xFF) / 255.0f * m[0], ((a >> 8) & 0xFF) / 255.0f * m[1],
                (a & 0xFF) / 255.0f * m[2]);
}

void SendStale(Device::Program& p) {
    const Device::Uniforms& u = g.uniforms;
    if (p.uNormal >= 0 && p.seen[kUniformMatrices] != u.version[kUniformMatrices]) {
        float n[9];
        NormalMatrix(u.wv, n);
        glUniformMatrix3fv(p.uNormal, 1, GL_TRUE, n);
    }
    if (p.uLightCount >= 0 && p.seen[kUniformLights] != u.version[kUniformLights]) {
        SendLights(p);
        p.seen[kUniformLights] = u.version[kUniformLights];
    }
    if (p.seen[kUniformMatrices] != u.version[kUniformMatrices]) {
        // Row-major D3D data read as GLSL's column-major is the transpose,
        // which turns row-vector products into the shader's column-vector
        // ones.
        glUniformMatrix4fv(p.uWVP, 1, GL_FALSE, u.wvp);
        glUniformMatrix4fv(p.uWV, 1, GL_FALSE, u.wv);
        p.seen[kUniformMatrices] = u.version[kUniformMatrices];
    }
    if (p.seen[kUniformPixel] != u.version[kUniformPixel]) {
        glUniform2f(p.uPixel, u.pixel[0], u.pixel[1]);
        p.seen[kUniformPixel] = u.version[kUniformPixel];
    }
    if (p.seen[kUniformAlphaRef] != u.version[kUniformAlphaRef]) {
        glUniform1f(p.uAlphaRef, u.alphaRef);
        p.seen[kUniformAlphaRef] = u.version[kUniformAlphaRef];
    }
    if (p.seen[kUniformFog] != u.version[kUniformFog]) {
        glUniform4fv(p.uFogColour, 1, u.fogColour);
        glUniform2fv(p.uFogRange, 1, u.fogRange);
        p.seen[kUniformFog] = u.version[kUniformFog];
    }
}

}  // namespace

bool MakeDefaultProgram() {
    g.programDirty = true;
    g.currentProgram = nullptr;
    // The plain textured draw (modulate colour and alpha), made now so that a
    // driver that refuses the device's shader fails at start-up rather than
    // at the first draw.
    uint32_t k = kKeyTextured | OpClass(GTOP_MODULATE) << 2 | 1u << 4 | OpClass(GTOP_MODULATE) << 6 | 1u << 8;
    if (!g.clipControl) k |= kKeyFixDepth;
    Device::Program p = Make(k);
    if (p.name == 0) return false;
    g.programs.emplace(k, p);
    return true;
}

bool UseProgram() {
    if (g.shaders[0] != 0 || g.shaders[1] != 0) return UseShaderProgram();
    if (g.programDirty) {
        const uint32_t k = CurrentKey();
        auto it = g.programs.find(k);
        if (it == g.programs.end()) it = g.programs.emplace(k, Make(k)).first;
        Device::Program* p = &it->second;
        if (p != g.currentProgram) {
            g.currentProgram = p;
            if (p->name != 0) glUseProgram(p->name);
            g.shaderProgramInUse = 0;
        }
        g.programDirty = false;
    }
    Device::Program* p = g.currentProgram;
    if (p == nullptr || p->name == 0) return false;
    SendStale(*p);
    return true;
}

void ReleasePrograms() {
    ReleaseShaderPrograms();
    for (auto& p : g.programs)
        if (p.second.name != 0) glDeleteProgram(p.second.name);
    g.programs.clear();
    g.currentProgram = nullptr;
    g.programDirty = true;
}

}  // namespace glgraphics
