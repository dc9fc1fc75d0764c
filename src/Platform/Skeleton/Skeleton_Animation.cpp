// Animation: curves, keyed timelines applied to a skeleton, mix durations,
// and the tracks that advance, fade and apply animations.
#include <algorithm>
#include <cmath>

#include "Platform/Skeleton/Skeleton.h"
#include "Platform/Skeleton/Skeleton_Internal.h"

namespace qsk {

namespace {

// The key whose interval holds time: the last with times[i] <= time; -1
// before the first key.
int32_t KeyAt(const std::vector<float>& times, float time) {
    // With equal times the last of them wins: times {0, 1, 1, 2} and time 1 give upper_bound index
    // 3, so key 2. A time before times[0] gives 0 - 1 = -1. The search needs ascending times,
    // which the JSON reader enforces in ReadKeys.
    const auto after = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int32_t>(after - times.begin()) - 1;
}

}  // namespace

// Turns the elapsed share of a key interval into the share of the value change to use. Stepped
// gives 0, so the earlier key's value holds until the next key is reached.
float Curve::Apply(float fraction) const {
    if (kind == Kind::Linear) return fraction;
    if (kind == Kind::Stepped) return 0;
    // The Bezier's x(s) rises from 0 to 1 as s does: find s with x(s) =
    // fraction, then read y(s). Both are cubics (p s + q) s^2 + r s.
    const double px = 3.0 * cx1 - 3.0 * cx2 + 1, qx = 3.0 * cx2 - 6.0 * cx1, rx = 3.0 * cx1;
    // With control points (1/3, 0) and (2/3, 1), x(s) is just s and y(s) = -2 s^3 + 3 s^2, so a
    // fraction of 0.25 gives 0.1875 - 0.03125 = 0.15625.
    const double py = 3.0 * cy1 - 3.0 * cy2 + 1, qy = 3.0 * cy2 - 6.0 * cy1, ry = 3.0 * cy1;
    auto x = [&](double s) { return ((px * s + qx) * s + rx) * s; };
    // Newton's steps from s = fraction settle in a few rounds; a flat or
    // wayward step falls back to halving [0, 1].
    double s = fraction;
    bool found = false;
    for (int i = 0; i < 8 && !found; ++i) {
        const double error = x(s) - fraction;
        if (std::fabs(error) < 1e-9) {
            found = true;
            break;
        }
        // The derivative of x(s). Near zero it would throw the next s far away, so the loop gives
        // up and leaves the work to the halving below.
        const double slope = (3 * px * s + 2 * qx) * s + rx;
        if (std::fabs(slope) < 1e-6) break;
        s -= error / slope;
        if (s < 0 || s > 1) break;
    }
    if (!found) {
        double low = 0, high = 1;
        // Forty halvings narrow s to an interval of 2^-40, about 1e-12. This relies on x(s)
        // rising, so that x(mid) < fraction means the answer lies above mid.
        for (int i = 0; i < 40; ++i) {
            const double mid = (low + high) / 2;
            if (x(mid) < fraction) {
                low = mid;
            } else {
                high = mid;
            }
        }
        s = (low + high) / 2;
    }
    return static_cast<float>(((py * s + qy) * s + ry) * s);
}

// The values lie flat, width floats per key, so key i starts at i * width. Before the first key it
// returns false and leaves out untouched, and the caller then leaves its target alone.
bool Keys::Sample(float time, int32_t width, float* out, bool angles) const {
    const int32_t i = KeyAt(times, time);
    if (i < 0) return false;
    const float* from = values.data() + static_cast<size_t>(i) * width;
    // From the last key on its value holds. This also keeps the code below from reading a key past
    // the end.
    if (static_cast<size_t>(i) + 1 >= times.size()) {
        std::copy(from, from + width, out);
        return true;
    }
    // times[i] <= time < times[i + 1], so the span is never zero.
    const float fraction = curves[i].Apply((time - times[i]) / (times[i + 1] - times[i]));
    const float* to = from + width;
    for (int32_t k = 0; k < width; ++k) {
        // Angles turn the short way: from 350 to 10 the raw change of -340 wraps to 20, so halfway
        // is 360, the same direction as 0, and not 180.
        const float change = angles ? WrapDegrees(to[k] - from[k]) : to[k] - from[k];
        out[k] = from[k] + change * fraction;
    }
    return true;
}

// Moves the skeleton's present pose towards this animation's pose by alpha: 1 replaces what a
// timeline touches, less blends with what was there. Bones and slots are indexed unchecked, so the
// skeleton must have those the timelines name.
void Animation::Apply(Skeleton& skeleton, double seconds, bool loop, float alpha) const {
    // A duration of 2 maps 5.5 seconds to 1.5, and exactly 2 back to 0. Zero durations are kept
    // out because fmod by zero gives NaN. Without loop, a time past the end holds the last keys.
    if (loop && duration > 0) seconds = std::fmod(seconds, static_cast<double>(duration));
    const float time = static_cast<float>(seconds);
    std::vector<Bone>& bones = skeleton.Bones();
    for (const BoneTimeline& t : boneTimelines) {
        Bone& bone = bones[t.bone];
        const BoneData& setup = *bone.data;
        float v[2];
        if (t.kind == BoneTimeline::Kind::Rotate) {
            if (!t.keys.Sample(time, 1, v, true)) continue;
            // Keys are relative to the setup pose. With setup 10, key 30 and the bone at 20, the
            // difference is 20, so alpha 0.5 gives 30.
            bone.rotation += WrapDegrees(setup.rotation + v[0] - bone.rotation) * alpha;
        } else if (t.keys.Sample(time, 2, v)) {
            if (t.kind == BoneTimeline::Kind::Translate) {
                bone.x += (setup.x + v[0] - bone.x) * alpha;
                bone.y += (setup.y + v[1] - bone.y) * alpha;
            } else {
                // Scale keys multiply the setup scale while translate keys add to the setup
                // position, so the neutral key is 1 here and 0 there.
                bone.scaleX += (setup.scaleX * v[0] - bone.scaleX) * alpha;
                bone.scaleY += (setup.scaleY * v[1] - bone.scaleY) * alpha;
            }
        }
    }
    std::vector<Slot>& slots = skeleton.Slots();
    for (const SlotTimeline& t : slotTimelines) {
        Slot& slot = slots[t.slot];
        if (t.kind == SlotTimeline::Kind::Attachment) {
            // Attachments cannot be blended: the key's attachment is set at once whatever alpha
            // is, and an empty name clears the slot.
            const int32_t i = KeyAt(t.keys.times, time);
            if (i < 0) continue;
            const std::string& name = t.names[i];
            slot.attachment = name.empty() ? nullptr : skeleton.GetAttachment(t.slot, name);
            continue;
        }
        float rgba[4];
        if (!t.keys.Sample(time, 4, rgba)) continue;
        // Colour keys are absolute values, not offsets from the setup colour.
        slot.r += (rgba[0] - slot.r) * alpha;
        slot.g += (rgba[1] - slot.g) * alpha;
        slot.b += (rgba[2] - slot.b) * alpha;
        slot.a += (rgba[3] - slot.a) * alpha;
    }
}

// ---- mix durations

bool AnimationStateData::SetMix(std::string_view from, std::string_view to, float duration) {
    // Both names must resolve before anything is stored; otherwise the mixes stay as they were.
    const Animation* a = data_->FindAnimation(from);
    const Animation* b = data_->FindAnimation(to);
    if (a == nullptr || b == nullptr) return false;
    SetMix(a, b, duration);
    return true;
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration) {
    for (Mix& m : mixes_) {
        // The pair is ordered, so a mix from a to b says nothing of b to a. Replacing in place
        // keeps one entry per pair.
        if (m.from == from && m.to == to) {
            m.duration = duration;
            return;
        }
    }
    mixes_.push_back({from, to, duration});
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const {
    for (const Mix& m : mixes_)
        if (m.from == from && m.to == to) return m.duration;
    // Zero stands for no mix, which SetAnimation takes as an immediate switch.
    return 0;
}

// ---- tracks

TrackEntry* AnimationState::SetAnimation(int32_t track, const Animation* animation, bool loop) {
    // The overload by name relies on this null check, since it passes on the lookup's result
    // unchecked.
    if (track < 0 || track >= kMaxTracks || animation == nullptr) return nullptr;
    // Growing comes before the reference to the track is taken, as a resize would invalidate it.
    // Tracks skipped over stay null, and Update and Apply pass over them.
    if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<TrackEntry>& current = tracks_[track];
    if (current != nullptr) {
        const float mix = data_->GetMix(current->animation, animation);
        if (mix > 0) {
            current->previous.reset();  // only the latest entry fades out
            entry->previous = std::move(current);
            entry->mixDuration = mix;
        }
    }
    // Without a mix the old entry is destroyed here, so pointers returned for it earlier become
    // invalid. The track owns the new entry.
    current = std::move(entry);
    return current.get();
}

TrackEntry* AnimationState::SetAnimation(int32_t track, std::string_view name, bool loop) {
    return SetAnimation(track, data_->Data().FindAnimation(name), loop);
}

void AnimationState::ClearTrack(int32_t track) {
    if (track >= 0 && static_cast<size_t>(track) < tracks_.size()) tracks_[track].reset();
}

void AnimationState::ClearTracks() {
    for (auto& t : tracks_) t.reset();
}

const TrackEntry* AnimationState::GetCurrent(int32_t track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[track].get();
}

// Both entries of a fade advance, so the outgoing animation keeps moving. Once mixTime reaches
// mixDuration the outgoing entry is destroyed and the current one applies at full strength.
void AnimationState::Update(float delta) {
    for (auto& entry : tracks_) {
        if (entry == nullptr) continue;
        entry->time += delta;
        if (entry->previous == nullptr) continue;
        entry->previous->time += delta;
        entry->mixTime += delta;
        if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
    }
}

void AnimationState::Apply(Skeleton& skeleton) const {
    skeleton.SetBonesToSetupPose();
    // Colours start from the setup pose too, or a fading colour would move
    // further at every apply and a mix would depend on how often it is
    // applied; attachments stay, since a caller's choice outlives an apply.
    for (Slot& slot : skeleton.Slots()) {
        slot.r = slot.data->r;
        slot.g = slot.data->g;
        slot.b = slot.data->b;
        slot.a = slot.data->a;
    }
    // Tracks apply in ascending order, so a higher track writes over what lower ones set.
    for (const auto& entry : tracks_) {
        if (entry == nullptr) continue;
        float alpha = 1;
        if (const TrackEntry* old = entry->previous.get()) {
            old->animation->Apply(skeleton, old->time, old->loop, 1);
            // The outgoing pose goes on in full first, then the new one covers part of it: 0.05 s
            // into a 0.2 s mix alpha is 0.25. The divisor is above zero because SetAnimation keeps
            // a previous entry only for a positive mix.
            alpha = static_cast<float>(std::min(1.0, entry->mixTime / entry->mixDuration));
        }
        entry->animation->Apply(skeleton, entry->time, entry->loop, alpha);
    }
}

}  // namespace qsk
