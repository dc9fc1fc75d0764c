// What a test or a description file puts into an asset block. Plain records with the defaults that a freshly
// made game or room would have; the chunk writers turn them into bytes. Integer widths are those of the block.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace assetwriter {

// GEN8. The fields this writer does not expose (the words at +44, +104, +124 and the unread ranges) are 0.
struct Header {
    uint8_t debugFlag = 1;  // only bit 0 is read: set means debug_mode reads 0
    uint8_t bytecodeVersion = 15;
    std::string fileName = "Game";
    std::string configName = "Default";
    // Unset: the highest instance (tile) id that the rooms use, and at least 100000 (10000000).
    std::optional<uint32_t> lastInstanceId{};
    std::optional<uint32_t> lastTileId{};
    uint32_t gameId = 0;
    std::array<uint8_t, 16> guid{};
    std::string projectName = "Game";  // also the save folder name
    uint32_t windowWidth = 640;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    std::string displayName = "Game";
    uint64_t featureFlags = ~uint64_t{0};
    uint32_t storeAppId = 0;
    // Unset: every room slot that holds a room, in index order.
    std::optional<std::vector<uint32_t>> roomOrder{};
};

// OPTN option flag bits.
namespace optionflag {
constexpr uint32_t kFullScreen = 0x1;
constexpr uint32_t kNewAudio = 0x4;
constexpr uint32_t kShowCursor = 0x10;
constexpr uint32_t kChangeDisplayMode = 0x80;
constexpr uint32_t kAltEnterFullScreen = 0x200;
constexpr uint32_t kFreezeWhileInactive = 0x8000;
constexpr uint32_t kErrorsFatal = 0x200000;
constexpr uint32_t kUnsetVariableIsError = 0x400000;
// The flags whose options are on before any OPTN is read, so a default chunk changes nothing.
constexpr uint32_t kDefaults =
    kShowCursor | kAltEnterFullScreen | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x10000 | 0x40000;
}  // namespace optionflag

struct Options {
    // New form: negative marker and version word, flags in one word. Old form: one word per option.
    bool oldForm = false;
    int32_t formVersion = 2;  // new form only; the loader accepts only 2
    uint32_t flags = optionflag::kDefaults;
    int32_t scale = 100;
    uint32_t windowColour = 0xFFFFFF;
    int32_t colourDepth = 0;
    int32_t resolution = 0;
    int32_t frequency = 0;
    int32_t storedValue = 0;  // new form +36
    int32_t priority = 0;
    uint32_t blockOffset = 0;  // new form +52, kept by the loader as a position in the block
    int32_t byteOption = 0;    // new form +56
    std::vector<std::pair<std::string, std::string>> constants{};  // name, value text
};

struct Script {
    std::string name{};
    int32_t codeIndex = 0;
};

struct Event {
    int32_t type = 0;  // 0-11
    int32_t subtype = 0;
    int32_t codeIndex = 0;
};

struct Physics {
    bool enabled = false;
    bool sensor = false;
    int32_t shape = 1;  // 0 circle, 1 box, 2 polygon
    float density = 0.5f;
    float restitution = 0.1f;
    int32_t group = 0;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;   // written from byte-code version 9
    bool awake = true;       // version 9 and later
    bool kinematic = false;  // version 9 and later
    std::vector<std::pair<float, float>> points{};
};

struct Object {
    std::string name{};
    int32_t sprite = -1;
    bool visible = true;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parent = -100;  // no parent
    int32_t mask = -1;
    Physics physics{};  // written from byte-code version 6
    std::vector<Event> events{};
};

struct Moment {
    int32_t step = 0;
    int32_t codeIndex = 0;
};

struct Timeline {
    std::string name{};
    std::vector<Moment> moments{};  // strictly ascending steps
};

struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t background = -1;
    int32_t x = 0;
    int32_t y = 0;
    bool htiled = true;
    bool vtiled = true;
    int32_t hspeed = 0;
    int32_t vspeed = 0;
    bool stretch = false;
};

struct RoomView {
    bool visible = false;
    int32_t xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
};

struct RoomInstance {
    int32_t x = 0;
    int32_t y = 0;
    int32_t object = 0;
    std::optional<int32_t> id{};  // unset: the next free instance id
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;  // bits 0-23 blend, 24-31 alpha
    float angle = 0.0f;
};

struct RoomTile {
    int32_t x = 0;
    int32_t y = 0;
    int32_t background = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t depth = 0;
    std::optional<int32_t> id{};  // unset: the next free tile id
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFF;
};

struct RoomLayer {
    enum Kind : int32_t { kBackground = 1, kInstances = 2, kTiles = 3 };
    int32_t id = 0;
    Kind kind = kInstances;
    int32_t order = 0;  // depth = 100 * order + 100
    // kBackground
    RoomBackground background{};
    uint32_t colour = 0xFFFFFFFF;
    // kInstances: instance ids (give the room's instances explicit ids to list them here)
    std::vector<int32_t> instanceIds{};
    // kTiles: an empty list is written as offset 0
    std::vector<RoomTile> tiles{};
};

struct Room {
    std::string name{};
    std::string caption{};
    int32_t width = 640;
    int32_t height = 480;
    int32_t speed = 30;
    bool persistent = false;
    uint32_t colour = 0xC0C0C0;
    bool showColour = true;
    int32_t creationCode = -1;
    bool viewsEnabled = false;
    bool clearViewBackground = false;
    bool clearDisplayBuffer = true;
    // Bits 16-31 of the flags word; unset: 2 when the room has layers (they are read above 1), else 0.
    std::optional<uint16_t> dataVersion{};
    bool physicsWorld = false;
    float gravityX = 0.0f;
    float gravityY = 10.0f;
    float pixelsToMetres = 0.1f;
    std::vector<RoomBackground> backgrounds{};  // at most 8
    std::vector<RoomView> views{};              // at most 8
    std::vector<RoomInstance> instances{};
    std::vector<RoomTile> tiles{};
    std::vector<RoomLayer> layers{};
};

// TPAG entry: eleven u16.
struct TexturePageEntry {
    uint16_t x = 0, y = 0, width = 0, height = 0;
    uint16_t xoffset = 0, yoffset = 0;
    uint16_t cropWidth = 0, cropHeight = 0;
    uint16_t fullWidth = 0, fullHeight = 0;
    uint16_t page = 0;
};

// TXTR record: flags (bit 0 passed to texture creation) and the PNG image bytes.
struct Texture {
    uint32_t flags = 0;
    std::vector<uint8_t> png{};
};

// SOND entry. Kinds as the new audio system reads them: 100 streamed Ogg file, 101 sound file image in AUDO,
// 102 Ogg image streamed from AUDO, 103 Ogg image decoded on load (1-99 count as 100, 0 and 104 up as 101).
struct Sound {
    std::string name{};
    uint32_t kind = 101;
    std::string extension = ".wav";
    std::string fileName{};
    uint32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    int32_t group = 0;
    int32_t audioIndex = -1;  // AUDO record, -1 none
};

// AUDO record: a sound file image.
struct AudioData {
    std::vector<uint8_t> bytes{};
};

}  // namespace assetwriter

namespace assetwriter {

// BGND entry: the name, the three flags (non-zero = 1) and the TPAG entry whose image the background is; its
// width and height are that entry's full size.
struct Background {
    std::string name{};
    int32_t transparent = 0, smooth = 0, preload = 0;
    int32_t pageEntry = -1;  // index of the block's TPAG entry, -1 for none
    // When set, written in place of the TPAG entry's offset (damaged entries).
    std::optional<uint32_t> rawPageOffset{};
};

}  // namespace assetwriter
