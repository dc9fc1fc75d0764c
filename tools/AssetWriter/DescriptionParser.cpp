/*
 * Turns the text of a description into calls on an AssetWriter, reading it twice. The first pass
 * gives every line to NameTable::Scan; the second splits each line again and hands its fields to
 * Parser::Line, which picks a reader by keyword. Objects, timelines and rooms stay open in the
 * Parser, because later lines add to them, and reach the writer when the next one of their kind
 * starts or Flush runs. Finish must come last, as it closes the open records and lets AssetLines
 * write its chunks. Faults in a line surface as DescriptionErrors with the line's number.
 */
#include "DescriptionParser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "DescriptionAssets.h"
#include "DescriptionFields.h"
#include "RoomChunk.h"

namespace assetwriter {
namespace {

using description::AssetLines;
using description::Fields;
using description::Kind;
using description::LineError;
using description::NameTable;
using description::SlotOf;

// Splits "keyword key=value key="quoted value"" into the keyword and its fields.
std::pair<std::string, std::map<std::string, std::string>> SplitLine(std::string_view line) {
    // Stays empty for a blank or comment line, which is returned with an empty keyword that
    // ForEachLine skips.
    std::map<std::string, std::string> fields;
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    skipSpace();
    if (i < line.size() && line[i] == '#') return {"", fields};
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    std::string keyword(line.substr(start, i - start));
    for (skipSpace(); i < line.size(); skipSpace()) {
        // A # starts a comment only where a new field could begin. In x=1#2 it belongs to the
        // value, and inside quotes it is plain text.
        if (line[i] == '#') break;
        size_t keyStart = i;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t') ++i;
        std::string key(line.substr(keyStart, i - keyStart));
        // A key must run straight into its =, so "x = 1" fails at "x", and a bare word without a
        // value is refused too.
        if (i >= line.size() || line[i] != '=' || key.empty()) throw LineError("expected key=value at \"" + key + "\"");
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size()) throw LineError("unterminated text in " + key + "=");
                char c = line[i];
                if (c == '"') break;
                if (c == '\\') {
                    if (++i >= line.size()) throw LineError("unterminated text in " + key + "=");
                    c = line[i] == 'n' ? '\n' : line[i] == 't' ? '\t' : line[i];
                    if (line[i] != 'n' && line[i] != 't' && line[i] != '"' && line[i] != '\\')
                        throw LineError("unknown escape \\" + std::string(1, line[i]) + " in " + key + "=");
                }
                value += c;
            }
            ++i;
            // Without this check, a="x"b=1 would be read as two fields although nothing separates
            // them.
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                throw LineError("text in " + key + "= must be followed by a space");
        } else {
            size_t valueStart = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
            value = std::string(line.substr(valueStart, i - valueStart));
        }
        // emplace leaves an existing key alone and reports false, so a repeated field is an error
        // rather than a silent override.
        if (!fields.emplace(key, std::move(value)).second) throw LineError("field " + key + "= given twice");
    }
    return {keyword, fields};
}

// Reads two digits per byte, so "0aFF" gives 0x0A and 0xFF, and an empty text gives no bytes.
// Callers use that for a missing hex= on a chunk line, which makes an empty chunk.
std::vector<uint8_t> ParseHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw LineError("hex= needs an even number of digits");
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        uint8_t b = 0;
        auto [end, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, b, 16);
        // from_chars accepts a lone leading digit: for "1g" it succeeds with 1 and stops after one
        // character. Comparing end with the full pair catches that.
        if (ec != std::errc() || end != hex.data() + i + 2) throw LineError("hex= holds a non-hex digit");
        bytes.push_back(b);
    }
    return bytes;
}

// Shared by background lines and by layer lines of kind background. Each field falls back to the
// value RoomBackground starts with, so a line needs to give only what differs.
RoomBackground ReadBackground(Fields& f) {
    RoomBackground b;
    b.visible = f.Bool("visible", b.visible);
    b.foreground = f.Bool("foreground", b.foreground);
    b.background = f.S32("index", b.background);
    b.x = f.S32("x", b.x);
    b.y = f.S32("y", b.y);
    b.htiled = f.Bool("htiled", b.htiled);
    b.vtiled = f.Bool("vtiled", b.vtiled);
    b.hspeed = f.S32("hspeed", b.hspeed);
    b.vspeed = f.S32("vspeed", b.vspeed);
    b.stretch = f.Bool("stretch", b.stretch);
    return b;
}

// Shared by tile lines, which add to the room, and layertile lines, which add to the room's last
// layer.
RoomTile ReadTile(Fields& f) {
    RoomTile t;
    t.x = f.S32("x", t.x);
    t.y = f.S32("y", t.y);
    t.background = f.S32("background", t.background);
    t.left = f.S32("left", t.left);
    t.top = f.S32("top", t.top);
    t.width = f.S32("width", t.width);
    t.height = f.S32("height", t.height);
    t.depth = f.S32("depth", t.depth);
    // Set only when given, so that a tile without id= keeps what RoomTile starts with instead of
    // becoming id 0.
    if (f.Has("id")) t.id = f.S32("id", 0);
    t.xscale = f.Float("xscale", t.xscale);
    t.yscale = f.Float("yscale", t.yscale);
    t.colour = f.U32("colour", t.colour);
    return t;
}

// Holds references to the writer, the file reader and the name table, so all three must outlive
// it. The name table must be complete before the first Line call, since readers resolve names as
// they go.
class Parser {
  public:
    Parser(AssetWriter& w, const FileReader& readFile, const NameTable& names)
        : w_(w), readFile_(readFile), names_(names), assets_(names) {}

    // Each reader takes the fields it knows out of f; whatever is left makes the caller's
    // CheckAllUsed throw. A new field therefore has to be read in its reader even if its value
    // isn't needed.
    void Line(const std::string& keyword, Fields& f) {
        if (keyword == "header") return HeaderLine(f);
        if (keyword == "options") return OptionsLine(f);
        if (keyword == "constant") {
            // Read in a statement of its own because the order in which function arguments are
            // evaluated is not fixed; this way a line lacking both fields is reported for name=
            // first.
            std::string name = f.Required("name");
            w_.options().constants.emplace_back(name, f.Required("value"));
            return;
        }
        if (keyword == "string") return void(w_.AddString(f.Required("text")));
        if (keyword == "script") return ScriptLine(f);
        if (keyword == "object") return ObjectLine(f);
        if (keyword == "physics") return PhysicsLine(f);
        if (keyword == "event") {
            return LastObject().events.push_back(EventOf(f));
        }
        if (keyword == "timeline") return TimelineLine(f);
        if (keyword == "moment") {
            if (!timeline_) throw LineError("needs a timeline line before it");
            Moment m{.step = f.S32("step", 0), .codeIndex = f.S32("code", 0)};
            // Compares with the last moment only, which is enough because every earlier one passed
            // the same test. After steps 0 and 10, both 10 and 5 are refused.
            if (!timeline_->moments.empty() && m.step <= timeline_->moments.back().step)
                throw LineError("moment steps must be strictly ascending");
            return timeline_->moments.push_back(m);
        }
        if (keyword == "room") return RoomLine(f);
        if (keyword == "background") {
            Room& r = LastRoom();
            // Tested before adding, so the ninth background line of a room fails and the list
            // never grows past the limit.
            if (r.backgrounds.size() == kRoomBackgroundCount) throw LineError("a room has at most 8 backgrounds");
            return r.backgrounds.push_back(ReadBackground(f));
        }
        if (keyword == "view") return ViewLine(f);
        if (keyword == "instance") return InstanceLine(f);
        if (keyword == "tile") return LastRoom().tiles.push_back(ReadTile(f));
        if (keyword == "layer") return LayerLine(f);
        if (keyword == "layertile") {
            Room& r = LastRoom();
            // Only the newest layer takes tiles: once another kind of layer follows a tiles layer,
            // the earlier one can't be added to any more.
            if (r.layers.empty() || r.layers.back().kind != RoomLayer::kTiles)
                throw LineError("layertile needs a tiles layer before it");
            return r.layers.back().tiles.push_back(ReadTile(f));
        }
        if (keyword == "page") return PageLine(f);
        if (keyword == "texture") return TextureLine(f);
        if (keyword == "sound") return SoundLine(f);
        if (keyword == "audio") {
            // The two Has results are equal when both fields are given and when neither is, so one
            // comparison refuses both cases.
            if (f.Has("file") == f.Has("hex")) throw LineError("audio needs one of file= or hex=");
            return void(w_.AddAudio({f.Has("file") ? readFile_(f.Text("file")) : ParseHex(f.Text("hex"))}));
        }
        if (keyword == "chunk") {
            std::string tag = f.Required("tag");
            if (tag.size() != 4) throw LineError("tag= must be 4 characters");
            return w_.AddRawChunk(tag, ParseHex(f.Text("hex")));
        }
        if (keyword == "code") return CodeLine(f);
        if (keyword == "omit") return w_.OmitChunk(f.Required("tag"));
        if (keyword == "empty") return EmptyLine(f);
        // Comes after all the other keywords; GameLine returns false for a keyword it doesn't
        // know, which leads to the error below.
        if (GameLine(keyword, f)) return;
        throw LineError("unknown keyword \"" + keyword + "\"");
    }

    // Adds the records still open (the last object, timeline, room) to the writer.
    void Flush() {
        // Moving out of an optional leaves it engaged, so the resets below are what keep a second
        // Flush from adding the same records again. With nothing open this does nothing, and
        // Finish can call it at any time.
        if (object_) CountSlot(Kind::kObject, w_.AddObject(std::move(*object_)));
        if (timeline_) w_.AddTimeline(std::move(*timeline_));
        if (room_) CountSlot(Kind::kRoom, w_.AddRoom(std::move(*room_)));
        object_.reset();
        timeline_.reset();
        room_.reset();
    }

    // At the end of the description: the chunks of the sprite, font, path and extension lines.
    void Finish() {
        Flush();
        assets_.Finish(w_);
    }

  private:
    // Edits the writer's header in place with the present values as fallbacks, so several header
    // lines add up and a later one changes only the fields it gives.
    void HeaderLine(Fields& f) {
        Header& h = w_.header();
        h.debugFlag = static_cast<uint8_t>(f.Integer("debug", h.debugFlag, 0, 255));
        h.bytecodeVersion = static_cast<uint8_t>(f.Integer("version", h.bytecodeVersion, 0, 255));
        h.fileName = f.Text("file", h.fileName);
        h.configName = f.Text("config", h.configName);
        h.projectName = f.Text("project", h.projectName);
        h.displayName = f.Text("display", h.displayName);
        if (f.Has("last_instance")) h.lastInstanceId = f.U32("last_instance", 0);
        if (f.Has("last_tile")) h.lastTileId = f.U32("last_tile", 0);
        h.gameId = f.U32("id", h.gameId);
        if (f.Has("guid")) {
            std::vector<uint8_t> guid = ParseHex(f.Text("guid"));
            // Two digits make one byte, so 32 digits fill the 16 bytes of the guid, copied in the
            // order written.
            if (guid.size() != 16) throw LineError("guid= needs 32 hex digits");
            std::copy(guid.begin(), guid.end(), h.guid.begin());
        }
        h.windowWidth = f.U32("width", h.windowWidth);
        h.windowHeight = f.U32("height", h.windowHeight);
        h.infoFlags = f.U32("info", h.infoFlags);
        if (f.Has("features"))
            h.featureFlags = static_cast<uint64_t>(Fields::ParseInteger("features", f.Text("features"), 0, INT64_MAX));
        h.storeAppId = f.U32("store", h.storeAppId);
        // Has is asked first because an empty order= is meaningful: it sets an empty room order,
        // while leaving the field out keeps the header's own setting. The entries are numbers;
        // room names are not looked up here.
        if (f.Has("order")) {
            std::vector<uint32_t> order;
            for (const std::string& id : f.List("order"))
                order.push_back(static_cast<uint32_t>(Fields::ParseInteger("order", id, 0, UINT32_MAX)));
            h.roomOrder = order;
        }
    }

    void OptionsLine(Fields& f) {
        Options& o = w_.options();
        // The present form is spelled out as the fallback, so an options line without form= passes
        // the check below and leaves oldForm as it was.
        std::string form = f.Text("form", o.oldForm ? "old" : "new");
        if (form != "old" && form != "new") throw LineError("form= must be old or new");
        o.oldForm = form == "old";
        o.formVersion = f.S32("form_version", o.formVersion);
        o.flags = f.U32("flags", o.flags);
        o.scale = f.S32("scale", o.scale);
        o.windowColour = f.U32("colour", o.windowColour);
        o.colourDepth = f.S32("depth", o.colourDepth);
        o.resolution = f.S32("resolution", o.resolution);
        o.frequency = f.S32("frequency", o.frequency);
        o.storedValue = f.S32("stored", o.storedValue);
        o.priority = f.S32("priority", o.priority);
        o.blockOffset = f.U32("block_offset", o.blockOffset);
        o.byteOption = f.S32("byte_option", o.byteOption);
    }

    void ObjectLine(Fields& f) {
        // The previous object has to go in before PadTo runs, because adding it advances next_.
        // With A open for slot 0 and a new line asking for index=3, A is added, next_ becomes 1,
        // PadTo fills slots 1 and 2, and the new object later takes slot 3.
        if (object_) CountSlot(Kind::kObject, w_.AddObject(std::move(*object_)));
        object_.reset();
        Object o{.name = f.Required("name")};
        PadTo(Kind::kObject, f);
        // Names resolve through the first pass, so a sprite, or a parent object, may be declared
        // further down. A plain integer is taken as the slot itself.
        o.sprite = names_.Ref(f, "sprite", Kind::kSprite, o.sprite);
        o.visible = f.Bool("visible", o.visible);
        o.solid = f.Bool("solid", o.solid);
        o.depth = f.S32("depth", o.depth);
        o.persistent = f.Bool("persistent", o.persistent);
        o.parent = names_.Ref(f, "parent", Kind::kObject, o.parent);
        o.mask = names_.Ref(f, "mask", Kind::kSprite, o.mask);
        object_ = std::move(o);
    }

    void PhysicsLine(Fields& f) {
        Physics& p = LastObject().physics;
        // The fallback is true rather than the present value, so a physics line with no fields at
        // all switches physics on.
        p.enabled = f.Bool("enabled", true);
        p.sensor = f.Bool("sensor", p.sensor);
        p.shape = f.S32("shape", p.shape);
        p.density = f.Float("density", p.density);
        p.restitution = f.Float("restitution", p.restitution);
        p.group = f.S32("group", p.group);
        p.linearDamping = f.Float("linear_damping", p.linearDamping);
        p.angularDamping = f.Float("angular_damping", p.angularDamping);
        p.friction = f.Float("friction", p.friction);
        p.awake = f.Bool("awake", p.awake);
        p.kinematic = f.Bool("kinematic", p.kinematic);
        std::vector<std::string> coords = f.List("points");
        if (coords.size() % 2 != 0) throw LineError("points= needs x,y pairs");
        // The outline is replaced, not extended: a second physics line for the same object drops
        // the earlier points even if it gives none. points=0,0,16,0 becomes the two points (0,0)
        // and (16,0).
        p.points.clear();
        for (size_t i = 0; i < coords.size(); i += 2)
            p.points.emplace_back(Fields::ParseFloat("points", coords[i]), Fields::ParseFloat("points", coords[i + 1]));
    }

    void TimelineLine(Fields& f) {
        // There is no PadTo here, so timelines take their slots in line order, and an index= is
        // left unread for CheckAllUsed to refuse.
        if (timeline_) w_.AddTimeline(std::move(*timeline_));
        timeline_ = Timeline{.name = f.Required("name")};
    }

    void RoomLine(Fields& f) {
        // Same order as in ObjectLine: the open room is added and counted first, then PadTo fills
        // the gap up to this room's index=.
        if (room_) CountSlot(Kind::kRoom, w_.AddRoom(std::move(*room_)));
        room_.reset();
        Room r{.name = f.Required("name")};
        PadTo(Kind::kRoom, f);
        r.caption = f.Text("caption");
        r.width = f.S32("width", r.width);
        r.height = f.S32("height", r.height);
        r.speed = f.S32("speed", r.speed);
        r.persistent = f.Bool("persistent", r.persistent);
        r.colour = f.U32("colour", r.colour);
        r.showColour = f.Bool("show_colour", r.showColour);
        r.creationCode = names_.Ref(f, "code", Kind::kFunction, r.creationCode);
        r.viewsEnabled = f.Bool("views", r.viewsEnabled);
        r.clearViewBackground = f.Bool("clear_views", r.clearViewBackground);
        r.clearDisplayBuffer = f.Bool("clear_display", r.clearDisplayBuffer);
        // The version is stored only when given; otherwise the room keeps the state Room starts
        // with.
        if (f.Has("version")) r.dataVersion = static_cast<uint16_t>(f.Integer("version", 0, 0, UINT16_MAX));
        r.physicsWorld = f.Bool("physics", r.physicsWorld);
        r.gravityX = f.Float("gravity_x", r.gravityX);
        r.gravityY = f.Float("gravity_y", r.gravityY);
        r.pixelsToMetres = f.Float("ppm", r.pixelsToMetres);
        room_ = std::move(r);
    }

    void ViewLine(Fields& f) {
        RoomView v;
        v.visible = f.Bool("visible", v.visible);
        v.xview = f.S32("xview", v.xview);
        v.yview = f.S32("yview", v.yview);
        v.wview = f.S32("wview", v.wview);
        v.hview = f.S32("hview", v.hview);
        v.xport = f.S32("xport", v.xport);
        v.yport = f.S32("yport", v.yport);
        v.wport = f.S32("wport", v.wport);
        v.hport = f.S32("hport", v.hport);
        v.hborder = f.S32("hborder", v.hborder);
        v.vborder = f.S32("vborder", v.vborder);
        v.hspeed = f.S32("hspeed", v.hspeed);
        v.vspeed = f.S32("vspeed", v.vspeed);
        // Goes through the name table, so a view can follow an object declared after this room.
        v.object = names_.Ref(f, "object", Kind::kObject, v.object);
        Room& r = LastRoom();
        if (r.views.size() == kRoomViewCount) throw LineError("a room has at most 8 views");
        r.views.push_back(v);
    }

    void InstanceLine(Fields& f) {
        RoomInstance i;
        i.x = f.S32("x", i.x);
        i.y = f.S32("y", i.y);
        i.object = names_.Ref(f, "object", Kind::kObject, i.object);
        // An instance without id= keeps RoomInstance's initial state, which is not the same as
        // giving id=0.
        if (f.Has("id")) i.id = f.S32("id", 0);
        i.creationCode = names_.Ref(f, "code", Kind::kFunction, i.creationCode);
        i.xscale = f.Float("xscale", i.xscale);
        i.yscale = f.Float("yscale", i.yscale);
        i.colour = f.U32("colour", i.colour);
        i.angle = f.Float("angle", i.angle);
        LastRoom().instances.push_back(i);
    }

    void LayerLine(Fields& f) {
        // Fetched first, so a layer line outside a room is reported as such before its own fields
        // are looked at.
        Room& r = LastRoom();
        RoomLayer l;
        l.id = f.S32("id", l.id);
        l.order = f.S32("order", l.order);
        std::string kind = f.Required("kind");
        if (kind == "background") {
            l.kind = RoomLayer::kBackground;
            // Kind-specific fields are read only in their own branch, which makes CheckAllUsed
            // refuse, for example, ids= on a background layer or x= on a tiles layer.
            l.background = ReadBackground(f);
            l.colour = f.U32("colour", l.colour);
        } else if (kind == "instances") {
            l.kind = RoomLayer::kInstances;
            for (const std::string& id : f.List("ids"))
                l.instanceIds.push_back(static_cast<int32_t>(Fields::ParseInteger("ids", id, INT32_MIN, INT32_MAX)));
        } else if (kind == "tiles") {
            // Starts without tiles; the layertile lines that follow fill it through
            // r.layers.back().
            l.kind = RoomLayer::kTiles;
        } else {
            throw LineError("kind= must be background, instances or tiles");
        }
        r.layers.push_back(std::move(l));
    }

    void PageLine(Fields& f) {
        TexturePageEntry e;
        e.x = f.U16("x", 0);
        e.y = f.U16("y", 0);
        e.width = f.U16("width", 0);
        e.height = f.U16("height", 0);
        e.xoffset = f.U16("xoffset", 0);
        e.yoffset = f.U16("yoffset", 0);
        // The crop and full sizes fall back to the width and height read just above, so those must
        // be read first. A line with only width=16 height=8 gets 16 by 8 for all three sizes.
        e.cropWidth = f.U16("crop_width", e.width);
        e.cropHeight = f.U16("crop_height", e.height);
        e.fullWidth = f.U16("full_width", e.width);
        e.fullHeight = f.U16("full_height", e.height);
        e.page = f.U16("page", 0);
        w_.AddTexturePageEntry(e);
        // The same entry goes to both the writer and AssetLines, so the two lists stay in step and
        // a position means the same page line in each.
        assets_.AddPageEntry(e);
    }

    void TextureLine(Fields& f) {
        Texture t{.flags = f.U32("flags", 0)};
        if (f.Has("file") == f.Has("hex")) throw LineError("texture needs one of file= or hex=");
        t.png = f.Has("file") ? readFile_(f.Text("file")) : ParseHex(f.Text("hex"));
        // Passed as a copy, and before the move below, which would leave t.png without its data.
        assets_.AddTextureImage(t.png);
        w_.AddTexture(std::move(t));
    }

    void SoundLine(Fields& f) {
        Sound s{.name = f.Required("name")};
        // Pads before the sound is added, so the sound lands on the slot its index= asks for.
        // Nothing is kept open: the sound goes to the writer at the end of this same line.
        PadTo(Kind::kSound, f);
        s.kind = f.U32("kind", s.kind);
        if (f.Has("extension")) s.extension = f.Text("extension");
        if (f.Has("file")) s.fileName = f.Text("file");
        s.effects = f.U32("effects", 0);
        s.volume = f.Float("volume", 1.0f);
        s.pan = f.Float("pan", 0.0f);
        s.group = f.S32("group", 0);
        s.audioIndex = f.S32("audio", -1);
        CountSlot(Kind::kSound, w_.AddSound(std::move(s)));
    }

    void CodeLine(Fields& f) {
        CodeEntry c{.name = f.Required("name"), .text = f.Text("text")};
        c.locals = f.List("locals");
        // Set only when given, so a code entry without local_slots= stays distinct from one that
        // gives 0.
        if (f.Has("local_slots")) c.localSlots = f.U16("local_slots", 0);
        c.secondCount = f.U16("second", 0);
        c.body = f.Text("body");
        c.start = f.Text("start");
        if (f.Has("source")) c.source = f.Text("source");
        c.lineDirective = f.Text("line");
        w_.AddCode(std::move(c));
    }

    void EmptyLine(Fields& f) {
        std::string kind = f.Required("kind");
        if (kind == "script") return CountSlot(Kind::kScript, w_.AddEmptyScriptSlot());
        if (kind == "sound") return CountSlot(Kind::kSound, w_.AddEmptySoundSlot());
        if (kind == "audio") return void(w_.AddEmptyAudioSlot());
        // Open records must be added first, or the empty slot would come before them. This closes
        // all three kinds, so an event line after an empty room needs a new object line. Script,
        // sound and audio slots return above and leave open records alone.
        Flush();
        if (kind == "object") return CountSlot(Kind::kObject, w_.AddEmptyObjectSlot());
        if (kind == "timeline") return void(w_.AddEmptyTimelineSlot());
        if (kind == "room") return CountSlot(Kind::kRoom, w_.AddEmptyRoomSlot());
        throw LineError("kind= must be script, object, timeline or room");
    }

    // Guards the lines that extend an object. The reference is good only until the next object
    // line or Flush, which move the record out.
    Object& LastObject() {
        if (!object_) throw LineError("needs an object line before it");
        return *object_;
    }
    Room& LastRoom() {
        if (!room_) throw LineError("needs a room line before it");
        return *room_;
    }

    // script name code index: code names a function line or is a code index.
    void ScriptLine(Fields& f) {
        Script s{.name = f.Required("name")};
        // The empty scripts before this one go in first, so that AddScript returns the slot the
        // first pass noted for the name.
        PadTo(Kind::kScript, f);
        s.codeIndex = names_.Ref(f, "code", Kind::kFunction, 0);
        CountSlot(Kind::kScript, w_.AddScript(std::move(s)));
    }

    // event type subtype code: a collision event's subtype may name its object, code a function line.
    Event EventOf(Fields& f) {
        Event e{.type = static_cast<int32_t>(f.Integer("type", 0, 0, 11))};
        e.subtype = e.type == 4 ? names_.Ref(f, "subtype", Kind::kObject, 0)
                                : static_cast<int32_t>(f.Integer("subtype", 0, 0, INT32_MAX));
        // Needed for collision events, type 4, where Ref takes an integer as it stands, sign
        // included; the other types already have a minimum of 0.
        if (e.subtype < 0) throw LineError("subtype= must not be negative");
        e.codeIndex = names_.Ref(f, "code", Kind::kFunction, 0);
        return e;
    }

    // The lines of the game's resources that AssetLines gathers; false for another keyword.
    bool GameLine(const std::string& keyword, Fields& f) {
        // The comma runs the void reader and then yields true, telling Line that the keyword was
        // handled.
        if (keyword == "sprite") return assets_.SpriteLine(f), true;
        if (keyword == "frame") return assets_.FrameLine(f), true;
        if (keyword == "font") return assets_.FontLine(f), true;
        if (keyword == "glyph") return assets_.GlyphLine(f), true;
        if (keyword == "path") return assets_.PathLine(f), true;
        if (keyword == "point") return assets_.PointLine(f), true;
        if (keyword == "extension") return assets_.ExtensionLine(f), true;
        if (keyword == "extension_file") return assets_.ExtensionFileLine(f), true;
        if (keyword == "extension_function") return assets_.ExtensionFunctionLine(f), true;
        if (keyword == "function") {
            // Only numbers the name/function table: its n-th function line stands for code index n.
            f.Required("name");
            // The slot is thrown away, since the first pass has already recorded it; the call is
            // there to use up index=, which CheckAllUsed would otherwise refuse.
            SlotOf(f, 0);
            return true;
        }
        return false;
    }

    // index= on an object, room, script or sound line: the slots before it stay empty.
    void PadTo(Kind kind, Fields& f) {
        // Fixed before the loop starts, as next_ changes inside it. Without index= the slot equals
        // next_ and nothing is padded.
        const int32_t slot = SlotOf(f, next_[static_cast<size_t>(kind)]);
        while (next_[static_cast<size_t>(kind)] < slot) {
            switch (kind) {
                case Kind::kObject:
                    CountSlot(kind, w_.AddEmptyObjectSlot());
                    break;
                case Kind::kRoom:
                    CountSlot(kind, w_.AddEmptyRoomSlot());
                    break;
                case Kind::kScript:
                    CountSlot(kind, w_.AddEmptyScriptSlot());
                    break;
                // Stands for sounds, the only other kind passed in. A new kind that uses PadTo
                // needs a case of its own, or it would add empty sounds.
                default:
                    CountSlot(kind, w_.AddEmptySoundSlot());
                    break;
            }
        }
    }
    // Every object, room, script or sound added, empty or not, must pass through here. A missed
    // call leaves next_ behind and makes the next PadTo add too many empty slots.
    void CountSlot(Kind kind, int32_t slot) { next_[static_cast<size_t>(kind)] = slot + 1; }

    AssetWriter& w_;
    const FileReader& readFile_;
    const NameTable& names_;
    AssetLines assets_;
    // Counts what the second pass has added, apart from NameTable's own counters. The two must
    // agree, because names resolve to the slots of the first pass.
    std::array<int32_t, static_cast<size_t>(Kind::kCount)> next_{};
    std::optional<Object> object_;
    std::optional<Timeline> timeline_;
    std::optional<Room> room_;
};

}  // namespace

namespace {

// Calls each(keyword, fields) for every line that holds one, turning a line's faults into DescriptionErrors
// that name it.
template <class Each>
void ForEachLine(std::string_view text, Each each) {
    size_t lineNumber = 0;
    // The test is <= so that an empty text still gives one, empty, line. A last line without a
    // line feed sets start to size + 1, which ends the loop.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        try {
            // Checked before splitting, so no keyword, key or value ever holds a zero byte.
            if (line.find('\0') != std::string_view::npos) throw LineError("the line holds a zero byte");
            auto [keyword, values] = SplitLine(line);
            if (keyword.empty()) continue;
            // values is made afresh for every line, so the callback may move out of it, as the
            // second pass does.
            each(keyword, values);
        } catch (const LineError& e) {
            throw DescriptionError("line " + std::to_string(lineNumber) + ": " + e.what());
        } catch (const DescriptionError& e) {
            // Covers a DescriptionError thrown while a line is being handled, which gets the line
            // number put in front of its own message. Exceptions of unrelated types pass through
            // unchanged.
            throw DescriptionError("line " + std::to_string(lineNumber) + ": " + e.what());
        }
    }
}

}  // namespace

// The writer is filled while the second pass runs, so when this throws there, it may already hold
// the records of earlier lines.
void ParseDescription(std::string_view text, AssetWriter& writer, const FileReader& readFile) {
    // The first pass finds every declared name, so lines may name resources declared after them.
    NameTable names;
    ForEachLine(text, [&](const std::string& keyword, const std::map<std::string, std::string>& values) {
        names.Scan(keyword, values);
    });
    Parser parser(writer, readFile, names);
    ForEachLine(text, [&](const std::string& keyword, std::map<std::string, std::string>& values) {
        Fields fields(std::move(values));
        parser.Line(keyword, fields);
        // Runs after the reader has acted, so a line with an unknown field may have changed the
        // writer before the error stops the parse.
        fields.CheckAllUsed();
    });
    try {
        // Runs outside ForEachLine, where no line can be blamed, so errors are caught here and
        // marked "at the end: " instead of with a number.
        parser.Finish();
    } catch (const LineError& e) {
        throw DescriptionError(std::string("at the end: ") + e.what());
    } catch (const AssetWriterError& e) {
        throw DescriptionError(std::string("at the end: ") + e.what());
    }
}

}  // namespace assetwriter
