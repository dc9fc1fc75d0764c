/*
 * Writes the sound entries and, separately, the audio records they refer to by index. Both writers
 * leave unset slots in the table, so an empty audio record does not shift the indices held by
 * later sounds.
 */
#include "SoundChunk.h"

namespace assetwriter {

void WriteSoundChunk(ChunkContext& ctx, const std::vector<std::optional<Sound>>& sounds) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(sounds.size()));
    for (uint32_t i = 0; i < sounds.size(); ++i) {
        if (!sounds[i]) continue;
        const Sound& s = *sounds[i];
        table.Set(i, img.Pos());
        img.PutStringRef(s.name);
        img.PutU32(s.kind);
        img.PutStringRef(s.extension);
        img.PutStringRef(s.fileName);
        img.PutU32(s.effects);
        img.PutF32(s.volume);
        img.PutF32(s.pan);
        img.PutS32(s.group);
        img.PutS32(s.audioIndex);
    }
}

void WriteAudioChunk(ChunkContext& ctx, const std::vector<std::optional<AudioData>>& records) {
    BlockImage& img = ctx.image;
    OffsetTable table(img, static_cast<uint32_t>(records.size()));
    for (uint32_t i = 0; i < records.size(); ++i) {
        if (!records[i]) continue;
        table.Set(i, img.Pos());
        // The length excludes the padding: 5 bytes of audio store a length of 5, and the record
        // grows from 9 to 12 bytes. Aligning after each record keeps the next length word on a
        // word boundary.
        img.PutU32(static_cast<uint32_t>(records[i]->bytes.size()));
        img.PutBytes(records[i]->bytes.data(), records[i]->bytes.size());
        img.Align4();
    }
}

}  // namespace assetwriter
