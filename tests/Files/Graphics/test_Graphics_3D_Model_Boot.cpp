// 3D models after the program's own start-up (support/MiniWorld.h) on the
// recording device: byte code written by the asset writer's assembler
// builds a cylinder model, saves it, loads it into a second model and draws
// it; the file lands in the save area and model3d_file.py reads it back. The
// texture values of a draw resolve through the texture table start-up fills
// (a page entry of the block binds its page), a missing file is reported,
// and shutdown empties the model table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"
#include "support/Png.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempSaveArea.h"

namespace {

constexpr int kPageW = 64, kPageH = 32;

// Body 0: model 0 gets a closed cylinder of 24 steps and is saved as
// "models/cyl.d3d"; model 1 loads it; the result of the load is returned.
// Body 1: model 1 drawn at (30, 40, 5) with texture argument0; the result of
// loading a missing file is returned.
// Pushes of call arguments, last argument first, each as a value.
std::string Args(std::initializer_list<double> values) {
    std::string t;
    for (double v : values) t += "push.d " + std::to_string(v) + "\nconv.d.v\n";
    return t;
}
std::string Text(const char* text) { return std::string("push.s \"") + text + "\"\nconv.s.v\n"; }

const std::string kBuild =
    "call.i d3d_model_create 0\npopz.v\n" + Args({24, 1, 1, 1, 30, 20, 20, 0, 0, 0, 0}) +
    "call.i d3d_model_cylinder 11\npopz.v\n" + Text("models/cyl.d3d") + Args({0}) +
    "call.i d3d_model_save 2\npopz.v\n"
    "call.i d3d_model_create 0\npopz.v\n" +
    Text("models/cyl.d3d") + Args({1}) + "call.i d3d_model_load 2\nret.v\n";
const std::string kDraw = "push.b.v builtin.argument0\n" + Args({5, 40, 30, 1}) + "call.i d3d_model_draw 5\npopz.v\n" +
                          Text("nothing_here.d3d") + Args({1}) + "call.i d3d_model_load 2\nret.v\n";

class ModelBoot : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(area_.root().empty());
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = "ModelBoot";
        w.AddRoom(miniworld::EmptyRoom());
        std::vector<uint8_t> rgba(kPageW * kPageH * 4, 200);
        w.AddTexture({.flags = 0, .png = support::EncodePng(rgba, kPageW, kPageH)});
        w.AddTexturePageEntry({.x = 16,
                               .y = 8,
                               .width = 32,
                               .height = 16,
                               .cropWidth = 32,
                               .cropHeight = 16,
                               .fullWidth = 32,
                               .fullHeight = 16,
                               .page = 0});
        w.AddCode({.name = "build", .text = kBuild});
        w.AddCode({.name = "draw", .text = kDraw});
        miniworld::g_Link.byteCode = {0, 1};
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        Error_SetReportSink([](const char* text, bool) { ADD_FAILURE() << text; });
    }
    void TearDown() override {
        for (CCode* c : codes_) delete c;
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        world_.Stop();
        Error_SetReportSink(nullptr);
    }
    RValue Run(int32_t index, double argument = 0) {
        CCode* code = Code_NewByteCodeObject(index);
        EXPECT_NE(code, nullptr);
        codes_.push_back(code);
        RValue result;
        result.kind = KIND_UNSET;
        RValue arg;
        arg.kind = KIND_REAL;
        arg.val = argument;
        VM_Execute(code, nullptr, nullptr, &result, nullptr, 1, &arg);
        return result;
    }
    std::string SavedFile() const {
        std::ifstream f(area_.root() + "/ModelBoot/models/cyl.d3d", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
    std::vector<CCode*> codes_;
};

TEST_F(ModelBoot, AScriptBuildsSavesReloadsAndDrawsAModel) {
    const RValue loaded = Run(0);
    ASSERT_EQ(loaded.kind, uint32_t(KIND_REAL)) << miniworld::g_Log;
    EXPECT_EQ(loaded.val, 1);
    // In the save area, as Python reads it: one closed cylinder of 24 steps.
    const std::string file = SavedFile();
    ASSERT_FALSE(file.empty()) << "the file is in the save area";
    EXPECT_EQ(file.substr(0, 8), "100\r\n1\r\n");
    const RunResult read = RunProgramWithInput(
        support::Python(), support::SourceDir() + "/tests/Files/Graphics/model3d_file.py read", file);
    EXPECT_EQ(read.out, "ok\n11 0.0 0.0 0.0 20.0 20.0 30.0 1.0 1.0 1 24\n");
    const C3DModel* m = Model3D_Get(1);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->Commands().size(), 1u);
    EXPECT_EQ(m->SaveText(), file);

    // Drawn untextured, then with the block's page entry and with a value
    // that names no texture.
    Start_Frame();
    const double handle = static_cast<double>(kPageEntryHandleBase);
    struct Draw {
        double texture;
        bool bound;
    } const draws[] = {{-1, false}, {handle, true}, {12345, false}};
    for (const Draw& d : draws) {
        Graphics_ClearRecording();
        miniworld::g_Log.clear();
        const RValue missing = Run(1, d.texture);
        EXPECT_EQ(missing.val, 0) << "a missing file";
        EXPECT_NE(miniworld::g_Log.find("d3d_model_load - unable to find file nothing_here.d3d\n"), std::string::npos)
            << miniworld::g_Log;
        int fromBuffers = 0;
        for (const GraphicsCall& c : Graphics_Recording()) {
            if (c.kind != GraphicsCall::kDraw) continue;
            EXPECT_TRUE(c.fromBuffer);
            EXPECT_EQ(c.stride, 36u);
            EXPECT_EQ(c.fvf, 0x152u);
            EXPECT_EQ(c.texture != 0, d.bound) << d.texture;
            ++fromBuffers;
        }
        EXPECT_EQ(fromBuffers, 1) << "one triangle list";
    }
    EXPECT_EQ(m->RecorderCount(), 3);
    EXPECT_EQ(m->Commands().size(), 1u) << "the model is untouched by the failed load";
    // The page entry's recorder keeps the value as given; its coordinates
    // were mapped into the entry's rectangle.
    const GraphicsRecorder* page = m->FirstRecorder()->next;
    EXPECT_EQ(page->textureKey, kPageEntryHandleBase);
    float uMax = 0;
    for (int32_t i = 0; i < page->triangles.count; ++i) uMax = std::max(uMax, page->triangles.vertices[i].u);
    EXPECT_EQ(uMax, 48.0f / kPageW);
}

TEST_F(ModelBoot, ShutdownEmptiesTheTableAndASecondBootStartsAtZero) {
    Run(0);
    ASSERT_NE(Model3D_Get(1), nullptr);
    for (CCode* c : codes_) delete c;
    codes_.clear();
    world_.Stop();
    miniworld::g_Link = miniworld::Link{};
    EXPECT_EQ(Model3D_Get(0), nullptr);
    EXPECT_EQ(Model3D_Get(1), nullptr);
    assetwriter::AssetWriter w;
    w.header().projectName = "ModelBoot";
    w.AddRoom(miniworld::EmptyRoom());
    ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    EXPECT_EQ(Model3D_Create(), 0);
}

}  // namespace
