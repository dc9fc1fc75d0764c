// The gl back end's HLSL translator: a Direct3D 9 style vertex or pixel
// shader (vs_3_0 / ps_3_0 source text, entry point "main") made into GLSL
// 3.30 core, with the constant table Direct3D 9's compiler gives it.
//
// glslang's HLSL front end (DX9-compatible mode: sampler2D, tex2D, COLOR and
// POSITION semantics) makes SPIR-V of the stage; SPIRV-Cross reflects it and
// writes GLSL. Only this library sees their headers.
//
// The GLSL keeps the translated entry point as qlgl_main and ends with a main
// of ours around it:
// - vertex: the output of semantic POSITION (or SV_Position) becomes
//   gl_Position as the device's own shader makes it: y turned over, the
//   half-pixel move by the uniform vec2 qlgl_Pixel (2 / viewport size), and,
//   when the GL side defines QLGL_FIX_DEPTH to 1, D3D's depth 0..w mapped to
//   GL's -w..w. Vertex inputs sit at the attribute locations of
//   Graphics_AttributeLocation by their semantics; the outputs the pixel
//   stage reads are named qlv_<SEMANTIC><index> (COLOR0, TEXCOORD3, ...), so
//   the two stages meet by semantic as on Direct3D 9.
// - pixel: the inputs are named by semantic the same way; after the
//   translated main the alpha test runs (uniform int qlgl_AlphaFunc, D3D9's
//   compare numbers 1-8, 0 off; uniform float qlgl_AlphaRef 0-255) on the
//   colour output 0, which is also written as the second source colour of
//   dual-source blending when it is the only output.
//
// Constants: every top-level uniform lives in one struct uniform (qlgl_VC in
// the vertex stage, qlgl_PC in the pixel stage), so GL names a member
// "qlgl_VC.<name>" ("...[0]" for an array). The table gives each the
// Direct3D 9 float registers it takes: in declaration order, each starting a
// new register (an explicit register(cN) kept, the others placed around it);
// a matrix takes one register per column (column_major, HLSL's default) or
// per row (row_major); every array element at least one. Samplers take their
// register(sN), else the lowest free one in order.
//
// glslang parses each text in a child process of its own (its parser is not
// hardened against every malformed text): a crash or a hang there is the
// stage's failure with a message, never the program's end.
//
// Thread: any, one translation at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hlsl {

enum class Stage { Vertex, Pixel };
enum class Base { Float, Int, Bool, Sampler, Other };

struct Constant {
    std::string name;      // as declared
    std::string glslName;  // the GL uniform's name ("qlgl_VC.name"); empty for samplers: name
    Base base = Base::Float;
    uint32_t registerIndex = 0, registerCount = 0;
    uint32_t rows = 1, columns = 1, elements = 1;  // HLSL's rows and columns; elements 1 for a non-array
    bool matrix = false;
    // A matrix's registers hold its HLSL rows (row_major) rather than its
    // columns.
    bool rowMajor = false;
};

struct Result {
    bool ok = false;
    // glslang's log (a warning fails the stage too), SPIRV-Cross's error, or
    // our own reason; empty when ok.
    std::string messages;
    std::string glsl;                 // "#version 330\n" first
    std::vector<Constant> constants;  // the uniforms in declaration order, then the samplers
    // Registers of the float set the stage's constants take (the highest end).
    uint32_t registersUsed = 0;
};

// Translates length bytes of HLSL text (a zero byte before length ends it).
// Never throws; every failure is a Result with ok false and messages.
Result Translate(Stage stage, const char* text, size_t length);

// The D3D9 usage and index of a semantic ("TEXCOORD2" -> 5, 2; "SV_Position"
// -> 0, 0); false for a name that is no vertex-declaration usage.
bool SemanticUsage(const std::string& semantic, uint8_t* usage, uint8_t* index);

}  // namespace hlsl
