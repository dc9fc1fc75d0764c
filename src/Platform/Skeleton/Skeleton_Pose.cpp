// Posing: skins, skeletons with their bones and slots, the world transform,
// and the world geometry and texture coordinates of attachments.
#include <cmath>

#include "Platform/Skeleton/Skeleton.h"
#include "Platform/Skeleton/Skeleton_Internal.h"

namespace qsk {

// ---- skins

void Skin::AddAttachment(int32_t slotIndex, std::unique_ptr<Attachment> attachment) {
    // The name is read before the move on the next line empties the pointer, so the attachment
    // must not be null.
    Key key{slotIndex, attachment->Name()};
    // A second attachment under the same slot and name replaces and destroys the first, so
    // pointers handed out for the old one, including those kept in slots, must not be used
    // afterwards.
    attachments_.insert_or_assign(std::move(key), std::move(attachment));
}

const Attachment* Skin::GetAttachment(int32_t slotIndex, std::string_view name) const {
    struct Probe {
        int32_t slot;
        std::string_view name;
    };
    // The probe carries the name as a view, so a lookup builds no string; the container's
    // comparison has to accept any type with these two members.
    const auto it = attachments_.find(Probe{slotIndex, name});
    return it == attachments_.end() ? nullptr : it->second.get();
}

std::vector<Skin::Entry> Skin::Entries() const {
    std::vector<Entry> out;
    out.reserve(attachments_.size());
    for (const auto& [key, attachment] : attachments_) out.push_back({key.slot, attachment.get()});
    return out;
}

// ---- attachments

RegionAttachment::RegionAttachment(std::string name, const AtlasRegion& region)
    : Attachment(AttachmentType::Region, std::move(name)),
      region(&region),
      width(static_cast<float>(region.originalWidth)),
      height(static_cast<float>(region.originalHeight)) {
    UpdateOffset();
}

// Caches the corners in the bone's space, with their texture coordinates. A later change to size,
// scale, rotation, position or region shows only after another call.
void RegionAttachment::UpdateOffset() {
    const AtlasRegion& r = *region;
    // Pixels of the original image to skeleton units, scale included; an
    // image without size has nothing to place.
    const float perPixelX = r.originalWidth > 0 ? width / static_cast<float>(r.originalWidth) * scaleX : 0.0f;
    const float perPixelY = r.originalHeight > 0 ? height / static_cast<float>(r.originalHeight) * scaleY : 0.0f;
    // The trimmed image's rectangle around the attachment's centre.
    const float left = -width / 2 * scaleX + static_cast<float>(r.offsetX) * perPixelX;
    // With an original height and a height of 50, scale 1, offsetY 5 and a trimmed height of 30,
    // bottom is -25 + 5 = -20 and top is 10.
    const float bottom = -height / 2 * scaleY + static_cast<float>(r.offsetY) * perPixelY;
    const float right = left + static_cast<float>(r.width) * perPixelX;
    const float top = bottom + static_cast<float>(r.height) * perPixelY;
    const float radians = rotation * kDegreesToRadians;
    const float cs = std::cos(radians), sn = std::sin(radians);
    // Bottom left, top left, top right, bottom right: the texture corners below must keep this
    // order.
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int i = 0; i < 8; i += 2) {
        offset[i] = corners[i] * cs - corners[i + 1] * sn + x;
        offset[i + 1] = corners[i] * sn + corners[i + 1] * cs + y;
    }
    // Texture corners: the page's v grows downwards, so the image's bottom
    // is v2; a rotated region's image top runs down its left edge.
    const float upright[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
    const float turned[8] = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
    const float* source = r.rotate ? turned : upright;
    for (int i = 0; i < 8; ++i) uvs[i] = source[i];
}

// Uses the bone's matrix as it stands, so UpdateWorldTransform must have run since the pose last
// changed.
void RegionAttachment::ComputeWorldVertices(const Bone& bone, float out[8]) const {
    for (int i = 0; i < 8; i += 2) {
        const float ox = offset[i], oy = offset[i + 1];
        out[i] = ox * bone.a + oy * bone.b + bone.worldX;
        out[i + 1] = ox * bone.c + oy * bone.d + bone.worldY;
    }
}

void MeshAttachment::UpdateUVs() {
    const AtlasRegion& r = *region;
    const float w = r.u2 - r.u, h = r.v2 - r.v;
    uvs.resize(regionUVs.size());
    // Testing i + 1 instead of subtracting from the unsigned size keeps an empty list from
    // wrapping round.
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        const float s = regionUVs[i], t = regionUVs[i + 1];
        if (r.rotate) {
            // The same quarter turn as in RegionAttachment: the image's top left, s = 0 and t = 0,
            // lands on (u, v2), and its bottom right, s = 1 and t = 1, on (u2, v).
            uvs[i] = r.u + t * w;
            uvs[i + 1] = r.v + (1 - s) * h;
        } else {
            uvs[i] = r.u + s * w;
            uvs[i + 1] = r.v + t * h;
        }
    }
}

// The caller provides room for two floats per vertex. Weighted meshes ignore slotBone and take
// their bones from the skeleton by index.
void MeshAttachment::ComputeWorldVertices(const Skeleton& skeleton, const Bone& slotBone, float* out) const {
    const int32_t count = VertexCount();
    if (!Weighted()) {
        for (int32_t v = 0; v < count; ++v) {
            const float vx = vertices[v * 2], vy = vertices[v * 2 + 1];
            out[v * 2] = vx * slotBone.a + vy * slotBone.b + slotBone.worldX;
            out[v * 2 + 1] = vx * slotBone.c + vy * slotBone.d + slotBone.worldY;
        }
        return;
    }
    const std::vector<Bone>& all = skeleton.Bones();
    size_t at = 0, w = 0;
    for (int32_t v = 0; v < count; ++v) {
        float wx = 0, wy = 0;
        // Each vertex stores its bone count, then that many bone indices, while weights holds x, y
        // and weight per influence. With bones {2, 0, 3, 1, 0}, the first vertex blends bones 0
        // and 3 from weights[0..5] and the second follows bone 0 from weights[6..8]. Both cursors
        // therefore run on across vertices and must not be reset.
        const int32_t n = bones[at++];
        for (int32_t k = 0; k < n; ++k, w += 3) {
            const Bone& bone = all[bones[at++]];
            const float vx = weights[w], vy = weights[w + 1], weight = weights[w + 2];
            // The position is local to this bone, and the sum is not divided by the total weight,
            // so a vertex's weights need to add up to 1.
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[v * 2] = wx;
        out[v * 2 + 1] = wy;
    }
}

void BoundingBoxAttachment::ComputeWorldVertices(const Bone& bone, float* out) const {
    for (size_t i = 0; i + 1 < vertices.size(); i += 2) {
        const float vx = vertices[i], vy = vertices[i + 1];
        out[i] = vx * bone.a + vy * bone.b + bone.worldX;
        out[i + 1] = vx * bone.c + vy * bone.d + bone.worldY;
    }
}

// ---- bones

void Bone::SetToSetupPose() {
    // Only the local pose is reset; the world matrix keeps its old values until
    // UpdateWorldTransform.
    x = data->x;
    y = data->y;
    rotation = data->rotation;
    scaleX = data->scaleX;
    scaleY = data->scaleY;
}

// The direction of the bone's x axis in degrees, from -180 to 180, with parents and flips
// included.
float Bone::WorldRotation() const { return std::atan2(c, a) / kDegreesToRadians; }
// The length of an axis is never negative, so mirroring doesn't show here.
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// ---- skeletons

Skeleton::Skeleton(const SkeletonData& data) : data_(&data) {
    bones_.reserve(data.bones.size());  // parents are pointed at: no reallocation
    for (const auto& bd : data.bones) {
        // A parent has to come before its children in the data, and its index must equal its
        // position, or this would point at a bone not yet built.
        Bone* parent = bd->parent != nullptr ? &bones_[bd->parent->index] : nullptr;
        bones_.emplace_back(*bd, parent);
    }
    slots_.reserve(data.slots.size());
    for (const auto& sd : data.slots) slots_.emplace_back(*sd, bones_[sd->bone->index]);
    SetSlotsToSetupPose();
}

Bone* Skeleton::FindBone(std::string_view name) {
    for (Bone& b : bones_)
        if (b.data->name == name) return &b;
    return nullptr;
}

Slot* Skeleton::FindSlot(std::string_view name) {
    const int32_t i = FindSlotIndex(name);
    return i < 0 ? nullptr : &slots_[i];
}

int32_t Skeleton::FindSlotIndex(std::string_view name) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].data->name == name) return static_cast<int32_t>(i);
    return -1;
}

bool Skeleton::SetSkin(std::string_view name) {
    const Skin* skin = data_->FindSkin(name);
    if (skin == nullptr) return false;
    // Slots keep their present attachments; the new skin counts from the next lookup, as in
    // SetSlotsToSetupPose.
    skin_ = skin;
    return true;
}

const Attachment* Skeleton::GetAttachment(int32_t slotIndex, std::string_view name) const {
    if (skin_ != nullptr) {
        // A name missing from the current skin falls through to the default skin, so a skin need
        // only hold what differs.
        if (const Attachment* a = skin_->GetAttachment(slotIndex, name)) return a;
    }
    if (data_->defaultSkin != nullptr) return data_->defaultSkin->GetAttachment(slotIndex, name);
    return nullptr;
}

bool Skeleton::SetAttachment(std::string_view slotName, std::string_view attachmentName) {
    const int32_t i = FindSlotIndex(slotName);
    if (i < 0) return false;
    // An empty name clears the slot and counts as success, whereas an unknown slot or attachment
    // returns false and changes nothing.
    if (attachmentName.empty()) {
        slots_[i].attachment = nullptr;
        return true;
    }
    const Attachment* a = GetAttachment(i, attachmentName);
    if (a == nullptr) return false;
    slots_[i].attachment = a;
    return true;
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& b : bones_) b.SetToSetupPose();
}

void Skeleton::SetSlotsToSetupPose() {
    // Draw order returns to the order of the slots, dropping any reordering.
    drawOrder_.clear();
    for (size_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        s.r = s.data->r;
        s.g = s.data->g;
        s.b = s.data->b;
        s.a = s.data->a;
        s.attachment =
            s.data->attachmentName.empty() ? nullptr : GetAttachment(static_cast<int32_t>(i), s.data->attachmentName);
        drawOrder_.push_back(&s);
    }
}

void Skeleton::UpdateWorldTransform() {
    const float fx = flipX ? -1.0f : 1.0f;
    // The two conditions cancel: flipY on a platform where y grows downwards gives +1.
    const float fy = (flipY != YDown()) ? -1.0f : 1.0f;
    // One pass is enough because parents precede their children, so p already holds this pass's
    // matrix.
    for (Bone& bone : bones_) {
        const float radians = bone.rotation * kDegreesToRadians;
        const float cs = std::cos(radians), sn = std::sin(radians);
        // translate(x, y) x rotate x scale
        const float la = cs * bone.scaleX, lb = -sn * bone.scaleY;
        const float lc = sn * bone.scaleX, ld = cs * bone.scaleY;
        if (const Bone* p = bone.parent) {
            bone.a = p->a * la + p->b * lc;
            bone.b = p->a * lb + p->b * ld;
            bone.c = p->c * la + p->d * lc;
            bone.d = p->c * lb + p->d * ld;
            // A child at (5, 0) under a parent at (10, 0) turned by 90 degrees has a = 0 and c =
            // 1, which puts it at (10, 5).
            bone.worldX = p->a * bone.x + p->b * bone.y + p->worldX;
            bone.worldY = p->c * bone.x + p->d * bone.y + p->worldY;
        } else {
            // Flips and the skeleton's position enter at root bones only; children inherit them
            // through the parent's matrix, and applying them again would undo the flip.
            bone.a = fx * la;
            bone.b = fx * lb;
            bone.c = fy * lc;
            bone.d = fy * ld;
            bone.worldX = fx * bone.x + x;
            bone.worldY = fy * bone.y + y;
        }
    }
}

}  // namespace qsk
