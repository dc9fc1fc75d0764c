// Graphics layer, gl back end: programmable shaders.
//
// A compile translates the HLSL text (Platform/Graphics/gl/hlsl) and has GL
// compile the GLSL, so a failure anywhere is the stage's messages; the pixel
// stage is also linked with the vertex stage compiled just before it (the
// pair the engine compiles together), so a link failure is the pixel
// stage's error. The code of a compiled stage is its GLSL text.
//
// Constants live as on Direct3D 9: each stage has a file of 256 float
// registers of four components, which the F, I and B calls write (ints and
// bools converted to floats: Direct3D 9's compilers place the int and bool
// constants a shader uses in arithmetic among the float registers). Before a
// draw, a program whose stage's registers changed since it last drew is sent
// every uniform they back, converted to the GL uniform's type.
//
// A vertex and pixel shader pair is linked the first time it draws and kept
// until either shader is released. Sampler register sN reads texture stage
// N with that stage's sampler states.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/gl/GraphicsDevice.h"
#include "Platform/Graphics/gl/hlsl/HlslTranslate.h"

using namespace glgraphics;

namespace {

// Turns HLSL text into linked GL programs and keeps their uniforms up to date.
// Graphics_CompileShader translates and test-compiles, handing back GLSL text with a constant
// table; Graphics_CreateShader compiles that text again and returns a handle, and
// Graphics_SetShader puts the handle in g.shaders. UseShaderProgram is the draw-time end: it finds
// or links the bound pair, then sends what changed. The constant calls write only CPU memory in s
// and raise a version counter, so they need no bound shader or context, and each program compares
// the counters with those it saw last.
constexpr uint32_t kRegisters = 256;

// A created shader, held in State::shaders under its handle. The GL object lives as long as the
// handle because each new pairing links from it, and the constants are kept because MakeLinked and
// FindSlots look uniforms up by their names.
struct ShaderObject {
    uint32_t stage = GSHADER_VERTEX;
    GLuint object = 0;
    std::vector<GraphicsShaderConstant> constants;
};

// One GL uniform backed by registers of a stage.
struct Slot {
    GLint location = -1;
    GLenum type = 0;
    // GL may report fewer elements than the HLSL array declares when its tail is unused; this
    // count decides how many are sent.
    GLint size = 1;  // array elements
    uint32_t registerIndex = 0;
    bool rowMajor = false;  // registers hold the HLSL rows (the GLSL columns)
};

// A linked pair and what it was last sent. GL stores uniform values per program, so this record is
// per program too: a pair that sat idle while others drew finds its own counters behind and
// catches up. A name of 0 records a failed link, kept so that the link is not tried again at every
// draw.
struct Linked {
    GLuint name = 0;
    // A location of -1 means the program has no such active uniform. glUniform calls ignore -1, so
    // the sends in UseShaderProgram do not test for it.
    GLint uPixel = -1, uAlphaFunc = -1, uAlphaRef = -1;
    std::vector<Slot> slots[2];
    // The counters begin at 0, so this start value makes a program's first draw send its slots
    // even if no constant was ever set.
    uint32_t seen[2] = {~0u, ~0u};  // register file versions last sent
    uint32_t seenPixel = ~0u, seenAlphaRef = ~0u;
    // The values sent are 0 to 8, so -1 forces the first send.
    int32_t alphaFunc = -1;
};

// Shared by every function here. The registers belong to the stage, not to a shader, so their
// contents carry over when another shader is bound.
struct State {
    std::unordered_map<uint64_t, ShaderObject> shaders;
    // Handles count up from 1 and are not reused, which leaves 0 free to mean no shader and keeps
    // an old handle from naming a newer one.
    uint64_t next = 1;
    // Keyed by vertex handle, then pixel handle.
    std::map<std::pair<uint64_t, uint64_t>, Linked> programs;
    // Component c of register r is at r * 4 + c: the z of register 5 is float 22.
    float registers[2][kRegisters * 4] = {};
    uint32_t version[2] = {};
    // The GLSL of the vertex stage compiled last, for the pixel stage's link.
    std::string lastVertex;
};
State s;

// GLSL as GL compiles it: our defines after the version line.
std::string WithDefines(const std::string& glsl) {
    // GLSL wants the version directive ahead of other code, so the defines cannot simply go in
    // front. Text without a line break is returned unchanged.
    const size_t eol = glsl.find('\n');
    if (eol == std::string::npos) return glsl;
    std::string defines;
    if (!g.clipControl) defines += "#define QLGL_FIX_DEPTH 1\n";
    return glsl.substr(0, eol + 1) + defines + glsl.substr(eol + 1);
}

std::string ShaderLog(GLuint object) {
    GLint length = 0;
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating NUL in the length and reports 0 when there is no log. At least one
    // zero byte is kept so that the strlen below has an end to find; no log then gives an empty
    // string.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(object, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}
// Program objects have their own log queries; lengths are handled as in ShaderLog.
std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// A GL shader object of the stage, 0 with the driver's log when it refuses.
GLuint CompileGl(uint32_t stage, const std::string& glsl, std::string* log) {
    const GLuint object = glCreateShader(stage == GSHADER_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    if (object == 0) {
        *log = "the driver makes no shader object";
        return 0;
    }
    // The defines are added here and not to the stored text, so GLSL kept in lastVertex or in a
    // GraphicsShaderCode gets them once at each compile instead of piling up.
    const std::string text = WithDefines(glsl);
    const char* source = text.c_str();
    glShaderSource(object, 1, &source, nullptr);
    glCompileShader(object);
    GLint ok = 0;
    glGetShaderiv(object, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        *log = ShaderLog(object);
        // A driver may refuse without a log, and callers pass this text on as the whole error.
        if (log->empty()) *log = "the translated shader does not compile";
        glDeleteShader(object);
        return 0;
    }
    return object;
}

// Links two compiled shader objects into a new program that the caller owns; 0 on failure, with
// the reason in log. The shader objects stay the caller's either way.
GLuint Link(GLuint vs, GLuint ps, std::string* log) {
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, ps);
    glLinkProgram(program);
    // A linked program no longer needs its shader objects. Detaching them lets a later
    // glDeleteShader free them at once instead of waiting for the program to go.
    glDetachShader(program, vs);
    glDetachShader(program, ps);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        *log = ProgramLog(program);
        if (log->empty()) *log = "the shader pair does not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Describes a translated constant in the engine's terms. FindSlots later relies on two of the
// fields set here: the register set, to pass over samplers, and the class, to tell how a matrix
// lies in its registers.
GraphicsShaderConstant ToConstant(const hlsl::Constant& k) {
    GraphicsShaderConstant c;
    c.name = k.name;
    c.registerIndex = k.registerIndex;
    c.registerCount = k.registerCount;
    c.rows = k.rows;
    c.columns = k.columns;
    c.elements = k.elements;
    switch (k.base) {
        case hlsl::Base::Sampler:
            c.registerSet = GREGSET_SAMPLER;
            c.parameterClass = GPC_OBJECT;
            c.parameterType = GPTYPE_SAMPLER2D;
            // A sampler is reported as a single 1 by 1 object whatever the translator gave, and
            // leaves before the numeric rules below.
            c.rows = c.columns = 1;
            c.bytes = 4;
            return c;
        case hlsl::Base::Int:
            c.parameterType = GPTYPE_INT;
            break;
        case hlsl::Base::Bool:
            c.parameterType = GPTYPE_BOOL;
            break;
        case hlsl::Base::Other:
            c.parameterType = GPTYPE_VOID;
            break;
        default:
            c.parameterType = GPTYPE_FLOAT;
            break;
    }
    c.registerSet = GREGSET_FLOAT4;
    if (k.base == hlsl::Base::Other)
        c.parameterClass = GPC_STRUCT;
    else if (k.matrix)
        c.parameterClass = k.rowMajor ? GPC_MATRIX_ROWS : GPC_MATRIX_COLUMNS;
    else
        c.parameterClass = k.columns > 1 ? GPC_VECTOR : GPC_SCALAR;
    // Counts used components at four bytes each, not whole registers: a float4x3 array of 2 gives
    // 4 * 3 * 4 * 2 = 96.
    c.bytes = k.rows * k.columns * 4 * k.elements;
    return c;
}

// The register slots of a linked program: each active uniform of a stage's
// globals matched with its constant.
void FindSlots(Linked* p, const ShaderObject& vs, const ShaderObject& ps) {
    GLint count = 0;
    glGetProgramiv(p->name, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[512];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p->name, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        std::string n(name, static_cast<size_t>(std::max(length, 0)));
        // GL names an array by its first element, while the constant table has the bare name:
        // qlgl_VC.bones[0] becomes qlgl_VC.bones.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0) n.resize(n.size() - 3);
        const ShaderObject* owner = nullptr;
        uint32_t stage = 0;
        if (n.rfind("qlgl_VC.", 0) == 0) {
            owner = &vs, stage = 0;
        } else if (n.rfind("qlgl_PC.", 0) == 0) {
            owner = &ps, stage = 1;
        } else {
            continue;
        }
        // Both prefixes are eight characters long, so what remains is the constant's own name.
        const std::string member = n.substr(8);
        for (const GraphicsShaderConstant& c : owner->constants) {
            // Samplers are left out because MakeLinked gives them their texture units itself.
            if (c.registerSet != GREGSET_FLOAT4 || c.name != member) continue;
            Slot slot;
            slot.location = glGetUniformLocation(p->name, name);
            slot.type = type;
            slot.size = size;
            slot.registerIndex = c.registerIndex;
            slot.rowMajor = c.parameterClass == GPC_MATRIX_ROWS;
            if (slot.location >= 0) p->slots[stage].push_back(slot);
            break;
        }
    }
}

// Links the pair and does the work needed once per program: uniform locations, sampler units and
// register slots. An unknown handle or a failed link gives a Linked whose name is 0. On success
// the new program is left bound, which the caller counts on.
Linked MakeLinked(uint64_t vsHandle, uint64_t psHandle) {
    Linked p;
    const auto vs = s.shaders.find(vsHandle), ps = s.shaders.find(psHandle);
    if (vs == s.shaders.end() || ps == s.shaders.end()) return p;
    std::string log;
    p.name = Link(vs->second.object, ps->second.object, &log);
    if (p.name == 0) {
        std::fprintf(stderr, "A shader pair does not link: %s\n", log.c_str());
        return p;
    }
    // glUniform1i below writes to the program in use, so the bind has to come first.
    glUseProgram(p.name);
    p.uPixel = glGetUniformLocation(p.name, "qlgl_Pixel");
    p.uAlphaFunc = glGetUniformLocation(p.name, "qlgl_AlphaFunc");
    p.uAlphaRef = glGetUniformLocation(p.name, "qlgl_AlphaRef");
    for (const ShaderObject* o : {&vs->second, &ps->second})
        for (const GraphicsShaderConstant& c : o->constants)
            if (c.registerSet == GREGSET_SAMPLER) {
                // The unit number is a uniform value and stays with the program, so it is set here
                // once and not per draw. A sampler the linker dropped has no location and is
                // skipped.
                const GLint at = glGetUniformLocation(p.name, c.name.c_str());
                if (at >= 0) glUniform1i(at, static_cast<GLint>(c.registerIndex));
            }
    FindSlots(&p, vs->second, ps->second);
    // Matches the glUseProgram above, so UseShaderProgram does not bind the same program twice.
    g.shaderProgramInUse = p.name;
    return p;
}

// Components of a GL vector type and its kind: 0 float, 1 int, 2 unsigned,
// 3 bool; columns x rows for matrices (kind 4). False for other types.
bool TypeShape(GLenum type, int* kind, int* columns, int* rows) {
    struct Row {
        GLenum type;
        int kind, columns, rows;
    } static const kTypes[] = {
        {GL_FLOAT, 0, 1, 1},
        {GL_FLOAT_VEC2, 0, 1, 2},
        {GL_FLOAT_VEC3, 0, 1, 3},
        {GL_FLOAT_VEC4, 0, 1, 4},
        {GL_INT, 1, 1, 1},
        {GL_INT_VEC2, 1, 1, 2},
        {GL_INT_VEC3, 1, 1, 3},
        {GL_INT_VEC4, 1, 1, 4},
        {GL_UNSIGNED_INT, 2, 1, 1},
        {GL_UNSIGNED_INT_VEC2, 2, 1, 2},
        {GL_UNSIGNED_INT_VEC3, 2, 1, 3},
        {GL_UNSIGNED_INT_VEC4, 2, 1, 4},
        {GL_BOOL, 3, 1, 1},
        {GL_BOOL_VEC2, 3, 1, 2},
        {GL_BOOL_VEC3, 3, 1, 3},
        {GL_BOOL_VEC4, 3, 1, 4},
        {GL_FLOAT_MAT2, 4, 2, 2},
        {GL_FLOAT_MAT3, 4, 3, 3},
        {GL_FLOAT_MAT4, 4, 4, 4},
        {GL_FLOAT_MAT2x3, 4, 2, 3},
        {GL_FLOAT_MAT2x4, 4, 2, 4},
        {GL_FLOAT_MAT3x2, 4, 3, 2},
        {GL_FLOAT_MAT3x4, 4, 3, 4},
        {GL_FLOAT_MAT4x2, 4, 4, 2},
        {GL_FLOAT_MAT4x3, 4, 4, 3},
    };
    for (const Row& r : kTypes)
        if (r.type == type) {
            *kind = r.kind, *columns = r.columns, *rows = r.rows;
            return true;
        }
    // Samplers and other types outside the table end here, and Send then leaves such a uniform
    // alone.
    return false;
}

// Reads past the register file give 0, so an array that runs over the end is filled with zeros
// instead of reading other memory. The index is 64-bit so that large element offsets do not wrap
// back into range.
float Register(uint32_t stage, uint64_t reg, int component) {
    return reg < kRegisters ? s.registers[stage][reg * 4 + static_cast<uint64_t>(component)] : 0.0f;
}

// One uniform from its registers.
void Send(const Slot& slot, uint32_t stage) {
    int kind = 0, columns = 0, rows = 0;
    if (!TypeShape(slot.type, &kind, &columns, &rows)) return;
    const GLsizei n = std::max(slot.size, 1);
    if (kind == 4) {
        // Column-major HLSL (the default): a register per GLSL row, sent
        // transposed; row_major: a register per GLSL column.
        const int per = slot.rowMajor ? columns : rows;    // registers per element
        const int width = slot.rowMajor ? rows : columns;  // components used of each
        // For GL_FLOAT_MAT4x3, four columns by three rows, the default layout reads three
        // registers of four components, and row_major reads four registers of three, leaving w
        // unused. Both give 12 floats per element; in the default layout element 2 starts six
        // registers after the first.
        std::vector<float> v(static_cast<size_t>(n) * static_cast<size_t>(columns * rows));
        size_t at = 0;
        for (GLsizei e = 0; e < n; ++e)
            for (int r = 0; r < per; ++r)
                for (int c = 0; c < width; ++c)
                    v[at++] = Register(stage, slot.registerIndex + static_cast<uint64_t>(e) * per + r, c);
        const GLboolean transpose = slot.rowMajor ? GL_FALSE : GL_TRUE;
        // GL has a separate call for each matrix shape. The cases must match the kind 4 rows of
        // TypeShape, because a shape missing here is sent nowhere.
        switch (slot.type) {
            case GL_FLOAT_MAT2:
                glUniformMatrix2fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT3:
                glUniformMatrix3fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT4:
                glUniformMatrix4fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT2x3:
                glUniformMatrix2x3fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT2x4:
                glUniformMatrix2x4fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT3x2:
                glUniformMatrix3x2fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT3x4:
                glUniformMatrix3x4fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT4x2:
                glUniformMatrix4x2fv(slot.location, n, transpose, v.data());
                break;
            case GL_FLOAT_MAT4x3:
                glUniformMatrix4x3fv(slot.location, n, transpose, v.data());
                break;
            default:
                break;
        }
        return;
    }
    // Each array element starts a new register, but GL wants elements packed without gaps. A vec3
    // array of 2 at register 10 therefore takes xyz of registers 10 and 11, six floats, and skips
    // both w components.
    const size_t total = static_cast<size_t>(n) * static_cast<size_t>(rows);
    std::vector<float> f(total);
    for (GLsizei e = 0; e < n; ++e)
        for (int c = 0; c < rows; ++c)
            f[static_cast<size_t>(e) * rows + c] = Register(stage, slot.registerIndex + e, c);
    if (kind == 0) {
        switch (rows) {
            case 1:
                glUniform1fv(slot.location, n, f.data());
                break;
            case 2:
                glUniform2fv(slot.location, n, f.data());
                break;
            case 3:
                glUniform3fv(slot.location, n, f.data());
                break;
            default:
                glUniform4fv(slot.location, n, f.data());
                break;
        }
    } else if (kind == 2) {
        std::vector<GLuint> u(total);
        for (size_t i = 0; i < total; ++i) u[i] = f[i] != 0.0f ? 1u : 0u;
        switch (rows) {
            case 1:
                glUniform1uiv(slot.location, n, u.data());
                break;
            case 2:
                glUniform2uiv(slot.location, n, u.data());
                break;
            case 3:
                glUniform3uiv(slot.location, n, u.data());
                break;
            default:
                glUniform4uiv(slot.location, n, u.data());
                break;
        }
    } else {
        // Ints and bools share this path, as glUniform*iv may set bool uniforms too.
        std::vector<GLint> iv(total);
        // Ints are rounded to the nearest, halves away from zero, so 2.9999 gives 3 where a plain
        // cast would give 2. NaN, infinities and magnitudes from 2.0e9 up become 0, which keeps
        // the cast within the range of a GLint.
        for (size_t i = 0; i < total; ++i) {
            const float v = f[i];
            if (kind == 3)
                iv[i] = v != 0.0f ? 1 : 0;
            else
                iv[i] = std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<GLint>(std::lround(v)) : 0;
        }
        switch (rows) {
            case 1:
                glUniform1iv(slot.location, n, iv.data());
                break;
            case 2:
                glUniform2iv(slot.location, n, iv.data());
                break;
            case 3:
                glUniform3iv(slot.location, n, iv.data());
                break;
            default:
                glUniform4iv(slot.location, n, iv.data());
                break;
        }
    }
}

// The D3D9 compare numbers 1-7 as they are; any other means "always" (8).
int32_t CompareNumber(uint32_t f) { return f >= 1 && f <= 7 ? static_cast<int32_t>(f) : 8; }

// Drops each cached pair that has this handle on either side, failed links included.
void ForgetProgramsOf(uint64_t shader) {
    for (auto it = s.programs.begin(); it != s.programs.end();) {
        if (it->first.first == shader || it->first.second == shader) {
            if (it->second.name != 0) {
                // GL may give a deleted program's name to a new one. Left in place, the old name
                // would make UseShaderProgram take the new program for the one already bound.
                if (g.shaderProgramInUse == it->second.name) g.shaderProgramInUse = 0;
                glDeleteProgram(it->second.name);
            }
            it = s.programs.erase(it);
        } else {
            ++it;
        }
    }
}

template <typename T>
void WriteRegisters(uint32_t stage, uint32_t first, const T* values, uint32_t count, bool boolean) {
    if (stage > 1 || values == nullptr || first >= kRegisters) return;
    // Cut to the registers that are left: first 250 with count 10 writes 6. The test above keeps
    // the subtraction from wrapping.
    const uint32_t n = std::min(count, kRegisters - first);
    float* to = s.registers[stage] + static_cast<size_t>(first) * 4;
    for (uint32_t i = 0; i < n * 4; ++i)
        to[i] = boolean ? (values[i] != 0 ? 1.0f : 0.0f) : static_cast<float>(values[i]);
    // Raised without comparing old and new values, so rewriting the same constants still causes a
    // send at the next draw.
    if (n > 0) ++s.version[stage];
}

}  // namespace

namespace glgraphics {

// Makes the bound pair current and sends what it has not yet seen. False means there is no usable
// pair, either because a stage is unbound or because the link failed, and no pair is made current;
// the device's own program state is marked for rebinding in both cases.
bool UseShaderProgram() {
    // The device's programs bind theirs again after this.
    g.currentProgram = nullptr;
    g.programDirty = true;
    const uint64_t vs = g.shaders[GSHADER_VERTEX], ps = g.shaders[GSHADER_PIXEL];
    if (vs == 0 || ps == 0) return false;
    const auto key = std::make_pair(vs, ps);
    auto it = s.programs.find(key);
    // The result is stored even when the link failed. Its name of 0 then ends later draws just
    // below, until ForgetProgramsOf drops the entry.
    if (it == s.programs.end()) it = s.programs.emplace(key, MakeLinked(vs, ps)).first;
    Linked& p = it->second;
    if (p.name == 0) return false;
    // The uniform calls below act on the program in use, so this has to precede them.
    if (g.shaderProgramInUse != p.name) {
        glUseProgram(p.name);
        g.shaderProgramInUse = p.name;
    }
    for (uint32_t stage = 0; stage < 2; ++stage) {
        // Suppose programs A and B have both seen version 5 and a write makes it 6. Drawing B
        // updates only B's record; A still holds 5 and is sent the registers at its own next draw.
        if (p.seen[stage] == s.version[stage]) continue;
        for (const Slot& slot : p.slots[stage]) Send(slot, stage);
        p.seen[stage] = s.version[stage];
    }
    if (p.seenPixel != g.uniforms.version[kUniformPixel]) {
        glUniform2f(p.uPixel, g.uniforms.pixel[0], g.uniforms.pixel[1]);
        p.seenPixel = g.uniforms.version[kUniformPixel];
    }
    // Direct3D 9 applies the alpha test after any pixel shader.
    const int32_t func = g.rs[GRS_ALPHATESTENABLE] ? CompareNumber(g.rs[GRS_ALPHAFUNC]) : 0;
    // Here 0 stands for a disabled alpha test, a value CompareNumber does not return, so switching
    // the test off is told apart from each compare function.
    if (func != p.alphaFunc) {
        glUniform1i(p.uAlphaFunc, func);
        p.alphaFunc = func;
    }
    if (p.seenAlphaRef != g.uniforms.version[kUniformAlphaRef]) {
        glUniform1f(p.uAlphaRef, g.uniforms.alphaRef);
        p.seenAlphaRef = g.uniforms.version[kUniformAlphaRef];
    }
    return true;
}

// Deletes the GL objects, so the context must still be current. Registers, versions and the handle
// counter stay: handles from before remain unknown afterwards, and newly linked programs are sent
// the surviving constants at their first draw.
void ReleaseShaderPrograms() {
    for (auto& p : s.programs)
        if (p.second.name != 0) glDeleteProgram(p.second.name);
    for (auto& o : s.shaders)
        if (o.second.object != 0) glDeleteShader(o.second.object);
    s.programs.clear();
    s.shaders.clear();
    // Otherwise a pixel shader compiled next would be test-linked with a vertex shader from before
    // the release.
    s.lastVertex.clear();
    g.shaderProgramInUse = 0;
    g.shaders[0] = g.shaders[1] = 0;
}

}  // namespace glgraphics

// Checks a shader and returns its text without creating anything lasting. The result is cleared
// first, so a failure leaves messages but no code. Without a context, success means only that the
// translation worked.
bool Graphics_CompileShader(uint32_t stage, const char* text, uint32_t length, GraphicsShaderCode* out) {
    *out = GraphicsShaderCode{};
    if (stage > 1) {
        out->messages = "unknown shader stage";
        return false;
    }
    hlsl::Result r = hlsl::Translate(stage == GSHADER_VERTEX ? hlsl::Stage::Vertex : hlsl::Stage::Pixel, text, length);
    if (!r.ok) {
        out->messages = r.messages;
        return false;
    }
    if (g.context) {
        // GL's own compile, and the pixel stage's link with its vertex stage.
        std::string log;
        const GLuint object = CompileGl(stage, r.glsl, &log);
        if (object == 0) {
            out->messages = log;
            return false;
        }
        if (stage == GSHADER_VERTEX) {
            // Stored once the stage has compiled, so a failed vertex compile leaves the earlier
            // text in place. Several pixel shaders compiled in a row are each tested against the
            // same one.
            s.lastVertex = r.glsl;
        } else if (!s.lastVertex.empty()) {
            // Compiled from text again because the vertex stage's own call deleted its GL object
            // before returning.
            const GLuint vs = CompileGl(GSHADER_VERTEX, s.lastVertex, &log);
            const GLuint program = vs != 0 ? Link(vs, object, &log) : 0;
            // The vertex object may be 0 here, which glDeleteShader ignores.
            glDeleteShader(vs);
            if (program == 0) {
                glDeleteShader(object);
                out->messages = log;
                return false;
            }
            // This program served the test alone; the one used for drawing is linked by
            // MakeLinked.
            glDeleteProgram(program);
            // The device's current program stays the one in use.
            g.shaderProgramInUse = 0;
            g.currentProgram = nullptr;
            g.programDirty = true;
        }
        glDeleteShader(object);
    }
    // The text goes out without the driver defines, which CompileGl adds again in
    // Graphics_CreateShader.
    out->code.assign(r.glsl.begin(), r.glsl.end());
    for (const hlsl::Constant& k : r.constants) out->constants.push_back(ToConstant(k));
    return true;
}

// Gives 0 when there is no context, the stage is unknown, the code is empty or the driver refuses
// the text. The constants must come from the same compile as the code, since uniforms are matched
// to registers by their names.
uint64_t Graphics_CreateShader(uint32_t stage, const GraphicsShaderCode& code) {
    if (!g.context || stage > 1 || code.code.empty()) return 0;
    std::string log;
    const GLuint object = CompileGl(stage, std::string(code.code.begin(), code.code.end()), &log);
    if (object == 0) {
        std::fprintf(stderr, "A shader does not compile: %s\n", log.c_str());
        return 0;
    }
    const uint64_t handle = s.next++;
    ShaderObject& o = s.shaders[handle];
    o.stage = stage;
    o.object = object;
    o.constants = code.constants;
    return handle;
}

// Unknown handles, 0 among them, are ignored.
void Graphics_ReleaseShader(uint64_t shader) {
    const auto it = s.shaders.find(shader);
    if (it == s.shaders.end()) return;
    // Programs keyed by this handle would otherwise stay cached with no way to be found again,
    // because handles are not reused.
    ForgetProgramsOf(shader);
    if (g.context) glDeleteShader(it->second.object);
    s.shaders.erase(it);
    // A stage that still had the shader bound is left empty, so UseShaderProgram returns false
    // until another is set.
    for (uint64_t& b : g.shaders)
        if (b == shader) {
            b = 0;
            g.programDirty = true;
        }
}

void Graphics_SetShader(uint32_t stage, uint64_t shader) {
    if (stage > 1) return;
    const auto it = s.shaders.find(shader);
    // An unknown handle, or one made for the other stage, unbinds the stage instead of keeping the
    // previous shader.
    const uint64_t bound = it != s.shaders.end() && it->second.stage == stage ? shader : 0;
    if (g.shaders[stage] == bound) return;
    g.shaders[stage] = bound;
    g.programDirty = true;
}

void Graphics_SetShaderConstantF(uint32_t stage, uint32_t first, const float* values, uint32_t count) {
    WriteRegisters(stage, first, values, count, false);
}
// Converted by value, so 3 is stored as 3.0, and Send rounds it back for an int uniform.
void Graphics_SetShaderConstantI(uint32_t stage, uint32_t first, const int32_t* values, uint32_t count) {
    WriteRegisters(stage, first, values, count, false);
}
// Each bool fills one component, not a register: a count of 1 reads four values, and any nonzero
// one is stored as 1.0.
void Graphics_SetShaderConstantB(uint32_t stage, uint32_t first, const int32_t* values, uint32_t count) {
    WriteRegisters(stage, first, values, count, true);
}
