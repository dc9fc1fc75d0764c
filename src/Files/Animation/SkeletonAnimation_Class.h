// Skeleton sprites: the skeleton kit's data behind a sprite of kind 2
// (CSkeletonSprite), and one posed, animated skeleton per instance or per
// drawing call (CSkeletonInstance).
//
// A sprite frame number maps to animation time through the room speed: an
// animation of d seconds has trunc(fps * d + 0.5) frames, fps being the
// current room's speed (30 without a room), and posing frame f after frame g
// advances the animation forwards by the frames between them, modulo that
// count.
//
// Coordinates are room pixels with y down (the kit is switched to y-down
// before any pose), angles degrees counter-clockwise on screen, colours
// 0x00BBGGRR, alpha 0..1.
//
// Ownership: a CSkeletonSprite belongs to its sprite and owns the atlas, the
// reader and the skeleton data, which its skeleton instances refer to (so it
// outlives them: an instance loses its skeleton instance when its sprite
// changes). A CSkeletonInstance owns its skeleton, animation state, bounds
// and the attachments made from sprites. Page textures made for atlases are
// never released (the texture table frees them at shutdown).
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Scramble.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Platform/Skeleton/Skeleton.h"

class CInstance;
class CDS_List;

// The other-event subtype performed on an instance whenever its skeleton is
// posed for drawing.
constexpr int32_t SKELETON_EVENT_ANIMATION_UPDATE = 58;

class CSkeletonSprite {
  public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite() { Free(); }
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // From a SPRT entry's three runs at data: L bytes of scrambled skeleton
    // text, A bytes of scrambled atlas text, P bytes of PNG page image whose
    // page takes the size pageWidth x pageHeight. The texts are unscrambled
    // into copies (the block is left as it is, so a second load of the same
    // block reads the same). False, with the reason on the debug console,
    // when a text is faulty.
    bool LoadFromData(const uint8_t* data, int32_t skeletonLength, int32_t atlasLength, int32_t pageLength,
                      int32_t pageWidth, int32_t pageHeight);
    // From "<dir><base>.json" with "<dir><base>.atlas" and the page images
    // beside it, each read through the file sandbox (save area first, then
    // the game folder). Logs the first region, first page and default skin,
    // or "Error: ..." with the reason.
    bool LoadFromFile(const char* path);
    bool IsComplete() const { return json_ != nullptr && data_ != nullptr && atlas_ != nullptr; }
    void Free();

    qsk::SkeletonData* Data() const { return data_.get(); }
    const qsk::Atlas* Atlas() const { return atlas_.get(); }

    // The sprite drawing entry: the drawing instance's own skeleton, posed
    // with the instance (its animation update event runs), when the
    // drawing instance has one; else DrawSkeleton without names.
    void Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t colour, float alpha);
    // Null names: the first animation, the default skin.
    void DrawSkeleton(const char* animation, const char* skin, int32_t frame, float x, float y, float xscale,
                      float yscale, float angle, int32_t colour, float alpha, CInstance* instance);
    void DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                          float yscale, float angle, int32_t colour, float alpha);
    void DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale, float yscale, float angle);

    // Append names (strings) to list; a null list does nothing.
    void ListAnimations(CDS_List* list) const;
    void ListSkins(CDS_List* list) const;
    // One new ds_map {"name", "bone", "attachment" or "(none)"} per slot,
    // its index appended to list.
    void ListSlots(CDS_List* list) const;

  private:
    // Declared in this order so the data (which refers to the atlas's
    // regions) goes first.
    std::unique_ptr<qsk::Atlas> atlas_;
    std::unique_ptr<qsk::SkeletonJson> json_;
    std::unique_ptr<qsk::SkeletonData> data_;
};

class CSkeletonInstance {
  public:
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    explicit CSkeletonInstance(qsk::SkeletonData* data) { Init(data); }
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    // Makes the skeleton, the animation state and the bounds for data; the
    // first animation on track 0 and the default skin. Null data: nothing.
    void Init(qsk::SkeletonData* data);
    // instance_copy: the other's animation, skin, sprite attachments, slot
    // attachments, mixes, draw-collision flag and pose.
    void CopyFrom(const CSkeletonInstance& other);

    // Poses for (frame, x, y, scales, angle); with an instance its animation
    // update event is performed, whether or not the pose changed. The
    // event may change the instance's sprite or destroy it: this object
    // then lives on until Release is called by the drawing call that posed
    // it (see Hold).
    void Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    void DrawAttachments(int32_t colour, float alpha) const;
    // The box and every polygon in the current draw colour.
    void DrawBounds() const;

    // Frames of the current animation at fps frames per second; 0 without
    // an animation.
    int32_t FrameCount(int32_t fps) const;

    void SetAnimation(const char* name);
    void SetAnimationOnTrack(const char* name, int32_t track);
    // "" for no track, an empty track or no animation.
    const char* GetAnimation(int32_t track) const;
    float GetAnimationDuration(const char* name) const;
    void ClearTrack(int32_t track);
    void SetMix(const char* from, const char* to, float duration);
    void SetSkin(const char* name);
    const char* GetSkin() const;
    void SetAttachment(const char* slot, const char* attachment);
    const char* GetAttachment(const char* slot) const;
    void CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t frame, float x, float y,
                                    float xscale, float yscale, float rotation);

    // map: a ds_map index. False for a bone or map that does not exist.
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // Each poses first. False without bounding-box attachments.
    bool GetBoundingBox(SpriteBox* box, int32_t frame, float x, float y, float xscale, float yscale, float angle);
    bool CollisionPoint(int32_t frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool CollisionLine(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                       float x2, float y2);
    bool CollisionRectangle(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1,
                            float y1, float x2, float y2);
    // The ellipse inscribed in the inclusive rectangle (x1, y1)-(x2, y2).
    bool CollisionEllipse(int32_t frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                          float x2, float y2);
    bool CollisionSprite(int32_t frame, float x, float y, float xscale, float yscale, float angle, const CSprite* other,
                         const SpriteBox& otherBox, int32_t otherFrame, int32_t ox, int32_t oy, float oxscale,
                         float oyscale, float oangle);
    bool CollisionSkeleton(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                           CSkeletonInstance* other, int32_t otherFrame, float ox, float oy, float oxscale,
                           float oyscale, float oangle);

    // A drawing call holds the object while it poses and draws it; Release
    // while held (a sprite change or destroy in the animation update event)
    // defers the delete to the last Unhold. Release deletes at once when
    // nothing holds it.
    void Hold() { ++holds_; }
    void Unhold();
    static void Release(CSkeletonInstance* instance);

    int32_t currentFrame = 0;
    int32_t drawCollision = 0;
    float initialRootScaleX = 1, initialRootScaleY = 1;
    // Attachments made from sprites, each with the one-page atlas made for it.
    std::vector<std::unique_ptr<qsk::RegionAttachment>> spriteAttachments;
    std::vector<std::unique_ptr<qsk::Atlas>> spriteAtlases;
    std::unique_ptr<qsk::Skeleton> skeleton;
    std::unique_ptr<qsk::Bounds> bounds;
    const qsk::Animation* currentAnimation = nullptr;
    std::unique_ptr<qsk::AnimationStateData> stateData;
    std::unique_ptr<qsk::AnimationState> state;
    qsk::SkeletonData* data = nullptr;  // the sprite's

  private:
    void SetFirstAnimation();
    void SetDefaultSkin();
    void AddSpriteAttachment(const std::string& name, const std::string& pageName, int32_t texture, int32_t pageWidth,
                             int32_t pageHeight, int32_t width, int32_t height, const float uv[4], float x, float y,
                             float xscale, float yscale, float rotation);
    int32_t holds_ = 0;
    bool released_ = false;
};

// The kit's hooks as the engine fills them: page textures from the pending
// embedded PNG or from files read through the sandbox, file reads through
// the sandbox.
void Skeleton_AtlasPageCreateTexture(qsk::AtlasPage& page, const char* path);
void Skeleton_AtlasPageDisposeTexture(qsk::AtlasPage& page);
bool Skeleton_ReadFile(const char* path, std::string& contents);
// Installs the three hooks in the kit.
void Skeleton_InstallKitHooks();

// The frames per second of the frame-to-time mapping: the current room's
// speed, 30 without a room.
int32_t Skeleton_FramesPerSecond();
