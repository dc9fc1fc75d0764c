// Posing, the frame-to-time mapping, animations and skins, attachments,
// bones, copies and the lists of a skeleton sprite, on the guard fixture in
// a booted world (room speed 30).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Files/Code/Code_Convert.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "SkeletonWorld.h"

namespace {

using skelworld::SkeletonWorldTest;

// GetCurrent(0) is dereferenced unchecked, so track 0 must hold an animation. The frame tests
// subtract two readings, because the time already on the track depends on the poses that came
// before.
double Track0Time(const CSkeletonInstance& k) { return k.state->GetCurrent(0)->time; }

// Every entry of a ds_map as text (reals with %g).
std::map<std::string, std::string> Entries(int32_t index) {
    // Only the fifteen keys listed here are looked up. A key outside the list never reaches the
    // result, so comparing whole maps says nothing about it.
    std::map<std::string, std::string> out;
    // The index must name a live map, since the pointer is used without a check.
    CDS_Map* map = DsMap_Get(index);
    for (const char* key : {"length", "x", "y", "angle", "xscale", "yscale", "parent", "worldX", "worldY", "worldAngle",
                            "worldScaleX", "worldScaleY", "name", "bone", "attachment"}) {
        RValue k;
        ZZCreateString(&k, key);
        const CDS_MapEntry* e = map->FindEntry(&k);
        // Only the lookup key is released; the entry belongs to the map and is read afterwards.
        k.Free();
        if (e == nullptr) continue;
        if (e->value.Kind() == KIND_STRING) {
            out[key] = e->value.pString->text;
        } else {
            char text[32];
            // %g drops trailing zeros, so 24.0 reads "24" and -20.0 reads "-20". It keeps six
            // significant digits, which makes these texts unfit for finer comparisons.
            std::snprintf(text, sizeof text, "%g", ZZGetReal(&e->value, 0));
            out[key] = text;
        }
    }
    return out;
}

// Stores one real under a text key. Only the key owns a string, so it alone is freed; the map must
// exist, as the result of DsMap_Get is used directly.
void PutReal(int32_t map, const char* key, double v) {
    RValue k, value;
    ZZCreateString(&k, key);
    value.kind = KIND_REAL;
    value.val = v;
    DsMap_Get(map)->Set(&k, &value);
    k.Free();
}

TEST_F(SkeletonWorldTest, FramesFollowTheRoomSpeedAndAdvanceForwards) {
    CInstance* guard = NewGuard();
    CSkeletonInstance* k = guard->GetSkeleton();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(guard->GetImageNumber(), 45) << "1.5 s at room speed 30";
    EXPECT_EQ(k->FrameCount(30), 45);

    // One move between frames and the track time it must add. From 44 to 50, 50 mod 45 is 5, 5 -
    // 44 is -39, and adding 45 gives 6 frames, or 0.2 s. From 3 to -3, -3 becomes 42, so 39 frames
    // pass. From 10 to 55 both remainders are 10 and no time passes.
    struct Step {
        int32_t from, to;
        double seconds;
    };
    // (to mod 45) - (from mod 45), plus 45 when that is negative; negative
    // frames take non-negative remainders.
    const Step steps[] = {{44, 50, 0.2},     {0, 10, 10.0 / 30}, {10, 10 + 45, 0.0},
                          {-1, 0, 1.0 / 30}, {3, -3, 39.0 / 30}, {20, 19, 44.0 / 30}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.from) + " -> " + std::to_string(s.to));
        // All the cases share one instance, so this pose first brings it to the starting frame,
        // whatever the previous case left. Only the second pose is measured.
        k->Pose(s.from, 5, 5, 1, 1, 0, nullptr);
        const double before = Track0Time(*k);
        k->Pose(s.to, 5, 5, 1, 1, 0, nullptr);
        EXPECT_NEAR(Track0Time(*k) - before, s.seconds, 1e-5);
        // The frame is kept as it was passed in, not reduced: 50 stays 50 and -3 stays -3. The
        // remainder is taken only when working out the advance.
        EXPECT_EQ(k->currentFrame, s.to);
    }

    // Without a room the mapping takes 30 frames a second; a room at 60
    // doubles the frames.
    InstanceRoomView* room = Instance_CurrentRoom();
    // The room pointer is global to the process, so the original is held in room and put back at
    // the end of the test.
    Instance_SetCurrentRoom(nullptr);
    EXPECT_EQ(Skeleton_FramesPerSecond(), 30);
    EXPECT_EQ(guard->GetImageNumber(), 45);
    // A copy with another speed leaves the real room untouched. It lives on the stack, so the
    // current room must be switched back before this function returns.
    InstanceRoomView fast = *room;
    fast.speed = 60;
    Instance_SetCurrentRoom(&fast);
    EXPECT_EQ(guard->GetImageNumber(), 90);
    // Frame 0 is posed again under the new speed, so the step to frame 9 is measured wholly at 60
    // frames a second: 9 / 60 is 0.15 s.
    k->Pose(0, 5, 5, 1, 1, 0, nullptr);
    const double before = Track0Time(*k);
    k->Pose(9, 5, 5, 1, 1, 0, nullptr);
    EXPECT_NEAR(Track0Time(*k) - before, 9.0 / 60, 1e-5);
    Instance_SetCurrentRoom(room);
}

TEST_F(SkeletonWorldTest, TheSamePoseAdvancesNothingButRunsTheUpdateEvent) {
    CInstance* guard = NewGuard();
    CSkeletonInstance* k = guard->GetSkeleton();
    // Passing the instance as the last argument lets the pose perform its update event, which
    // g_Animations counts. The later call with nullptr poses the same way but leaves the count
    // alone.
    k->Pose(7, 10, 20, 1.5f, 1, 30, guard);
    EXPECT_EQ(skelworld::g_Animations, 1);
    const double t = Track0Time(*k);
    k->Pose(7, 10, 20, 1.5f, 1, 30, guard);
    // Compared exactly, since an unchanged frame must add zero time and not merely a small amount.
    EXPECT_EQ(Track0Time(*k), t);
    EXPECT_EQ(skelworld::g_Animations, 2) << "performed whether or not the pose changed";
    k->Pose(7, 10, 20, 1.5f, 1, 30, nullptr);
    EXPECT_EQ(skelworld::g_Animations, 2) << "no instance, no event";
}

TEST_F(SkeletonWorldTest, NegativeScalesFlipWhileTheRootScaleStaysPositive) {
    CSkeletonInstance k(Guard());
    struct Case {
        float xs, ys;
        bool flipX, flipY;
    };
    // The sign of each scale goes into the flip flag and its magnitude into the root bone. For (2,
    // -0.5) that means flipY alone, with root scales 2 and 0.5. One instance runs through all the
    // cases, so the last one also shows that both flags are cleared again.
    for (const Case& c :
         {Case{-2, 1, true, false}, Case{2, -0.5f, false, true}, Case{-1, -1, true, true}, Case{3, 2, false, false}}) {
        SCOPED_TRACE(std::to_string(c.xs) + " " + std::to_string(c.ys));
        k.Pose(1, 50, 60, c.xs, c.ys, 15, nullptr);
        EXPECT_EQ(k.skeleton->flipX, c.flipX);
        EXPECT_EQ(k.skeleton->flipY, c.flipY);
        EXPECT_EQ(k.skeleton->RootBone().scaleX, std::fabs(c.xs));
        EXPECT_EQ(k.skeleton->RootBone().scaleY, std::fabs(c.ys));
        EXPECT_EQ(k.skeleton->RootBone().rotation, 15);
    }
    // Flipped in x, the arm (which reaches to +x of the torso when upright)
    // lies to the left of the skeleton's place.
    k.Pose(0, 50, 60, -1, 1, 0, nullptr);
    // The world position is read straight after Pose with no separate transform update, so Pose
    // must leave the world values current.
    const qsk::Bone* arm = k.skeleton->FindBone("arm");
    EXPECT_LE(arm->worldX, 50.0f);
    EXPECT_LT(arm->worldY, 60.0f) << "y down: the arm sits above the place";
}

TEST_F(SkeletonWorldTest, BoundingBoxesRoundTowardZeroAfterAddingAHalf) {
    const std::string atlas = support::SkeletonFixture("guard.atlas");
    // One bounding polygon from x -10.7 to 20.2; none in the second text.
    const std::string plank = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root",
        "attachment": "b"}], "skins": {"default": {"s": {"b": {"type": "boundingbox",
        "vertices": [-10.7, -3.2, 20.2, -3.2, 20.2, 4.6, -10.7, 4.6]}}}}})";
    const std::string bare = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root",
        "attachment": "torso"}], "skins": {"default": {"s": {"torso": {}}}}})";
    // These own the sprites whose raw pointers the instances below receive. Being declared first,
    // they are destroyed last and outlive both instances.
    auto withBox = support::LoadSkeletonTexts(plank, atlas);
    auto without = support::LoadSkeletonTexts(bare, atlas);
    ASSERT_TRUE(withBox && without);
    CSkeletonInstance a(withBox.get()), b(without.get());
    // Distinct starting values make it visible if a failed query writes to the box.
    SpriteBox box{1, 2, 3, 4};
    // The second skeleton's only attachment is not a bounding box, so there is nothing to measure
    // and the call returns false.
    EXPECT_FALSE(b.GetBoundingBox(&box, 0, 0, 0, 1, 1, 0));
    EXPECT_EQ(box.left, 1) << "untouched";
    ASSERT_TRUE(a.GetBoundingBox(&box, 0, 0, 0, 1, 1, 0));
    // y down: the polygon's y -3.2 .. 4.6 becomes -4.6 .. 3.2.
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.top, -4);
    EXPECT_EQ(box.bottom, 3);
    // Far out the box saturates instead of overflowing.
    ASSERT_TRUE(a.GetBoundingBox(&box, 0, 3e9f, -3e9f, 1, 1, 0));
    EXPECT_EQ(box.left, INT32_MAX);
    EXPECT_EQ(box.top, INT32_MIN);
}

TEST_F(SkeletonWorldTest, DrawSkeletonTimeWrapsAtTheDurationAndTakesFrame0ForAnEmptyAnimation) {
    CSkeletonSprite* g = Guard();
    // Both helpers draw at the same place, scale, colour and alpha, so differing vertices can only
    // come from the animation and the time or frame chosen.
    auto draw = [&](const char* animation, float time) {
        g->DrawSkeletonTime(animation, nullptr, time, 100, 100, 1, 1, 0, 0xFFFFFF, 1);
        return Drawn();
    };
    auto drawFrame = [&](const char* animation, int32_t frame) {
        g->DrawSkeleton(animation, nullptr, frame, 100, 100, 1, 1, 0, 0xFFFFFF, 1, nullptr);
        return Drawn();
    };
    auto same = [](const std::vector<SVertexTex>& a, const std::vector<SVertexTex>& b) {
        // Vertices are compared byte for byte, so equal here means identical and not just close.
        // The emptiness test keeps two draws that produced nothing from counting as a match.
        return a.size() == b.size() && !a.empty() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    EXPECT_TRUE(same(draw("swing", 1.5f), draw("swing", 0))) << "time = duration lands on frame 45, that is 0";
    EXPECT_FALSE(same(draw("swing", 0.5f), draw("swing", 0)));
    // At room speed 30, 0.5 s is frame 15, so drawing by time and drawing by frame must meet
    // exactly.
    EXPECT_TRUE(same(draw("swing", 0.5f), drawFrame("swing", 15)));
    EXPECT_TRUE(same(draw(nullptr, 0.5f), drawFrame(nullptr, 15))) << "no name: the first animation";
    EXPECT_TRUE(same(draw("rest", 0.9f), drawFrame("rest", 0))) << "duration 0: frame 0, no division";
}

TEST_F(SkeletonWorldTest, AnimationsTracksSkinsAndMixes) {
    CSkeletonInstance k(Guard());
    EXPECT_STREQ(k.GetAnimation(0), "swing");
    // Tracks without an animation and negative track numbers give an empty string, not a null
    // pointer, so callers can use the result as text.
    EXPECT_STREQ(k.GetAnimation(1), "");
    EXPECT_STREQ(k.GetAnimation(-1), "");
    k.SetAnimation("bob");
    EXPECT_STREQ(k.GetAnimation(0), "bob");
    EXPECT_EQ(k.currentAnimation->name, "bob");
    // The count follows the current animation: 15 frames at 30 a second means "bob" lasts 0.5 s,
    // against 45 frames for "swing".
    EXPECT_EQ(k.FrameCount(30), 15);
    k.SetAnimation("nothing");
    EXPECT_STREQ(k.GetAnimation(0), "bob") << "an unknown name does nothing";
    // A null name selects the sprite's first animation, unlike an unknown name, which leaves the
    // track as it was.
    k.SetAnimation(nullptr);
    EXPECT_STREQ(k.GetAnimation(0), "swing");
    k.SetAnimationOnTrack("bob", 2);
    EXPECT_STREQ(k.GetAnimation(2), "bob");
    EXPECT_EQ(k.currentAnimation->name, "swing") << "only track 0 makes an animation current";
    k.ClearTrack(2);
    // Clearing a track number far past those in use has to be harmless.
    k.ClearTrack(99);
    EXPECT_STREQ(k.GetAnimation(2), "");
    EXPECT_FLOAT_EQ(k.GetAnimationDuration("swing"), 1.5f);
    // The log is emptied first, so the warning found below must come from the lookup of "gone".
    miniworld::g_Log.clear();
    EXPECT_EQ(k.GetAnimationDuration("gone"), 0.0f);
    EXPECT_NE(miniworld::g_Log.find("WARNING: Could not find animation \"gone\"\n"), std::string::npos);
    k.SetMix("swing", "bob", 0.25f);
    ASSERT_EQ(k.stateData->Mixes().size(), 1u);
    EXPECT_EQ(k.stateData->Mixes()[0].duration, 0.25f);

    EXPECT_STREQ(k.GetSkin(), "default");
    k.SetSkin("alt");
    EXPECT_STREQ(k.GetSkin(), "alt");
    // An unknown skin name keeps the current skin, while null goes back to the default one.
    k.SetSkin("none such");
    EXPECT_STREQ(k.GetSkin(), "alt");
    k.SetSkin(nullptr);
    EXPECT_STREQ(k.GetSkin(), "default");
}

TEST_F(SkeletonWorldTest, AttachmentsComeFromEverySkinThenFromSprites) {
    CSkeletonInstance k(Guard());
    EXPECT_STREQ(k.GetAttachment("arm"), "arm");
    EXPECT_STREQ(k.GetAttachment("nope"), "");
    // The current skin is still "default", so finding this attachment requires a search through
    // the other skins as well.
    k.SetAttachment("arm", "claw");  // only the second skin holds it
    EXPECT_STREQ(k.GetAttachment("arm"), "claw");
    k.SetAttachment("arm", "unknown");
    EXPECT_STREQ(k.GetAttachment("arm"), "claw");
    // Null empties the slot, whereas the unknown name above left its attachment in place.
    k.SetAttachment("arm", nullptr);
    EXPECT_STREQ(k.GetAttachment("arm"), "");
    k.SetAttachment("nope", "arm");

    // The box sprite's frame sits at (4, 2) on its 16 x 16 page.
    const CSprite* box = Sprite_Data(skelworld::kBox);
    // After the sprite and frame come the x and y offset, the x and y scale and the rotation, as
    // the checks below show. The new attachment belongs to this instance's own list and can then
    // be chosen by name.
    k.CreateAttachmentFromSprite("badge", box, 1, 3, 4, 2, 0.5f, 90);
    ASSERT_EQ(k.spriteAttachments.size(), 1u);
    const qsk::RegionAttachment& a = *k.spriteAttachments[0];
    const qsk::AtlasRegion& r = *a.region;
    EXPECT_EQ(r.page->name, "spr_box");
    EXPECT_EQ(r.page->texture, box->pageEntries[0]->page);
    EXPECT_EQ(r.page->width, 16);
    EXPECT_EQ(r.width, 8);
    // Texture coordinates are page pixels divided by the page size. The frame starts at x 4 and is
    // 8 wide on a 16-pixel page, so u runs from 0.25 to 0.75; from y 2, v runs from 0.125 to
    // 0.625.
    EXPECT_FLOAT_EQ(r.u, 4 / 16.0f);
    EXPECT_FLOAT_EQ(r.v, 2 / 16.0f);
    EXPECT_FLOAT_EQ(r.u2, 12 / 16.0f);
    EXPECT_FLOAT_EQ(r.v2, 10 / 16.0f);
    EXPECT_EQ(a.x, 3);
    EXPECT_EQ(a.y, 4);
    EXPECT_EQ(a.scaleX, 2);
    EXPECT_EQ(a.scaleY, 0.5f);
    EXPECT_EQ(a.rotation, 90);
    k.SetAttachment("arm", "badge");
    EXPECT_STREQ(k.GetAttachment("arm"), "badge");
    // An attachment called "arm" exists, but under the arm slot. The search uses the torso slot's
    // index, finds no match and leaves the slot unchanged.
    k.SetAttachment("torso", "arm");
    EXPECT_STREQ(k.GetAttachment("torso"), "torso") << "skins are searched by the slot's index";

    // A sprite without page entries, and a frame whose page has no texture.
    miniworld::g_Log.clear();
    const std::string before = miniworld::g_Log;
    k.CreateAttachmentFromSprite("nothing", Sprite_Data(skelworld::kGuard), 0, 0, 0, 1, 1, 0);
    // The entry is copied so that only the copy loses its page; the box sprite's real entry stays
    // intact for other users.
    TPageEntry orphan = *box->pageEntries[0];
    orphan.page = -1;
    CSprite dead;
    dead.name = "spr_dead";
    dead.frameCount = 1;
    dead.pageEntries = {&orphan};
    k.CreateAttachmentFromSprite("nothing", &dead, 0, 0, 0, 1, 1, 0);
    // The sprite was only lent a stack entry and a string literal. Both are detached before its
    // destructor runs, so it cannot treat them as its own.
    dead.pageEntries.clear();
    dead.name = nullptr;
    // Neither refused call may add to the list, which still holds just "badge".
    EXPECT_EQ(k.spriteAttachments.size(), 1u);
}

TEST_F(SkeletonWorldTest, BoneDataIsSharedAndBoneStateIsTheInstancesOwn) {
    CInstance* one = NewGuard();
    CInstance* two = NewGuard();
    CSkeletonInstance* k1 = one->GetSkeleton();
    CSkeletonInstance* k2 = two->GetSkeleton();
    const int32_t map = DsMap_CreateFromEntries(0);
    // The root is read into the fresh map first, so no "parent" key from another bone can be
    // present when its absence is checked.
    ASSERT_TRUE(k1->GetBoneData("root", map));
    EXPECT_EQ(Entries(map).count("parent"), 0u) << "the root has no parent";
    ASSERT_TRUE(k1->GetBoneData("arm", map));
    EXPECT_EQ(Entries(map), (std::map<std::string, std::string>{{"length", "24"},
                                                                {"x", "0"},
                                                                {"y", "24"},
                                                                {"angle", "-20"},
                                                                {"xscale", "1"},
                                                                {"yscale", "1"},
                                                                {"parent", "torso"}}));
    EXPECT_FALSE(k1->GetBoneData("missing", map));
    // An index that names no map makes the call return false, even when the bone exists.
    EXPECT_FALSE(k1->GetBoneData("arm", 9999));
    EXPECT_FALSE(k1->SetBoneData("arm", -1));

    const int32_t set = DsMap_CreateFromEntries(0);
    PutReal(set, "length", 30);
    PutReal(set, "angle", 45);
    ASSERT_TRUE(k1->SetBoneData("arm", set));
    const int32_t seen = DsMap_CreateFromEntries(0);
    // The values were written through the first instance and are read through the second, which
    // works because both instances refer to the same bone data.
    ASSERT_TRUE(k2->GetBoneData("arm", seen));
    EXPECT_EQ(Entries(seen)["length"], "30") << "bone data is the sprite's, shared";
    EXPECT_EQ(Entries(seen)["angle"], "45");
    EXPECT_EQ(Entries(seen)["y"], "24") << "keys not in the map stay";

    // State: the first instance's arm turned; the second's stays.
    const int32_t state = DsMap_CreateFromEntries(0);
    PutReal(state, "angle", 10);
    PutReal(state, "xscale", 2);
    ASSERT_TRUE(k1->SetBoneState("arm", state));
    // World values are derived from the local ones, so they are recomputed after the local angle
    // and scale change and before GetBoneState reports them.
    k1->skeleton->UpdateWorldTransform();
    const int32_t got = DsMap_CreateFromEntries(0);
    ASSERT_TRUE(k1->GetBoneState("arm", got));
    const auto e = Entries(got);
    EXPECT_EQ(e.at("angle"), "10");
    EXPECT_EQ(e.at("xscale"), "2");
    EXPECT_EQ(e.at("parent"), "torso");
    // Length belongs to the bone data, not to the state. The map was created empty, so its absence
    // shows that GetBoneState did not write it.
    EXPECT_EQ(e.count("length"), 0u);
    for (const char* key : {"x", "y", "yscale", "worldX", "worldY", "worldAngle", "worldScaleX", "worldScaleY"})
        EXPECT_EQ(e.count(key), 1u) << key;
    char expect[32];
    // Formatted with the same %g as Entries uses, so the two texts can be compared directly.
    std::snprintf(expect, sizeof expect, "%g", double(k1->skeleton->FindBone("arm")->WorldScaleX()));
    EXPECT_EQ(e.at("worldScaleX"), expect);
    // The map is reused, so the angle written for the first instance has to be overwritten by the
    // second instance's own.
    ASSERT_TRUE(k2->GetBoneState("arm", got));
    EXPECT_NE(Entries(got).at("angle"), "10");
    ASSERT_TRUE(k1->GetBoneState("root", got));
    EXPECT_FALSE(k1->GetBoneState("nope", got));
}

TEST_F(SkeletonWorldTest, ACopyDrawsTheSamePose) {
    CInstance* one = NewGuard();
    CSkeletonInstance* k = one->GetSkeleton();
    k->SetAnimation("bob");
    k->SetSkin("alt");
    k->SetAttachment("arm", "claw");
    // The sprite attachment has to be created before SetAttachment can find it by name. It exists
    // in the instance alone, so the copy needs its own way to resolve "badge".
    k->CreateAttachmentFromSprite("badge", Sprite_Data(skelworld::kBox), 0, 1, 2, 1, 1, 0);
    k->SetAttachment("torso", "badge");
    k->SetMix("bob", "swing", 0.3f);
    k->drawCollision = 1;
    k->Pose(0, 40, 50, -1.5f, 2, 25, nullptr);
    // The step from frame 0 to 7 moves the track off its start, so the copy must also carry over
    // the elapsed time and not only the animation's name.
    k->Pose(7, 40, 50, -1.5f, 2, 25, nullptr);

    // As instance_copy makes its copy: a new instance of the object, copied,
    // keeping its own id.
    CInstance* two = Room_Current()->AddInstance(one->x, one->y, one->objectIndex);
    // CopyFrom also takes over the source's id, so the new instance's id is saved here and
    // restored after the copy.
    const int32_t id = two->id;
    two->CopyFrom(one, true);
    two->id = id;
    // Fetched only after the copy, so this is the skeleton the instance ends up with. It must
    // differ from the source's, or later changes to one would show in the other.
    CSkeletonInstance* c = two->GetSkeleton();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c, k);
    EXPECT_STREQ(c->GetAnimation(0), "bob");
    EXPECT_STREQ(c->GetSkin(), "alt");
    EXPECT_STREQ(c->GetAttachment("arm"), "claw");
    EXPECT_STREQ(c->GetAttachment("torso"), "badge");
    EXPECT_EQ(c->drawCollision, 1);
    EXPECT_EQ(c->stateData->Mixes().size(), 1u);
    EXPECT_EQ(c->currentFrame, 7);
    k->DrawAttachments(0xFFFFFF, 1);
    const std::vector<SVertexTex> a = Drawn();
    // The copy is drawn without being posed again, so its bones and attachments must already be
    // right from the copying itself.
    c->DrawAttachments(0xFFFFFF, 1);
    const std::vector<SVertexTex> b = Drawn();
    // The sizes must agree before the loop, which indexes both vectors by the length of the first.
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-3f) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-3f) << i;
        EXPECT_EQ(a[i].colour, b[i].colour) << i;
        EXPECT_EQ(a[i].u, b[i].u) << i;
    }
}

TEST_F(SkeletonWorldTest, ListsNameAnimationsSkinsAndSlots) {
    CSkeletonSprite* g = Guard();
    auto texts = [](CDS_List* list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->Size(); ++i) {
            const RValue* v = list->GetValue(i);
            // Names are taken as text; anything else is shown as a whole number.
            out.push_back(v->Kind() == KIND_STRING ? v->pString->text : std::to_string(int(ZZGetReal(v, 0))));
        }
        return out;
    };
    CDS_List animations, skins, slots;
    g->ListAnimations(&animations);
    g->ListSkins(&skins);
    g->ListSlots(&slots);
    // A null list must be accepted without effect.
    g->ListSlots(nullptr);
    EXPECT_EQ(texts(&animations), (std::vector<std::string>{"swing", "bob", "rest"}));
    EXPECT_EQ(texts(&skins), (std::vector<std::string>{"default", "alt"}));
    ASSERT_EQ(slots.Size(), 4);
    std::vector<std::map<std::string, std::string>> maps;
    // Each element of the slot list is a real holding the index of a ds_map that describes one
    // slot, so it is converted and read through Entries.
    for (int32_t i = 0; i < 4; ++i) maps.push_back(Entries(int32_t(ZZGetReal(slots.GetValue(i), 0))));
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(maps[0], (M{{"name", "torso"}, {"bone", "torso"}, {"attachment", "torso"}}));
    EXPECT_EQ(maps[1], (M{{"name", "arm"}, {"bone", "arm"}, {"attachment", "arm"}}));
    // The slot name, its bone and its attachment are three separate values, which this slot shows
    // by having a different text for each.
    EXPECT_EQ(maps[3], (M{{"name", "hitB"}, {"bone", "arm"}, {"attachment", "boxB"}}));
    // A slot without a setup attachment says "(none)".
    auto bare =
        support::LoadSkeletonTexts(R"({"bones": [{"name": "root"}], "slots": [{"name": "empty", "bone": "root"}]})",
                                   support::SkeletonFixture("guard.atlas"));
    ASSERT_TRUE(bare);
    CDS_List one;
    bare->ListSlots(&one);
    EXPECT_EQ(Entries(int32_t(ZZGetReal(one.GetValue(0), 0))).at("attachment"), "(none)");
}

}  // namespace
