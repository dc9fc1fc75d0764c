#include "Files/Code/Code_InstanceAssets.h"

namespace {

bool NoSpriteFacts(int32_t, InstanceSpriteFacts*) { return false; }
// The precise flag is left unwritten, so a caller may read it only after a non-null result.
const CSprite* NoCollisionSprite(int32_t, bool*) { return nullptr; }
const CSprite* NoSkeletonSprite(int32_t) { return nullptr; }
bool NoSpritePoint(const CSprite*, const InstancePlacement&, int32_t, int32_t) { return false; }
// Serves the rectangle, ellipse and line tests alike, since their members share one signature.
bool NoSpriteArea(const CSprite*, const InstancePlacement&, int32_t, int32_t, int32_t, int32_t) { return false; }
bool NoSpriteSprite(const CSprite*, const InstancePlacement&, const CSprite*, const InstancePlacement&) {
    return false;
}

CSkeletonInstance* NoSkeletonCreate(const CSprite*) { return nullptr; }
CSkeletonInstance* NoSkeletonCopy(const CSkeletonInstance*) { return nullptr; }
// Has nothing to release because the default create and copy only return null. A module that
// installs its own skeletonCreate or skeletonCopy must install skeletonDelete with it, or this
// no-op gets its skeletons.
void NoSkeletonDelete(CSkeletonInstance*) {}
// Zero frames is a possible answer, so a caller must not divide by it unchecked.
int32_t NoSkeletonFrames(const CSkeletonInstance*, int32_t) { return 0; }
bool NoSkeletonBox(const CSkeletonInstance*, const InstancePose&, InstanceBox*) { return false; }
bool NoSkeletonPoint(const CSkeletonInstance*, const InstancePose&, float, float) { return false; }
bool NoSkeletonArea(const CSkeletonInstance*, const InstancePose&, float, float, float, float) { return false; }
bool NoSkeletonSkeleton(const CSkeletonInstance*, const InstancePose&, const CSkeletonInstance*,
                        const InstancePose&) {
    return false;
}
bool NoSkeletonSprite(const CSkeletonInstance*, const InstancePose&, const CSprite*, const InstancePlacement&) {
    return false;
}

const CPath* NoPath(int32_t) { return nullptr; }
double NoPathLength(const CPath*) { return 0.0; }
// Writes all three outputs, so the caller never reads unset values. Speed is a percentage, and 100
// leaves a path speed unscaled.
void NoPathPosition(const CPath*, double, double* x, double* y, double* speed) {
    *x = 0.0;
    *y = 0.0;
    *speed = 100.0;
}

// Without physics no fixture is made, so no body exists to bind or delete.
float NoPhysicsScale(const CPhysicsWorld*) { return 1.0f; }
CPhysicsFixture* NoFixture() { return nullptr; }
void NoFixtureDelete(CPhysicsFixture*) {}
void NoFixtureCircle(CPhysicsFixture*, float) {}
void NoFixturePolygon(CPhysicsFixture*) {}
void NoFixturePoint(CPhysicsFixture*, float, float) {}
void NoFixtureSettings(CPhysicsFixture*, const ObjectPhysicsSettings&) {}
// Hands back the body it was given, so a caller that stores the result keeps what it had: null
// stays null.
CPhysicsObject* NoBind(CPhysicsWorld*, CPhysicsFixture*, CInstance*, CPhysicsObject* body, float, float) {
    return body;
}
void NoBody(CPhysicsObject*) {}

// Constant-initialised, so instances made by static initialisers see it.
constexpr InstanceAssetHooks kDefaults{
    .spriteFacts = NoSpriteFacts,
    .collisionSprite = NoCollisionSprite,
    .skeletonSprite = NoSkeletonSprite,
    .spriteCollisionPoint = NoSpritePoint,
    .spriteCollisionRectangle = NoSpriteArea,
    .spriteCollisionEllipse = NoSpriteArea,
    .spriteCollisionLine = NoSpriteArea,
    .spriteCollisionSprite = NoSpriteSprite,
    .skeletonCreate = NoSkeletonCreate,
    .skeletonCopy = NoSkeletonCopy,
    .skeletonDelete = NoSkeletonDelete,
    .skeletonFrameCount = NoSkeletonFrames,
    .skeletonBox = NoSkeletonBox,
    .skeletonCollisionPoint = NoSkeletonPoint,
    .skeletonCollisionRectangle = NoSkeletonArea,
    .skeletonCollisionEllipse = NoSkeletonArea,
    .skeletonCollisionLine = NoSkeletonArea,
    .skeletonCollisionSkeleton = NoSkeletonSkeleton,
    .skeletonCollisionSprite = NoSkeletonSprite,
    .pathFind = NoPath,
    .pathLength = NoPathLength,
    .pathPosition = NoPathPosition,
    .physicsScale = NoPhysicsScale,
    .fixtureCreate = NoFixture,
    .fixtureDelete = NoFixtureDelete,
    .fixtureCircle = NoFixtureCircle,
    .fixturePolygon = NoFixturePolygon,
    .fixtureAddPoint = NoFixturePoint,
    .fixtureSettings = NoFixtureSettings,
    .bindFixture = NoBind,
    .destroyBody = NoBody,
    .deleteBody = NoBody,
};

// F is deduced from both arguments, so a fallback of another signature does not compile. Members
// that share a signature, such as the rectangle, ellipse and line tests, are not told apart and
// must be paired by name.
template <typename F>
void Fill(F& slot, F fallback) {
    if (slot == nullptr) slot = fallback;
}

}  // namespace

InstanceAssetHooks g_InstanceAssetHooks = kDefaults;

// Returns a copy, which a caller can change in part and pass to Instance_SetAssetHooks without
// touching the installed table.
InstanceAssetHooks Instance_DefaultAssetHooks() { return kDefaults; }

// Gaps are filled from kDefaults, not from the table now installed. Two calls that each set one
// module's part do not add up: the second puts the first one's members back to their defaults. To
// change a single member, start from a copy of g_InstanceAssetHooks.
void Instance_SetAssetHooks(const InstanceAssetHooks& hooks) {
    InstanceAssetHooks h = hooks;
    // A member added to InstanceAssetHooks needs a line here as well as an entry in kDefaults, or
    // a null could reach the callers.
    Fill(h.spriteFacts, kDefaults.spriteFacts);
    Fill(h.collisionSprite, kDefaults.collisionSprite);
    Fill(h.skeletonSprite, kDefaults.skeletonSprite);
    Fill(h.spriteCollisionPoint, kDefaults.spriteCollisionPoint);
    Fill(h.spriteCollisionRectangle, kDefaults.spriteCollisionRectangle);
    Fill(h.spriteCollisionEllipse, kDefaults.spriteCollisionEllipse);
    Fill(h.spriteCollisionLine, kDefaults.spriteCollisionLine);
    Fill(h.spriteCollisionSprite, kDefaults.spriteCollisionSprite);
    Fill(h.skeletonCreate, kDefaults.skeletonCreate);
    Fill(h.skeletonCopy, kDefaults.skeletonCopy);
    Fill(h.skeletonDelete, kDefaults.skeletonDelete);
    Fill(h.skeletonFrameCount, kDefaults.skeletonFrameCount);
    Fill(h.skeletonBox, kDefaults.skeletonBox);
    Fill(h.skeletonCollisionPoint, kDefaults.skeletonCollisionPoint);
    Fill(h.skeletonCollisionRectangle, kDefaults.skeletonCollisionRectangle);
    Fill(h.skeletonCollisionEllipse, kDefaults.skeletonCollisionEllipse);
    Fill(h.skeletonCollisionLine, kDefaults.skeletonCollisionLine);
    Fill(h.skeletonCollisionSkeleton, kDefaults.skeletonCollisionSkeleton);
    Fill(h.skeletonCollisionSprite, kDefaults.skeletonCollisionSprite);
    Fill(h.pathFind, kDefaults.pathFind);
    Fill(h.pathLength, kDefaults.pathLength);
    Fill(h.pathPosition, kDefaults.pathPosition);
    Fill(h.physicsScale, kDefaults.physicsScale);
    Fill(h.fixtureCreate, kDefaults.fixtureCreate);
    Fill(h.fixtureDelete, kDefaults.fixtureDelete);
    Fill(h.fixtureCircle, kDefaults.fixtureCircle);
    Fill(h.fixturePolygon, kDefaults.fixturePolygon);
    Fill(h.fixtureAddPoint, kDefaults.fixtureAddPoint);
    Fill(h.fixtureSettings, kDefaults.fixtureSettings);
    Fill(h.bindFixture, kDefaults.bindFixture);
    Fill(h.destroyBody, kDefaults.destroyBody);
    Fill(h.deleteBody, kDefaults.deleteBody);
    // Published last, once the nulls are replaced.
    g_InstanceAssetHooks = h;
}
