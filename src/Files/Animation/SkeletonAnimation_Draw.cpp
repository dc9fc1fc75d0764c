// Posing skeletons for a frame and drawing their attachments through the
// vertex batch.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Object/Object_Event.h"

namespace {

// A non-negative remainder (n > 0).
int32_t Mod(int32_t value, int32_t n) {
    // The remainder in C++ takes the sign of the value, so -1 with n = 10 gives -1 and is moved up
    // to 9.
    const int32_t r = value % n;
    return r < 0 ? r + n : r;
}

// One colour channel product, truncated and held to a byte.
uint32_t Channel(float value) {
    // Written in the negative so that a NaN becomes 0 as well. With the limit below, the cast only
    // sees values that fit a byte.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint32_t>(value);
}

void Put(SVertexTex* v, float x, float y, float z, uint32_t colour, float u, float t) {
    *v = SVertexTex{x, y, z, colour, u, t};
}

// The temporary skeleton instance of one drawing call.
struct Temporary {
    // Held by value, so it ends with this struct and not through Release.
    CSkeletonInstance instance;
    explicit Temporary(const CSkeletonSprite& sprite) : instance(sprite.Data()) {}
};

// Pose and draw with a skeleton instance a drawing call holds, so a delete
// asked for during the animation update event waits for the end of the call.
void PoseAndDraw(CSkeletonInstance* k, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                 int32_t colour, float alpha, CInstance* instance, bool withBounds) {
    // The hold must be taken before Pose, whose event may release k, and kept until the last
    // drawing step. Unhold may delete k, so nothing may touch it afterwards.
    k->Hold();
    k->Pose(frame, x, y, xscale, yscale, angle, instance);
    k->DrawAttachments(colour, alpha);
    if (withBounds && k->drawCollision != 0) k->DrawBounds();
    k->Unhold();
}

}  // namespace

// ============================================================ posing

void CSkeletonInstance::Pose(int32_t frame, float x, float y, float xscale, float yscale, float angle,
                             CInstance* instance) {
    if (skeleton == nullptr) return;
    qsk::SetYDown(true);
    // The magnitude goes to the root bone's scale and the sign to the flip flags further down: an
    // xscale of -2 on an initial scale of 1 gives a scale of 2, flipped.
    const float sx = std::fabs(xscale * initialRootScaleX), sy = std::fabs(initialRootScaleY * yscale);
    qsk::Bone& root = skeleton->RootBone();
    // The comparisons are exact, so only a repeat of the very same values counts as unchanged.
    const bool stale = frame != currentFrame || skeleton->x != x || skeleton->y != y || root.scaleX != sx ||
                       root.scaleY != sy || root.rotation != angle;
    if (stale) {
        const int32_t n = FrameCount(Skeleton_FramesPerSecond());
        // A count above 0 implies a current animation, which the duration below relies on, and it
        // is also what Mod requires.
        if (n > 0) {
            const int32_t to = Mod(frame, n), from = Mod(currentFrame, n);
            int32_t step = to - from;
            // Time only runs forwards, so going back wraps round the end. With 10 frames, moving
            // from 8 to 2 is 4 steps, or 0.4 of the duration. When only the placement changed the
            // step is 0.
            if (to < from) step += n;
            state->Update(static_cast<float>(step) / static_cast<float>(n) * currentAnimation->duration);
            state->Apply(*skeleton);
        }
        // Stored as given, not reduced by the count, because the test for a changed pose compares
        // it with the raw argument.
        currentFrame = frame;
        skeleton->x = x;
        skeleton->y = y;
        skeleton->flipX = xscale * initialRootScaleX < 0;
        skeleton->flipY = initialRootScaleY * yscale < 0;
        root.scaleX = sx;
        root.scaleY = sy;
        root.rotation = angle;
    }
    // Nothing changed and no event can change anything, so the world transforms and bounds of the
    // last pose still hold.
    if (!stale && instance == nullptr) return;
    if (instance != nullptr) {
        // The event comes after the animation is applied and before the world transforms are
        // worked out, so bone changes it makes to this skeleton show in this very drawing. It may
        // also release this object, so a caller that passes an instance must hold it.
        PerformEventForInstance(instance, instance, EVENT_OTHER, SKELETON_EVENT_ANIMATION_UPDATE);
    }
    skeleton->UpdateWorldTransform();
    // The polygons follow the bones' world transforms, so this has to come after they are updated.
    bounds->Update(*skeleton, true);
}

// ============================================================ drawing

void CSkeletonInstance::DrawAttachments(int32_t colour, float alpha) const {
    if (skeleton == nullptr) return;
    qsk::SetYDown(true);
    const float z = GR_3D_GetDepth();
    const auto c = static_cast<uint32_t>(colour);
    const float red = static_cast<float>(c & 0xFF), green = static_cast<float>((c >> 8) & 0xFF),
                blue = static_cast<float>((c >> 16) & 0xFF);
    // Declared outside the loop so that successive meshes can reuse its storage.
    std::vector<float> world;
    for (const qsk::Slot* slot : skeleton->DrawOrder()) {
        const qsk::Attachment* attachment = slot->attachment;
        if (attachment == nullptr) continue;
        // The slot's, the skeleton's and the caller's alpha multiply: 0.5 * 1 * 0.5 * 255 is
        // 63.75, cut to 63.
        const uint32_t a = Channel(slot->a * skeleton->a * alpha * 255.0f);
        const uint32_t r = Channel(slot->r * skeleton->r * red / 255.0f * 255.0f);
        const uint32_t g = Channel(slot->g * skeleton->g * green / 255.0f * 255.0f);
        const uint32_t b = Channel(slot->b * skeleton->b * blue / 255.0f * 255.0f);
        // Red and blue change places here: the argument has red in its low byte, while the vertex
        // colour has it above green. Opaque pure red, 0x0000FF, becomes 0xFFFF0000 when the other
        // factors are 1.
        const uint32_t packed = (a << 24) | (r << 16) | (g << 8) | b;
        if (attachment->Type() == qsk::AttachmentType::Region) {
            const auto& region = static_cast<const qsk::RegionAttachment&>(*attachment);
            float q[8];
            region.ComputeWorldVertices(*slot->bone, q);
            DeviceTexture* texture = GR_Texture_GetDeviceTexture(region.region->page->texture);
            auto* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, texture, 24, 6));
            // Without room for vertices the rest of the skeleton is given up; slots already
            // written stay in the batch.
            if (v == nullptr) return;
            const float* uv = region.uvs;
            // Corners c1..c4 are pairs 0..3: triangles (c2, c3, c4), (c4, c1, c2).
            constexpr int kOrder[6] = {1, 2, 3, 3, 0, 1};
            for (int i = 0; i < 6; ++i) {
                const int k = kOrder[i];
                Put(&v[i], q[2 * k], q[2 * k + 1], z, packed, uv[2 * k], uv[2 * k + 1]);
            }
        } else if (attachment->Type() == qsk::AttachmentType::Mesh ||
                   attachment->Type() == qsk::AttachmentType::WeightedMesh) {
            const auto& mesh = static_cast<const qsk::MeshAttachment&>(*attachment);
            // Two floats, x and y, for each vertex.
            world.resize(static_cast<size_t>(mesh.VertexCount()) * 2);
            mesh.ComputeWorldVertices(*skeleton, *slot->bone, world.data());
            // The triangle list holds vertex indices, so it is written out as one batch vertex per
            // index, and a corner shared by several triangles is repeated.
            const auto count = static_cast<int32_t>(mesh.triangles.size());
            DeviceTexture* texture = GR_Texture_GetDeviceTexture(mesh.region->page->texture);
            auto* v = static_cast<SVertexTex*>(GR_AllocVerts(PR_TRIANGLELIST, texture, 24, count));
            if (v == nullptr) return;
            for (int32_t i = 0; i < count; ++i) {
                const size_t k = mesh.triangles[static_cast<size_t>(i)];
                Put(&v[i], world[2 * k], world[2 * k + 1], z, packed, mesh.uvs[2 * k], mesh.uvs[2 * k + 1]);
            }
        }
    }
}

void CSkeletonInstance::DrawBounds() const {
    if (bounds == nullptr) return;
    const qsk::Bounds& b = *bounds;
    // The box's four sides come first and are drawn even when there are no polygons.
    GR_Draw_Line(b.minX, b.minY, b.minX, b.maxY);
    GR_Draw_Line(b.minX, b.maxY, b.maxX, b.maxY);
    GR_Draw_Line(b.maxX, b.maxY, b.maxX, b.minY);
    GR_Draw_Line(b.maxX, b.minY, b.minX, b.minY);
    for (int32_t i = 0; i < b.Count(); ++i) {
        const std::vector<float>& p = b.Polygon(i);
        const size_t n = p.size() / 2;
        for (size_t j = 0; j < n; ++j) {
            // The last corner joins the first. A polygon without corners never gets here, so the
            // remainder is never taken by 0.
            const size_t k = (j + 1) % n;
            GR_Draw_Line(p[2 * j], p[2 * j + 1], p[2 * k], p[2 * k + 1]);
        }
    }
}

void CSkeletonSprite::Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                           float alpha) {
    CInstance* instance = DrawingInstance;
    if (instance != nullptr) {
        if (CSkeletonInstance* k = instance->GetSkeleton()) {
            // Passing the instance on makes its update event run. That event may destroy the
            // instance, so nothing uses it after this call.
            PoseAndDraw(k, frame, x, y, xscale, yscale, angle, colour, alpha, instance, true);
            return;
        }
    }
    DrawSkeleton(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

// Draws with the given instance's own skeleton if it has one, otherwise with a temporary one. An
// animation or skin chosen here is set on that own skeleton and stays set after the call.
void CSkeletonSprite::DrawSkeleton(const char* animation, const char* skin, int32_t frame, float x, float y,
                                   float xscale, float yscale, float angle, int32_t colour, float alpha,
                                   CInstance* instance) {
    if (!IsComplete()) return;
    CSkeletonInstance* own = instance != nullptr ? instance->GetSkeleton() : nullptr;
    // Declared outside the branch so that the temporary skeleton lives until the drawing at the
    // end is done.
    std::unique_ptr<Temporary> temporary;
    if (own == nullptr) {
        temporary = std::make_unique<Temporary>(*this);
        own = &temporary->instance;
    }
    if (animation != nullptr) {
        // Without an animation this is an empty string and not null, so the comparison is valid.
        const char* current = own->GetAnimation(0);
        if (std::strcmp(current, animation) != 0) own->SetAnimation(animation);
    } else {
        own->SetAnimation(nullptr);
    }
    if (skin != nullptr) {
        if (std::strcmp(own->GetSkin(), skin) != 0) own->SetSkin(skin);
    } else {
        own->SetSkin(nullptr);
    }
    // The instance is not handed on: its update event runs only when it
    // draws its own sprite.
    PoseAndDraw(own, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr, false);
}

// Turns the time into the nearest frame number and draws that, so the pose moves in steps of whole
// frames.
void CSkeletonSprite::DrawSkeletonTime(const char* animation, const char* skin, float time, float x, float y,
                                       float xscale, float yscale, float angle, int32_t colour, float alpha) {
    if (!IsComplete()) return;
    Temporary temporary(*this);
    CSkeletonInstance& k = temporary.instance;
    k.SetAnimation(animation);
    k.SetSkin(skin);
    int32_t frame = 0;
    // A duration of 0 would be divided by below; such an animation keeps frame 0.
    if (k.currentAnimation != nullptr && k.currentAnimation->duration > 0.0f) {
        const float duration = k.currentAnimation->duration;
        const auto fps = static_cast<float>(Skeleton_FramesPerSecond());
        const float n = std::trunc(fps * duration + 0.5f);
        // At 30 frames per second an animation of 2 seconds has 60 frames, and time 0.5 gives 60 *
        // 0.25 + 0.5 = 15.5, so frame 15. Time 2.5 gives 75, which Pose wraps to 15.
        const float f = std::trunc(n * (time / duration) + 0.5f);
        // Out of the int32 range (or not a number): frame 0.
        if (f > -2147483648.0f && f < 2147483648.0f) frame = static_cast<int32_t>(f);
    }
    PoseAndDraw(&k, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr, false);
}

void CSkeletonSprite::DrawCollision(const char* animation, int32_t frame, float x, float y, float xscale, float yscale,
                                    float angle) {
    if (!IsComplete()) return;
    Temporary temporary(*this);
    CSkeletonInstance& k = temporary.instance;
    k.SetAnimation(animation);
    // No hold is needed here: with a null instance no event runs while the skeleton is posed.
    k.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    k.DrawBounds();
}
