// Builds an asset block: a "FORM" image of chunks in the layouts that the engine's chunk loaders read.
//
//   assetwriter::AssetWriter w;
//   w.header().projectName = "Demo";
//   int player = w.AddObject({.name = "obj_player", .events = {{.type = 3, .subtype = 0, .codeIndex = 1}}});
//   w.AddRoom({.name = "rm_start", .instances = {{.x = 32, .y = 48, .object = player}}});
//   std::vector<uint8_t> block = w.Build();
//
// Image: "FORM", u32 length of the rest, then chunks {4 tag bytes, u32 data length, data}. The standard chunks
// are written in the order of kChunkOrder; each family writer pads its data to a multiple of four bytes, and
// every string lives in STRG. Build() throws AssetWriterError for a description that cannot be written.
// Not thread-safe; a writer may be built any number of times.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AssetModel.h"
#include "BlockImage.h"
#include "CodeChunk.h"

namespace assetwriter {

// Chunk order of a block; chunks that this writer has no family for yet take their place when given through
// SetChunkWriter or AddRawChunk.
inline constexpr std::array<std::string_view, 22> kChunkOrder = {
    "GEN8", "OPTN", "EXTN", "SOND", "AGRP", "SPRT", "BGND", "PATH", "SCPT", "SHDR", "FONT",
    "TMLN", "OBJT", "ROOM", "DAFL", "TPAG", "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO"};

using ChunkWriterFn = std::function<void(ChunkContext&)>;

class AssetWriter {
  public:
    AssetWriter();

    Header& header() { return header_; }
    Options& options() { return options_; }

    // Adds a text to STRG even when nothing refers to it; returns its string index (texts added this way come
    // first, in call order).
    uint32_t AddString(std::string text);

    // Each Add returns the new slot's index; an empty slot is written as offset 0.
    int32_t AddScript(Script script);
    int32_t AddEmptyScriptSlot();
    int32_t AddObject(Object object);
    int32_t AddEmptyObjectSlot();
    int32_t AddTimeline(Timeline timeline);
    int32_t AddEmptyTimelineSlot();
    int32_t AddRoom(Room room);
    int32_t AddEmptyRoomSlot();
    int32_t AddTexturePageEntry(TexturePageEntry entry);
    int32_t AddTexture(Texture texture);
    int32_t AddSound(Sound sound);
    int32_t AddEmptySoundSlot();
    int32_t AddAudio(AudioData data);
    int32_t AddEmptyAudioSlot();
    // BGND entries; a background's page entry names an index of AddTexturePageEntry's (or of the TPAG writer
    // that replaced it).
    int32_t AddBackground(Background background);
    int32_t AddEmptyBackgroundSlot();

    // Byte code: each entry's position is its code index (CODE, with VARI and FUNC made from its references);
    // no entry leaves the three chunks empty.
    int32_t AddCode(CodeEntry entry);
    ByteCodeSettings& byteCode() { return byteCode_; }
    // The debug image (".zzdebug") of the byte code: each code's source text and line table.
    std::vector<uint8_t> BuildDebugImage() const;
    void WriteDebugFile(const std::string& path) const;
    // Some code entry has a source text.
    bool HasDebugSource() const;

    // Gives the data of chunk `tag`: a standard tag replaces that chunk in its place, any other tag is appended
    // after the standard chunks in call order. The writer is called once per build pass (twice per Build) and
    // must write the same bytes each time. This is how new chunk families join the writer.
    void SetChunkWriter(std::string tag, ChunkWriterFn writer);
    // The same with fixed bytes, written unpadded (for new chunks and for damaged blocks).
    void AddRawChunk(std::string tag, std::vector<uint8_t> data);
    // Leaves chunk `tag` out of the block.
    void OmitChunk(std::string tag);

    std::vector<uint8_t> Build() const;
    // Writes Build() to `path` through a temporary file in the same folder, renamed over the target.
    void WriteFile(const std::string& path) const;

    // The header values Build() writes for the unset defaults.
    uint32_t LastInstanceId() const;
    uint32_t LastTileId() const;
    std::vector<uint32_t> RoomOrder() const;

  private:
    struct ChunkSlot {
        std::string tag;
        ChunkWriterFn writer;
    };
    std::vector<ChunkSlot> Layout() const;
    std::vector<std::optional<Room>> RoomsWithIds() const;
    void WritePass(BlockImage& image, const std::vector<ChunkSlot>& chunks, uint8_t version) const;

    Header header_;
    Options options_;
    std::vector<std::string> strings_;
    std::vector<std::optional<Script>> scripts_;
    std::vector<std::optional<Object>> objects_;
    std::vector<std::optional<Timeline>> timelines_;
    std::vector<std::optional<Room>> rooms_;
    std::vector<TexturePageEntry> pageEntries_;
    std::vector<Texture> textures_;
    std::vector<std::optional<Sound>> sounds_;
    std::vector<std::optional<AudioData>> audio_;
    std::vector<ChunkSlot> custom_;
    std::vector<std::string> omitted_;
    std::vector<std::optional<Background>> backgrounds_;
    std::vector<CodeEntry> code_;
    ByteCodeSettings byteCode_;
};

// Writes bytes to `path` through a temporary file in the same folder, renamed over the target.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace assetwriter
