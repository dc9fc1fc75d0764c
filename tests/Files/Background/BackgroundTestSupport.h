// Shared by the background tests: a device on the recording back end with
// the debug console captured, BGND blocks from the asset writer, and the
// pixels a background holds (its bitmap, and its texture as the device keeps
// it).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/GraphicsFixture.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/Chunks.h"
#include "support/SourceTree.h"

namespace bgtest {

using support::FindChunk;

// A built block that the table may point into.
struct Block {
    std::vector<uint8_t> bytes;
    AssetBlock view;
    void Take(std::vector<uint8_t> b) {
        bytes = std::move(b);
        view = AssetBlock{bytes.data(), static_cast<uint32_t>(bytes.size())};
    }
    AssetChunk Chunk(const char* tag) const { return FindChunk(view, tag); }
    void PutU32(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

inline std::vector<uint32_t> Pixels(const CBitmap32* b) {
    if (b == nullptr || !b->IsValid()) return {};
    return std::vector<uint32_t>(b->Pixels(), b->Pixels() + int64_t(b->GetWidth()) * b->GetHeight());
}

// The image in level 0 of texture id on the recording device (the top-left
// of a texture padded to powers of two), as 0xAARRGGBB words.
inline std::vector<uint32_t> DeviceWords(int32_t id) {
    DeviceTexture* t = GR_Texture_GetDeviceTexture(id);
    const TextureSlot* slot = GR_Texture_GetSlot(id);
    GraphicsFakeTexture out;
    if (t == nullptr || slot == nullptr || !GraphicsFake_Texture(t->texture, &out)) return {};
    if (slot->width > out.width || slot->height > out.height || out.level0.size() < size_t(out.width) * out.height * 4)
        return {};
    std::vector<uint32_t> w(size_t(slot->width) * slot->height);
    for (int32_t y = 0; y < slot->height; ++y)
        std::memcpy(w.data() + size_t(y) * slot->width, out.level0.data() + size_t(y) * out.width * 4,
                    size_t(slot->width) * 4);
    return w;
}

// The output of a Python script run with the system Python (the one that
// carries Debian's PIL and numpy), or "" when it fails.
inline std::string RunPython(const std::string& args) {
    const std::string cmd = "/usr/bin/python3 " + support::SourceDir() + "/tests/" + args;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    return pclose(p) == 0 ? text : "";
}

// "w h" then hex words, as background_images.py prints them.
struct Expected {
    int32_t w = -1, h = -1;
    std::vector<uint32_t> words;
};
inline Expected ParseWords(const std::string& text) {
    Expected e;
    std::istringstream in(text);
    in >> e.w >> e.h;
    std::string word;
    while (in >> word) e.words.push_back(uint32_t(std::stoul(word, nullptr, 16)));
    return e;
}

// A device, an empty background table and a captured debug console.
class BackgroundTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        GR_Texture_ResetTable();
        GR_TPE_ClearRegistry();
        Background_Init();
        saved_ = g_pDebugConsole;
        log_ = new TErrStreamConsole();
        g_pDebugConsole = log_;
    }
    void TearDown() override {
        Background_Shutdown();
        g_pDebugConsole = saved_;
        delete log_;
        GR_Texture_FreeAll();
        GR_TPE_ClearRegistry();
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    std::string Log() const { return log_->Text() ? log_->Text() : ""; }
    void ClearLog() {
        delete log_;
        log_ = new TErrStreamConsole();
        g_pDebugConsole = log_;
    }

    tagIConsole* saved_ = nullptr;
    TErrStreamConsole* log_ = nullptr;
};

}  // namespace bgtest
