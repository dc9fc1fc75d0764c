// Graphics layer, test back end: shaders. The compiler answers from the
// table a test gives; every shader call is recorded with its values.
#include <map>

#include "Platform/Graphics/Graphics.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace {
// Keyed by the whole source text, so a text that differs by a single byte is not found.
std::map<std::string, GraphicsFakeShaderSource> g_sources;
std::map<uint64_t, uint32_t> g_shaders;  // live shader -> stage
// Counts up and is not wound back on release, so until a reset a released handle cannot come to
// name a newer shader.
uint64_t g_nextShader = 0x200000;        // apart from buffers and textures
// Indexed by stage, 0 for none; binds to stage 2 and above are recorded but not kept here.
uint64_t g_bound[2] = {};
bool g_recordConstants = true;

GraphicsCall Make(GraphicsCall::Kind kind, uint32_t stage) {
    GraphicsCall c{};
    c.kind = kind;
    c.a = stage;
    return c;
}

// The member pointer picks the vector that receives the values, floats or ints, so one body serves
// all three setters.
template <typename T>
void RecordConstants(GraphicsCall::Kind kind, uint32_t stage, uint32_t first, const T* values, uint32_t count,
                     std::vector<T> GraphicsCall::*into) {
    // Leaves before the call is built, so that a setter costs no copy or allocation while
    // recording is off.
    if (!g_recordConstants) return;
    GraphicsCall c = Make(kind, stage);
    c.b = first;
    c.c = count;
    // Four values a register: count 3 reads 12 values, so the caller's array must hold that many.
    // Null values still record the call, with the vector empty.
    if (values != nullptr) (c.*into).assign(values, values + static_cast<size_t>(count) * 4);
    GraphicsFake_Append(c);
}
}  // namespace

// Handles start over too, so one kept across a reset can equal that of a shader made later.
void GraphicsFake_ResetShaders() {
    g_sources.clear();
    g_shaders.clear();
    g_nextShader = 0x200000;
    g_bound[0] = g_bound[1] = 0;
    g_recordConstants = true;
}
void GraphicsFake_RecordShaderConstants(bool record) { g_recordConstants = record; }
void GraphicsFake_SetShaderSource(const std::string& text, const GraphicsFakeShaderSource& answer) {
    g_sources[text] = answer;
}
int32_t GraphicsFake_LiveShaders() { return static_cast<int32_t>(g_shaders.size()); }
uint64_t GraphicsFake_BoundShader(uint32_t stage) { return stage < 2 ? g_bound[stage] : 0; }

bool Graphics_CompileShader(uint32_t stage, const char* text, uint32_t length, GraphicsShaderCode* out) {
    // The length bounds the text, not a terminator, so zero bytes inside it are kept; a null text
    // counts as empty whatever the length.
    const std::string source(text != nullptr ? text : "", text != nullptr ? length : 0);
    GraphicsCall c = Make(GraphicsCall::kCompileShader, stage);
    c.bytes.assign(source.begin(), source.end());
    // Recorded before the lookup, so failed compiles appear in the record as well.
    GraphicsFake_Append(c);
    *out = GraphicsShaderCode{};
    const auto found = g_sources.find(source);
    if (found == g_sources.end()) {
        out->messages = "unknown source";
        return false;
    }
    // Set ahead of the failure check, so both outcomes carry the messages; on failure constants
    // and code stay empty.
    out->messages = found->second.messages;
    if (found->second.fails) return false;
    out->constants = found->second.constants;
    out->code.assign(source.begin(), source.end());
    return true;
}

uint64_t Graphics_CreateShader(uint32_t stage, const GraphicsShaderCode&) {
    const uint64_t shader = g_nextShader++;
    g_shaders[shader] = stage;
    GraphicsCall c = Make(GraphicsCall::kCreateShader, stage);
    c.texture = shader;
    GraphicsFake_Append(c);
    return shader;
}

void Graphics_ReleaseShader(uint64_t shader) {
    GraphicsCall c = Make(GraphicsCall::kReleaseShader, 0);
    c.texture = shader;
    GraphicsFake_Append(c);
    g_shaders.erase(shader);
    // A released shader is unbound from both stages, so GraphicsFake_BoundShader does not report a
    // dead handle.
    for (uint64_t& b : g_bound)
        if (b == shader) b = 0;
}

void Graphics_SetShader(uint32_t stage, uint64_t shader) {
    GraphicsCall c = Make(GraphicsCall::kSetShader, stage);
    c.texture = shader;
    GraphicsFake_Append(c);
    if (stage < 2) g_bound[stage] = shader;
}

void Graphics_SetShaderConstantF(uint32_t stage, uint32_t first, const float* values, uint32_t count) {
    RecordConstants(GraphicsCall::kShaderConstantF, stage, first, values, count, &GraphicsCall::floats);
}
void Graphics_SetShaderConstantI(uint32_t stage, uint32_t first, const int32_t* values, uint32_t count) {
    RecordConstants(GraphicsCall::kShaderConstantI, stage, first, values, count, &GraphicsCall::ints);
}
void Graphics_SetShaderConstantB(uint32_t stage, uint32_t first, const int32_t* values, uint32_t count) {
    RecordConstants(GraphicsCall::kShaderConstantB, stage, first, values, count, &GraphicsCall::ints);
}
