// The sprite table as instances see it: a sprite's frame count, bounding
// box, origin, collision masks and skeleton data, found by index, and the
// per-pixel tests against a placed frame's mask. The
// sprite loader fills the table from the asset block; until it does, engine
// code and tests add sprites with Sprite_Add.
//
// Ownership: the table owns its sprites (Sprite_Init deletes them). Thread:
// main thread only.
#pragma once

#include <cstdint>
#include <vector>

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_SKELETON = 2;

// The animation data that skeleton instances are made from.
struct CSkeletonData {
    float animationSeconds;  // duration of the current animation
};

// An inclusive box of room pixels.
struct SpriteBox {
    int32_t left, top, right, bottom;
};

class CSprite;

// One instance's skeleton animation state.
class CSkeletonInstance {
  public:
    explicit CSkeletonInstance(const CSkeletonData* data) : m_data(data) {}
    CSkeletonInstance(const CSkeletonInstance& other) = default;
    ~CSkeletonInstance() = default;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // Frames of the current animation at roomSpeed frames per second (30
    // when there is no room): duration * speed + 0.5, truncated.
    int32_t GetFrameCount(int32_t roomSpeed) const;
    const CSkeletonData* Data() const { return m_data; }

    // Hit tests against the posed skeleton's bounding-box attachments, the
    // pose given as (frame, x, y, x scale, y scale, angle). The skeleton data
    // carries no attachments yet, so each test misses and GetBoundingBox
    // leaves the box to the caller (returns false).
    bool GetBoundingBox(SpriteBox* box, int32_t frame, float x, float y, float xscale, float yscale, float angle) const;
    bool CollisionPoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px,
                        float py) const;
    bool CollisionRectangle(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2) const;
    bool CollisionEllipse(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                          float x2, float y2) const;
    bool CollisionLine(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                       float x2, float y2) const;
    // This pose against another posed skeleton.
    bool CollisionSkeleton(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                           const CSkeletonInstance* other, int32_t otherFrame, float ox, float oy, float oxscale,
                           float oyscale, float oangle) const;
    // This pose against a placed sprite frame.
    bool CollisionSprite(int32_t frame, float x, float y, float xscale, float yscale, float angle, const CSprite* other,
                         int32_t otherFrame, const SpriteBox& otherBox, int32_t ox, int32_t oy, float oxscale,
                         float oyscale, float oangle) const;

  private:
    const CSkeletonData* m_data;  // the sprite's; outlives the instance
};

// A frame placed in the room: its origin at the rounded instance position
// (x, y), scaled, then turned by angle degrees (counter-clockwise on screen,
// y pointing down); box is the instance's bounding box of that placement.
struct SpritePlacement {
    int32_t frame;
    SpriteBox box;
    int32_t x, y;
    float xscale, yscale, angle;
};

class CSprite {
  public:
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    int32_t xOrigin = 0, yOrigin = 0;
    // Inclusive pixel box of the collision mask, relative to the image.
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool preciseCollision = false;  // per-pixel masks
    int32_t kind = SPRITE_KIND_BITMAP;
    CSkeletonData skeleton{0.0f};  // read when kind is SPRITE_KIND_SKELETON
    // Precise masks: width * height bytes each, row by row, non-zero = set.
    // One mask serves every frame; otherwise frame f uses mask f modulo the
    // count. A mask of the wrong size has no set pixel. Without precise
    // collision the mask is the rectangle of the bounding box above.
    std::vector<std::vector<uint8_t>> masks;

    // Whether mask pixel (mx, my) of frame is set.
    bool MaskPixel(int32_t frame, int32_t mx, int32_t my) const;

    // Per-pixel tests of the placed frame's mask, all coordinates in room
    // pixels (rectangles inclusive): any set pixel at the point, in the
    // rectangle, in the ellipse inscribed in the rectangle, crossed by the
    // segment, or overlapping a set pixel of the other placed sprite.
    bool CollisionPoint(const SpritePlacement& at, int32_t px, int32_t py) const;
    bool CollisionRectangle(const SpritePlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool CollisionEllipse(const SpritePlacement& at, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    bool CollisionLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    bool CollisionSprite(const SpritePlacement& at, const CSprite* other, const SpritePlacement& otherAt) const;

  private:
    // Whether the room pixel (px, py) falls on a set mask pixel of the
    // placement; c and s are the cosine and sine of its angle.
    bool HitsPixel(const SpritePlacement& at, double c, double s, int32_t px, int32_t py) const;
};

// Empties the table (start of every chunk walk, shutdown).
void Sprite_Init();
// Appends sprite (taking ownership) and returns its index.
int32_t Sprite_Add(CSprite* sprite);
// Null when index names no sprite.
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);

struct InstanceAssetHooks;
// Fills the sprite and skeleton members of the instances' asset hooks.
void Sprite_FillInstanceHooks(InstanceAssetHooks* hooks);
