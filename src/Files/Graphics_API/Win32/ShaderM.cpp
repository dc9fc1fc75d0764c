// Shaders: loading and compiling the SHDR entries, the uniform tables, the
// applied shader with its built-in uniforms, and the setters.
#include "Files/Graphics_API/Win32/ShaderM.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"

namespace {

// The loaded shaders and the current choice among them, shared by the functions below. Shader_Load
// fills table, which owns the shaders; applied and pending only point into it and are cleared
// along with it. Shader_SetPending records a choice without touching the device. Shader_Apply
// later binds that choice and makes it applied, the shader whose uniforms the setters write. dirty
// is true while the two pointers differ.
struct ShaderState {
    std::vector<std::unique_ptr<Shader>> table;
    Shader* applied = nullptr;
    Shader* pending = nullptr;
    bool dirty = false;
};
ShaderState g_S;
// Borrowed, not owned. The record or any member used here may be null, which turns that service
// off, so each use tests both.
const ShaderHost* g_host = nullptr;

void Flush() {
    if (g_host != nullptr && g_host->flush != nullptr) g_host->flush();
}
void SetBatchStage(int32_t stage) {
    if (g_host != nullptr && g_host->setBatchTextureStage != nullptr) g_host->setBatchTextureStage(stage);
}

// ---------------------------------------------------------------- reading an entry

// The zero-terminated text at a block offset, the zero inside the block;
// null for offset 0. False when the text runs past the block.
bool TextAt(const AssetBlock& b, uint32_t offset, const char** out) {
    *out = nullptr;
    if (offset == 0) return true;
    // This test also keeps b.size - offset below from wrapping and leaves the search at least one
    // byte.
    if (offset >= b.size) return false;
    const void* end = std::memchr(b.base + offset, 0, b.size - offset);
    if (end == nullptr) return false;
    *out = reinterpret_cast<const char*>(b.base + offset);
    // The text is not copied: it points into the block, so the block must outlive every shader
    // read from it.
    return true;
}

// Word k of the entry at block offset e; the entry's words lie inside its
// chunk.
bool Word(const AssetChunk& chunk, uint32_t e, uint64_t k, uint32_t* out) {
    // Worked out in 64 bits so that a large k cannot wrap back into the chunk. With e = 100, word
    // 10 covers bytes 140 to 143.
    const uint64_t at = uint64_t{e} + 4 * k;
    if (at < chunk.start || at + 4 > uint64_t{chunk.start} + chunk.length) return false;
    return chunk.block->U32(static_cast<uint32_t>(at), out);
}

// Reads one entry into fields; false for any reference outside the block.
bool ReadEntry(const AssetChunk& chunk, uint32_t e, Shader* fields) {
    // Words 0 to 10 are the name offset, the kind, eight source offsets and the name count n; n
    // name offsets follow, then an optional extension. fields may be partly filled when the result
    // is false, so the caller must drop it.
    const AssetBlock& b = *chunk.block;
    uint32_t nameAt = 0, kindWord = 0;
    if (!Word(chunk, e, 0, &nameAt) || !Word(chunk, e, 1, &kindWord)) return false;
    const char* name = nullptr;
    if (!TextAt(b, nameAt, &name)) return false;
    fields->name = name != nullptr ? name : "";
    // The top bit is a flag, not part of the kind: 0x80000001 is kind 1 with an extension after
    // the names.
    fields->kind = static_cast<int32_t>(kindWord & 0x7FFFFFFFu);
    for (uint32_t i = 0; i < 8; ++i) {
        uint32_t at = 0;
        if (!Word(chunk, e, 2 + i, &at) || !TextAt(b, at, &fields->sources[i])) return false;
    }
    uint32_t n = 0;
    if (!Word(chunk, e, 10, &n)) return false;
    // The whole name list must lie inside the chunk before it is walked.
    if (uint64_t{e} + (uint64_t{11} + n) * 4 > uint64_t{chunk.start} + chunk.length) return false;
    // n comes from the data and is bounded by the check above, so a damaged count cannot ask for a
    // huge allocation here. A name whose offset is 0 stays empty.
    fields->attributeNames.assign(n, "");
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = 0;
        const char* text = nullptr;
        if (!Word(chunk, e, 11 + uint64_t{i}, &at) || !TextAt(b, at, &text)) return false;
        if (text != nullptr) fields->attributeNames[i] = text;
    }
    if ((kindWord & 0x80000000u) == 0) return true;
    // The extension starts right after the names. With n = 3 the version is word 14, the four
    // offset and size pairs are words 15 to 22, and the two offsets read from version 2 on are
    // words 23 and 25.
    const uint64_t x = 11 + uint64_t{n};
    uint32_t version = 0;
    if (!Word(chunk, e, x, &version)) return false;
    if (version >= 1) {
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t at = 0, size = 0;
            if (!Word(chunk, e, x + 1 + 2 * i, &at) || !Word(chunk, e, x + 2 + 2 * i, &size)) return false;
            // Offset 0 means no blob, and its size word is then ignored. Otherwise the whole range
            // must lie inside the block.
            if (at != 0 && (at >= b.size || !b.Has(at, size))) return false;
            fields->blobs[i] = at != 0 ? b.base + at : nullptr;
            fields->blobSizes[i] = at != 0 ? size : 0;
        }
    }
    if (version >= 2) {
        uint32_t e1 = 0, f1 = 0;
        if (!Word(chunk, e, x + 9, &e1) || !Word(chunk, e, x + 11, &f1)) return false;
        if ((e1 != 0 && e1 >= b.size) || (f1 != 0 && f1 >= b.size)) return false;
        fields->blobE = e1 != 0 ? b.base + e1 : nullptr;
        fields->blobF = f1 != 0 ? b.base + f1 : nullptr;
    }
    return true;
}

// ---------------------------------------------------------------- compiling

void FailWith(Shader* s, int32_t stage, const std::string& text) {
    // The stored text marks the shader as unusable: Shader_Bind reports it instead of binding, and
    // Shader_Load does not replace it with its general message.
    s->hasErrorText = true;
    s->errorText = text;
    s->failedStage = stage;
}

// One stage: compile, keep the constant table, make the shader. False with
// the error text stored.
bool CompileStage(Shader* s, ShaderProgram* p, int32_t stage) {
    // Source 4 is the vertex text and source 5 the pixel text. Shader_Compile has checked both for
    // null, which strlen needs.
    const char* text = s->sources[stage == SHADER_STAGE_VERTEX ? 4 : 5];
    GraphicsShaderCode code;
    const bool ok = Graphics_CompileShader(stage == SHADER_STAGE_VERTEX ? GSHADER_VERTEX : GSHADER_PIXEL, text,
                                           static_cast<uint32_t>(std::strlen(text)), &code);
    // Any message counts as a failure, even when the compiler reports success, so a shader that
    // only draws a warning is refused too.
    if (!ok || !code.messages.empty()) {
        if (!code.messages.empty()) {
            if (stage == SHADER_STAGE_VERTEX)
                g_pDebugConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", s->name, code.messages.c_str());
            else
                g_pDebugConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", s->name, code.messages.c_str());
            FailWith(s, stage, code.messages);
        } else {
            FailWith(s, stage, "D3DXCompile failed - result\n");
        }
        return false;
    }
    const uint64_t shader =
        Graphics_CreateShader(stage == SHADER_STAGE_VERTEX ? GSHADER_VERTEX : GSHADER_PIXEL, code);
    if (shader == 0) {
        FailWith(s, stage, "D3DXCompile failed - result\n");
        return false;
    }
    // The handle goes into the program at once, so if the pixel stage fails later, Shader_Compile
    // can release the vertex shader through the program.
    if (stage == SHADER_STAGE_VERTEX) {
        p->vertexShader = shader;
        p->vertexConstants = std::move(code.constants);
    } else {
        p->pixelShader = shader;
        p->pixelConstants = std::move(code.constants);
    }
    return true;
}

// handle is the position within one stage's constants, while the index that callers use is the
// position in the joint uniforms list. With three vertex constants, the first pixel constant has
// handle 0 but index 3.
void AddUniforms(ShaderProgram* p, const std::vector<GraphicsShaderConstant>& constants, int32_t stage) {
    for (size_t i = 0; i < constants.size(); ++i) {
        const GraphicsShaderConstant& c = constants[i];
        ShaderUniform u;
        u.name = c.name;
        u.handle = static_cast<uint32_t>(i);
        u.stage = stage;
        u.registerIndex = c.registerIndex;
        u.registerCount = c.registerCount;
        u.parameterClass = c.parameterClass;
        u.parameterType = c.parameterType;
        u.bytes = c.bytes;
        u.columns = c.columns;
        u.rows = c.rows;
        u.rowsTimesColumns = c.rows * c.columns;
        u.elements = c.elements;
        p->uniforms.push_back(std::move(u));
    }
}

// Needs s->program to be set, because the lookups search its list. Vertex constants go in first,
// so a name found in both stages resolves to the vertex one. A built-in the shader lacks gets -1,
// which the setters refuse, so Shader_Apply can set them all without asking.
void BuildUniforms(Shader* s) {
    ShaderProgram* p = s->program;
    p->uniforms.reserve(p->vertexConstants.size() + p->pixelConstants.size());
    AddUniforms(p, p->vertexConstants, SHADER_STAGE_VERTEX);
    AddUniforms(p, p->pixelConstants, SHADER_STAGE_PIXEL);
    s->baseTextureSampler = Shader_FindSampler(s, "ql_BaseTexture");
    s->matricesUniform = Shader_FindUniform(s, "ql_Matrices");
    s->lightsDirectionUniform = Shader_FindUniform(s, "ql_Lights_Direction");
    s->lightsPosRangeUniform = Shader_FindUniform(s, "ql_Lights_PosRange");
    s->lightsColourUniform = Shader_FindUniform(s, "ql_Lights_Colour");
    s->ambientColourUniform = Shader_FindUniform(s, "ql_AmbientColour");
    s->lightingEnabledUniform = Shader_FindUniform(s, "ql_LightingEnabled");
}

// The uniform entry of the first exact match of "_" + name, else of name.
const ShaderUniform* FindEntry(const Shader* s, const char* name, int32_t* index) {
    *index = -1;
    if (s == nullptr || s->program == nullptr || name == nullptr) return nullptr;
    const std::vector<ShaderUniform>& table = s->program->uniforms;
    const std::string prefixed = std::string("_") + name;
    // The first pass looks for the prefixed name through the whole table; the null key then stands
    // for the plain name. If "tint" is entry 0 and "_tint" entry 5, asking for "tint" gives 5.
    for (const std::string* key : {&prefixed, static_cast<const std::string*>(nullptr)}) {
        for (size_t i = 0; i < table.size(); ++i) {
            if (key != nullptr ? table[i].name == *key : table[i].name == name) {
                *index = static_cast<int32_t>(i);
                return &table[i];
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- setters

// The applied shader's uniform of that index, else null.
const ShaderUniform* Target(int32_t index) {
    // Indices are resolved against the applied shader, not the pending one. An index looked up in
    // another shader would name whatever uniform sits at that position here.
    const Shader* s = g_S.applied;
    if (index < 0 || s == nullptr || s->program == nullptr) return nullptr;
    if (static_cast<size_t>(index) >= s->program->uniforms.size()) return nullptr;
    return &s->program->uniforms[static_cast<size_t>(index)];
}

uint32_t StageOf(const ShaderUniform& u) { return u.stage == SHADER_STAGE_PIXEL ? GSHADER_PIXEL : GSHADER_VERTEX; }

// v must hold four values for each register, since the device reads whole registers.
void Write(const ShaderUniform& u, const float* v, uint32_t registers) {
    Graphics_SetShaderConstantF(StageOf(u), u.registerIndex, v, registers);
}
void Write(const ShaderUniform& u, const int32_t* v, uint32_t registers) {
    Graphics_SetShaderConstantI(StageOf(u), u.registerIndex, v, registers);
}

// count is the number of single values, not of array elements. A non-null Target implies an
// applied shader, so its kind can be read without another test.
template <typename T>
bool SetArray(int32_t index, int64_t count, const T* values) {
    const ShaderUniform* u = Target(index);
    if (u == nullptr || count <= 0 || values == nullptr) return false;
    const bool transpose = g_S.applied->kind == 1;
    const std::vector<T> block = Shader_PackValues(*u, transpose, count, values);
    // Cut to the registers the uniform owns, so a long array cannot spill into its neighbours: 32
    // floats fill 8 registers, but a four-register uniform takes only the first 4.
    const uint64_t registers = std::min<uint64_t>(block.size() / 4, u->registerCount);
    // Nothing to write still counts as success; false is kept for a missing uniform or bad
    // arguments.
    if (registers == 0) return true;
    Write(*u, block.data(), static_cast<uint32_t>(registers));
    return true;
}

// Fills one whole register and reads no value past count: two values 5, 6 become 5, 6, 0, 0. A
// count above 4 is cut to 4.
template <typename T>
void SetOne(int32_t count, const T values[4], T out[4]) {
    for (int32_t i = 0; i < 4; ++i) out[i] = i < count ? values[i] : T{0};
}

}  // namespace

// Keeps the pointer rather than a copy, so the record must stay alive until another host or null
// is set.
void Shader_SetHost(const ShaderHost* host) { g_host = host; }
const ShaderHost* Shader_Host() { return g_host; }

// ---------------------------------------------------------------- the table

void Shader_ReleaseProgram(ShaderProgram* program) {
    // Null is normal here, as a shader that failed to compile has no program. A zero handle is a
    // stage that was never made, which happens when Shader_Compile gives up halfway. The caller
    // must drop its own pointer afterwards.
    if (program == nullptr) return;
    if (program->vertexShader != 0) Graphics_ReleaseShader(program->vertexShader);
    if (program->pixelShader != 0) Graphics_ReleaseShader(program->pixelShader);
    delete program;
}

void Shader_FreeAll() {
    // Drawing goes on without the shaders that go now.
    if (g_S.applied != nullptr) {
        // The device lets go of the shaders before their handles are released below.
        Shader_Bind(nullptr);
        SetBatchStage(0);
    }
    for (std::unique_ptr<Shader>& s : g_S.table) {
        if (s != nullptr) Shader_ReleaseProgram(s->program);
    }
    g_S.table.clear();
    // The table has just destroyed the shaders, so these pointers would dangle. Pointers handed
    // out by Shader_Create, Shader_Data or the getters are invalid from here on as well.
    g_S.applied = g_S.pending = nullptr;
    g_S.dirty = false;
}

// The table holds pointers, so a shader keeps its address while the table grows. The index is
// taken before the push and equals the position. The program is cleared because two shaders
// sharing one would release it twice.
Shader* Shader_Create(const Shader& fields) {
    auto s = std::make_unique<Shader>(fields);
    s->index = static_cast<int32_t>(g_S.table.size());
    s->program = nullptr;
    g_S.table.push_back(std::move(s));
    return g_S.table.back().get();
}

// Returns false without an error text when a source is missing or empty, which Shader_Load uses to
// tell that case from a compile error. The shader must not have a program yet, since the old
// pointer would be overwritten.
bool Shader_Compile(Shader* s) {
    const char* vs = s->sources[4];
    const char* ps = s->sources[5];
    if (vs == nullptr || ps == nullptr || vs[0] == 0 || ps[0] == 0) return false;
    auto* p = new ShaderProgram;
    if (!CompileStage(s, p, SHADER_STAGE_VERTEX) || !CompileStage(s, p, SHADER_STAGE_PIXEL)) {
        Shader_ReleaseProgram(p);
        return false;
    }
    // Attached only once both stages exist, so a non-null program is always complete.
    // BuildUniforms must come after this.
    s->program = p;
    BuildUniforms(s);
    return true;
}

// The old table goes first, so a failed load leaves it empty. A shader that does not compile does
// not fail the load: it keeps its place with an error text, which is reported when it is bound.
bool Shader_Load(const AssetChunk& chunk) {
    Shader_FreeAll();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    // Every entry is read before any is compiled, so a damaged chunk makes
    // no device shader.
    std::vector<Shader> entries;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t e = 0;
        chunk.U32(4 + 4 * i, &e);
        // A zero offset is an unused slot and takes no index: of the offsets a, 0, b, the last
        // becomes shader 1.
        if (e == 0) continue;
        Shader fields;
        if (!ReadEntry(chunk, e, &fields)) return false;
        entries.push_back(std::move(fields));
    }
    for (const Shader& fields : entries) {
        Shader* s = Shader_Create(fields);
        if (!Shader_Compile(s) && !s->hasErrorText) {
            g_pDebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                                    s->name);
            FailWith(s, SHADER_STAGE_VERTEX, "Invalid shader");
        }
    }
    return true;
}

int32_t Shader_Count() { return static_cast<int32_t>(g_S.table.size()); }

Shader* Shader_Data(int32_t index) {
    if (index < 0 || index >= Shader_Count()) return nullptr;
    return g_S.table[static_cast<size_t>(index)].get();
}

bool Shader_Exists(int32_t index) { return Shader_Data(index) != nullptr; }

int32_t Shader_Find(const char* name) {
    if (name == nullptr) return -1;
    for (const std::unique_ptr<Shader>& s : g_S.table) {
        // The match is case-sensitive, and the first of several equal names wins.
        if (std::strcmp(s->name, name) == 0) return s->index;
    }
    return -1;
}

// ---------------------------------------------------------------- applying

void Shader_SetPending(Shader* shader) {
    g_S.pending = shader;
    // Compared with the applied shader rather than simply set, so switching from A to B and back
    // to A before an apply leaves nothing to do.
    g_S.dirty = g_S.pending != g_S.applied;
}
Shader* Shader_Pending() { return g_S.pending; }
Shader* Shader_Applied() { return g_S.applied; }
bool Shader_Dirty() { return g_S.dirty; }

// Changes only the device, not the applied or pending shader. Null sets both stages to 0. A shader
// with an error text is reported as a fatal error and leaves the device's shaders as they were.
void Shader_Bind(Shader* shader) {
    if (shader == nullptr) {
        Graphics_SetShader(GSHADER_VERTEX, 0);
        Graphics_SetShader(GSHADER_PIXEL, 0);
        return;
    }
    if (shader->hasErrorText) {
        Error_SetShaderContext(shader->name, shader->failedStage == SHADER_STAGE_PIXEL);
        Error_ReportFatal(shader->errorText.c_str());
        // Cleared again so that a later error is not blamed on this shader.
        Error_SetShaderContext(nullptr, false);
        return;
    }
    if (shader->program == nullptr) return;
    Graphics_SetShader(GSHADER_VERTEX, shader->program->vertexShader);
    Graphics_SetShader(GSHADER_PIXEL, shader->program->pixelShader);
}

void Shader_Apply() {
    // Vertices already batched belong to the previous shader and must be drawn before the device
    // changes.
    Flush();
    // Must precede the uniform calls below, because Target resolves their indices in the applied
    // shader.
    g_S.applied = g_S.pending;
    g_S.dirty = false;
    Shader* s = g_S.applied;
    Shader_Bind(s);
    if (s == nullptr) {
        SetBatchStage(0);
        return;
    }
    // Five matrices of 16 floats, left at zero when no host supplies them.
    float matrices[80] = {};
    if (g_host != nullptr && g_host->getMatrices != nullptr) g_host->getMatrices(matrices);
    Shader_SetUniformMatrices(s->matricesUniform, 5, matrices);
    SetBatchStage(s->baseTextureSampler);
    const uint32_t ambient = g_host != nullptr && g_host->getAmbient != nullptr ? g_host->getAmbient() : 0;
    // The lowest byte is the first component: 0xFF0080FF gives 1.0, about 0.502, 0.0 and 1.0.
    const float colour[4] = {static_cast<float>(ambient & 0xFF) / 255.0f,
                             static_cast<float>((ambient >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((ambient >> 16) & 0xFF) / 255.0f,
                             static_cast<float>(ambient >> 24) / 255.0f};
    Shader_SetUniformFArray(s->ambientColourUniform, 4, colour);
    ShaderLights lights{};
    if (g_host != nullptr && g_host->getLights != nullptr) g_host->getLights(&lights);
    // Each colour is scaled by its light's enabled value, so a light with 0 there reaches the
    // shader as black and needs no separate flag.
    float lit[8][4];
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k) lit[i][k] = lights.colour[i][k] * lights.enabled[i];
    Shader_SetUniformFArray(s->lightsDirectionUniform, 32, &lights.direction[0][0]);
    Shader_SetUniformFArray(s->lightsColourUniform, 32, &lit[0][0]);
    Shader_SetUniformFArray(s->lightsPosRangeUniform, 32, &lights.posRange[0][0]);
    const int32_t on[4] = {lights.lighting ? 1 : 0, 0, 0, 0};
    Shader_SetUniformB(s->lightingEnabledUniform, 1, on);
}

// ---------------------------------------------------------------- uniforms

int32_t Shader_FindUniform(const Shader* shader, const char* name) {
    int32_t index;
    FindEntry(shader, name, &index);
    return index;
}

int32_t Shader_FindSampler(const Shader* shader, const char* name) {
    int32_t index;
    const ShaderUniform* u = FindEntry(shader, name, &index);
    // A sampler is named by its register, which is the texture stage, not by its index in the
    // uniforms list.
    return u != nullptr ? static_cast<int32_t>(u->registerIndex) : -1;
}

bool Shader_SetUniformB(int32_t index, int32_t count, const int32_t values[4]) {
    const ShaderUniform* u = Target(index);
    if (u == nullptr) return false;
    int32_t v[4];
    SetOne(count, values, v);
    // Calls the device directly because the integer Write would set the integer registers instead
    // of the boolean ones.
    Graphics_SetShaderConstantB(StageOf(*u), u->registerIndex, v, 1);
    return true;
}

bool Shader_SetUniformI(int32_t index, int32_t count, const int32_t values[4]) {
    const ShaderUniform* u = Target(index);
    if (u == nullptr) return false;
    int32_t v[4];
    SetOne(count, values, v);
    Write(*u, v, 1);
    return true;
}

bool Shader_SetUniformF(int32_t index, int32_t count, const float values[4]) {
    const ShaderUniform* u = Target(index);
    if (u == nullptr) return false;
    float v[4];
    SetOne(count, values, v);
    Write(*u, v, 1);
    return true;
}

// Spreads tightly packed values over four-component registers, one row to a register, and pads
// with zeros. Five values for a three-column, one-row uniform make two elements: v0, v1, v2, 0,
// then v3, v4, 0, 0. An empty result means there is nothing to write.
template <typename T>
std::vector<T> Shader_PackValues(const ShaderUniform& u, bool transpose, int64_t count, const T* values) {
    if (count <= 0) return {};
    const uint64_t n = static_cast<uint64_t>(count);
    // Four-component vectors already have the register layout, so whole ones are copied as they
    // are.
    if (u.columns == 4 && u.rows == 1 && n % 4 == 0) return std::vector<T>(values, values + n);
    // A register holds one row of at most four components.
    if (u.columns == 0 || u.columns > 4 || u.rows == 0) return {};
    const uint64_t cols = u.columns, rows = u.rows;
    // Rounded up, so a last element given only in part still gets all its registers, the rest
    // zero.
    const uint64_t elements = (n + rows * cols - 1) / (rows * cols);
    const uint64_t registers = rows * elements;
    std::vector<T> block(registers * 4, T{0});
    const uint64_t filled = (n + cols - 1) / cols;
    for (uint64_t r = 0; r < filled; ++r)
        for (uint64_t c = 0; c < cols && r * cols + c < n; ++c) block[r * 4 + c] = values[r * cols + c];
    // Only square matrices can be transposed in place. The swap works on padded rows: 1, 2, 3, 4
    // for a 2 x 2 matrix is stored as 1, 2, 0, 0, 3, 4, 0, 0 and becomes 1, 3, 0, 0, 2, 4, 0, 0.
    if (transpose && rows == cols && rows >= 2) {
        for (uint64_t e = 0; e < elements; ++e) {
            T* m = block.data() + e * rows * 4;
            for (uint64_t r = 0; r < rows; ++r)
                for (uint64_t c = r + 1; c < rows; ++c) std::swap(m[r * 4 + c], m[c * 4 + r]);
        }
    }
    return block;
}
// The template body lives in this source file, so other files can link only against the types
// instantiated here.
template std::vector<float> Shader_PackValues(const ShaderUniform&, bool, int64_t, const float*);
template std::vector<int32_t> Shader_PackValues(const ShaderUniform&, bool, int64_t, const int32_t*);

bool Shader_SetUniformIArray(int32_t index, int64_t count, const int32_t* values) {
    return SetArray(index, count, values);
}
bool Shader_SetUniformFArray(int32_t index, int64_t count, const float* values) {
    return SetArray(index, count, values);
}

// count is in matrices of 16 floats, each filling four registers. The caller must not pass more
// matrices than the uniform holds.
bool Shader_SetUniformMatrices(int32_t index, int32_t count, const float* matrices) {
    const ShaderUniform* u = Target(index);
    if (u == nullptr || count <= 0 || matrices == nullptr) return false;
    const size_t n = static_cast<size_t>(count) * 16;
    // Rows and columns are swapped into a copy only for a 4 x 4 uniform of a kind 1 shader;
    // otherwise the floats go out in the order given.
    if (u->rows == 4 && u->columns == 4 && g_S.applied->kind == 1) {
        std::vector<float> t(n);
        for (size_t m = 0; m < n; m += 16)
            for (size_t r = 0; r < 4; ++r)
                for (size_t c = 0; c < 4; ++c) t[m + r * 4 + c] = matrices[m + c * 4 + r];
        Write(*u, t.data(), static_cast<uint32_t>(count) * 4);
    } else {
        Write(*u, matrices, static_cast<uint32_t>(count) * 4);
    }
    return true;
}
