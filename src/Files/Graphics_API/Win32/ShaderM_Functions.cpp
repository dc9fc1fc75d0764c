// The shader built-ins: they check and convert their arguments and call the
// shader module. Every failure is a non-fatal report, and the built-in then
// returns its default.
#include <algorithm>
#include <climits>
#include <cmath>
#include <type_traits>
#include <vector>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"

namespace {

// Turns script calls on shaders, uniforms and texture stages into calls on the shader module and
// the device. Each built-in writes its default into result first and then checks its arguments, so
// an early return leaves that default; result must therefore not alias an argument. The uniform
// setters share one order: draw the open batch, apply a pending shader, then write, because the
// module's setters address the applied shader. Batch, matrices and textures are reached through
// the host record, whose absence is tolerated. The table at the end ties script names to these
// functions for registration.
#define QUILL_SHADER_BUILTIN(name)                                                                   \
    void name(RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              int32_t argc, [[maybe_unused]] RValue* args)

// The mask drops the other bits of the kind word, so every kind test here goes through this rather
// than comparing v.kind directly.
uint32_t KindOf(const RValue& v) { return v.kind & KIND_MASK; }
bool IsReal(const RValue& v) { return KindOf(v) == KIND_REAL; }
bool IsString(const RValue& v) { return KindOf(v) == KIND_STRING; }
// The null test is what lets FirstRow dereference pArray without checking it again.
bool IsArray(const RValue& v) { return KindOf(v) == KIND_ARRAY && v.pArray != nullptr; }
// A texture value: a real, a pointer, an int32 or an int64.
bool IsTextureValue(const RValue& v) {
    // TextureNumber relies on this filter: its default branch reads the 64-bit member for whatever
    // is neither a real nor an int32.
    const uint32_t k = KindOf(v);
    return k == KIND_REAL || k == KIND_PTR || k == KIND_INT32 || k == KIND_INT64;
}
// A real truncated toward zero; NaN and values outside int32 give INT32_MIN
// (no shader, uniform or stage has that number).
int32_t Trunc(double d) {
    // Both bounds are exclusive and lie one past the int32 range, so 2147483647.9 still gives
    // 2147483647. The negated form matters: NaN fails both comparisons and returns here, before a
    // cast that would be undefined. Fractions move toward zero, so -0.5 becomes 0 and -1.9 becomes
    // -1.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
void SetReal(RValue& result, double d) {
    // Free has to run while kind still describes the old content, so it comes before the two
    // assignments.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

void Flush() {
    if (Shader_Host() != nullptr && Shader_Host()->flush != nullptr) Shader_Host()->flush();
}
void ApplyWhenDirty() {
    // A shader chosen earlier may still be only pending; without this step a uniform would go to
    // the previously applied one.
    if (Shader_Dirty()) Shader_Apply();
}

// The shader a real argument names; null after the report.
Shader* ShaderArgument(const RValue& v) {
    // Reads val without a kind test, so callers check IsReal first.
    Shader* s = Shader_Data(Trunc(v.val));
    if (s == nullptr) Error_ReportNonFatal("Illegal shader handle");
    return s;
}

// The first row of an array argument, each element through the reader.
template <typename T, typename Read>
std::vector<T> FirstRow(const RValue& v, Read read) {
    std::vector<T> out;
    const RefCountedArray* a = v.pArray;
    // Only row 0 is used. No rows, a null row table or a zero length gives an empty vector, which
    // the callers report as an illegal count.
    if (a->rowCount < 1 || a->rows == nullptr || a->rows[0].length <= 0) return out;
    const ArrayRow& row = a->rows[0];
    out.reserve(static_cast<size_t>(row.length));
    for (int32_t i = 0; i < row.length; ++i) out.push_back(read(ZZGetRealOf(&row.values[i], i)));
    return out;
}

QUILL_SHADER_BUILTIN(F_ShaderSet) {
    SetReal(result, -1);
    if (argc != 1) {
        Error_ReportNonFatal("shader_set: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    Shader* s = nullptr;
    // -1 skips the lookup and leaves s null, which selects no shader without a report. For another
    // number a failed lookup returns here, so the pending shader stays as it was.
    if (Trunc(args[0].val) != -1 && (s = ShaderArgument(args[0])) == nullptr) return;
    Shader_SetPending(s);
    ApplyWhenDirty();
}

QUILL_SHADER_BUILTIN(F_ShaderReset) {
    SetReal(result, -1);
    if (argc != 0) {
        Error_ReportNonFatal("shader_set: Illegal argument count");
        return;
    }
    // Draws the batched vertices while the current shader is still applied; after the apply below
    // they would be drawn without it.
    Flush();
    Shader_SetPending(nullptr);
    ApplyWhenDirty();
}

QUILL_SHADER_BUILTIN(F_ShaderIsCompiled) {
    SetReal(result, 0);
    if (argc != 1) {
        Error_ReportNonFatal("shader_set: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    const Shader* s = ShaderArgument(args[0]);
    // The answer comes from the record's error flag alone. A handle that names no shader is
    // reported and keeps the 0 set above.
    if (s != nullptr) SetReal(result, s->hasErrorText ? 0 : 1);
}

// shader_get_uniform and shader_get_sampler_index.
void Lookup(RValue& result, int32_t argc, RValue* args, const char* countMessage,
            int32_t (*find)(const Shader*, const char*)) {
    // The -1 stays when the shader handle is bad. The uniform setters refuse a negative index, so
    // a script can pass a failed lookup on to them without effect.
    SetReal(result, -1);
    if (argc != 2) {
        Error_ReportNonFatal(countMessage);
        return;
    }
    if (!IsReal(args[0]) || !IsString(args[1])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    const Shader* s = ShaderArgument(args[0]);
    if (s != nullptr) SetReal(result, find(s, args[1].GetString()));
}

// The number returned is an index into the named shader's uniforms, but the setters use it on
// whichever shader is applied at the time.
QUILL_SHADER_BUILTIN(F_ShaderGetUniform) {
    Lookup(result, argc, args, "shader_get_uniform: Illegal argument count", Shader_FindUniform);
}
QUILL_SHADER_BUILTIN(F_ShaderGetSamplerIndex) {
    Lookup(result, argc, args, "shader_get_sampler_index: Illegal argument count", Shader_FindSampler);
}

// shader_set_uniform_i and _f: a handle and one to four reals.
template <typename T>
void SetValues(RValue& result, int32_t argc, RValue* args, const char* countMessage,
               bool (*set)(int32_t, int32_t, const T[4])) {
    SetReal(result, -1);
    // A handle plus one to four values; the upper limit also keeps values[i - 1] inside its four
    // elements.
    if (argc < 2 || argc > 5) {
        Error_ReportNonFatal(countMessage);
        return;
    }
    // All arguments are checked before the flush, so a badly typed call leaves batch and shader
    // untouched.
    for (int32_t i = 0; i < argc; ++i) {
        if (!IsReal(args[i])) {
            Error_ReportNonFatal("Illegal argument type");
            return;
        }
    }
    Flush();
    ApplyWhenDirty();
    // Components not given stay 0: a handle with 0.5 and 0.25 has argc 3 and passes {0.5, 0.25, 0,
    // 0} with count 2.
    T values[4] = {};
    for (int32_t i = 1; i < argc; ++i) {
        if constexpr (std::is_same_v<T, float>)
            values[i - 1] = static_cast<float>(args[i].val);
        else
            values[i - 1] = Trunc(args[i].val);
    }
    set(Trunc(args[0].val), argc - 1, values);
}

QUILL_SHADER_BUILTIN(F_ShaderSetUniformI) {
    SetValues<int32_t>(result, argc, args, "shader_set_uniform_i: Illegal argument count", Shader_SetUniformI);
}
QUILL_SHADER_BUILTIN(F_ShaderSetUniformF) {
    SetValues<float>(result, argc, args, "shader_set_uniform_f: Illegal argument count", Shader_SetUniformF);
}

// shader_set_uniform_i_array and _f_array: a handle and an array.
template <typename T>
void SetArray(RValue& result, int32_t argc, RValue* args, const char* countMessage,
              bool (*set)(int32_t, int64_t, const T*)) {
    SetReal(result, -1);
    if (argc != 2) {
        Error_ReportNonFatal(countMessage);
        return;
    }
    if (!IsReal(args[0]) || !IsArray(args[1])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    Flush();
    ApplyWhenDirty();
    // Floats are narrowed from double, integers go through Trunc, so 2.9 is stored as 2 and NaN as
    // INT32_MIN.
    const std::vector<T> values = FirstRow<T>(args[1], [](double d) {
        if constexpr (std::is_same_v<T, float>)
            return static_cast<float>(d);
        else
            return Trunc(d);
    });
    // By this point the batch is drawn and a pending shader applied; only the uniform write is
    // skipped.
    if (values.empty()) {
        Error_ReportNonFatal("Illegal array count");
        return;
    }
    set(Trunc(args[0].val), static_cast<int64_t>(values.size()), values.data());
}

QUILL_SHADER_BUILTIN(F_ShaderSetUniformIArray) {
    SetArray<int32_t>(result, argc, args, "shader_set_uniform_i_array: Illegal argument count",
                      Shader_SetUniformIArray);
}
QUILL_SHADER_BUILTIN(F_ShaderSetUniformFArray) {
    SetArray<float>(result, argc, args, "shader_set_uniform_f_array: Illegal argument count",
                    Shader_SetUniformFArray);
}

QUILL_SHADER_BUILTIN(F_ShaderSetUniformMatrix) {
    SetReal(result, -1);
    if (argc != 1) {
        Error_ReportNonFatal("shader_set_uniform_matrix: Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    Flush();
    ApplyWhenDirty();
    // Room for five matrices of 16 floats, the full set getMatrices writes. Without that service
    // the zeros are sent to the uniform.
    float matrices[80] = {};
    if (Shader_Host() != nullptr && Shader_Host()->getMatrices != nullptr) Shader_Host()->getMatrices(matrices);
    // Slot 2, the world matrix.
    Shader_SetUniformMatrices(Trunc(args[0].val), 1, matrices + 32);
}

QUILL_SHADER_BUILTIN(F_ShaderSetUniformMatrixArray) {
    SetReal(result, -1);
    if (argc != 2) {
        Error_ReportNonFatal("shader_set_uniform_matrix: Illegal argument count");
        return;
    }
    if (!IsReal(args[0]) || !IsArray(args[1])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    Flush();
    ApplyWhenDirty();
    std::vector<float> values = FirstRow<float>(args[1], [](double d) { return static_cast<float>(d); });
    // The division drops an incomplete last matrix: 40 values give 2 matrices and ignore 8, while
    // 15 values give none and are reported.
    const size_t matrices = values.size() / 16;
    if (matrices == 0) {
        Error_ReportNonFatal("Illegal array count");
        return;
    }
    // The cap keeps the matrix count times 16 within int32: 134217727 * 16 is 2147483632.
    Shader_SetUniformMatrices(Trunc(args[0].val), static_cast<int32_t>(std::min<size_t>(matrices, INT32_MAX / 16)),
                              values.data());
}

QUILL_SHADER_BUILTIN(F_ShadersAreSupported) {
    SetReal(result, 0);
    if (argc != 0) {
        Error_ReportNonFatal("shaders_are_supported: Illegal argument count");
        return;
    }
    // The tests short-circuit from left to right, so a missing host or service answers 0 instead
    // of being called.
    const bool supported = Shader_Host() != nullptr && Shader_Host()->shadersSupported != nullptr && Shader_Host()->shadersSupported();
    SetReal(result, supported ? 1 : 0);
}

// A texture value as an integer, the way the texture table reads it.
int64_t TextureNumber(const RValue& v) {
    switch (KindOf(v)) {
        // Infinities and NaN become -1 before the cast, which is undefined for them; 3.7 becomes
        // 3.
        case KIND_REAL: return static_cast<int64_t>(std::trunc(std::isfinite(v.val) ? v.val : -1.0));
        case KIND_INT32: return v.v32;
        default: return v.v64;
    }
}

DeviceTexture* Resolve(const RValue& v, bool* unchanged) {
    *unchanged = false;
    if (Shader_Host() == nullptr || Shader_Host()->resolveTexture == nullptr) return nullptr;
    return Shader_Host()->resolveTexture(TextureNumber(v), unchanged);
}

QUILL_SHADER_BUILTIN(F_TextureSetStage) {
    SetReal(result, -1);
    if (argc != 2) {
        Error_ReportNonFatal("texture_set_stage: Illegal argument count");
        return;
    }
    if (!IsReal(args[0]) || !IsTextureValue(args[1])) {
        Error_ReportNonFatal("Illegal argument type");
        return;
    }
    const int32_t stage = Trunc(args[0].val);
    // Stages 0 to 8 pass. Others, including the INT32_MIN that Trunc gives for NaN, return without
    // a report.
    if (stage < 0 || stage > 8) return;
    bool unchanged = false;
    DeviceTexture* texture = Resolve(args[1], &unchanged);
    // Tested before the flush, so a call that changes nothing does not break up the batch. A null
    // texture with unchanged false still goes on to the device call.
    if (unchanged) return;
    // Vertices already batched must be drawn with the texture they were queued under, so this
    // precedes the bind.
    Flush();
    GR_D3D_SetTexture(stage, texture);
}

// texture_get_texel_width and _height: 1 / the device texture's side.
void TexelSize(RValue& result, int32_t argc, RValue* args, bool width) {
    // The default of 1 also covers a wrong count, a wrong kind and a value that resolves to no
    // texture, all without a report.
    SetReal(result, 1);
    if (argc != 1 || !IsTextureValue(args[0])) return;
    bool unchanged = false;
    const DeviceTexture* texture = Resolve(args[0], &unchanged);
    if (texture == nullptr) return;
    // The cast makes this a floating-point division: a side of 256 gives 0.00390625.
    SetReal(result, 1.0 / static_cast<double>(width ? texture->Width() : texture->Height()));
}

QUILL_SHADER_BUILTIN(F_TextureGetTexelWidth) { TexelSize(result, argc, args, true); }
QUILL_SHADER_BUILTIN(F_TextureGetTexelHeight) { TexelSize(result, argc, args, false); }

struct ShaderRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
// An argCount of -1 marks the two setters that take a varying number of arguments; SetValues
// checks their count itself.
constexpr ShaderRecord kShaderFunctions[] = {
    {"shader_set", F_ShaderSet, 1},
    {"shader_reset", F_ShaderReset, 0},
    {"shader_is_compiled", F_ShaderIsCompiled, 1},
    {"shader_get_uniform", F_ShaderGetUniform, 2},
    {"shader_get_sampler_index", F_ShaderGetSamplerIndex, 2},
    {"shader_set_uniform_i", F_ShaderSetUniformI, -1},
    {"shader_set_uniform_f", F_ShaderSetUniformF, -1},
    {"shader_set_uniform_i_array", F_ShaderSetUniformIArray, 2},
    {"shader_set_uniform_f_array", F_ShaderSetUniformFArray, 2},
    {"shader_set_uniform_matrix", F_ShaderSetUniformMatrix, 1},
    {"shader_set_uniform_matrix_array", F_ShaderSetUniformMatrixArray, 2},
    {"shaders_are_supported", F_ShadersAreSupported, 0},
    {"texture_set_stage", F_TextureSetStage, 2},
    {"texture_get_texel_width", F_TextureGetTexelWidth, 1},
    {"texture_get_texel_height", F_TextureGetTexelHeight, 1},
};
// Adding or removing a row stops the build until this number is changed with it.
static_assert(sizeof kShaderFunctions / sizeof kShaderFunctions[0] == 15);

}  // namespace

// The names are string literals and the functions have static lifetime, so the pointers handed
// over stay valid for the whole run.
void Shader_InitFunctions() {
    for (const ShaderRecord& r : kShaderFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
