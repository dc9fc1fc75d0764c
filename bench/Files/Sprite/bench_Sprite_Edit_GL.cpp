// Duplicates per second of a 64 x 64 sprite on a texture page on the gl back
// end (llvmpipe without a GPU): Sprite_Duplicate reads the frame back from the
// page, builds the copy's bitmap, texture and page entry (and the copy is
// deleted again), beside raw glReadPixels of the same rectangle of the same
// page texture into memory kept across reads, in the same run.
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kSide = 64, kPage = 256, kAt = 96;

TPageEntry g_entry;

// The device, a page and a table sprite whose one frame is the page's
// 64 x 64 rectangle at (96, 96); -1 without a device.
int32_t PageSprite() {
    static int32_t index = -1;
    static bool tried = false;
    if (tried) return index;
    tried = true;
    GR_Window_Create(kSide * 4, kSide * 4);
    if (!GR_Window_Exists() || !GR_D3D_Init(kSide * 4, kSide * 4, 0)) return -1;
    std::vector<uint32_t> px(size_t(kPage) * kPage);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const int32_t page = GR_Texture_CreateFromData(kPage, kPage, px.data(), kPage * kPage * 4);
    if (!GR_Texture_Exists(page)) return -1;
    g_entry = TPageEntry{kAt, kAt, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, static_cast<int16_t>(page)};
    index = Sprite_CreateNew();
    CSprite* s = Sprite_Data(index);
    s->frameCount = 1;
    s->width = s->height = kSide;
    s->pageEntries.push_back(&g_entry);
    return index;
}

void BM_DuplicatePageSprite(benchmark::State& state) {
    const int32_t index = PageSprite();
    if (index < 0) {
        state.SkipWithError("no device");
        return;
    }
    for (auto _ : state) {
        const int32_t copy = Sprite_Duplicate(index);
        if (Sprite_Data(copy)->OnTexturePages()) {
            state.SkipWithError("the read-back failed");
            return;
        }
        Sprite_Delete(copy);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DuplicatePageSprite)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

void BM_RawReadPixelsOfTheRectangle(benchmark::State& state) {
    if (PageSprite() < 0) {
        state.SkipWithError("no device");
        return;
    }
    const DeviceTexture* t = GR_Texture_GetDeviceTexture(g_entry.page);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(t->texture),
                           0);
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (auto _ : state) {
        glReadPixels(kAt, kAt, kSide, kSide, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, px.data());
        benchmark::DoNotOptimize(px.data());
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawReadPixelsOfTheRectangle)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
