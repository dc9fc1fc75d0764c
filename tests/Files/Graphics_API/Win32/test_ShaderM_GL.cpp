// Shaders on the real gl back end under Xvfb: the device offers shader
// version 3.0, a Direct3D 9 style pair compiles into a program with its
// uniform table, and a failed compile keeps the compiler's text. (What the
// shaders draw: tests/Platform/Graphics/test_Shaders_GL.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"

namespace {

TEST(ShaderGL, ShadersCompileWithTheirUniformTableAndAFailedCompileKeepsTheCompilersText) {
    ASSERT_TRUE(support::OpenGlDevice(32, 32));
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    EXPECT_EQ(caps.vertexShaderVersion, 0xFFFE0300u);
    EXPECT_EQ(caps.pixelShaderVersion, 0xFFFF0300u);
    EXPECT_TRUE(GR_D3D_ShadersSupported());

    Shader fields;
    fields.name = "shd_gl";
    fields.sources[4] = "float4x4 ql_Matrices[5];\n"
                        "float4 main(float4 p : POSITION) : POSITION { return mul(ql_Matrices[4], p); }";
    fields.sources[5] = "float4 tint;\nfloat4 main() : COLOR { return tint; }";
    Shader* s = Shader_Create(fields);
    EXPECT_TRUE(Shader_Compile(s)) << s->ErrorText();
    EXPECT_EQ(s->ErrorText(), nullptr);
    ASSERT_NE(s->program, nullptr);
    EXPECT_EQ(Shader_FindUniform(s, "ql_Matrices"), 0);
    EXPECT_EQ(Shader_FindUniform(s, "tint"), 1);
    EXPECT_EQ(s->program->uniforms[0].registerCount, 20u);
    EXPECT_EQ(s->program->uniforms[1].stage, SHADER_STAGE_PIXEL);

    fields.name = "shd_gl_bad";
    fields.sources[4] = "float4 main(float4 p : POSITION) : POSITION { return p }";
    Shader* bad = Shader_Create(fields);
    EXPECT_FALSE(Shader_Compile(bad));
    ASSERT_NE(bad->ErrorText(), nullptr);
    EXPECT_NE(std::string(bad->ErrorText()).find("ERROR"), std::string::npos) << bad->ErrorText();
    EXPECT_EQ(bad->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_EQ(bad->program, nullptr);
    Shader_FreeAll();
    GR_D3D_Finish();
    GR_Window_Destroy();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);
    return RUN_ALL_TESTS();
}
