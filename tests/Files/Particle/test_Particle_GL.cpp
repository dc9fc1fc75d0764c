// Particles drawn by the room renderer on the gl back end under a private
// Xvfb with llvmpipe: the game of ParticleGame.h with instances at depths 10,
// 0 and -10, and a room creation code (a C++ code slot) that seeds the
// generator and makes two systems at depths 5 and -5 holding normal and
// additive disks, turned lines and particles of an animated stretched sprite
// type, the second system moved by its position and drawn newest first.
// After some frames the back buffer read from the device equals the picture
// particle_draw_model.py paints from the particles' state (read through the
// module) over PIL's decode of the pack's shapes, within 2 per channel.
//
// The frames are written as particle_gl_actual.png and
// particle_gl_expected.png in the working folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RealBoot.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Run/Run_Command.h"
#include "ParticleGame.h"
#include "ParticlePython.h"
#include "Platform/Graphics/Graphics.h"
#include "Window/Xvfb.h"
#include "support/Png.h"

namespace particletest {
namespace {

// The frame size is used for the game, the read-back, the model and the PNGs alike, so the byte
// counts checked below (320 * 240 * 3 = 230400) follow from these two.
constexpr int32_t W = 320, H = 240;
// Red is in the low byte: 0x28 = 40 red, 0x1E = 30 green, 0x3C = 60 blue. The pixels read back
// have red in bits 16 to 23 instead, so the two orders must not be mixed.
constexpr uint32_t kRoomColour = 0x3C1E28;
constexpr int32_t kRunFrames = 25;
constexpr float kInstanceScale = 4;

// Instance n is of object n; the room code gives it frame n + 1.
const std::vector<PlacedInstance> kInstances = {{100, 80, 10, 0}, {160, 120, 0, 0}, {220, 160, -10, 0}};

// The types the room code makes, by id.
enum { kDisk, kAddDisk, kLine, kSprite, kTypeCount };

// Runs inside the game as the room's creation code, so it can only reach the instances by looking
// them up. The counts the test expects at the end (5 sprite particles, 3 turned lines) come from
// the numbers created here.
void MakeScene(CInstance*, CInstance*) {
    // A fixed seed makes births repeat from run to run, which keeps the checks on sprite frames
    // and turned lines steady. The picture comparison itself reads the particles' state back.
    Random_SetSeed(4711);
    for (size_t n = 0; n < kInstances.size(); ++n) {
        // The search is limited to object n, of which the room holds one instance, so it finds
        // instance n. SceneJson repeats the same lookup.
        CInstance* i = Command_InstanceNearest(float(kInstances[n].x), float(kInstances[n].y), int32_t(n));
        if (i == nullptr) continue;
        // With the animation stopped, the frame set on the next line is still the one shown after
        // all the frames have run.
        i->imageSpeed = 0;
        i->imageIndex = float(n + 1);
        i->SetImageXScale(kInstanceScale);
        i->SetImageYScale(kInstanceScale);
    }
    // The order of creation must match the enum of type ids, since SceneJson walks ids 0 to
    // kTypeCount - 1 and the test picks out particles by kSprite and kLine.
    const int32_t disk = ParticleType_Create(), add = ParticleType_Create(), line = ParticleType_Create(),
                  sprite = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    ParticleType_Size(disk, 0.5f, 0.8f, 0, 0);
    ParticleType_Color1(disk, 0x2080F0);
    ParticleType_Alpha1(disk, 0.75f);
    ParticleType_Speed(disk, 0.2f, 0.6f, 0, 0);
    ParticleType_Direction(disk, 0, 360, 0, 0);
    // A life of 1000 far outlasts the 25 frames run. The shortest life of any type here is 30, so
    // no particle is lost before the picture is taken.
    ParticleType_Life(disk, 1000, 1000);

    ParticleType_Shape(add, 1);
    ParticleType_Size(add, 0.4f, 0.7f, 0, 0);
    ParticleType_Color1(add, 0xF06020);
    ParticleType_Alpha1(add, 0.6f);
    ParticleType_Blend(add, true);
    ParticleType_Speed(add, 0.3f, 0.8f, 0, 0);
    ParticleType_Direction(add, 0, 360, 0, 0);
    ParticleType_Life(add, 1000, 1000);

    ParticleType_Shape(line, 3);
    ParticleType_Size(line, 0.8f, 0.8f, 0, 0);
    ParticleType_Scale(line, 1.2f, 1);
    // Angles start at 15 or more and grow by 0.7 an update, so every line is visibly turned and
    // passes the test's limit of 1 degree.
    ParticleType_Orientation(line, 15, 165, 0.7f, 0, false);
    ParticleType_Color2(line, 0x40F040, 0xF0F0F0);
    ParticleType_Alpha2(line, 1, 0.5f);
    ParticleType_Life(line, 60, 90);

    ParticleType_Sprite(sprite, 0, true, true, false);
    ParticleType_Scale(sprite, 3, 2);
    ParticleType_Color1(sprite, 0xA0FFFF);
    ParticleType_Alpha1(sprite, 0.85f);
    // Lives drawn from 30 to 60 with a stretched animation put particles of the same age on
    // different frames, which the test checks for.
    ParticleType_Life(sprite, 30, 60);

    const int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create();
    // The depths 5 and -5 fall between the instances' 10, 0 and -10, so a system drawn at the
    // wrong place in the order shows up where it overlaps an instance.
    ParticleSystem_Depth(a, 5);
    ParticleSystem_CreateParticles(a, 110, 90, disk, 4);
    ParticleSystem_CreateParticles(a, 150, 110, add, 4);
    ParticleSystem_CreateParticles(a, 60, 170, sprite, 1);
    ParticleSystem_CreateParticles(a, 60, 200, sprite, 1);
    ParticleSystem_Depth(b, -5);
    ParticleSystem_Position(b, 24, -16);
    ParticleSystem_DrawOrder(b, false);
    ParticleSystem_CreateParticles(b, 180, 150, line, 3);
    ParticleSystem_CreateParticles(b, 200, 170, add, 2);
    for (int32_t x : {40, 70, 100}) ParticleSystem_CreateParticles(b, float(x), 60, sprite, 1);
}

std::string Num(double v) {
    char buf[40];
    // Nine significant digits are enough to give a float back exactly, so the model starts from
    // the same values as the module.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}
const char* Bool(bool b) { return b ? "true" : "false"; }

// The scene the model paints: the page, the pack, the instances as drawn,
// the types and the systems' particles as they are now.
std::string SceneJson(const std::string& page, const std::string& pack) {
    // The paths are put between quotes without escaping, so they must hold no quote or backslash.
    // The shift by 16 needs no mask because the colour has only 24 bits.
    std::string s = "{\"width\": " + std::to_string(W) + ", \"height\": " + std::to_string(H) + ", \"colour\": [" +
                    std::to_string(kRoomColour & 0xFF) + ", " + std::to_string(kRoomColour >> 8 & 0xFF) + ", " +
                    std::to_string(kRoomColour >> 16) + "], \"page\": \"" + page + "\", \"pack\": \"" + pack +
                    "\", \"origin\": [" + std::to_string(kOriginX) + ", " + std::to_string(kOriginY) +
                    "], \"frames\": [";
    // Each frame is x, y, width and height on the page: the frames lie side by side along the top,
    // so frame 2 starts at 2 * kFrameW.
    for (int f = 0; f < kFrames; ++f)
        s += std::string(f ? ", " : "") + "[" + std::to_string(f * kFrameW) + ", 0, " + std::to_string(kFrameW) + ", " +
             std::to_string(kFrameH) + "]";
    s += "], \"instances\": [";
    for (size_t n = 0; n < kInstances.size(); ++n) {
        const CInstance* i = Command_InstanceNearest(float(kInstances[n].x), float(kInstances[n].y), int32_t(n));
        if (i == nullptr) continue;
        // Scale, position and frame come from the live instance, but the depth is taken from the
        // placement table.
        s += std::string(n ? ", " : "") + "{\"x\": " + Num(i->x) + ", \"y\": " + Num(i->y) +
             ", \"xscale\": " + Num(i->imageXScale) + ", \"yscale\": " + Num(i->imageYScale) +
             ", \"frame\": " + std::to_string(int32_t(std::floor(i->imageIndex))) +
             ", \"depth\": " + std::to_string(kInstances[n].depth) + "}";
    }
    s += "], \"types\": [";
    // A type that is gone is written as null rather than left out, so that a particle's type
    // number still finds its entry by position.
    for (int32_t id = 0; id < kTypeCount; ++id) {
        const CParticleType* t = ParticleType_Get(id);
        s += std::string(id ? ", " : "");
        if (t == nullptr) {
            s += "null";
            continue;
        }
        // The sprite entry is a flag, not an id: it says whether the type draws sprite 0, the one
        // sprite the scene uses.
        s += "{\"shape\": " + std::to_string(t->shape) + ", \"sprite\": " + Bool(t->sprite == 0) +
             ", \"animate\": " + Bool(t->animate) + ", \"stretch\": " + Bool(t->stretch) +
             ", \"xscale\": " + Num(t->xscale) + ", \"yscale\": " + Num(t->yscale) +
             ", \"additive\": " + Bool(t->additive) + ", \"relative\": " + Bool(t->orientationRelative) + "}";
    }
    s += "], \"systems\": [";
    // The walk stops at the first id that does not exist, so it relies on the systems having
    // consecutive ids from 0 and none being destroyed.
    for (int32_t id = 0; ParticleSystem_Exists(id); ++id) {
        const CParticleSystem* sys = ParticleSystem_Get(id);
        s += std::string(id ? ", " : "") + "{\"depth\": " + Num(sys->depth) + ", \"x\": " + Num(sys->x) +
             ", \"y\": " + Num(sys->y) + ", \"old_to_new\": " + Bool(sys->oldToNew) + ", \"particles\": [";
        bool first = true;
        // Particles are written in the order they are stored; old_to_new tells the model which way
        // to paint them.
        for (const CParticle& p : sys->particles) {
            s += std::string(first ? "" : ", ") + "{\"type\": " + std::to_string(p.type) +
                 ", \"age\": " + std::to_string(p.age) + ", \"life\": " + std::to_string(p.life) +
                 ", \"x\": " + Num(p.x) + ", \"y\": " + Num(p.y) + ", \"direction\": " + Num(p.direction) +
                 ", \"angle\": " + Num(p.angle) + ", \"size\": " + Num(p.size) +
                 ", \"colour\": " + std::to_string(p.colour) + ", \"alpha\": " + Num(p.alpha) +
                 ", \"image\": " + std::to_string(p.image) + "}";
            first = false;
        }
        s += "]}";
    }
    return s + "]}";
}

void WriteFile(const std::string& path, const void* data, size_t size) {
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // file is complete before the Python model opens it.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data), std::streamsize(size));
}

// RGB rows as an opaque PNG beside the test, for a person to look at.
void WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb) {
    // Three bytes make one word with red in bits 16 to 23, so the input must hold W * H * 3 bytes
    // to fill the picture.
    std::vector<uint32_t> words(rgb.size() / 3);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    EXPECT_TRUE(support::WriteFramePng(path, words, W, H)) << path;
}

TEST(ParticleGLTest, ARoomOfInstancesAndSystemsEqualsTheModelOfItsQuads) {
    // The code slots are cleared and filled before Boot, so the creation code is in place when the
    // room starts.
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Code[kRoomCode] = MakeScene;
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quill-particlegl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    ASSERT_TRUE(realboot::Boot(Game(W, H, kRoomColour, kInstances).Build())) << miniworld::g_Log;
    ASSERT_EQ(Run_TestRunFrames(kRunFrames), kRunFrames);
    int32_t w = W, h = H;
    std::vector<uint32_t> px;
    // The result is kept and only asserted after Shutdown, so a failed read still closes the game
    // first.
    const bool read = Graphics_ReadBackBuffer(0, 0, &w, &h, &px);
    size_t packSize = 0;
    const uint8_t* pack = GR_BuiltinTexturePack(&packSize);
    ASSERT_NE(pack, nullptr);
    const std::vector<uint8_t> page = PagePng();
    WriteFile(dir + "/pack.bin", pack, packSize);
    WriteFile(dir + "/page.png", page.data(), page.size());
    // The state must be taken before Shutdown and with no further frame run after the read, or it
    // would no longer belong to the pixels in px.
    const std::string scene = SceneJson(dir + "/page.png", dir + "/pack.bin");
    // What the scene holds, so the picture shows every kind of particle.
    int32_t sprites = 0, frames = 0, turned = 0;
    for (int32_t id = 0; ParticleSystem_Exists(id); ++id)
        for (const CParticle& p : ParticleSystem_Get(id)->particles) {
            // Each sprite frame seen sets one bit. With four frames and an age of 25, a life of 30
            // gives 25 * 4 / 30 = 3 and a life of 60 gives 1, so bits 3 and 1 are set.
            if (p.type == kSprite) ++sprites, frames |= 1 << (p.age * kFrames / p.life);
            if (p.type == kLine && std::fabs(p.angle) >= 1) ++turned;
        }
    realboot::Shutdown();
    ASSERT_TRUE(read);
    ASSERT_EQ(px.size(), size_t(W) * H);
    EXPECT_EQ(sprites, 5);
    EXPECT_GE(__builtin_popcount(frames), 2) << "the sprite particles show different frames";
    EXPECT_EQ(turned, 3);

    WriteFile(dir + "/scene.json", scene.data(), scene.size());
    const std::string expected = RunPython("particle_draw_model.py", dir + "/scene.json");
    // The folder is removed once the model has returned and before its output is asserted, so a
    // failing model leaves nothing behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(expected.size(), size_t(W) * H * 3) << "the model did not run";
    std::vector<uint8_t> got(px.size() * 3), want(expected.begin(), expected.end());
    for (size_t i = 0; i < px.size(); ++i)
        got[i * 3] = uint8_t(px[i] >> 16), got[i * 3 + 1] = uint8_t(px[i] >> 8), got[i * 3 + 2] = uint8_t(px[i]);
    WriteRgbPng("particle_gl_actual.png", got);
    WriteRgbPng("particle_gl_expected.png", want);
    int32_t wrong = 0, background = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        // Only the red byte of each pixel gets past the first test, so a pixel counts once and i +
        // 2 stays inside the buffer.
        background += i % 3 == 0 && got[i] == (kRoomColour & 0xFF) && got[i + 1] == (kRoomColour >> 8 & 0xFF) &&
                      got[i + 2] == (kRoomColour >> 16);
        if (std::abs(int(got[i]) - int(want[i])) <= 2) continue;
        // Every difference is counted but only the first eight are printed, so a wholly wrong
        // frame does not flood the log.
        if (++wrong <= 8)
            ADD_FAILURE() << "pixel " << (i / 3) % W << "," << (i / 3) / W << " channel " << i % 3 << " got "
                          << int(got[i]) << " want " << int(want[i]);
    }
    EXPECT_EQ(wrong, 0);
    // Guards against two empty pictures agreeing: at least a tenth of the 76800 pixels must differ
    // from the room colour.
    EXPECT_LT(background, W * H * 9 / 10) << "the frame shows the scene";
}

}  // namespace
}  // namespace particletest

// The environment has to be registered before RUN_ALL_TESTS, which sets it up ahead of the first
// test. GoogleTest takes ownership of it, so it is not deleted here.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());
    return RUN_ALL_TESTS();
}
