// A shader in a game the asset writer writes, drawn by the data-file program
// under a private framebuffer Xvfb with llvmpipe: the block carries one SHDR
// entry (a D3D9-style HLSL pair whose pixel stage swaps the colour's
// channels) and a room whose object's Draw event, in byte code, sets the
// shader, draws a rectangle, resets it and draws a second rectangle with the
// device's own shader. The screen Xvfb keeps in its -fbdir file must show the
// same picture as the same block started in this process and read back from
// the device, and the shaded area the colour the pixel stage makes.
//
// Frames are written as shaders_program_*.png in the working folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Graphics/ProgramWindow.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Run/Run_Main.h"
#include "Platform/Graphics/Graphics.h"
#include "ShaderChunk.h"
#include "Window/Xvfb.h"
#include "support/Png.h"

namespace {

constexpr int32_t W = 160, H = 120;

// Kind 1, as the written entry says: ql_Matrices arrive transposed, so the
// position goes on the left of the world x view x projection.
const char* kVs = R"(
float4x4 ql_Matrices[5];
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0) {
    VSOut o;
    o.pos = mul(pos, ql_Matrices[4]);
    o.col = col;
    return o;
}
)";
// Red, green, blue become green, blue, red.
const char* kPs = "float4 main(float4 col : COLOR0) : COLOR0 { return float4(col.g, col.b, col.r, 1); }";

// Script colours are 0x00BBGGRR: red 200, green 100, blue 50.
constexpr int32_t kDrawColour = 0x3264C8;
constexpr int32_t kRoomColour = 0x102030;
// The device words (0x??RRGGBB): the room, the unshaded rectangle, the
// shaded one (100, 50, 200).
constexpr uint32_t kRoomPixel = 0x302010, kPlainPixel = 0xC86432, kShadedPixel = 0x6432C8;

// shader_set(0); draw_set_colour(c); draw_rectangle(20, 20, 80, 60, false);
// shader_reset(); draw_rectangle(100, 20, 140, 100, false)
// (arguments pushed last first).
std::string DrawCode() {
    std::ostringstream s;
    const auto push = [&s](double v) { s << "push.d " << v << "\nconv.d.v\n"; };
    const auto rect = [&](double x1, double y1, double x2, double y2) {
        push(0);
        push(y2);
        push(x2);
        push(y1);
        push(x1);
        s << "call.i draw_rectangle 5\npopz.v\n";
    };
    push(0);
    s << "call.i shader_set 1\npopz.v\n";
    push(kDrawColour);
    s << "call.i draw_set_colour 1\npopz.v\n";
    rect(20, 20, 80, 60);
    s << "call.i shader_reset 0\npopz.v\n";
    rect(100, 20, 140, 100);
    s << "exit.i\n";
    return s.str();
}

assetwriter::AssetWriter Game() {
    assetwriter::AssetWriter w;
    w.header().projectName = "ShaderProgram";
    w.header().displayName = "Shader program check";
    w.header().windowWidth = W;
    w.header().windowHeight = H;
    std::array<std::optional<std::string>, 8> sources{};
    sources[4] = kVs;
    sources[5] = kPs;
    assetwriter::SetShaderChunk(
        w, {assetwriter::Shader{.name = "shd_swap",
                                .kind = 1,
                                .sources = sources,
                                .attributes = {"in_Position", "in_Colour", "in_TextureCoord"}}});
    w.AddObject({.name = "obj_shaded", .events = {{.type = EVENT_DRAW, .subtype = 0, .codeIndex = 0}}});
    assetwriter::Room room{.name = "rm_shaded", .width = W, .height = H, .speed = 30};
    room.colour = kRoomColour;
    room.instances = {{.x = 0, .y = 0, .object = 0}};
    w.AddRoom(room);
    w.AddCode({.name = "obj_shaded_Draw_0", .text = DrawCode()});
    return w;
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& rgb) {
    std::vector<uint32_t> px(rgb.size() / 3);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return px;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

// Pixel by pixel within one per channel; the first few misses said.
::testing::AssertionResult Close(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
    if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes differ";
    int misses = 0;
    std::ostringstream why;
    for (size_t i = 0; i < got.size(); ++i) {
        if (Near(got[i], want[i])) continue;
        if (misses++ < 5)
            why << " (" << i % W << "," << i / W << "): " << std::hex << (got[i] & 0xFFFFFF) << " vs "
                << (want[i] & 0xFFFFFF) << std::dec;
    }
    if (misses == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << misses << " pixels differ:" << why.str();
}

// The picture's parts: the shaded rectangle's inside, the unshaded one's, the
// room around them.
void ExpectParts(const std::vector<uint32_t>& px, const char* where) {
    const auto at = [&](int x, int y) { return px[size_t(y) * W + size_t(x)] & 0xFFFFFF; };
    for (const auto& [x, y] : {std::pair{22, 22}, {50, 40}, {78, 58}})
        EXPECT_PRED2(Near, at(x, y), kShadedPixel) << where << " shaded at " << x << "," << y << ": " << std::hex
                                                   << at(x, y);
    for (const auto& [x, y] : {std::pair{102, 22}, {120, 60}, {138, 98}})
        EXPECT_PRED2(Near, at(x, y), kPlainPixel) << where << " plain at " << x << "," << y << ": " << std::hex
                                                  << at(x, y);
    for (const auto& [x, y] : {std::pair{5, 5}, {50, 90}, {155, 115}})
        EXPECT_PRED2(Near, at(x, y), kRoomPixel) << where << " room at " << x << "," << y << ": " << std::hex
                                                 << at(x, y);
}

TEST(ShaderProgramGL, TheDataFileProgramShowsTheShadedPictureTheDeviceReadsBackInProcess) {
    char pattern[] = "/tmp/quill-shaderprog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;

    // In this process: the byte code runs (an empty compiled table).
    static const ZZNameFunction kNone{};
    ASSERT_TRUE(realboot::Boot(Game().Build(), &kNone, 0)) << miniworld::g_Log;
    Run_TestRunFrames(1);
    int32_t w = W, h = H;
    std::vector<uint32_t> want;
    const bool read = Graphics_ReadBackBuffer(0, 0, &w, &h, &want);
    const std::string log = miniworld::g_Log;
    realboot::Shutdown();
    ASSERT_TRUE(read) << log;
    ASSERT_EQ(want.size(), size_t(W) * H);
    support::WriteFramePng("shaders_program_inprocess.png", want, W, H);
    ExpectParts(want, "in process");

    // The program on the same block, its screen from Xvfb's framebuffer file.
    const std::string game = dir + "/shaded.win";
    Game().WriteFile(game);
    std::vector<uint8_t> rgb;
    {
        programwindow::Program program(game, dir + "/log");
        const bool shown = program.WaitForWindow("Shader program check");
        // Some frames after the first: the picture is the same every frame.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        if (shown) rgb = program.Screen(0, 0, W, H, dir + "/screen.raw");
        ASSERT_TRUE(shown) << program.Log();
        ASSERT_EQ(rgb.size(), size_t(W) * H * 3) << program.Log();
    }
    const std::vector<uint32_t> got = Words(rgb);
    support::WriteFramePng("shaders_program_screen.png", got, W, H);
    ExpectParts(got, "on the screen");
    EXPECT_TRUE(Close(got, want));
    std::filesystem::remove_all(dir);
    XvfbEnvironment::ExpectNoGlErrors();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment("1024x768x24", true));
    return RUN_ALL_TESTS();
}
