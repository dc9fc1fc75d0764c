// The particle module in the program's start-up (support/MiniWorld.h): the
// shape textures made in the step logged "Part Create Textures" from the
// built-in pack, the room renderer's three particle hooks drawing the
// systems among the instances by depth, the frame's update after the
// end-step events, and the tables and textures a shutdown and a second boot
// leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Object_Event.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "ParticleFixture.h"

namespace particletest {
namespace {

// Boots small games and checks how particles fit into start-up, the frame and shutdown. A test
// fills the code slots first and then starts the world, because the room's creation code makes its
// systems and types during the start. It then runs frames and reads particle ages, recorded draws
// or live textures. The code slots and the link are globals that outlive a world, so they are
// reset before each test, and stopping the world afterwards also covers a test that left early on
// a failed assertion.
class ParticleBootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    void TearDown() override { world_.Stop(); }
    miniworld::MiniWorld world_;
};

// A shape counts as made when its texture pointer is not null, so this gives 0 before start-up and
// after a shutdown.
int32_t ShapeTexturesMade() {
    int32_t n = 0;
    for (int32_t s = 0; s < kParticleShapeCount; ++s) n += Particle_ShapeTexture(s) != nullptr;
    return n;
}

// Shape textures present when each start-up step was logged.
std::vector<std::pair<std::string, int32_t>> g_Steps;

TEST_F(ParticleBootTest, TheShapeTexturesAreMadeInTheirStartUpStepFromThePackAndTheRendererHooksAreFilled) {
    ASSERT_TRUE(world_.Boot());
    EXPECT_EQ(ShapeTexturesMade(), 0);
    g_Steps.clear();
    // The sink is swapped between boot and start so that it sees the start-up steps. It still
    // passes the text to CaptureLog, which keeps g_Log filled for failure messages, and it samples
    // the texture count at the moment a line is logged.
    Console_SetDebugSink([](const char* text) {
        miniworld::CaptureLog(text);
        g_Steps.emplace_back(text, ShapeTexturesMade());
    });
    ASSERT_TRUE(world_.Start(Game(320, 240, 0)));
    bool sawStep = false;
    // A step logs its name before doing its work, so the result shows only in the sample taken
    // with the following line. The loop stops one short so that i + 1 stays in range.
    for (size_t i = 0; i + 1 < g_Steps.size(); ++i)
        if (g_Steps[i].first == "Part Create Textures\n") {
            sawStep = true;
            EXPECT_EQ(g_Steps[i].second, 0) << "none before the step";
            EXPECT_EQ(g_Steps[i + 1].second, kParticleShapeCount) << "all after it, before " << g_Steps[i + 1].first;
        }
    EXPECT_TRUE(sawStep) << miniworld::g_Log;
    // Shape s is entry s + 1 of the pack: 64 x 64 DXT5 blocks after the DDS
    // header, uploaded as they are.
    size_t size = 0;
    const uint8_t* pack = GR_BuiltinTexturePack(&size);
    ASSERT_NE(pack, nullptr);
    for (int32_t s = 0; s < kParticleShapeCount; ++s) {
        GraphicsFakeTexture t;
        ASSERT_TRUE(GraphicsFake_Texture(ShapeHandle(s), &t)) << s;
        EXPECT_EQ(t.width, 64);
        EXPECT_EQ(t.height, 64);
        int32_t entry[2];
        // The pack's table starts at byte 4 with 8 bytes an entry, a size and then an offset, so
        // shape 0 reads its pair at byte 12. The copy avoids reading integers through an unaligned
        // pointer.
        std::memcpy(entry, pack + 4 + 8 * (s + 1), 8);
        // DXT5 stores a 4 x 4 block in 16 bytes, so 64 x 64 pixels are 16 * 16 * 16 = 4096 bytes,
        // after a DDS header of 128.
        ASSERT_GE(entry[0], 128 + 4096);
        ASSERT_GE(t.level0.size(), 4096u);
        EXPECT_EQ(std::memcmp(t.level0.data(), pack + entry[1] + 128, 4096), 0) << "shape " << s;
    }
    const RoomRendererHooks& h = GR_GetRoomRendererHooks();
    EXPECT_EQ(h.particleMaxDepth, &ParticleSystem_GetMaxDepth);
    EXPECT_EQ(h.particleNextDepth, &ParticleSystem_GetNextDepth);
    EXPECT_EQ(h.particleDrawAtDepth, &ParticleSystem_DrawAtDepth);
}

// Ages read by the begin-step and end-step events, frame by frame.
std::vector<int32_t> g_BeginAges, g_EndAges;
// The code slots are filled with lambdas that capture nothing, so the ids and the ages travel
// between them and the test through globals.
int32_t g_Auto = -1, g_Manual = -1;

TEST_F(ParticleBootTest, TheFrameUpdatesTheAutomaticSystemsOnceAfterTheEndStep) {
    // Slot 0 is kRoomCode, so the two step events take the next ones.
    constexpr int32_t kBegin = 1, kEnd = 2;
    g_BeginAges.clear();
    g_EndAges.clear();
    miniworld::g_Code[kRoomCode] = [](CInstance*, CInstance*) {
        const int32_t t = ParticleType_Create();
        ParticleType_Life(t, 1000, 1000);
        g_Auto = ParticleSystem_Create();
        g_Manual = ParticleSystem_Create();
        ParticleSystem_AutomaticUpdate(g_Manual, false);
        ParticleSystem_CreateParticles(g_Auto, 5, 5, t, 1);
        ParticleSystem_CreateParticles(g_Manual, 5, 5, t, 1);
    };
    miniworld::g_Code[kBegin] = [](CInstance*, CInstance*) { g_BeginAges.push_back(Particles(g_Auto)[0].age); };
    miniworld::g_Code[kEnd] = [](CInstance*, CInstance*) { g_EndAges.push_back(Particles(g_Auto)[0].age); };
    ASSERT_TRUE(world_.Start(Game(320, 240, 0, {},
                                  {{.type = EVENT_STEP, .subtype = 1, .codeIndex = kBegin},
                                   {.type = EVENT_STEP, .subtype = 2, .codeIndex = kEnd}})));
    ASSERT_EQ(world_.Frames(5), 5);
    // Both events of a frame read the same age, so the update falls after the end step: the first
    // frame reads 0 twice, and the fifth reads 4 and leaves the particle at 5.
    EXPECT_EQ(g_BeginAges, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g_EndAges, (std::vector<int32_t>{0, 1, 2, 3, 4})) << "not yet updated at the end step";
    EXPECT_EQ(Particles(g_Auto)[0].age, 5);
    EXPECT_EQ(Particles(g_Manual)[0].age, 0) << "a manual system does not age";
    ParticleSystem_Update(g_Manual);
    EXPECT_EQ(Particles(g_Manual)[0].age, 1);
}

// The frame's draws of the renderer: instances (their sprite page) and the
// systems (one shape each), in drawing order.
TEST_F(ParticleBootTest, TheRoomDrawsEachAutomaticSystemOnceAmongTheInstancesByDepth) {
    // The array is static so that the lambda below can use it without a capture.
    static const struct {
        float depth;
        int32_t shape;
        bool automatic;
    } kSystems[] = {{5, 1, true}, {-5, 2, true}, {4.995f, 3, true}, {5, 4, true}, {0, 5, false}, {-20, 6, true}};
    miniworld::g_Code[kRoomCode] = [](CInstance*, CInstance*) {
        for (const auto& k : kSystems) {
            const int32_t t = ParticleType_Create();
            ParticleType_Shape(t, k.shape);
            const int32_t s = ParticleSystem_Create();
            ParticleSystem_Depth(s, k.depth);
            ParticleSystem_AutomaticDraw(s, k.automatic);
            ParticleSystem_CreateParticles(s, 50, 50, t, 1);
        }
    };
    ASSERT_TRUE(world_.Start(Game(320, 240, 0, {{40, 40, 10, 0}, {60, 40, 0, 0}, {80, 40, -10, 0}})));
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), 5.0f);
    // The lookup gives the next depth strictly below its argument, so the two systems at 5 count
    // as one stop. When nothing lies lower it returns -1e9, which is also the maximum of an empty
    // table.
    EXPECT_EQ(ParticleSystem_GetNextDepth(5), 4.995f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(-5), -20.0f);
    EXPECT_EQ(ParticleSystem_GetNextDepth(-20), -1e9f);
    Graphics_ClearRecording();
    ASSERT_EQ(world_.Frames(1), 1);
    // The system at 4.995 comes after both at 5, so depths are compared as fractions and not
    // rounded to whole numbers. Shape 5 is missing because automatic drawing is off for it.
    EXPECT_EQ(DrawOrder(), "I40 S1 S4 S3 I60 S2 I80 S6")
        << "depth 10, the systems at 5 in id order, 4.995, depth 0, -5, depth -10, -20; none at 0";
    ParticleSystem_DeleteAll();
    EXPECT_EQ(ParticleSystem_GetMaxDepth(), -1e9f);
}

TEST_F(ParticleBootTest, ShutdownReleasesTheShapeTexturesAndASecondBootFindsBothTablesEmpty) {
    miniworld::g_Code[kRoomCode] = [](CInstance*, CInstance*) {
        const int32_t t = ParticleType_Create();
        ParticleSystem_CreateParticles(ParticleSystem_Create(), 0, 0, t, 3);
    };
    ASSERT_TRUE(world_.Start(Game(320, 240, 0)));
    ASSERT_TRUE(ParticleSystem_Exists(0));
    ASSERT_EQ(ShapeTexturesMade(), kParticleShapeCount);
    // Making them again replaces them without keeping the old ones.
    const int32_t live = GraphicsFake_LiveTextures();
    // The live count has to stay equal; a second set that left the first one behind would raise it
    // by kParticleShapeCount.
    Particle_InitShapeTextures();
    EXPECT_EQ(GraphicsFake_LiveTextures(), live);
    std::vector<uint64_t> handles;
    // The handles are saved before the shutdown, since afterwards the shapes have no textures to
    // read them from. They are then matched against the release calls and the device's texture
    // list.
    for (int32_t s = 0; s < kParticleShapeCount; ++s) handles.push_back(ShapeHandle(s));
    Graphics_ClearRecording();
    Particle_Shutdown();
    EXPECT_EQ(GraphicsFake_LiveTextures(), live - kParticleShapeCount);
    EXPECT_EQ(ShapeTexturesMade(), 0);
    EXPECT_FALSE(ParticleSystem_Exists(0));
    EXPECT_FALSE(ParticleType_Exists(0));
    int32_t released = 0;
    for (const GraphicsCall& c : Graphics_Recording())
        if (c.kind == GraphicsCall::kReleaseTexture)
            released += std::find(handles.begin(), handles.end(), c.texture) != handles.end();
    EXPECT_EQ(released, kParticleShapeCount);
    for (const DeviceTexture* t = GR_D3D_TextureList(); t != nullptr; t = t->next)
        EXPECT_EQ(std::find(handles.begin(), handles.end(), t->texture), handles.end());
    world_.Stop();
    // Left behind outside any boot, then a boot: the initialisers empty both.
    ParticleType_Create();
    // Both tables now hold an entry at id 0, which the boot below must remove before any game code
    // runs.
    ParticleSystem_Create();
    ASSERT_TRUE(world_.Boot());
    EXPECT_FALSE(ParticleType_Exists(0));
    EXPECT_FALSE(ParticleSystem_Exists(0));
    ASSERT_TRUE(world_.Start(Game(320, 240, 0)));
    EXPECT_EQ(ShapeTexturesMade(), kParticleShapeCount);
    // The code slot is still set, so the second start runs the same creation code. Three particles
    // in system 0, and not six, show that nothing carried over.
    EXPECT_EQ(ParticleSystem_Get(0)->particles.size(), 3u) << "the second game's own system";
    world_.Stop();
    EXPECT_EQ(ShapeTexturesMade(), 0);
}

}  // namespace
}  // namespace particletest
