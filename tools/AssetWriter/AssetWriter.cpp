/*
 * Collects the parts of an asset description in slot vectors and turns them into one finished
 * block of bytes. The Add methods only store, and their return values are the indices by which the
 * parts refer to each other. Build asks Layout for an ordered list of chunk writers and runs that
 * same list twice through WritePass, first into a scratch image and then into the real one. State
 * found in the first pass, namely the string table and the page entry offsets, is carried into the
 * second through objects the writers share. String references are resolved last, once the text
 * positions are fixed.
 */
#include "AssetWriter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>

#include "HeaderChunk.h"
#include "ObjectChunk.h"
#include "OptionsChunk.h"
#include "RoomChunk.h"
#include "ScriptChunk.h"
#include "SoundChunk.h"
#include "StringChunk.h"
#include "TextureChunk.h"
#include "TimelineChunk.h"
#include "BackgroundChunk.h"

namespace assetwriter {
namespace {

// Both bases are the highest id taken as already used, so the first automatic ids are 100001 and
// 10000001.
constexpr uint32_t kFirstInstanceIdBase = 100000;
constexpr uint32_t kFirstTileIdBase = 10000000;

// An empty optional still takes a position, so the indices of later slots stay as the caller
// planned them.
template <typename T>
int32_t AppendSlot(std::vector<std::optional<T>>& slots, std::optional<T> value) {
    slots.push_back(std::move(value));
    return static_cast<int32_t>(slots.size() - 1);
}

bool IsStandardTag(std::string_view tag) {
    return std::find(kChunkOrder.begin(), kChunkOrder.end(), tag) != kChunkOrder.end();
}

}  // namespace

AssetWriter::AssetWriter() = default;

uint32_t AssetWriter::AddString(std::string text) {
    strings_.push_back(std::move(text));
    return static_cast<uint32_t>(strings_.size() - 1);
}

int32_t AssetWriter::AddScript(Script script) { return AppendSlot(scripts_, std::optional(std::move(script))); }
// The type is named explicitly because std::nullopt alone gives the template nothing to match
// against the slot type.
int32_t AssetWriter::AddEmptyScriptSlot() { return AppendSlot<Script>(scripts_, std::nullopt); }
int32_t AssetWriter::AddObject(Object object) { return AppendSlot(objects_, std::optional(std::move(object))); }
int32_t AssetWriter::AddEmptyObjectSlot() { return AppendSlot<Object>(objects_, std::nullopt); }
int32_t AssetWriter::AddTimeline(Timeline timeline) {
    return AppendSlot(timelines_, std::optional(std::move(timeline)));
}
int32_t AssetWriter::AddEmptyTimelineSlot() { return AppendSlot<Timeline>(timelines_, std::nullopt); }
int32_t AssetWriter::AddRoom(Room room) { return AppendSlot(rooms_, std::optional(std::move(room))); }
int32_t AssetWriter::AddEmptyRoomSlot() { return AppendSlot<Room>(rooms_, std::nullopt); }

// Page entries and textures are stored without an optional, so these two lists have no empty
// slots.
int32_t AssetWriter::AddTexturePageEntry(TexturePageEntry entry) {
    pageEntries_.push_back(entry);
    return static_cast<int32_t>(pageEntries_.size() - 1);
}

int32_t AssetWriter::AddTexture(Texture texture) {
    textures_.push_back(std::move(texture));
    return static_cast<int32_t>(textures_.size() - 1);
}

int32_t AssetWriter::AddSound(Sound sound) { return AppendSlot(sounds_, std::optional(std::move(sound))); }
int32_t AssetWriter::AddEmptySoundSlot() { return AppendSlot<Sound>(sounds_, std::nullopt); }
int32_t AssetWriter::AddAudio(AudioData data) { return AppendSlot(audio_, std::optional(std::move(data))); }
int32_t AssetWriter::AddEmptyAudioSlot() { return AppendSlot<AudioData>(audio_, std::nullopt); }
int32_t AssetWriter::AddBackground(Background background) {
    return AppendSlot(backgrounds_, std::optional(std::move(background)));
}
int32_t AssetWriter::AddEmptyBackgroundSlot() { return AppendSlot<Background>(backgrounds_, std::nullopt); }

int32_t AssetWriter::AddCode(CodeEntry entry) {
    code_.push_back(std::move(entry));
    return static_cast<int32_t>(code_.size() - 1);
}

std::vector<uint8_t> AssetWriter::BuildDebugImage() const {
    // The namespace qualifier picks the free function; without it the name would find this member,
    // which takes no arguments.
    return assetwriter::BuildDebugImage(code_, header_.bytecodeVersion);
}

bool AssetWriter::HasDebugSource() const {
    // A source that is present but empty counts as well, since only the presence of the optional
    // is tested.
    return std::any_of(code_.begin(), code_.end(), [](const CodeEntry& e) { return e.source.has_value(); });
}

void AssetWriter::WriteDebugFile(const std::string& path) const { WriteBytes(path, BuildDebugImage()); }

// A standard tag has at most one entry in custom_, so the last writer given wins. Other tags are
// not compared, and giving one twice produces two chunks. A tag must have exactly four characters,
// or the call throws and stores nothing.
void AssetWriter::SetChunkWriter(std::string tag, ChunkWriterFn writer) {
    if (tag.size() != 4) throw AssetWriterError("chunk tag \"" + tag + "\" is not 4 characters");
    if (IsStandardTag(tag)) {
        for (ChunkSlot& slot : custom_) {
            if (slot.tag == tag) {
                slot.writer = std::move(writer);
                return;
            }
        }
    }
    custom_.push_back({std::move(tag), std::move(writer)});
}

void AssetWriter::AddRawChunk(std::string tag, std::vector<uint8_t> data) {
    // The closure owns the bytes and only reads them, so both passes write identical data.
    SetChunkWriter(std::move(tag),
                   [data = std::move(data)](ChunkContext& ctx) { ctx.image.PutBytes(data.data(), data.size()); });
}

// Only notes the tag. Layout applies the list at its very end, so the order of this call and
// SetChunkWriter for the same tag does not matter, and a tag that matches no chunk has no effect.
void AssetWriter::OmitChunk(std::string tag) { omitted_.push_back(std::move(tag)); }

// Instance and tile ids left unset continue from the highest id given (at least the id base), in room order
// and, within a room, instances and room tiles first, then the tiles of its layers.
std::vector<std::optional<Room>> AssetWriter::RoomsWithIds() const {
    // The highest ids are gathered over all rooms before any id is handed out, so an automatic id
    // cannot collide with an explicit one in a later room. With explicit instance ids 7 and
    // 100005, the next unset instance gets 100006; with only 7, the base wins and it gets 100001.
    int64_t lastInstance = kFirstInstanceIdBase;
    int64_t lastTile = kFirstTileIdBase;
    auto tileIds = [&](const Room& r, auto&& visit) {
        for (const RoomTile& t : r.tiles) visit(t.id);
        for (const RoomLayer& l : r.layers)
            for (const RoomTile& t : l.tiles) visit(t.id);
    };
    for (const auto& slot : rooms_) {
        if (!slot) continue;
        for (const RoomInstance& i : slot->instances)
            if (i.id) lastInstance = std::max<int64_t>(lastInstance, *i.id);
        tileIds(*slot, [&](const std::optional<int32_t>& id) {
            if (id) lastTile = std::max<int64_t>(lastTile, *id);
        });
    }
    // Ids are filled into a copy. The stored rooms keep their unset ids, so repeated calls on an
    // unchanged description number them alike.
    std::vector<std::optional<Room>> rooms = rooms_;
    for (auto& slot : rooms) {
        if (!slot) continue;
        Room& r = *slot;
        for (RoomInstance& i : r.instances)
            if (!i.id) i.id = static_cast<int32_t>(++lastInstance);
        for (RoomTile& t : r.tiles)
            if (!t.id) t.id = static_cast<int32_t>(++lastTile);
        for (RoomLayer& l : r.layers)
            for (RoomTile& t : l.tiles)
                if (!t.id) t.id = static_cast<int32_t>(++lastTile);
    }
    return rooms;
}

// A value set in the header is returned as it is, without comparing it with the rooms. Otherwise
// the result is at least the base, even when no room has an instance.
uint32_t AssetWriter::LastInstanceId() const {
    if (header_.lastInstanceId) return *header_.lastInstanceId;
    uint32_t last = kFirstInstanceIdBase;
    // Dereferencing the id needs no check here, because RoomsWithIds has filled in every one.
    for (const auto& r : RoomsWithIds())
        if (r)
            for (const RoomInstance& i : r->instances) last = std::max(last, static_cast<uint32_t>(*i.id));
    return last;
}

uint32_t AssetWriter::LastTileId() const {
    if (header_.lastTileId) return *header_.lastTileId;
    uint32_t last = kFirstTileIdBase;
    for (const auto& r : RoomsWithIds()) {
        if (!r) continue;
        for (const RoomTile& t : r->tiles) last = std::max(last, static_cast<uint32_t>(*t.id));
        for (const RoomLayer& l : r->layers)
            for (const RoomTile& t : l.tiles) last = std::max(last, static_cast<uint32_t>(*t.id));
    }
    return last;
}

// Empty slots are skipped but still counted: a room, an empty slot and another room give the order
// 0, 2.
std::vector<uint32_t> AssetWriter::RoomOrder() const {
    if (header_.roomOrder) return *header_.roomOrder;
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < rooms_.size(); ++i)
        if (rooms_[i]) order.push_back(i);
    return order;
}

// Builds the chunk list in stages whose order matters: defaults, replacements, sorting by
// kChunkOrder, additional tags, the page offset hook and finally the omissions. The writers
// capture this object by pointer, so the list must be used while the object is alive and its parts
// are unchanged.
std::vector<AssetWriter::ChunkSlot> AssetWriter::Layout() const {
    std::vector<ChunkSlot> standard;
    auto add = [&](std::string tag, ChunkWriterFn fn) { standard.push_back({std::move(tag), std::move(fn)}); };
    auto empty = [](ChunkContext&) {};

    // The derived header values are worked out once here and captured by value, so both passes
    // write the same ones.
    add("GEN8", [this, lastInstance = LastInstanceId(), lastTile = LastTileId(), order = RoomOrder()](
                    ChunkContext& ctx) { WriteHeaderChunk(ctx, header_, lastInstance, lastTile, order); });
    add("OPTN", [this](ChunkContext& ctx) { WriteOptionsChunk(ctx, options_); });
    // Sounds, audio and backgrounds get a chunk only when they have at least one slot; the other
    // families are written even when they are empty.
    if (!sounds_.empty()) add("SOND", [this](ChunkContext& ctx) { WriteSoundChunk(ctx, sounds_); });
    add("SCPT", [this](ChunkContext& ctx) { WriteScriptChunk(ctx, scripts_); });
    add("TMLN", [this](ChunkContext& ctx) { WriteTimelineChunk(ctx, timelines_); });
    add("OBJT", [this](ChunkContext& ctx) { WriteObjectChunk(ctx, objects_); });
    add("ROOM", [rooms = RoomsWithIds()](ChunkContext& ctx) { WriteRoomChunk(ctx, rooms); });
    add("DAFL", empty);
    add("TPAG", [this](ChunkContext& ctx) { WriteTexturePageChunk(ctx, pageEntries_); });
    // VARI and FUNC read what the CODE writer of the same pass laid out.
    auto code = std::make_shared<CodeLayout>();
    // The layout is held through a shared pointer because the three writers outlive this call.
    // CODE comes before VARI and FUNC in kChunkOrder, so it has filled the layout by the time they
    // run.
    add("CODE", [this, code](ChunkContext& ctx) { WriteCodeChunk(ctx, code_, byteCode_, *code); });
    add("VARI", [code](ChunkContext& ctx) { WriteVariableChunk(ctx, *code); });
    add("FUNC", [code](ChunkContext& ctx) { WriteFunctionChunk(ctx, *code); });
    add("STRG", empty);  // replaced in Build, which owns the string table
    add("TXTR", [this](ChunkContext& ctx) { WriteTextureChunk(ctx, textures_); });
    if (!audio_.empty()) add("AUDO", [this](ChunkContext& ctx) { WriteAudioChunk(ctx, audio_); });
    auto pages = std::make_shared<PageEntryOffsets>();
    if (!backgrounds_.empty())
        add("BGND", [this, pages](ChunkContext& ctx) { WriteBackgroundChunk(ctx, backgrounds_, *pages); });

    for (const ChunkSlot& c : custom_) {
        auto it = std::find_if(standard.begin(), standard.end(), [&](const ChunkSlot& s) { return s.tag == c.tag; });
        // A standard tag with a default keeps its entry and only changes its writer. One without,
        // such as SPRT, or SOND when there are no sounds, is added here and put in its place by
        // the sort below.
        if (it != standard.end() && IsStandardTag(c.tag))
            it->writer = c.writer;
        else if (IsStandardTag(c.tag))
            standard.push_back(c);
    }
    auto rank = [](const std::string& tag) {
        return std::find(kChunkOrder.begin(), kChunkOrder.end(), tag) - kChunkOrder.begin();
    };
    std::stable_sort(standard.begin(), standard.end(),
                     [&](const ChunkSlot& a, const ChunkSlot& b) { return rank(a.tag) < rank(b.tag); });
    // Added after the sort because these tags have no rank in kChunkOrder; they follow in call
    // order.
    for (const ChunkSlot& c : custom_)
        if (!IsStandardTag(c.tag)) standard.push_back(c);
    // BGND names TPAG entries by offset: whichever writer makes TPAG notes them for it.
    if (!backgrounds_.empty())
        for (ChunkSlot& c : standard)
            if (c.tag == "TPAG") c.writer = RecordPageEntryOffsets(std::move(c.writer), pages);
    // Every chunk with an omitted tag goes, custom ones and repeated ones included.
    std::erase_if(standard, [&](const ChunkSlot& s) {
        return std::find(omitted_.begin(), omitted_.end(), s.tag) != omitted_.end();
    });
    return standard;
}

void AssetWriter::WritePass(BlockImage& image, const std::vector<ChunkSlot>& chunks, uint8_t version) const {
    ChunkContext ctx{image, version};
    image.PutTag("FORM");
    // Lengths come before the data they measure, so each is reserved and patched once its data is
    // written. A single chunk with 12 data bytes ends at position 28: its own length is 12, and
    // the FORM length is 20, leaving out the 8 bytes of the FORM tag and length.
    uint32_t formLength = image.ReserveU32();
    for (const ChunkSlot& chunk : chunks) {
        image.PutTag(chunk.tag);
        uint32_t lengthAt = image.ReserveU32();
        uint32_t start = image.Pos();
        chunk.writer(ctx);
        image.PatchU32(lengthAt, image.Pos() - start);
    }
    image.PatchU32(formLength, image.Pos() - 8);
}

std::vector<uint8_t> AssetWriter::Build() const {
    std::vector<ChunkSlot> chunks = Layout();
    StringTable strings;
    // Interned before either pass so that these texts take the first string indices.
    for (const std::string& s : strings_) strings.Intern(s);
    // Replace the STRG placeholder by the writer of this build's table; a replaced STRG stays as given.
    bool ownStrings = std::none_of(custom_.begin(), custom_.end(), [](const ChunkSlot& c) { return c.tag == "STRG"; });
    for (ChunkSlot& c : chunks)
        if (c.tag == "STRG" && ownStrings)
            c.writer = [&strings](ChunkContext& ctx) { WriteStringChunk(ctx.image, strings); };

    // The first pass only collects every text, so that the second one finds them all in STRG wherever the
    // chunks that use them lie.
    {
        BlockImage scratch(strings);
        WritePass(scratch, chunks, header_.bytecodeVersion);
    }
    BlockImage image(strings);
    WritePass(image, chunks, header_.bytecodeVersion);
    // Must follow the second pass, because a text's offset is known only after STRG has been
    // written into this image.
    image.ResolveStrings([&](uint32_t id) { return strings.TextOffset(id); });
    return image.TakeBytes();
}

void AssetWriter::WriteFile(const std::string& path) const { WriteBytes(path, Build()); }

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The target is not touched until the finished temporary file is renamed, so a failed write
    // leaves an existing file as it was.
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw AssetWriterError("cannot create \"" + temp + "\"");
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the test because closing flushes the buffer, and an error such as a full
        // disk may show only then.
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            throw AssetWriterError("cannot write \"" + temp + "\"");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw AssetWriterError("cannot replace \"" + path + "\"");
    }
}

}  // namespace assetwriter
