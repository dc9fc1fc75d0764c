// The skeleton built-ins after the program's own start-up with skeleton
// sprites (the guard world of the skeleton tests): each built-in by index in
// an instance whose sprite is a skeleton sprite and in one whose sprite is a
// bitmap, as a table of results; what each did to the skeleton state; the
// three drawing built-ins against the skeleton sprite's own operations on
// the recording device; the three lists with their refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../Animation/SkeletonWorld.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Tables.h"
#include "FunctionTestSupport.h"
#include "Platform/Graphics/test/GraphicsFake.h"

namespace {

using fntest::Call;
using fntest::Real;
using fntest::Str;
using skelworld::kBox;
using skelworld::kGuard;

using fntest::CaptureReport;
using fntest::g_Reports;

// A result as the table writes it: a real as %g, a string in quotes, a
// string without text as <none>, anything else as its kind.
std::string Shown(const RValue& r) {
    char text[64];
    switch (r.Kind()) {
        case KIND_REAL:
            std::snprintf(text, sizeof text, "%g", r.val);
            return text;
        case KIND_STRING:
            return r.pString == nullptr || r.pString->text == nullptr ? "<none>" : "\"" + fntest::TextOf(r) + "\"";
        default:
            return "kind " + std::to_string(r.Kind());
    }
}

// Both instances start as guards, and one is then given a bitmap sprite, so each test has a caller
// with a skeleton and one without. Reports go into g_Reports from the end of SetUp until TearDown,
// which lets a test compare the exact texts a call produced.
class SkeletonBuiltins : public skelworld::SkeletonWorldTest {
  protected:
    void SetUp() override {
        SkeletonWorldTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, not this one. Without
        // this check the instances would be made in a world that did not start.
        if (HasFatalFailure()) return;
        guard_ = NewGuard(100, 100);
        box_ = NewGuard(200, 100);
        box_->SetSpriteIndex(kBox);
        ASSERT_NE(guard_->GetSkeleton(), nullptr);
        // The instance was made as a guard, so this also checks that changing the sprite to a
        // bitmap leaves no skeleton behind. The "without" column of the table depends on it.
        ASSERT_EQ(box_->GetSkeleton(), nullptr);
        // g_Reports is shared by all tests, so it is emptied before the sink goes in. Otherwise
        // the final checks for an empty list could fail on something an earlier test left.
        g_Reports.clear();
        Error_SetReportSink(CaptureReport);
    }
    void TearDown() override {
        Error_SetReportSink(nullptr);
        SkeletonWorldTest::TearDown();
    }
    // A live container and one destroyed again, by their built-ins.
    static std::pair<double, double> LiveAndFreed(const char* create, const char* destroy) {
        // Both containers are created before either is destroyed, so the two indices differ.
        // Destroying the first before creating the second could hand the same index out again, and
        // the "freed" one would then be alive.
        RValue live = Call(create, {}), freed = Call(create, {});
        RValue r = Call(destroy, {Real(freed.val)});
        r.Free();
        return {live.val, freed.val};
    }
    static std::vector<std::string> ListTexts(int32_t list) {
        std::vector<std::string> out;
        CDS_List* l = g_DsLists.Get(list);
        // An index without a list gives an empty vector instead of a crash. Any entry that is not
        // a string is written as "map" without a look at its kind, so for such lists the
        // comparison really checks the number of entries.
        for (int32_t i = 0; l != nullptr && i < l->Size(); ++i) {
            const RValue* v = l->GetValue(i);
            out.push_back(v->Kind() == KIND_STRING ? v->pString->text : "map");
        }
        return out;
    }
    CInstance* guard_ = nullptr;
    CInstance* box_ = nullptr;
};

using Args = std::function<std::vector<RValue>()>;
Args Of(std::vector<std::string> names, std::vector<double> numbers = {}) {
    // The result is a maker of arguments, not the arguments, because a row is called twice and
    // each call moves its vector away. Strings come before numbers whatever the caller writes:
    // Of({"arm"}, {99}) gives "arm", 99. A built-in that takes a number first cannot be described
    // this way.
    return [names, numbers] {
        std::vector<RValue> v;
        for (const std::string& n : names) v.push_back(Str(n));
        for (double d : numbers) v.push_back(Real(d));
        return v;
    };
}

// The rows are a sequence, not independent cases. They all act on one skeleton, so
// skeleton_skin_get answers "alt" only because the row before it set that skin. Moving or removing
// a row can change what later rows must expect.
TEST_F(SkeletonBuiltins, EachBuiltinInBothInstancesAsATable) {
    const auto [map, freedMap] = LiveAndFreed("ds_map_create", "ds_map_destroy");
    struct Row {
        const char* name;
        Args args;
        std::string withSkeleton, without;
        std::function<void()> check;  // after the call in the skeleton's instance
    };
    CSkeletonInstance* k = guard_->GetSkeleton();
    const std::vector<Row> rows = {
        {"skeleton_animation_get", Of({}), "\"swing\"", "<none>", nullptr},
        {"skeleton_animation_set", Of({"bob"}), "1", "0",
         [&] { EXPECT_EQ(guard_->imageIndex, 0.0f) << "image_index back to 0"; }},
        {"skeleton_animation_get", Of({}), "\"bob\"", "<none>", nullptr},
        {"skeleton_animation_set_ext", Of({"swing"}, {1}), "1", "-1", nullptr},
        {"skeleton_animation_get_ext", Of({}, {1}), "\"swing\"", "<none>", nullptr},
        {"skeleton_animation_get_ext", Of({}, {0}), "\"bob\"", "<none>", nullptr},
        {"skeleton_animation_get_ext", Of({}, {5}), "\"\"", "<none>", nullptr},
        {"skeleton_animation_mix", Of({"swing", "bob"}, {0.25}), "1", "-1",
         [&] {
             // The size is asserted first so that the next line never indexes an empty list. The
             // fatal check leaves only this lambda, and the table goes on. 0.25 has an exact float
             // form, so the duration can be compared for equality.
             ASSERT_EQ(k->stateData->Mixes().size(), 1u);
             EXPECT_EQ(k->stateData->Mixes()[0].duration, 0.25f);
         }},
        {"skeleton_animation_get_duration", Of({"swing"}), "1.5", "0", nullptr},
        {"skeleton_animation_get_duration", Of({"gone"}), "0", "0",
         [&] { EXPECT_NE(miniworld::g_Log.find("WARNING: Could not find animation \"gone\""), std::string::npos); }},
        {"skeleton_animation_clear", Of({}, {1}), "0", "0", [&] { EXPECT_STREQ(k->GetAnimation(1), ""); }},
        {"skeleton_skin_get", Of({}), "\"default\"", "<none>", nullptr},
        {"skeleton_skin_set", Of({"alt"}), "1", "-1", nullptr},
        {"skeleton_skin_get", Of({}), "\"alt\"", "<none>", nullptr},
        {"skeleton_attachment_get", Of({"arm"}), "\"arm\"", "<none>", nullptr},
        {"skeleton_attachment_set", Of({"arm", "claw"}), "1", "-1", nullptr},
        {"skeleton_attachment_get", Of({"arm"}), "\"claw\"", "<none>", nullptr},
        {"skeleton_attachment_create", Of({"spr_box"}, {kBox, -1, 0, 0, 1, 1, 0}), "-1", "-1",
         [&] { EXPECT_TRUE(k->spriteAttachments.empty()) << "subimg -1 is refused"; }},
        {"skeleton_attachment_create", Of({"spr_box"}, {99, 0, 0, 0, 1, 1, 0}), "-1", "-1", nullptr},
        {"skeleton_attachment_create", Of({"spr_box"}, {kBox, 0, 3, 4, 2, 0.5, 90}), "1", "-1",
         [&] { EXPECT_EQ(k->spriteAttachments.size(), 1u); }},
        // A sprite index stands for that sprite's name.
        {"skeleton_attachment_set", Of({"arm"}, {kBox}), "1", "-1", nullptr},
        {"skeleton_attachment_get", Of({"arm"}), "\"spr_box\"", "<none>", nullptr},
        // A missing sprite clears the slot.
        {"skeleton_attachment_set", Of({"arm"}, {99}), "1", "-1", nullptr},
        {"skeleton_attachment_get", Of({"arm"}), "\"\"", "<none>", nullptr},
        {"skeleton_collision_draw_set", Of({}, {1}), "1", "-1", [&] { EXPECT_EQ(k->drawCollision, 1); }},
        {"skeleton_collision_draw_set", Of({}, {0}), "1", "-1", [&] { EXPECT_EQ(k->drawCollision, 0); }},
        {"skeleton_bone_data_get", Of({"arm"}, {map}), "1", "-1", nullptr},
        {"skeleton_bone_data_get", Of({"arm"}, {freedMap}), "0", "-1", nullptr},
        {"skeleton_bone_data_get", Of({"no bone"}, {map}), "0", "-1", nullptr},
        {"skeleton_bone_data_set", Of({"arm"}, {map}), "1", "-1", nullptr},
        {"skeleton_bone_data_set", Of({"arm"}, {freedMap}), "0", "-1", nullptr},
        {"skeleton_bone_state_get", Of({"arm"}, {map}), "1", "-1", nullptr},
        {"skeleton_bone_state_get", Of({"arm"}, {freedMap}), "0", "-1", nullptr},
        {"skeleton_bone_state_set", Of({"arm"}, {map}), "1", "-1", nullptr},
        {"skeleton_bone_state_set", Of({"arm"}, {freedMap}), "0", "-1", nullptr},
    };
    for (const Row& row : rows) {
        // The skeleton's instance goes first and its row check runs before the bitmap instance is
        // called, so the check sees the effect of that one call only.
        for (CInstance* self : {guard_, box_}) {
            // A value other than 0 is needed to see the reset. After skeleton_animation_set the
            // guard must have 0, while the box must still have 3.
            self->imageIndex = 3;
            // The log is emptied before each call, so the warning about the animation "gone" can
            // only come from the call just made and not from an earlier row.
            miniworld::g_Log.clear();
            std::vector<RValue> args = row.args();
            const std::string name = row.name;
            RValue r = Call(row.name, std::move(args), self);
            // The text is copied out before the result is freed, because a string result holds its
            // characters behind a pointer.
            const std::string got = Shown(r);
            r.Free();
            const bool skeleton = self == guard_;
            EXPECT_EQ(got, skeleton ? row.withSkeleton : row.without)
                << row.name << (skeleton ? " with a skeleton" : " without one");
            if (skeleton && row.check) row.check();
            if (!skeleton && name == "skeleton_animation_set") {
                EXPECT_EQ(self->imageIndex, 3.0f) << "without a skeleton image_index stays";
            }
        }
    }
    // No calling instance at all gives the failure values too.
    RValue none = Call("skeleton_skin_get", {}, nullptr);
    EXPECT_EQ(Shown(none), "<none>");
    none.Free();
    // The streamed front() is evaluated only when the check fails, which means the list has at
    // least one entry, so an empty list is never read here.
    EXPECT_TRUE(g_Reports.empty()) << g_Reports.front();
}

// The recorded vertices of a call through the table equal those of the
// skeleton sprite's operation; another sprite draws nothing, silently.
TEST_F(SkeletonBuiltins, TheDrawingBuiltinsDrawWhatTheSkeletonSpritesOperationsDraw) {
    // The drawing calls below need an open frame. It is closed by End_Frame at the end of the
    // test, after the last recording has been read.
    Start_Frame();
    // Returns the vertex bytes of the draws made since the last call. The flush brings batched
    // draws into the recording before it is read, and clearing it afterwards keeps one call's
    // draws out of the next comparison.
    const auto drawn = [] {
        GraphicsFlush();
        std::vector<std::vector<uint8_t>> out;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw) out.push_back(c.bytes);
        Graphics_ClearRecording();
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> names;
        std::vector<double> numbers;  // after the names
        std::function<void()> direct;
    };
    // The bytes are compared exactly, so each direct call must repeat the numbers of its row,
    // written as floats where they are fractions. draw_skeleton also passes on the calling
    // instance, so the direct call gets guard_, the same instance the built-in is called from.
    const std::vector<Case> cases = {
        {"draw_skeleton",
         {"bob", "alt"},
         {7, 50, 60, 1.5, 0.75, 30, 0x80FF80, 0.5},
         [&] { Guard()->DrawSkeleton("bob", "alt", 7, 50, 60, 1.5f, 0.75f, 30, 0x80FF80, 0.5f, guard_); }},
        {"draw_skeleton_time",
         {"swing", "default"},
         {0.6, 80, 90, 1, 1, -15, 0xFFFFFF, 1},
         [&] { Guard()->DrawSkeletonTime("swing", "default", 0.6f, 80, 90, 1, 1, -15, 0xFFFFFF, 1); }},
    };
    for (const Case& c : cases) {
        for (int32_t sprite : {kGuard, kBox, 99}) {
            std::vector<RValue> args;
            args.push_back(Real(sprite));
            for (const std::string& n : c.names) args.push_back(Str(n));
            for (double d : c.numbers) args.push_back(Real(d));
            RValue r = Call(c.name, std::move(args), guard_);
            // The result is -1 whether something was drawn or not, so only the recording tells a
            // skeleton sprite from the bitmap or from index 99.
            EXPECT_EQ(Shown(r), "-1") << c.name;
            r.Free();
            const auto viaTable = drawn();
            if (sprite != kGuard) {
                EXPECT_TRUE(viaTable.empty()) << c.name << " of sprite " << sprite;
                continue;
            }
            c.direct();
            const auto direct = drawn();
            // Two empty recordings would compare equal, so the direct call must be shown to draw
            // something before the comparison means anything.
            EXPECT_FALSE(direct.empty()) << c.name;
            EXPECT_EQ(viaTable, direct) << c.name;
        }
    }
    // draw_skeleton_collision outlines the bounds (lines) in the draw colour.
    for (int32_t sprite : {kGuard, kBox}) {
        std::vector<RValue> args;
        args.push_back(Real(sprite));
        args.push_back(Str("swing"));
        for (double d : {3.0, 120.0, 100.0, 1.0, 1.0, 0.0, double(0xFF)}) args.push_back(Real(d));
        RValue r = Call("draw_skeleton_collision", std::move(args), guard_);
        EXPECT_EQ(Shown(r), "-1");
        r.Free();
        const auto viaTable = drawn();
        if (sprite == kBox) {
            EXPECT_TRUE(viaTable.empty());
            continue;
        }
        // The operation takes no colour, while the built-in was given 0xFF as its last argument.
        // The bytes can only match if that argument does not reach the vertices.
        Guard()->DrawCollision("swing", 3, 120, 100, 1, 1, 0);
        const auto direct = drawn();
        EXPECT_FALSE(direct.empty());
        EXPECT_EQ(viaTable, direct);
    }
    EXPECT_TRUE(g_Reports.empty());
    End_Frame(false);
}

TEST_F(SkeletonBuiltins, TheListsFillAListOrSayWhy) {
    const auto [list, freed] = LiveAndFreed("ds_list_create", "ds_list_destroy");
    struct Case {
        const char* name;
        std::vector<std::string> filled;
        // The whole text is kept for each case because the name in the message is not always that
        // of the built-in: skeleton_slot_data reports under skeleton_slot_map.
        const char* notASkeleton;
    };
    const Case cases[] = {
        {"skeleton_animation_list", {"swing", "bob", "rest"}, "skeleton_animation_list: Sprite is not a Skeleton"},
        {"skeleton_skin_list", {"default", "alt"}, "skeleton_skin_list: Sprite is not a Skeleton"},
        {"skeleton_slot_data", {"map", "map", "map", "map"}, "skeleton_slot_map: Sprite is not a Skeleton"},
    };
    const std::string noList = "Data structure with index does not exist.";
    for (const Case& c : cases) {
        // The three built-ins share one list, so it is emptied for each case. Otherwise the
        // entries of the case before could be counted with the new ones.
        RValue r = Call("ds_list_clear", {Real(list)});
        r.Free();
        struct Call_ {
            double sprite, list;
            std::vector<std::string> reports;
        };
        // Only the first call may fill the list. The last one combines a bitmap with a destroyed
        // list and expects only the sprite's message, which fixes the order of the checks: sprite
        // first, then list.
        const std::vector<Call_> calls = {
            {double(kGuard), list, {}},      {double(kBox), list, {c.notASkeleton}},
            {99, list, {c.notASkeleton}},    {double(kGuard), freed, {noList}},
            {double(kGuard), 999, {noList}}, {double(kBox), freed, {c.notASkeleton}},
        };
        for (const Call_& k : calls) {
            g_Reports.clear();
            RValue result = Call(c.name, {Real(k.sprite), Real(k.list)}, guard_);
            EXPECT_EQ(Shown(result), "-1") << c.name;
            result.Free();
            EXPECT_EQ(g_Reports, k.reports) << c.name << " " << k.sprite << " " << k.list;
        }
        // Read after all six calls, so it also shows that the refused ones neither emptied the
        // live list nor added to it.
        EXPECT_EQ(ListTexts(int32_t(list)), c.filled) << c.name << " once, by the first call";
    }
}

}  // namespace
