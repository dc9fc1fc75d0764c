/*
 * Writes texture page entries and textures, each chunk opening with a table of record offsets
 * filled in as the records are laid down.
 */
#include "TextureChunk.h"

namespace assetwriter {

void WriteTexturePageChunk(ChunkContext& ctx, const std::vector<TexturePageEntry>& entries) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(entries.size()));
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const TexturePageEntry& e = entries[i];
        table.Set(i, img.Pos());
        for (uint16_t v : {e.x, e.y, e.width, e.height, e.xoffset, e.yoffset, e.cropWidth, e.cropHeight,
                           e.fullWidth, e.fullHeight, e.page})
            img.PutU16(v);
        // Eleven u16 values take 22 bytes, so from an aligned start this adds two, giving 24.
        img.Align4();
    }
}

void WriteTextureChunk(ChunkContext& ctx, const std::vector<Texture>& textures) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(textures.size()));
    std::vector<uint32_t> imageSlots;
    for (uint32_t i = 0; i < textures.size(); ++i) {
        table.Set(i, img.Pos());
        img.PutU32(textures[i].flags);
        imageSlots.push_back(img.ReserveU32());
    }
    for (uint32_t i = 0; i < textures.size(); ++i) {
        // An image's position is known only once all records and the earlier images are written,
        // so its reserved slot is filled here.
        img.PatchU32(imageSlots[i], img.Pos());
        img.PutBytes(textures[i].png.data(), textures[i].png.size());
        img.Align4();
    }
}

}  // namespace assetwriter
