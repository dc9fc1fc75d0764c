// Physics scenes written two ways from one description: as an asset block of
// box objects with physics settings in a physics room (for the engine), and
// as the input text of the reference program physics_reference, which
// builds the same world with plain Box2D calls from the documented
// conversions (metres = pixels x scale, body angle = -degrees x pi / 180).
//
// Every kind is a box centred on its instances' positions (unless it gives
// its own polygon), drawn by a sprite of its own; bodies are placed in the
// order given, with ids from 100001.
// No GoogleTest here: benchmark and fuzz programs use it too.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "SpriteChunk.h"

namespace physicsscene {

constexpr int32_t kFirstId = 100001;

struct Kind {
    std::string name;
    int32_t halfWidth = 8, halfHeight = 8;  // pixels
    float density = 1.0f;                   // 0: a static body
    float friction = 0.2f;
    float restitution = 0.0f;
    float linearDamping = 0.0f, angularDamping = 0.0f;
    bool sensor = false;
    bool kinematic = false;               // a static kind's bodies are kinematic
    int32_t group = 0;                    // collision group: kinds of one positive group collide without events
    std::vector<int32_t> collidesWith{};  // kinds this kind has collision events with
    int32_t eventCode = 0;                // code index of those events
    uint8_t rgb[3] = {255, 255, 255};     // the sprite's colour when drawn
    bool physics = true;                  // false: an object without physics
    bool persistent = false;
    int32_t parent = -100;                     // a kind, or none
    std::vector<assetwriter::Event> events{};  // further events
    // The shape's points in pixels; empty: the box's corners.
    std::vector<std::pair<float, float>> points{};
};

struct Placed {
    int32_t kind;
    int32_t x, y;        // pixels
    float angle = 0.0f;  // image_angle, degrees
};

struct Scene {
    std::string caption = "Physics scene";
    int32_t width = 640, height = 480;
    int32_t roomSpeed = 30;
    int32_t gravityX = 0, gravityY = 10;
    float scale = 0.1f;       // metres per pixel
    bool physicsRoom = true;  // false: the room has no world (and its bodies none)
    std::vector<Kind> kinds;
    std::vector<Placed> bodies;
};

// n boxes of 16 x 16 pixels in staggered rows above a static floor; boxes
// have collision events with the floor and with each other (code 0).
inline Scene Pile(int32_t boxes, int32_t width = 640) {
    Scene s;
    s.width = width;
    s.kinds.push_back({.name = "obj_floor",
                       .halfWidth = width / 2,
                       .halfHeight = 8,
                       .density = 0.0f,
                       .friction = 0.6f,
                       .rgb = {90, 90, 90}});
    s.kinds.push_back(
        {.name = "obj_box", .friction = 0.4f, .restitution = 0.1f, .collidesWith = {0, 1}, .rgb = {220, 160, 40}});
    s.bodies.push_back({0, width / 2, s.height - 8});
    const int32_t perRow = width / 24 - 1;
    for (int32_t i = 0; i < boxes; ++i) {
        const int32_t row = i / perRow, column = i % perRow;
        s.bodies.push_back({1, 24 + column * 24 + (row % 2) * 6, s.height - 40 - row * 24, float((i * 7) % 30)});
    }
    return s;
}

// The box corners clockwise on the y-down screen, as the object's points.
inline std::vector<std::pair<float, float>> Corners(const Kind& k) {
    const auto w = float(k.halfWidth), h = float(k.halfHeight);
    return {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
}

// The page image (R, G, B, A rows) of a textured scene: each kind's sprite in
// its own colour, side by side.
inline std::vector<uint8_t> PageRgba(const Scene& s, int32_t* width, int32_t* height) {
    *width = 0;
    *height = 1;
    for (const Kind& k : s.kinds) {
        *width += 2 * k.halfWidth;
        if (2 * k.halfHeight > *height) *height = 2 * k.halfHeight;
    }
    std::vector<uint8_t> px(size_t(*width) * size_t(*height) * 4, 0);
    int32_t left = 0;
    for (const Kind& k : s.kinds) {
        for (int32_t y = 0; y < 2 * k.halfHeight; ++y)
            for (int32_t x = left; x < left + 2 * k.halfWidth; ++x) {
                uint8_t* p = &px[(size_t(y) * size_t(*width) + size_t(x)) * 4];
                p[0] = k.rgb[0], p[1] = k.rgb[1], p[2] = k.rgb[2], p[3] = 255;
            }
        left += 2 * k.halfWidth;
    }
    return px;
}

// The block: with pagePng (PageRgba encoded), the sprites draw from it.
inline assetwriter::AssetWriter Write(const Scene& s, const std::vector<uint8_t>& pagePng = {}) {
    assetwriter::AssetWriter w;
    w.header().displayName = s.caption;
    w.header().windowWidth = uint32_t(s.width);
    w.header().windowHeight = uint32_t(s.height);
    std::vector<std::optional<assetwriter::Sprite>> sprites;
    std::vector<assetwriter::TexturePageEntry> entries;
    int32_t left = 0;
    for (size_t i = 0; i < s.kinds.size(); ++i) {
        const Kind& k = s.kinds[i];
        const auto w2 = uint16_t(2 * k.halfWidth), h2 = uint16_t(2 * k.halfHeight);
        entries.push_back({.x = uint16_t(left),
                           .y = 0,
                           .width = w2,
                           .height = h2,
                           .cropWidth = w2,
                           .cropHeight = h2,
                           .fullWidth = w2,
                           .fullHeight = h2,
                           .page = 0});
        left += w2;
        sprites.push_back(assetwriter::Sprite{.name = "spr_" + k.name,
                                              .width = w2,
                                              .height = h2,
                                              .bboxLeft = 0,
                                              .bboxRight = w2 - 1,
                                              .bboxBottom = h2 - 1,
                                              .bboxTop = 0,
                                              .precise = 0,
                                              .xOrigin = k.halfWidth,
                                              .yOrigin = k.halfHeight,
                                              .frames = {int32_t(i)}});
        assetwriter::Object o{
            .name = k.name, .sprite = int32_t(i), .visible = !pagePng.empty(), .persistent = k.persistent};
        o.parent = k.parent;
        o.events = k.events;
        o.physics = {.enabled = k.physics,
                     .sensor = k.sensor,
                     .shape = 1,
                     .density = k.density,
                     .restitution = k.restitution,
                     .group = k.group,
                     .linearDamping = k.linearDamping,
                     .angularDamping = k.angularDamping,
                     .friction = k.friction,
                     .kinematic = k.kinematic,
                     .points = k.points.empty() ? Corners(k) : k.points};
        for (int32_t other : k.collidesWith)
            o.events.push_back({.type = 4, .subtype = other, .codeIndex = k.eventCode});
        w.AddObject(o);
    }
    if (!pagePng.empty()) w.AddTexture({.flags = 0, .png = pagePng});
    assetwriter::SetSpriteChunks(w, sprites, entries);
    assetwriter::Room room{.name = "rm_physics", .width = s.width, .height = s.height, .speed = s.roomSpeed};
    room.physicsWorld = s.physicsRoom;
    room.gravityX = float(s.gravityX);
    room.gravityY = float(s.gravityY);
    room.pixelsToMetres = s.scale;
    for (size_t i = 0; i < s.bodies.size(); ++i) {
        const Placed& b = s.bodies[i];
        room.instances.push_back({.x = b.x, .y = b.y, .object = b.kind, .id = kFirstId + int32_t(i), .angle = b.angle});
    }
    w.AddRoom(room);
    return w;
}

// A float exactly, as the reference program reads it.
inline std::string Exact(float f) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", double(f));
    return text;
}

// The reference program's input: the world, then one line per body with
// the kind's material and its collision filter (category 1 << kind, mask the
// kinds it pairs with either way, none for a kind without partners; and the
// kind's group).
inline std::string ReferenceInput(const Scene& s, int32_t updateSpeed, int32_t frames, const std::string& mode,
                                  int32_t every = 1) {
    std::vector<uint32_t> mask(s.kinds.size(), 0);
    for (size_t k = 0; k < s.kinds.size(); ++k)
        for (int32_t other : s.kinds[k].collidesWith) {
            mask[k] |= 1u << other;
            mask[size_t(other)] |= 1u << k;
        }
    std::string in = "scale " + Exact(s.scale) + "\ngravity " + std::to_string(s.gravityX) + " " +
                     std::to_string(s.gravityY) + "\nspeeds " + std::to_string(updateSpeed) + " " +
                     std::to_string(s.roomSpeed) + "\nframes " + std::to_string(frames) + "\nevery " +
                     std::to_string(every) + "\nmode " + mode + "\n";
    for (const Placed& b : s.bodies) {
        const Kind& k = s.kinds[size_t(b.kind)];
        const uint32_t category = mask[size_t(b.kind)] != 0 ? 1u << b.kind : 0u;
        in += "body " + std::to_string(b.x) + " " + std::to_string(b.y) + " " + Exact(b.angle) + " " +
              Exact(k.density) + " " + Exact(k.friction) + " " + Exact(k.restitution) + " " + Exact(k.linearDamping) +
              " " + Exact(k.angularDamping) + " " + (k.sensor ? "1" : "0") + " " + std::to_string(category) + " " +
              std::to_string(mask[size_t(b.kind)]) + " " + std::to_string(k.group);
        const auto points = k.points.empty() ? Corners(k) : k.points;
        in += " " + std::to_string(points.size());
        for (const auto& [x, y] : points) in += " " + Exact(x) + " " + Exact(y);
        in += "\n";
    }
    return in;
}

// Runs the reference program (its path) on input; its standard output, or
// "" when it failed.
inline std::string RunReference(const std::string& program, const std::string& input) {
    char path[] = "/tmp/quill-physics-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return "";
    FILE* f = fdopen(fd, "w");
    std::fputs(input.c_str(), f);
    std::fclose(f);
    std::string out;
    if (FILE* p = popen((program + " <" + path).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        if (pclose(p) != 0) out.clear();
    }
    unlink(path);
    return out;
}

// A body's state as bits, so that two runs compare exactly.
struct BodyBits {
    uint32_t x, y, angle;
    bool awake;
    bool operator==(const BodyBits&) const = default;
};

// The "body" lines of the reference's output: frame -> bodies in order.
inline std::map<int32_t, std::vector<BodyBits>> ParseBodies(const std::string& out) {
    std::map<int32_t, std::vector<BodyBits>> frames;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        int frame = 0, awake = 0;
        unsigned x = 0, y = 0, a = 0;
        if (std::sscanf(line.c_str(), "body %d %*d %x %x %x %d", &frame, &x, &y, &a, &awake) == 5)
            frames[frame].push_back({x, y, a, awake != 0});
    }
    return frames;
}

}  // namespace physicsscene
