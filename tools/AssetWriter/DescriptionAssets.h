// The description format's resource names and slots, and its lines for sprites, fonts, paths and extensions.
//
// A first pass over the description finds the slot of every resource a line declares (NameTable), so any line
// may name a resource by the name of its declaring line, before or after it, wherever the format takes that
// resource's index. AssetLines gathers the sprite, frame, font, glyph, path, point and extension lines and
// writes their chunks when the description ends. Internal to the description parser.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AssetModel.h"
#include "AssetWriter.h"
#include "DescriptionFields.h"
#include "ExtensionChunk.h"
#include "FontChunk.h"
#include "PathChunk.h"
#include "PngPixels.h"
#include "SpriteChunk.h"

namespace assetwriter::description {

// The kinds of resource that a line declares and other lines name. A function is an entry of the compiled
// game's name/function table: its position among the function lines is the code index it stands for.
enum class Kind { kObject, kSprite, kFont, kScript, kRoom, kSound, kPath, kTimeline, kFunction, kCount };

// The kind a declaring keyword (or an empty line's kind=) stands for; false for other keywords.
bool KindOfKeyword(const std::string& keyword, Kind* kind);

class NameTable {
  public:
    // Takes one line of the first pass: a declaring line takes its slot (index= or the next one) and its name;
    // an empty line takes the next slot of its kind. Throws LineError for a name given twice or a slot taken.
    void Scan(const std::string& keyword, const std::map<std::string, std::string>& values);

    // The slot of name, -1 when no line declares it.
    int32_t Find(Kind kind, const std::string& name) const;

    // The value of key: an integer is taken as it stands, any other text must name a resource of kind.
    // Absent: fallback.
    int32_t Ref(Fields& f, const std::string& key, Kind kind, int32_t fallback) const;

  private:
    std::array<std::map<std::string, int32_t>, static_cast<size_t>(Kind::kCount)> names_{};
    std::array<int32_t, static_cast<size_t>(Kind::kCount)> next_{};
};

// The slot a declaring line asks for with index=, else next; a slot below next is taken already.
int32_t SlotOf(Fields& f, int32_t next);

class AssetLines {
  public:
    explicit AssetLines(const NameTable& names) : names_(names) {}

    // Every texture line's image in order (frames read their masks from them) and every page line's entry.
    void AddTextureImage(std::vector<uint8_t> png) { textures_.push_back({std::move(png), std::nullopt}); }
    void AddPageEntry(const TexturePageEntry& e) { entries_.push_back(e); }

    void SpriteLine(Fields& f);
    void FrameLine(Fields& f);
    void FontLine(Fields& f);
    void GlyphLine(Fields& f);
    void PathLine(Fields& f);
    void PointLine(Fields& f);
    void ExtensionLine(Fields& f);
    void ExtensionFileLine(Fields& f);
    void ExtensionFunctionLine(Fields& f);

    // Writes the chunks of the lines given: SPRT, FONT and TPAG when there are sprites or fonts, PATH when
    // there are paths, EXTN when there are extensions.
    void Finish(AssetWriter& w);

  private:
    struct TextureImage {
        std::vector<uint8_t> png;
        std::optional<PngPixels> pixels;
    };
    struct SpriteRecord {
        Sprite sprite;
        bool boxGiven = false;
    };
    const PngPixels& Pixels(int32_t texture);
    template <class T>
    static T& Place(std::vector<std::optional<T>>& slots, int32_t slot, T value);

    const NameTable& names_;
    std::vector<TextureImage> textures_;
    std::vector<TexturePageEntry> entries_;
    std::vector<std::optional<SpriteRecord>> sprites_;
    int32_t sprite_ = -1;  // the slot of the last sprite line, -1 before it
    std::vector<std::optional<Font>> fonts_;
    int32_t font_ = -1;
    std::vector<std::optional<Path>> paths_;
    int32_t path_ = -1;
    std::vector<std::optional<ExtensionPackage>> packages_;
};

}  // namespace assetwriter::description
