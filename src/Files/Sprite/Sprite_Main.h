// The sprite table as instances see it: a sprite's frame count, bounding
// box, origin, collision-mask kind and skeleton data, found by index. The
// sprite loader fills the table from the asset block; until it does, engine
// code and tests add sprites with Sprite_Add.
//
// Ownership: the table owns its sprites (Sprite_Init deletes them). Thread:
// main thread only.
#pragma once

#include <cstdint>

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_SKELETON = 2;

// The animation data that skeleton instances are made from.
struct CSkeletonData {
    float animationSeconds;  // duration of the current animation
};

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

  private:
    const CSkeletonData* m_data;  // the sprite's; outlives the instance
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
};

// Empties the table (start of every chunk walk, shutdown).
void Sprite_Init();
// Appends sprite (taking ownership) and returns its index.
int32_t Sprite_Add(CSprite* sprite);
// Null when index names no sprite.
CSprite* Sprite_Data(int32_t index);
bool Sprite_Exists(int32_t index);
