// Skeleton texts over a fixed atlas: a text either reads or gives an error
// text; what reads is then put through everything the engine does with it:
// every skin and attachment, every animation on two tracks with mixes
// between them, world transforms in both y modes, attachment geometry and
// bounds with their hit tests.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Skeleton/Skeleton.h"

namespace {

// Two pages whose regions cover the packing cases: body and face sit upright, while plate and
// helmet are rotated and trimmed. Plate, for one, is packed as 50 by 90 out of an original 56 by
// 96, placed at offset 3, 2.
constexpr const char* kAtlas =
    "hero.png\nsize: 256,128\nbody\nxy: 2, 2\nsize: 60, 100\nface\nxy: 64, 2\nsize: 40, 40\n"
    "plate\nrotate: true\nxy: 106, 2\nsize: 50, 90\norig: 56, 96\noffset: 3, 2\n\n"
    "hero2.png\nsize: 64,64\nhelmet\nrotate: true\nxy: 4, 4\nsize: 30, 44\norig: 34, 48\noffset: 1, 3\n";

// ComputeWorldVertices writes through a bare pointer, so the buffer is sized per type first: 8
// floats for a region's four corners, two per mesh vertex, and for a box as many as its vertex
// list, which already counts x and y apart.
void Geometry(const qsk::Skeleton& skeleton, const qsk::Slot& slot, const qsk::Attachment& a) {
    std::vector<float> out;
    switch (a.Type()) {
        case qsk::AttachmentType::Region:
            out.resize(8);
            static_cast<const qsk::RegionAttachment&>(a).ComputeWorldVertices(*slot.bone, out.data());
            break;
        case qsk::AttachmentType::Mesh:
        case qsk::AttachmentType::WeightedMesh: {
            const auto& m = static_cast<const qsk::MeshAttachment&>(a);
            out.resize(static_cast<size_t>(m.VertexCount()) * 2);
            m.ComputeWorldVertices(skeleton, *slot.bone, out.data());
            for (uint16_t t : m.triangles)
                if (t >= m.VertexCount()) std::abort();
            break;
        }
        case qsk::AttachmentType::BoundingBox: {
            const auto& b = static_cast<const qsk::BoundingBoxAttachment&>(a);
            out.resize(b.vertices.size());
            b.ComputeWorldVertices(*slot.bone, out.data());
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    // Parsed on the first input and kept for the whole run; later inputs only make a new reader
    // over it.
    static const std::unique_ptr<qsk::Atlas> atlas = qsk::Atlas::Parse(kAtlas, "", error);
    if (atlas == nullptr) std::abort();
    qsk::SkeletonJson reader(atlas.get());
    auto skeletonData = reader.Read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (skeletonData == nullptr) {
        if (reader.Error().empty()) std::abort();
        return 0;
    }
    const qsk::SkeletonData& sd = *skeletonData;
    qsk::Skeleton skeleton(sd);
    qsk::AnimationStateData mixes(sd);
    // Mixes between the first few animations (a text may hold hundreds).
    const size_t mixed = std::min<size_t>(sd.animations.size(), 8);
    // At most 8 by 8, so 64 pairs, among them each animation mixed with itself.
    for (size_t a = 0; a < mixed; ++a)
        for (size_t b = 0; b < mixed; ++b) mixes.SetMix(sd.animations[a].get(), sd.animations[b].get(), 0.2f);
    qsk::AnimationState state(mixes);
    qsk::Bounds bounds;
    int round = 0;
    for (const auto& skin : sd.skins) {
        skeleton.SetSkin(skin.get());
        skeleton.SetToSetupPose();
        for (const qsk::Skin::Entry& e : skin->Entries()) {
            qsk::Slot& slot = skeleton.Slots()[e.slot];
            // Put in the slot directly, so attachments that no setup pose shows are reached too.
            slot.attachment = e.attachment;
            skeleton.UpdateWorldTransform();
            Geometry(skeleton, slot, *e.attachment);
        }
    }
    for (const auto& animation : sd.animations) {
        // Even rounds play on track 0 and odd ones on track 1; rounds 0, 3, 6 and so on do not
        // loop. The third animation thus follows the first on track 0, through their mix.
        state.SetAnimation(round % 2, animation.get(), round % 3 != 0);
        for (int step = 0; step < 4; ++step) {
            // Round 0 advances by 0, 0.13, 0.26 and 0.39 seconds, so a step of no time is covered
            // as well.
            state.Update(0.13f * static_cast<float>(step + round));
            state.Apply(skeleton);
            // Mode and flip must be set before the world transform that uses them.
            qsk::SetYDown(step % 2 == 1);
            skeleton.flipX = step == 2;
            skeleton.UpdateWorldTransform();
            for (const qsk::Slot* slot : skeleton.DrawOrder())
                if (slot->attachment != nullptr) Geometry(skeleton, *slot, *slot->attachment);
            bounds.Update(skeleton, true);
            bounds.ContainsPoint(bounds.minX + 1, bounds.maxY - 1);
            bounds.IntersectsSegment(bounds.minX, bounds.minY, bounds.maxX, bounds.maxY);
        }
        ++round;
    }
    // The y mode outlives the call, so it is put back for the next input's skin pass.
    qsk::SetYDown(false);
    return 0;
}
