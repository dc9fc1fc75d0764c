// Animation against the Python model: timelines (linear, stepped, Bezier,
// the shorter arc, colours, attachments) at random times and across the
// loop's wrap, two tracks over each other, and a mix across its whole
// duration; then the tracks' own rules.
#include <random>

#include "SkeletonScenario.h"

namespace {

using skeltest::Number;
using skeltest::Op;
using skeltest::Scenario;

constexpr const char* kTinyAtlas = "tiny.png\nsize: 8,8\nr\n  xy: 0, 0\n  size: 8, 8\n";

Scenario Hero() { return {skeltest::Fixture("hero.atlas"), skeltest::Fixture("hero.json"), {}}; }

// Random keys for every kind of bone timeline on a chain of bones, each key
// with a random curve; times rise from a random start (so some times fall
// before the first key) and keys may share a time.
std::string RandomAnimations(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(0, 1), value(-200, 200), scale(0.3f, 2.0f);
    std::uniform_int_distribution<int> keyCount(1, 6);
    auto curve = [&] {
        const float pick = unit(rng);
        if (pick < 0.3f) return std::string();
        if (pick < 0.5f) return std::string(", \"curve\": \"stepped\"");
        std::string controls;
        for (int i = 0; i < 4; ++i) {
            const float c = i % 2 == 0 ? unit(rng) : unit(rng) * 2 - 0.5f;  // x in [0, 1], y may overshoot
            controls += (i ? ", " : "") + Number(c);
        }
        return ", \"curve\": [" + controls + "]";
    };
    std::string text =
        R"({"bones": [{"name": "b0", "rotation": 15}, {"name": "b1", "parent": "b0", "x": 10, "rotation": -170},
        {"name": "b2", "parent": "b1", "x": 10, "scaleX": 1.5, "y": 4}], "animations": {)";
    for (int a = 0; a < 2; ++a) {
        text += std::string(a ? ", " : "") + "\"a" + std::to_string(a) + "\": {\"bones\": {";
        for (int b = 0; b < 3; ++b) {
            text += std::string(b ? ", " : "") + "\"b" + std::to_string(b) + "\": {";
            const char* kinds[] = {"rotate", "translate", "scale"};
            for (int k = 0; k < 3; ++k) {
                text += std::string(k ? ", " : "") + "\"" + kinds[k] + "\": [";
                float time = unit(rng) * 0.5f;
                const int n = keyCount(rng);
                for (int i = 0; i < n; ++i) {
                    text += std::string(i ? ", " : "") + "{\"time\": " + Number(time);
                    if (k == 0) text += ", \"angle\": " + Number(value(rng));
                    if (k > 0) {  // one draw a statement: the texts are the same whatever the compiler
                        const float x = k == 1 ? value(rng) / 10 : scale(rng);
                        const float y = k == 1 ? value(rng) / 10 : scale(rng);
                        text += ", \"x\": " + Number(x) + ", \"y\": " + Number(y);
                    }
                    text += curve() + "}";
                    if (unit(rng) > 0.15f) time += 0.05f + unit(rng);  // else the next key shares the time
                }
                text += "]";
            }
            text += "}";
        }
        text += "}}";
    }
    return text + "}}";
}

TEST(SkeletonAnimation, RandomTimelinesAtRandomTimesEqualTheModel) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> step(0, 0.7f);
    for (int round = 0; round < 4; ++round) {
        Scenario s{kTinyAtlas, RandomAnimations(rng), {}};
        s.ops.push_back(Op("track", 0, "a0", round % 2));  // looping and not
        for (int i = 0; i < 40; ++i) {
            s.ops.push_back(Op("advance", step(rng)));
            s.ops.push_back(Op("apply"));
            s.ops.push_back(Op("world"));
        }
        SCOPED_TRACE(s.skeleton);
        skeltest::ExpectModelAgrees(s, 1e-4);
    }
}

// The fixture's walk (Bezier and linear rotation, stepped translation, scale,
// colour) and hit (rotation across +-180, attachment keys clearing and
// setting) looping past their ends.
TEST(SkeletonAnimation, TheFixtureAnimationsAcrossTheLoopsWrapEqualTheModel) {
    Scenario s = Hero();
    for (const char* name : {"walk", "hit"}) {
        s.ops.push_back(Op("setup"));
        s.ops.push_back(Op("track", 0, name, 1));
        s.ops.push_back(Op("apply"));
        for (const float dt : {0.05f, 0.1f, 0.2f, 0.17f, 0.3f, 0.33f, 0.5f, 0.61f, 0.04f, 1.25f}) {
            s.ops.push_back(Op("advance", dt));
            s.ops.push_back(Op("apply"));
            s.ops.push_back(Op("world"));
        }
    }
    skeltest::ExpectModelAgrees(s, 1e-4);
}

TEST(SkeletonAnimation, TwoTracksApplyInOrderEachOverTheOneBefore) {
    Scenario s = Hero();
    s.ops.push_back(Op("track", 0, "walk", 1));
    s.ops.push_back(Op("track", 1, "hit", 0));
    for (int i = 0; i < 12; ++i) {
        s.ops.push_back(Op("advance", 0.09f));
        s.ops.push_back(Op("apply"));
        s.ops.push_back(Op("world"));
    }
    s.ops.push_back(Op("clear", 1));  // walk alone again
    s.ops.push_back(Op("advance", 0.2f));
    s.ops.push_back(Op("apply"));
    skeltest::ExpectModelAgrees(s, 1e-4);
}

// walk fades into hit over 0.4 s while walk keeps advancing; the apply
// steps cover the mix from its start to past its end, on track 0 and on a
// second track over it.
TEST(SkeletonAnimation, AMixAcrossItsWholeDurationEqualsTheModel) {
    for (int track : {0, 1}) {
        Scenario s = Hero();
        s.ops.push_back(Op("mix", "walk", "hit", 0.4f));
        s.ops.push_back(Op("mix", "hit", "walk", 0.25f));
        if (track == 1) s.ops.push_back(Op("track", 0, "walk", 1));
        s.ops.push_back(Op("track", track, "walk", 1));
        s.ops.push_back(Op("advance", 0.3f));
        s.ops.push_back(Op("track", track, "hit", 1));
        for (int i = 0; i < 11; ++i) {
            s.ops.push_back(Op("advance", 0.045f));
            s.ops.push_back(Op("apply"));
            s.ops.push_back(Op("world"));
        }
        // Back to walk halfway: the fade starts from hit.
        s.ops.push_back(Op("track", track, "walk", 1));
        for (int i = 0; i < 4; ++i) {
            s.ops.push_back(Op("advance", 0.1f));
            s.ops.push_back(Op("apply"));
        }
        SCOPED_TRACE(track);
        skeltest::ExpectModelAgrees(s, 1e-4);
    }
}

class SkeletonTracks : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        atlas_ = qsk::Atlas::Parse(skeltest::Fixture("hero.atlas"), "", error);
        ASSERT_NE(atlas_, nullptr) << error;
        qsk::SkeletonJson reader(atlas_.get());
        data_ = reader.Read(skeltest::Fixture("hero.json"));
        ASSERT_NE(data_, nullptr) << reader.Error();
        walk_ = data_->FindAnimation("walk");
        hit_ = data_->FindAnimation("hit");
    }
    std::unique_ptr<qsk::Atlas> atlas_;
    std::unique_ptr<qsk::SkeletonData> data_;
    const qsk::Animation* walk_ = nullptr;
    const qsk::Animation* hit_ = nullptr;
};

TEST_F(SkeletonTracks, TracksAreSetReadAndClearedWithinTheirRange) {
    qsk::AnimationStateData mixes(*data_);
    qsk::AnimationState state(mixes);
    EXPECT_EQ(state.TrackCount(), 0);
    EXPECT_EQ(state.GetCurrent(0), nullptr);
    struct Case {
        int32_t track;
        const char* name;
        bool set;
    };
    const Case cases[] = {{0, "walk", true},
                          {3, "hit", true},
                          {-1, "walk", false},
                          {0, "run", false},
                          {qsk::kMaxTracks, "walk", false},
                          {qsk::kMaxTracks - 1, "hit", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.track << " " << c.name);
        const qsk::TrackEntry* e = state.SetAnimation(c.track, c.name, true);
        EXPECT_EQ(e != nullptr, c.set);
        if (e == nullptr) continue;
        EXPECT_EQ(state.GetCurrent(c.track), e);
        EXPECT_EQ(e->animation->name, c.name);
        EXPECT_TRUE(e->loop);
        EXPECT_EQ(e->time, 0);
    }
    EXPECT_EQ(state.TrackCount(), qsk::kMaxTracks);
    EXPECT_EQ(state.SetAnimation(0, static_cast<const qsk::Animation*>(nullptr), false), nullptr);
    EXPECT_EQ(state.GetCurrent(1), nullptr);  // never set
    EXPECT_EQ(state.GetCurrent(-1), nullptr);
    EXPECT_EQ(state.GetCurrent(qsk::kMaxTracks), nullptr);
    state.ClearTrack(3);
    state.ClearTrack(-1);
    state.ClearTrack(qsk::kMaxTracks + 5);
    EXPECT_EQ(state.GetCurrent(3), nullptr);
    EXPECT_NE(state.GetCurrent(0), nullptr);
    state.ClearTracks();
    EXPECT_EQ(state.GetCurrent(0), nullptr);
    EXPECT_EQ(state.TrackCount(), qsk::kMaxTracks);
}

TEST_F(SkeletonTracks, MixDurationsAreKeptByPairAndEndTheFade) {
    qsk::AnimationStateData mixes(*data_);
    EXPECT_TRUE(mixes.SetMix("walk", "hit", 0.4f));
    EXPECT_TRUE(mixes.SetMix("walk", "hit", 0.3f));  // replaces
    EXPECT_TRUE(mixes.SetMix("hit", "hit", 0.1f));
    EXPECT_FALSE(mixes.SetMix("walk", "run", 1));
    EXPECT_FALSE(mixes.SetMix("run", "walk", 1));
    ASSERT_EQ(mixes.Mixes().size(), 2u);
    EXPECT_EQ(mixes.Mixes()[0].from, walk_);
    EXPECT_EQ(mixes.Mixes()[0].to, hit_);
    EXPECT_FLOAT_EQ(mixes.Mixes()[0].duration, 0.3f);
    EXPECT_FLOAT_EQ(mixes.GetMix(walk_, hit_), 0.3f);
    EXPECT_FLOAT_EQ(mixes.GetMix(hit_, walk_), 0);

    qsk::AnimationState state(mixes);
    state.SetAnimation(0, walk_, true);
    state.Update(1.0f);
    const qsk::TrackEntry* e = state.SetAnimation(0, hit_, false);
    ASSERT_NE(e->previous, nullptr);
    EXPECT_EQ(e->previous->animation, walk_);
    EXPECT_FLOAT_EQ(e->previous->time, 1.0f);
    EXPECT_FLOAT_EQ(e->mixDuration, 0.3f);
    state.Update(0.2f);
    EXPECT_FLOAT_EQ(e->previous->time, 1.2f);  // the old one keeps advancing
    EXPECT_FLOAT_EQ(e->mixTime, 0.2f);
    // The same animation again mixes from the entry it replaces, which
    // stops fading its own old one.
    const qsk::TrackEntry* again = state.SetAnimation(0, hit_, false);
    ASSERT_NE(again->previous, nullptr);
    EXPECT_EQ(again->previous->previous, nullptr);
    EXPECT_FLOAT_EQ(again->mixDuration, 0.1f);
    state.Update(0.1f);
    EXPECT_EQ(again->previous, nullptr);  // the fade ran its duration
    // No mix from hit to walk: a cut.
    EXPECT_EQ(state.SetAnimation(0, walk_, true)->previous, nullptr);
}

TEST_F(SkeletonTracks, ApplyStartsFromTheSetupPoseAndTimelinesWaitForTheirFirstKey) {
    qsk::Skeleton skeleton(*data_);
    qsk::AnimationStateData mixes(*data_);
    qsk::AnimationState state(mixes);
    // Pose left over from elsewhere is gone after an apply; with no track
    // every bone is at its setup pose.
    qsk::Bone& torso = skeleton.Bones()[1];
    torso.rotation = 33;
    torso.x = -100;
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(torso.rotation, 90);
    EXPECT_FLOAT_EQ(torso.x, 2);
    // walk's translation starts at 0.25 s: before it the bone stays put.
    state.SetAnimation(0, walk_, true);
    state.Update(0.1f);
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(torso.x, 2);
    EXPECT_FLOAT_EQ(torso.y, 40);
    state.Update(0.2f);  // 0.3 s: the stepped key holds 4, 0
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(torso.x, 6);
    EXPECT_FLOAT_EQ(torso.y, 40);
    // hit's attachment keys: none before 0.1 s, then hitbox, cleared, body.
    skeleton.SetAttachment("body", "");
    state.SetAnimation(0, hit_, false);
    const qsk::Slot& body = skeleton.Slots()[0];
    for (const char* name : {"-", "hitbox", "hitbox", "-", "body"}) {
        state.Apply(skeleton);
        EXPECT_EQ(body.attachment ? body.attachment->Name() : "-", name) << state.GetCurrent(0)->time;
        state.Update(0.13f);
    }
}

// hit has no colour key before 0.2 s, so fading from it into walk moves the
// head's colour from its setup value towards walk's, linearly in the mix's
// time whether the pose is applied once a step or many times.
TEST_F(SkeletonTracks, AColourFadeIsLinearHoweverOftenItIsApplied) {
    qsk::Skeleton skeleton(*data_);
    qsk::AnimationStateData mixes(*data_);
    ASSERT_TRUE(mixes.SetMix("hit", "walk", 0.4f));
    qsk::AnimationState state(mixes);
    state.SetAnimation(0, hit_, true);
    state.SetAnimation(0, walk_, true);
    const qsk::Slot& head = skeleton.Slots()[1];
    const qsk::SlotData& setup = *head.data;
    // walk's head colour runs linearly from FFFFFFFF at 0 s to FF000080 at 1 s.
    auto walkColour = [](float t, float from, float to) { return from + (to - from) * t; };
    for (const int applies : {1, 3}) {
        SCOPED_TRACE(applies);
        float was = 0;
        for (const float t : {0.05f, 0.15f}) {
            state.Update(t - was);
            was = t;
            for (int i = 0; i < applies; ++i) state.Apply(skeleton);
            const float alpha = t / 0.4f;
            EXPECT_NEAR(head.r, setup.r + (walkColour(t, 1, 1) - setup.r) * alpha, 1e-6);
            EXPECT_NEAR(head.g, setup.g + (walkColour(t, 1, 0) - setup.g) * alpha, 1e-6);
            EXPECT_NEAR(head.b, setup.b + (walkColour(t, 1, 0) - setup.b) * alpha, 1e-6);
            EXPECT_NEAR(head.a, setup.a + (walkColour(t, 1, 0x80 / 255.0f) - setup.a) * alpha, 1e-6);
        }
        state.SetAnimation(0, hit_, true);
        state.SetAnimation(0, walk_, true);
    }
    // After the fade, with no track, the colours are back at their setup.
    state.ClearTracks();
    state.Apply(skeleton);
    EXPECT_FLOAT_EQ(head.g, setup.g);
    EXPECT_FLOAT_EQ(head.a, setup.a);
}

}  // namespace
