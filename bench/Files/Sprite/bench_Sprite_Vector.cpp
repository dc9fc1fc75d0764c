// Vector sprite frames of 1,000 pieces (solid squares, two triangles each,
// one display item turned and scaled) through CSprite::DrawVector on the
// recording device (which keeps no vertex bytes here), beside the same
// triangles, transformed once beforehand, sent through GR_AllocVerts
// directly, in the same run. VECTOR_GL in the gl program: wall time under
// llvmpipe, each frame read back so the GPU work is counted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"
#ifdef VECTOR_GL
#include "Platform/Graphics/Graphics.h"
#else
#include "Platform/Graphics/test/GraphicsFake.h"
#endif

namespace {

constexpr int32_t kSize = 256, kPieces = 1000;

struct Setup {
    bool ok = false;
    CSprite sprite;
    std::vector<SVertex> direct;  // the frame's triangles, transformed
};

// 1,000 squares of 6 x 6 pixels (120 twips) on a 40 x 25 grid.
void MakeFrame(CSprite* s) {
    auto* v = new VectorSpriteData();
    VectorItem shape;
    shape.kind = VECTOR_ITEM_SHAPE;
    VectorSubshape sub;
    for (int32_t i = 0; i < kPieces; ++i) {
        VectorFillStyle f;
        f.type = VECTOR_FILL_SOLID;
        f.colour = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
        sub.fills.push_back(f);
        VectorPiece p;
        p.fillStyle = i;
        const float x = float(i % 40) * 120, y = float(i / 40) * 120;
        p.fillVerts = {x, y, x + 100, y, x + 100, y + 100, x, y + 100};
        p.fillTris = {0, 1, 2, 0, 2, 3};
        sub.pieces.push_back(p);
    }
    shape.subshapes.push_back(sub);
    v->items.push_back(shape);
    VectorFrame frame;
    VectorDisplayItem d;
    d.visible = 1;
    Matrix_Identity(&d.matrix);
    frame.items.push_back(d);
    v->header.frameCount = 1;
    v->header.frames.push_back(frame);
    s->vector = v;
    s->kind = SPRITE_KIND_VECTOR;
    s->frameCount = 1;
}

// The sprite's call: origin 0, at (8, 8), scale 0.8, turned 10 degrees.
void DrawCall(const CSprite& s) { s.DrawVector(0, 0, 0, 8, 8, 0.8f, 0.8f, 10, 0xFFFFFF, 1); }

Setup& Scene() {
    static Setup s;
    static bool made = false;
    if (!made) {
        made = true;
        GR_Window_Create(kSize, kSize);
        if (!GR_Window_Exists() || !GR_D3D_Init(kSize, kSize, 0)) return s;
#ifndef VECTOR_GL
        GraphicsFake_KeepVertexBytes(false);
#endif
        GR_SetViewArea(0, 0, kSize, kSize, 0);
        Sprite_SetVectorRenderer(VectorSprite_Render);
        MakeFrame(&s.sprite);
        // The baseline's vertices: what one frame of the sprite emits,
        // captured once through a recording pass of the same code.
        Matrix m, t;
        Matrix_Identity(&m);
        m.m[0] = m.m[5] = 0.05f * 0.8f;
        Matrix_RotationZ(&t, 10);
        Matrix_Multiply(&m, m, t);
        m.m[12] += 8, m.m[13] += 8;
        for (const VectorPiece& p : s.sprite.vector->items[0].subshapes[0].pieces) {
            const uint32_t c = s.sprite.vector->items[0].subshapes[0].fills[size_t(p.fillStyle)].colour;
            for (uint16_t i : p.fillTris) {
                const float x = p.fillVerts[2 * i], y = p.fillVerts[2 * i + 1];
                s.direct.push_back({x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13], 0, c});
            }
        }
        // One frame first, so neither benchmark pays the device's first
        // use (program and buffer creation).
        Start_Frame();
        DrawCall(s.sprite);
        GraphicsFlush();
        End_Frame(false);
        s.ok = true;
    }
    return s;
}

template <typename F>
void Frames(benchmark::State& state, F draw) {
    Setup& s = Scene();
    if (!s.ok) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        draw(s);
        GraphicsFlush();
#ifdef VECTOR_GL
        int32_t w = 1, h = 1;
        std::vector<uint32_t> px;
        Graphics_ReadBackBuffer(0, 0, &w, &h, &px);
        End_Frame(false);
#else
        End_Frame(false);
        Graphics_ClearRecording();
#endif
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_VectorFrame(benchmark::State& state) {
    Frames(state, [](Setup& s) { DrawCall(s.sprite); });
}

// The same triangles, one request a piece as the vector drawer makes them.
void BM_AllocVertsDirect(benchmark::State& state) {
    Frames(state, [](Setup& s) {
        for (size_t at = 0; at < s.direct.size(); at += 6) {
            void* out = GR_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 6);
            if (out != nullptr) std::memcpy(out, &s.direct[at], 6 * sizeof(SVertex));
        }
    });
}

}  // namespace

#ifdef VECTOR_GL
// The rasterising runs on llvmpipe's threads: wall-clock time.
BENCHMARK(BM_VectorFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AllocVertsDirect)->Unit(benchmark::kMicrosecond)->UseRealTime();
#else
BENCHMARK(BM_VectorFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllocVertsDirect)->Unit(benchmark::kMicrosecond);
#endif
BENCHMARK_MAIN();
