/*
 * Registers a writer that owns the shaders and emits each one as an entry followed by its blobs.
 * Entry words come first, with reserved slots for blob offsets; the blobs are appended afterwards
 * and the slots patched. Entries without the extension end after the attribute names.
 */
#include "ShaderChunk.h"

namespace assetwriter {

namespace {

// A blob's bytes at the image's end, aligned; its offset (0 for an empty blob).
uint32_t PutBlob(BlockImage& img, const std::vector<uint8_t>& blob) {
    // An empty blob adds no bytes, not even padding.
    if (blob.empty()) return 0;
    img.Align4();
    const uint32_t at = img.Pos();
    img.PutBytes(blob.data(), blob.size());
    return at;
}

}  // namespace

void SetShaderChunk(AssetWriter& w, std::vector<std::optional<Shader>> shaders) {
    w.SetChunkWriter("SHDR", [shaders = std::move(shaders)](ChunkContext& ctx) {
        BlockImage& img = ctx.image;
        OffsetTable table(img, static_cast<uint32_t>(shaders.size()));
        for (uint32_t i = 0; i < shaders.size(); ++i) {
            if (!shaders[i]) continue;
            const Shader& s = *shaders[i];
            // The previous shader's last blob may have ended off a word boundary.
            img.Align4();
            table.Set(i, img.Pos());
            img.PutStringRef(s.name);
            img.PutU32(static_cast<uint32_t>(s.kind) | (s.extension ? 0x80000000u : 0));
            for (int k = 0; k < 8; ++k) {
                // The override wins over a source text at the same index; the other seven slots
                // are written as usual.
                if (s.rawSourceOffset && s.rawSourceOffset->first == k)
                    img.PutU32(s.rawSourceOffset->second);
                else if (s.sources[k])
                    img.PutStringRef(*s.sources[k]);
                else
                    img.PutU32(0);
            }
            img.PutU32(s.rawAttributeCount ? *s.rawAttributeCount : static_cast<uint32_t>(s.attributes.size()));
            for (const std::string& a : s.attributes) img.PutStringRef(a);
            // Bit 31 of the kind word has already told the reader whether to expect more, so this
            // test must agree with it.
            if (!s.extension) continue;
            img.PutS32(s.version);
            // Blob offsets are patched once the blobs follow the entry.
            std::vector<std::pair<uint32_t, const std::vector<uint8_t>*>> pending;
            if (s.version >= 1) {
                for (const std::vector<uint8_t>& blob : s.blobs) {
                    // The offset slot comes before the size word. The stored pointers refer to the
                    // captured shaders, which outlive this list.
                    pending.emplace_back(img.ReserveU32(), &blob);
                    img.PutU32(static_cast<uint32_t>(blob.size()));
                }
            }
            if (s.version >= 2) {
                pending.emplace_back(img.ReserveU32(), &s.blobE);
                img.PutU32(0);
                pending.emplace_back(img.ReserveU32(), &s.blobF);
            }
            // Blobs can start only now that the entry is complete. With 2 attributes and version 2
            // that is 11 + 2 + 1 + 8 + 3 = 25 words.
            for (const auto& [pos, blob] : pending) img.PatchU32(pos, PutBlob(img, *blob));
        }
    });
}

}  // namespace assetwriter
