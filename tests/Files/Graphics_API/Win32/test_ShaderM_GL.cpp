// Shaders on the real gl back end under Xvfb: this build compiles no HLSL,
// so the device offers no shader version, a shader's compile fails with the
// device's reason as its error text, and drawing goes on without it.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Window/Xvfb.h"
#include "support/GlDevice.h"

namespace {

TEST(ShaderGL, NoHlslCompilerMeansNoShaderSupportAndAFailedCompileWithTheReason) {
    ASSERT_TRUE(support::OpenGlDevice(32, 32));
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    EXPECT_EQ(caps.vertexShaderVersion, 0u);
    EXPECT_EQ(caps.pixelShaderVersion, 0u);
    EXPECT_FALSE(GR_D3D_ShadersSupported());

    Shader fields;
    fields.name = "shd_gl";
    fields.sources[4] = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    fields.sources[5] = "float4 main() : COLOR { return 1; }";
    Shader* s = Shader_Create(fields);
    EXPECT_FALSE(Shader_Compile(s));
    EXPECT_STREQ(s->ErrorText(), "HLSL shaders cannot be compiled by this build");
    EXPECT_EQ(s->failedStage, SHADER_STAGE_VERTEX);
    EXPECT_EQ(s->program, nullptr);
    EXPECT_EQ(Shader_FindUniform(s, "ql_Matrices"), -1);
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
