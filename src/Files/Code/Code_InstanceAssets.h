// What an instance needs from the sprite, path and physics modules, as one
// table of functions those modules fill and start-up installs. Instances
// hold the modules' objects (a sprite, a skeleton instance, a path, a
// physics world and body) only as opaque pointers, so this folder includes
// none of the modules' headers.
//
// Until a module fills its part, the defaults say there is no sprite, no
// path and no physics: look-ups find nothing, tests miss, and no body is
// ever built. Thread: main thread only.
#pragma once

#include <cstdint>

class CInstance;
class CSprite;
class CSkeletonInstance;
class CPath;
class CPhysicsWorld;
class CPhysicsObject;
class CPhysicsFixture;

// An object's collision shape kinds, as its physics settings give them.
constexpr int32_t OBJECT_SHAPE_CIRCLE = 0;
constexpr int32_t OBJECT_SHAPE_BOX = 1;
constexpr int32_t OBJECT_SHAPE_POLYGON = 2;

// An object's physics settings; points are (x, y) pairs in pixels, borrowed
// from the object.
struct ObjectPhysicsSettings {
    bool usesPhysics;
    bool sensor;
    int32_t shapeKind;  // OBJECT_SHAPE_*
    int32_t collisionGroup;
    float density, restitution, linearDamping, angularDamping, friction;
    bool awake, kinematic;
    int32_t pointCount;
    const float* points;
};

// An inclusive box of room pixels.
struct InstanceBox {
    int32_t left, top, right, bottom;
};

// A sprite frame placed in the room: its origin at the rounded instance
// position, scaled, then turned by angle degrees; box is the instance's
// bounding box of that placement.
struct InstancePlacement {
    int32_t frame;
    InstanceBox box;
    int32_t x, y;
    float xscale, yscale, angle;
};

// A skeleton's pose: frame, unrounded position, scales and angle.
struct InstancePose {
    int32_t frame;
    float x, y, xscale, yscale, angle;
};

// What the instance reads of a sprite. The box is the mask's, inclusive and
// relative to the image.
struct InstanceSpriteFacts {
    const CSprite* sprite;
    int32_t frameCount;
    int32_t xOrigin, yOrigin;
    int32_t bboxLeft, bboxTop, bboxRight, bboxBottom;
    bool preciseCollision;
    bool skeleton;  // the sprite animates a skeleton
};

// Every member is set (Instance_SetAssetHooks puts a default in place of a
// null). Sprites, paths and worlds are the modules' own and outlive the
// calls; skeleton instances and bodies belong to the instance holding them.
struct InstanceAssetHooks {
    // ---- sprites: room pixels; tests answer whether a set mask pixel is hit.
    // False (out untouched) when index names no sprite.
    bool (*spriteFacts)(int32_t index, InstanceSpriteFacts* out);
    // The two look-ups of every collision test, lighter than spriteFacts:
    // the sprite when index names one with frames (and whether its masks are
    // precise), else null; the sprite when index names a skeleton sprite,
    // else null.
    const CSprite* (*collisionSprite)(int32_t index, bool* precise);
    const CSprite* (*skeletonSprite)(int32_t index);
    bool (*spriteCollisionPoint)(const CSprite* sprite, const InstancePlacement& at, int32_t px, int32_t py);
    bool (*spriteCollisionRectangle)(const CSprite* sprite, const InstancePlacement& at, int32_t left, int32_t top,
                                     int32_t right, int32_t bottom);
    // The ellipse inscribed in the inclusive rectangle.
    bool (*spriteCollisionEllipse)(const CSprite* sprite, const InstancePlacement& at, int32_t left, int32_t top,
                                   int32_t right, int32_t bottom);
    bool (*spriteCollisionLine)(const CSprite* sprite, const InstancePlacement& at, int32_t x1, int32_t y1, int32_t x2,
                                int32_t y2);
    bool (*spriteCollisionSprite)(const CSprite* sprite, const InstancePlacement& at, const CSprite* other,
                                  const InstancePlacement& otherAt);

    // ---- skeleton instances of skeleton sprites.
    // A new animation state for sprite; the caller owns it.
    CSkeletonInstance* (*skeletonCreate)(const CSprite* sprite);
    CSkeletonInstance* (*skeletonCopy)(const CSkeletonInstance* skeleton);
    void (*skeletonDelete)(CSkeletonInstance* skeleton);
    // Frames of the current animation at roomSpeed frames per second.
    int32_t (*skeletonFrameCount)(const CSkeletonInstance* skeleton, int32_t roomSpeed);
    // False when the posed skeleton has no bounding-box attachments (box
    // untouched).
    bool (*skeletonBox)(const CSkeletonInstance* skeleton, const InstancePose& pose, InstanceBox* box);
    bool (*skeletonCollisionPoint)(const CSkeletonInstance* skeleton, const InstancePose& pose, float px, float py);
    bool (*skeletonCollisionRectangle)(const CSkeletonInstance* skeleton, const InstancePose& pose, float x1, float y1,
                                       float x2, float y2);
    bool (*skeletonCollisionEllipse)(const CSkeletonInstance* skeleton, const InstancePose& pose, float x1, float y1,
                                     float x2, float y2);
    bool (*skeletonCollisionLine)(const CSkeletonInstance* skeleton, const InstancePose& pose, float x1, float y1,
                                  float x2, float y2);
    bool (*skeletonCollisionSkeleton)(const CSkeletonInstance* skeleton, const InstancePose& pose,
                                      const CSkeletonInstance* other, const InstancePose& otherPose);
    bool (*skeletonCollisionSprite)(const CSkeletonInstance* skeleton, const InstancePose& pose, const CSprite* other,
                                    const InstancePlacement& otherAt);

    // ---- paths: room pixels.
    // Null when index names no path.
    const CPath* (*pathFind)(int32_t index);
    double (*pathLength)(const CPath* path);
    // The point and its speed factor (percent) at fraction t of the length.
    void (*pathPosition)(const CPath* path, double t, double* x, double* y, double* speed);

    // ---- physics: lengths in metres.
    float (*physicsScale)(const CPhysicsWorld* world);  // metres per pixel
    // A fixture template, deleted with fixtureDelete; null: no physics.
    CPhysicsFixture* (*fixtureCreate)();
    void (*fixtureDelete)(CPhysicsFixture* fixture);
    void (*fixtureCircle)(CPhysicsFixture* fixture, float radius);
    // Makes the fixture an empty polygon that fixtureAddPoint extends.
    void (*fixturePolygon)(CPhysicsFixture* fixture);
    void (*fixtureAddPoint)(CPhysicsFixture* fixture, float x, float y);
    // Copies the material, group and flags of settings (not the shape).
    void (*fixtureSettings)(CPhysicsFixture* fixture, const ObjectPhysicsSettings& settings);
    // Binds a copy of fixture to instance's body in world, making the body
    // when body is null; returns the body.
    CPhysicsObject* (*bindFixture)(CPhysicsWorld* world, CPhysicsFixture* fixture, CInstance* instance,
                                   CPhysicsObject* body, float offsetX, float offsetY);
    // Removes the body from its world (or deletes it when it has none).
    void (*destroyBody)(CPhysicsObject* body);
    // Deletes the body outright (the instance's destructor).
    void (*deleteBody)(CPhysicsObject* body);
};

// The installed table; read it, install through Instance_SetAssetHooks.
// A plain global so the collision tests pay one indirect call per need.
extern InstanceAssetHooks g_InstanceAssetHooks;

// No sprites, no paths, no physics.
InstanceAssetHooks Instance_DefaultAssetHooks();
// Installs hooks, each null member replaced by its default.
void Instance_SetAssetHooks(const InstanceAssetHooks& hooks);
