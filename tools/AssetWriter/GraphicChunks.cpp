#include "GraphicChunks.h"

#include <memory>

#include "TextureChunk.h"

namespace assetwriter {

namespace {

// The chunk of a family that is not given is left as it was.
void SetChunks(AssetWriter& w, std::optional<std::vector<std::optional<Sprite>>> sprites,
               std::optional<std::vector<std::optional<Font>>> fonts, std::vector<TexturePageEntry> pageEntries,
               std::array<uint16_t, 256> codeTable) {
    // Where TPAG's data starts, as the last pass found it; SPRT and FONT come before TPAG and the chunks in
    // between have the same size in both passes, so the second pass is exact.
    auto tpagStart = std::make_shared<uint32_t>(0);
    const auto entryCount = static_cast<uint32_t>(pageEntries.size());
    w.SetChunkWriter("TPAG", [tpagStart, pageEntries = std::move(pageEntries)](ChunkContext& ctx) {
        *tpagStart = ctx.image.Pos();
        WriteTexturePageChunk(ctx, pageEntries);
    });
    if (sprites)
        w.SetChunkWriter("SPRT", [tpagStart, entryCount, sprites = std::move(*sprites)](ChunkContext& ctx) {
            OffsetTable table(ctx.image, static_cast<uint32_t>(sprites.size()));
            for (uint32_t i = 0; i < sprites.size(); ++i) {
                if (!sprites[i]) continue;
                table.Set(i, ctx.image.Pos());
                WriteSprite(ctx.image, *sprites[i], *tpagStart, entryCount);
            }
        });
    if (!fonts) return;
    w.SetChunkWriter("FONT", [tpagStart, entryCount, codeTable, fonts = std::move(*fonts)](ChunkContext& ctx) {
        BlockImage& img = ctx.image;
        OffsetTable table(img, static_cast<uint32_t>(fonts.size()));
        for (uint32_t i = 0; i < fonts.size(); ++i) {
            if (!fonts[i]) continue;
            table.Set(i, img.Pos());
            WriteFont(img, *fonts[i], *tpagStart, entryCount);
        }
        img.Align4();
        for (uint16_t c : codeTable) img.PutU16(c);
    });
}

}  // namespace

void SetGraphicChunks(AssetWriter& w, std::vector<std::optional<Sprite>> sprites,
                      std::vector<std::optional<Font>> fonts, std::vector<TexturePageEntry> pageEntries,
                      std::array<uint16_t, 256> codeTable) {
    SetChunks(w, std::move(sprites), std::move(fonts), std::move(pageEntries), codeTable);
}

void SetSpriteChunks(AssetWriter& w, std::vector<std::optional<Sprite>> sprites,
                     std::vector<TexturePageEntry> pageEntries) {
    SetChunks(w, std::move(sprites), std::nullopt, std::move(pageEntries), DefaultFontCodeTable());
}

void SetFontChunks(AssetWriter& w, std::vector<std::optional<Font>> fonts, std::vector<TexturePageEntry> pageEntries,
                   std::array<uint16_t, 256> codeTable) {
    SetChunks(w, std::nullopt, std::move(fonts), std::move(pageEntries), codeTable);
}

}  // namespace assetwriter
