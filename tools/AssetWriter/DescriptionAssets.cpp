/*
 * Reads the fields of description lines into sprite, font, path and extension records and hands
 * them to an AssetWriter. NameTable gives named resources their slots, and Ref turns a name in a
 * field into its slot, so a name must be scanned before it is looked up. The AssetLines readers
 * depend on line order: a frame, glyph, point, extension file or extension function joins the last
 * parent read, and the pixel checks need the texture to be there already. Sprite frames and fonts
 * share one list of page entries. Finish moves the records out, so it comes last and once.
 */
#include "DescriptionAssets.h"

#include <algorithm>

#include "GraphicChunks.h"

namespace assetwriter::description {

namespace {

// In the order of Kind's values: KindOfKeyword casts the position to a Kind, and error texts index
// the array by kind, so a new kind needs its word at the matching place.
constexpr const char* kKindNames[] = {"object", "sprite", "font",     "script",  "room",
                                      "sound",  "path",   "timeline", "function"};

size_t At(Kind kind) { return static_cast<size_t>(kind); }

// Looks at the first character alone, so 12, -1 and 3rooms all count as numbers. Scan refuses such
// names, which lets Ref tell a slot from a name.
bool IsInteger(const std::string& v) { return !v.empty() && (v[0] == '-' || (v[0] >= '0' && v[0] <= '9')); }

}  // namespace

bool KindOfKeyword(const std::string& keyword, Kind* kind) {
    for (size_t i = 0; i < At(Kind::kCount); ++i) {
        if (keyword == kKindNames[i]) {
            *kind = static_cast<Kind>(i);
            return true;
        }
    }
    return false;
}

// An explicit index may skip ahead but not go back: with next 3, index=5 gives 5 and leaves 3 and
// 4 unused, while index=2 throws.
int32_t SlotOf(Fields& f, int32_t next) {
    if (!f.Has("index")) return next;
    const auto slot = static_cast<int32_t>(f.Integer("index", 0, 0, INT32_MAX));
    if (slot < next)
        throw LineError("index=" + std::to_string(slot) + " is taken: the next free slot is " + std::to_string(next));
    return slot;
}

void NameTable::Scan(const std::string& keyword, const std::map<std::string, std::string>& values) {
    Kind kind;
    Fields f(values);
    if (keyword == "empty") {
        if (KindOfKeyword(f.Text("kind"), &kind)) ++next_[At(kind)];
        return;
    }
    if (!KindOfKeyword(keyword, &kind)) return;
    const int32_t slot = SlotOf(f, next_[At(kind)]);
    // Advanced before the name checks, so a line without a name still occupies its slot and later
    // lines keep their numbers.
    next_[At(kind)] = slot + 1;
    const std::string name = f.Text("name");
    if (name.empty()) return;  // the line's own reader reports a missing name
    if (IsInteger(name)) throw LineError("name=" + name + " must not be a number: lines name resources by it");
    // emplace keeps the first entry when the name exists, and its false result becomes the error.
    // Names are held per kind, so a sprite and an object may share one.
    if (!names_[At(kind)].emplace(name, slot).second)
        throw LineError(std::string(kKindNames[At(kind)]) + " " + name + " is declared twice");
}

int32_t NameTable::Find(Kind kind, const std::string& name) const {
    const auto& names = names_[At(kind)];
    auto it = names.find(name);
    return it == names.end() ? -1 : it->second;
}

int32_t NameTable::Ref(Fields& f, const std::string& key, Kind kind, int32_t fallback) const {
    if (!f.Has(key)) return fallback;
    const std::string v = f.Text(key);
    // A number is taken as the slot without asking whether anything lies there, which lets -1
    // through. An empty value also goes to the integer parser instead of being looked up as a
    // name.
    if (v.empty() || IsInteger(v)) return static_cast<int32_t>(Fields::ParseInteger(key, v, INT32_MIN, INT32_MAX));
    const int32_t slot = Find(kind, v);
    if (slot < 0) throw LineError(key + "=" + v + " names no " + kKindNames[At(kind)]);
    return slot;
}

// Growing fills the gap with empty optionals: with 2 slots, placing at 4 makes 5 and leaves 2 and
// 3 empty. The returned reference holds until the vector next grows.
template <class T>
T& AssetLines::Place(std::vector<std::optional<T>>& slots, int32_t slot, T value) {
    if (slots.size() <= static_cast<size_t>(slot)) slots.resize(static_cast<size_t>(slot) + 1);
    slots[static_cast<size_t>(slot)] = std::move(value);
    return *slots[static_cast<size_t>(slot)];
}

const PngPixels& AssetLines::Pixels(int32_t texture) {
    if (texture < 0 || static_cast<size_t>(texture) >= textures_.size())
        throw LineError("texture=" + std::to_string(texture) + " names no earlier texture line");
    TextureImage& t = textures_[static_cast<size_t>(texture)];
    // Decoded on first use and kept, so many frames on one page cost one decoding. A decoding
    // error is rethrown as a LineError with the texture's number.
    if (!t.pixels) {
        try {
            t.pixels = DecodePng(t.png);
        } catch (const AssetWriterError& e) {
            throw LineError(std::string("texture ") + std::to_string(texture) + ": " + e.what());
        }
    }
    return *t.pixels;
}

// sprite name width height xorigin yorigin [bbox_left bbox_right bbox_top bbox_bottom] bbox_mode precise
//        transparent smooth preload
void AssetLines::SpriteLine(Fields& f) {
    SpriteRecord r;
    Sprite& s = r.sprite;
    s.name = f.Required("name");
    const int32_t slot = SlotOf(f, static_cast<int32_t>(sprites_.size()));
    s.width = static_cast<int32_t>(f.Integer("width", 1, 1, 16384));
    s.height = static_cast<int32_t>(f.Integer("height", 1, 1, 16384));
    s.xOrigin = f.S32("xorigin", 0);
    s.yOrigin = f.S32("yorigin", 0);
    // One given edge is enough to fix the box; the missing ones default to the sprite's own edges,
    // counted inclusively, so a width of 32 gives a right edge of 31. With none given, Finish
    // works the box out from the masks.
    r.boxGiven = f.Has("bbox_left") || f.Has("bbox_right") || f.Has("bbox_top") || f.Has("bbox_bottom");
    if (r.boxGiven) {
        s.bboxLeft = f.S32("bbox_left", 0);
        s.bboxRight = f.S32("bbox_right", s.width - 1);
        s.bboxTop = f.S32("bbox_top", 0);
        s.bboxBottom = f.S32("bbox_bottom", s.height - 1);
    }
    s.bboxMode = f.S32("bbox_mode", r.boxGiven ? 2 : 0);
    s.precise = f.Bool("precise", true) ? 1 : 0;
    s.transparent = f.Bool("transparent", true) ? 1 : 0;
    s.smooth = f.Bool("smooth", false) ? 1 : 0;
    s.preload = f.Bool("preload", true) ? 1 : 0;
    Place(sprites_, slot, std::move(r));
    sprite_ = slot;
}

// frame texture x y width height xoffset yoffset: one frame of the last sprite, the rectangle of a texture
// page placed at (xoffset, yoffset) in the sprite. A precise sprite takes one mask per frame from its alpha.
void AssetLines::FrameLine(Fields& f) {
    if (sprite_ < 0) throw LineError("needs a sprite line before it");
    Sprite& s = sprites_[static_cast<size_t>(sprite_)]->sprite;
    TexturePageEntry e;
    const int32_t texture = f.S32("texture", 0);
    e.page = static_cast<uint16_t>(texture);
    e.x = f.U16("x", 0);
    e.y = f.U16("y", 0);
    e.width = f.U16("width", static_cast<uint16_t>(s.width));
    e.height = f.U16("height", static_cast<uint16_t>(s.height));
    e.xoffset = f.U16("xoffset", 0);
    e.yoffset = f.U16("yoffset", 0);
    e.cropWidth = e.width;
    e.cropHeight = e.height;
    e.fullWidth = static_cast<uint16_t>(s.width);
    e.fullHeight = static_cast<uint16_t>(s.height);
    // The default width is the sprite's, so an xoffset needs a narrower width with it: a 32-wide
    // sprite with xoffset 4 takes at most 28. This check also keeps the writes below inside the
    // mask.
    if (e.xoffset + e.width > s.width || e.yoffset + e.height > s.height)
        throw LineError("the frame does not fit inside its sprite");
    const PngPixels& page = Pixels(texture);
    if (e.x + e.width > page.width || e.y + e.height > page.height)
        throw LineError("the frame's rectangle runs off its texture page");
    if (s.precise != 0) {
        // The mask covers the whole sprite and stays 0 outside the frame's rectangle. In a 32-wide
        // sprite with offsets 4 and 2, the rectangle's first pixel lands at 2 * 32 + 4 = 68.
        std::vector<uint8_t> mask(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
        for (int32_t y = 0; y < e.height; ++y)
            for (int32_t x = 0; x < e.width; ++x)
                mask[static_cast<size_t>(y + e.yoffset) * static_cast<size_t>(s.width) +
                     static_cast<size_t>(x + e.xoffset)] = page.Alpha(e.x + x, e.y + y) != 0 ? 1 : 0;
        s.masks.push_back(std::move(mask));
    }
    // The frame stores the index its entry is about to take, so this must come before the push.
    s.frames.push_back(static_cast<int32_t>(entries_.size()));
    entries_.push_back(e);
}

// font name face size bold italic first last texture x y width height xscale yscale: the glyph cells of a
// font lie in that rectangle of a texture page, and glyph lines place them relative to its corner.
void AssetLines::FontLine(Fields& f) {
    Font font;
    font.name = f.Required("name");
    const int32_t slot = SlotOf(f, static_cast<int32_t>(fonts_.size()));
    font.fontName = f.Required("face");
    font.size = f.S32("size", font.size);
    font.bold = f.Bool("bold", false) ? 1 : 0;
    font.italic = f.Bool("italic", false) ? 1 : 0;
    font.firstWord = static_cast<uint32_t>(f.Integer("first", 32, 0, 0xFFFF));
    font.last = static_cast<int32_t>(f.Integer("last", 127, 0, 0xFFFF));
    font.xScale = f.Float("xscale", 1.0f);
    font.yScale = f.Float("yscale", 1.0f);
    TexturePageEntry e;
    const int32_t texture = f.S32("texture", 0);
    e.page = static_cast<uint16_t>(texture);
    e.x = f.U16("x", 0);
    e.y = f.U16("y", 0);
    e.width = e.cropWidth = e.fullWidth = f.U16("width", 0);
    e.height = e.cropHeight = e.fullHeight = f.U16("height", 0);
    const PngPixels& page = Pixels(texture);
    // Width and height default to 0, so a line that leaves either out ends here.
    if (e.width == 0 || e.height == 0 || e.x + e.width > page.width || e.y + e.height > page.height)
        throw LineError("the font's rectangle is empty or runs off its texture page");
    font.pageEntry = static_cast<int32_t>(entries_.size());
    entries_.push_back(e);
    Place(fonts_, slot, std::move(font));
    font_ = slot;
}

// glyph char x y width height advance offset: one glyph of the last font, in ascending character order.
void AssetLines::GlyphLine(Fields& f) {
    if (font_ < 0) throw LineError("needs a font line before it");
    Font& font = *fonts_[static_cast<size_t>(font_)];
    const TexturePageEntry& area = entries_[static_cast<size_t>(font.pageEntry)];
    FontGlyphRecord g;
    g.ch = static_cast<uint16_t>(f.Integer("char", 0, 0, 0xFFFF));
    if (!font.glyphs.empty() && g.ch <= font.glyphs.back().ch)
        throw LineError("glyphs must come in ascending character order");
    g.x = static_cast<int16_t>(f.Integer("x", 0, 0, area.width));
    g.y = static_cast<int16_t>(f.Integer("y", 0, 0, area.height));
    // Bounded by what remains to the right of x: in an area 64 wide, x=50 allows a width of up to
    // 14.
    g.width = static_cast<int16_t>(f.Integer("width", 0, 0, area.width - g.x));
    g.height = static_cast<int16_t>(f.Integer("height", 0, 0, area.height - g.y));
    g.advance = static_cast<int16_t>(f.Integer("advance", g.width, INT16_MIN, INT16_MAX));
    g.offset = static_cast<int16_t>(f.Integer("offset", 0, INT16_MIN, INT16_MAX));
    font.glyphs.push_back(std::move(g));
}

// path name kind closed precision, then its point lines: x y speed.
void AssetLines::PathLine(Fields& f) {
    Path p;
    p.name = f.Required("name");
    const int32_t slot = SlotOf(f, static_cast<int32_t>(paths_.size()));
    std::string kind = f.Text("kind", "straight");
    if (kind != "straight" && kind != "smooth") throw LineError("kind= must be straight or smooth");
    p.kind = kind == "smooth" ? 1 : 0;
    p.closed = f.Bool("closed", false) ? 1 : 0;
    p.precision = static_cast<int32_t>(f.Integer("precision", 4, 1, 8));
    // Stored without points; PointLine adds them through path_ in the order of their lines.
    Place(paths_, slot, std::move(p));
    path_ = slot;
}

void AssetLines::PointLine(Fields& f) {
    if (path_ < 0) throw LineError("needs a path line before it");
    paths_[static_cast<size_t>(path_)]->points.push_back(
        {f.Float("x", 0.0f), f.Float("y", 0.0f), f.Float("speed", 100.0f)});
}

// extension name folder; extension_file name init final kind; extension_function name id call return
// external args=<real|string,...>
void AssetLines::ExtensionLine(Fields& f) {
    ExtensionPackage p;
    p.name = f.Required("name");
    p.folderName = f.Text("folder");
    packages_.push_back(std::move(p));
}

void AssetLines::ExtensionFileLine(Fields& f) {
    if (packages_.empty()) throw LineError("needs an extension line before it");
    ExtensionFile file;
    file.fileName = f.Required("name");
    // Set only when the key is present, so otherwise the file keeps ExtensionFile's own initial
    // value.
    if (f.Has("init")) file.initFunction = f.Text("init");
    if (f.Has("final")) file.finalFunction = f.Text("final");
    file.kind = f.S32("kind", file.kind);
    packages_.back()->files.push_back(std::move(file));
}

void AssetLines::ExtensionFunctionLine(Fields& f) {
    if (packages_.empty() || packages_.back()->files.empty()) throw LineError("needs an extension_file line before it");
    auto typeOf = [](const std::string& t) {
        if (t == "real") return 2;
        if (t == "string") return 1;
        throw LineError("argument and return types are real or string, not " + t);
    };
    ExtensionFunction fn;
    fn.name = f.Required("name");
    fn.id = f.S32("id", 0);
    fn.callType = f.S32("call", fn.callType);
    fn.returnType = typeOf(f.Text("return", "real"));
    fn.externalName = f.Text("external", fn.name);
    for (const std::string& t : f.List("args")) fn.argTypes.push_back(typeOf(t));
    packages_.back()->files.back().functions.push_back(std::move(fn));
}

void AssetLines::Finish(AssetWriter& w) {
    if (!sprites_.empty() || !fonts_.empty()) {
        // Empty slots are carried over as empty, because dropping one would shift the index of the
        // sprites after it.
        std::vector<std::optional<Sprite>> sprites;
        for (auto& r : sprites_) {
            if (!r) {
                sprites.emplace_back();
                continue;
            }
            Sprite& s = r->sprite;
            if (!r->boxGiven) {
                // The box of every solid mask pixel; a sprite with none keeps a box of its first pixel.
                int32_t left = s.width, right = -1, top = s.height, bottom = -1;
                // The box is the union over the masks of all frames, starting inside out so that
                // the first solid pixel sets all four edges. Solid pixels at (3, 5) and (10, 7)
                // give left 3, right 10, top 5, bottom 7.
                for (const auto& m : s.masks)
                    for (int32_t y = 0; y < s.height; ++y)
                        for (int32_t x = 0; x < s.width; ++x)
                            if (m[static_cast<size_t>(y) * static_cast<size_t>(s.width) + static_cast<size_t>(x)]) {
                                left = std::min(left, x), right = std::max(right, x);
                                top = std::min(top, y), bottom = std::max(bottom, y);
                            }
                if (right < 0) left = right = top = bottom = 0;
                // No masks means the sprite is not precise or has no frames; its box is then the
                // full sprite, replacing the single pixel set just above.
                if (s.masks.empty()) left = 0, right = s.width - 1, top = 0, bottom = s.height - 1;
                s.bboxLeft = left, s.bboxRight = right, s.bboxTop = top, s.bboxBottom = bottom;
            }
            sprites.emplace_back(std::move(s));
        }
        // Sprites and fonts go in one call because both refer to entries_ by index.
        SetGraphicChunks(w, std::move(sprites), std::move(fonts_), entries_);
    }
    if (!paths_.empty()) SetPathChunk(w, std::move(paths_));
    if (!packages_.empty()) SetExtensionChunk(w, std::move(packages_));
}

}  // namespace assetwriter::description
