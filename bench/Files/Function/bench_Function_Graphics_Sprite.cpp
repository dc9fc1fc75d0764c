// Sprite drawing through the function table, as compiled code calls it by
// callable id with its argument slots (the built-in reads and converts them),
// beside the sprite operation it stands for called directly, in the same run,
// on the recording device (which keeps no vertex bytes here) of the engine
// booted as the program boots it: 10,000 sprites a frame of one page sprite
// inside the view.
//   BM_draw_sprite         draw_sprite by id       beside BM_DrawSimple (CSprite::DrawSimple)
//   BM_draw_sprite_ext     draw_sprite_ext by id   beside BM_DrawSpriteExt (the direct entry)
// Items per second are sprite calls per second.
#include <benchmark/benchmark.h>

#include <initializer_list>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"

namespace {

constexpr int32_t kSprites = 10000, kRoom = 480;

struct Scene {
    bool ok = false;
    miniworld::MiniWorld world;
    TPageEntry entry{};
    int32_t sprite = -1;
    CInstance* self = nullptr;
    int32_t drawSprite = -1, drawSpriteExt = -1;
    std::vector<float> positions;
};

Scene& TheScene() {
    static Scene s;
    static bool made = false;
    if (made) return s;
    made = true;
    assetwriter::AssetWriter w;
    w.AddObject({.name = "obj_caller"});
    w.AddRoom({.name = "rm_bench", .width = kRoom, .height = kRoom, .speed = 30});
    if (!s.world.Start(w)) return s;
    GraphicsFake_KeepVertexBytes(false);
    // One 32 x 32 frame on a page texture, as a loaded sprite holds it.
    std::vector<uint32_t> px(64 * 64, 0xFFFFFFFFu);
    const int32_t page = GR_Texture_CreateFromData(64, 64, px.data(), 64 * 64 * 4);
    s.entry = TPageEntry{0, 0, 32, 32, 0, 0, 32, 32, 32, 32, static_cast<int16_t>(page)};
    s.sprite = Sprite_CreateNew();
    CSprite* sp = Sprite_Data(s.sprite);
    sp->frameCount = 1;
    sp->width = sp->height = 32;
    sp->xOrigin = sp->yOrigin = 16;
    sp->cullRadius = 23;
    sp->pageEntries.push_back(&s.entry);
    s.self = Command_CreateInstance(0, 0, 0);
    if (!Code_Function_Find("draw_sprite", &s.drawSprite) || !Code_Function_Find("draw_sprite_ext", &s.drawSpriteExt))
        return s;
    uint32_t seed = 777;
    for (int32_t i = 0; i < 2 * kSprites; ++i) {
        seed = seed * 1103515245u + 12345u;
        s.positions.push_back(static_cast<float>((seed >> 8) % kRoom));
    }
    s.ok = s.self != nullptr && GR_Texture_Exists(page);
    return s;
}

// The argument slots of a compiled call, all reals.
struct Slots {
    explicit Slots(int32_t n) : values(static_cast<size_t>(n)), pointers(static_cast<size_t>(n)) {
        for (int32_t k = 0; k < n; ++k) {
            values[static_cast<size_t>(k)].kind = KIND_REAL;
            values[static_cast<size_t>(k)].val = 0;
            pointers[static_cast<size_t>(k)] = &values[static_cast<size_t>(k)];
        }
    }
    // The slots' values of one call, in order.
    void Set(std::initializer_list<double> v) {
        size_t k = 0;
        for (double d : v) values[k++].val = d;
    }
    std::vector<RValue> values;
    std::vector<RValue*> pointers;
};

template <typename F>
void Frames(benchmark::State& state, F draw) {
    Scene& s = TheScene();
    if (!s.ok) {
        state.SkipWithError("the engine did not start");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        for (int32_t i = 0; i < kSprites; ++i) draw(s, s.positions[2 * size_t(i)], s.positions[2 * size_t(i) + 1]);
        GraphicsFlush();
        End_Frame(false);
        Graphics_ClearRecording();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_draw_sprite(benchmark::State& state) {
    Slots a(4);
    RValue result;
    Frames(state, [&](Scene& s, float x, float y) {
        a.Set({double(s.sprite), -1, x, y});
        ZZCallBuiltin(s.self, s.self, &result, 4, s.drawSprite, a.pointers.data());
    });
}

void BM_DrawSimple(benchmark::State& state) {
    Frames(state, [](Scene& s, float x, float y) { Sprite_Data(s.sprite)->DrawSimple(0, x, y); });
}

void BM_draw_sprite_ext(benchmark::State& state) {
    Slots a(9);
    RValue result;
    Frames(state, [&](Scene& s, float x, float y) {
        a.Set({double(s.sprite), -1, x, y, 1.5, 1.5, 15, 0x80FF80, 0.5});
        ZZCallBuiltin(s.self, s.self, &result, 9, s.drawSpriteExt, a.pointers.data());
    });
}

void BM_DrawSpriteExt(benchmark::State& state) {
    Frames(state, [](Scene& s, float x, float y) {
        DrawSpriteExt(s.self, s.sprite, -1, x, y, 1.5f, 1.5f, 15, 0x80FF80, 0.5f);
    });
}

}  // namespace

BENCHMARK(BM_draw_sprite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSimple)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_draw_sprite_ext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawSpriteExt)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engine's own shutdown, while the scene's page entry still lives.
    TheScene().world.Stop();
    return 0;
}
