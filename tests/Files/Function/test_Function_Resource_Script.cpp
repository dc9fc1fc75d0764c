// The script, timeline, object, room and asset built-ins over a game booted
// through the real start-up: asset names through start-up's finders,
// script_execute's arguments, counts and references, timeline moments, the
// parent relation, and room definitions edited while a room runs.
#include <cmath>
#include <cstring>

#include "Files/Base/Runner_Ids.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "ResourceWorld.h"

using namespace restest;

namespace {

using ScriptBuiltins = ResourceWorld;
// An index with nothing behind it in any table tried here: scripts, timelines, objects, rooms and
// backgrounds. The world must stay smaller than this, or the refusal checks would hit a real
// resource.
constexpr int32_t kNone = 99;

// Every kind's names resolve through the finders start-up installs, in the
// order objects, sprites, legacy sounds, audio, backgrounds, paths, fonts,
// timelines, scripts, rooms; then the constants.
TEST_F(ScriptBuiltins, AssetNamesResolveToTheirKindAndIndex) {
    Start();
    // Type and index are checked separately because a name may belong to two kinds. An unknown
    // name gives -1 for both, while a constant gives type -1 with its value as the index, so only
    // the type sets c_red apart from an asset.
    const struct Case {
        const char* name;
        double type, index;
    } cases[] = {
        {"spr_small", 0, kObjBoth},  // an object and a sprite: the object
        {"spr_big", 1, kBig},
        {"snd_beep", 2, 0},
        {"bg_page", 4, 0},
        {"pth_open", 5, 1},
        {"fnt_plain", 7, 1},
        {"tl_two", 8, 1},
        {"scr_nested", 6, kScrNested},
        {"rm_second", 3, kRoomSecond},
        {"obj_c", 0, kObjC},
        {"c_red", -1, 255},
        {"no_such_name", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CallReal("asset_get_type", {Str(c.name)}), c.type) << c.name;
        EXPECT_EQ(CallReal("asset_get_index", {Str(c.name)}), c.index) << c.name;
    }
}

// The probe saw 15 arguments after the index, argument_count 15, and their
// values; the caller's own argument state is back afterwards.
TEST_F(ScriptBuiltins, ScriptExecutePassesAtMostFifteenArgumentsAndRestoresTheCallersCount) {
    Start();
    RValue callerArgs[3] = {Real(1), Real(2), Real(3)};
    // Stands in for a script already running with three arguments, so that there is a state to
    // restore. The global points at a local array and has to be reset before the test returns.
    g_pScriptArguments = callerArgs;
    g_ScriptArgumentCount = 3;
    std::vector<RValue> args = {Real(kScrProbe)};
    // Builds 19 arguments after the index, worth i * 10 except the fourth, which is text. Argument
    // i arrives in slot i - 1, so "four" is in slot 3 and slot 14 holds 150; 160 to 190 are
    // dropped.
    for (int i = 1; i < 20; ++i) args.push_back(i == 4 ? Str("four") : Real(i * 10));
    RValue done = Call("script_execute", std::move(args));
    EXPECT_EQ(fntest::TextOf(done), "done");
    done.Free();
    EXPECT_EQ(g_Probe.calls, 1);
    EXPECT_EQ(g_Probe.argc, 15);
    EXPECT_EQ(g_Probe.argumentCount, 15);
    ASSERT_EQ(g_Probe.reals.size(), 15u);
    EXPECT_EQ(g_Probe.reals[0], 10);
    EXPECT_EQ(g_Probe.texts[3], "four");
    EXPECT_EQ(g_Probe.reals[14], 150);
    EXPECT_EQ(g_ScriptArgumentCount, 3);
    // Compares the pointer itself: the caller must get its own array back, not a copy with equal
    // values.
    EXPECT_EQ(g_pScriptArguments, callerArgs);
    EXPECT_TRUE(TakeReports().empty());

    // After a script whose error was reported (not fatal), and after one
    // whose run-time error came back through the report handler.
    ZZError_SetReportHandler(RecordZZError);
    // The script still returns 7 although the run leaves one report, so a reported error does not
    // cut it short. The exact one-entry list also shows that nothing else was reported.
    RValue r = Call("script_execute", {Real(kScrNested), Real(5), Real(6)});
    EXPECT_EQ(RealOr(r, -1), 7);
    EXPECT_EQ(g_Probe.argumentCount, 2);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to execute non-existing script."});
    EXPECT_EQ(g_ScriptArgumentCount, 3);
    r = Call("script_execute", {Real(kScrFails), Real(1)});
    EXPECT_EQ(g_ZZErrors, "scr_fails: something went wrong\n");
    // The error path must restore the count and the pointer just as a normal return does,
    // otherwise the caller would go on reading the failed script's arguments.
    EXPECT_EQ(g_ScriptArgumentCount, 3);
    EXPECT_EQ(g_pScriptArguments, callerArgs);
    // callerArgs goes out of scope with this test, so the globals must not keep pointing at it.
    g_pScriptArguments = nullptr;
    g_ScriptArgumentCount = 0;
}

// Covers the ways an index can name no script: past the end, negative, rounding to a negative, far
// outside the integer range, and no argument at all. Each gives exactly one report and an
// undefined result.
TEST_F(ScriptBuiltins, ScriptExecuteOfNoScriptReportsAndLeavesTheResultUndefined) {
    Start();
    // -0.6 rounds to -1 and is refused, whereas truncation would have made it script 0. 1e300 fits
    // no 32-bit integer, so it must be refused rather than wrap to some valid index.
    for (std::vector<double> args : std::vector<std::vector<double>>{{kNone}, {-1}, {-0.6}, {1e300}, {}}) {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Real(d));
        RValue r = Call("script_execute", std::move(values));
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << args.size();
        EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to execute non-existing script."}) << args.size();
    }
    // None of the refused calls may have reached the probe. The count stays at 0 for the rounding
    // checks below, which rely on it.
    EXPECT_EQ(g_Probe.calls, 0);
    // One index for the test and the call: 0.6 is script 1 for both (a
    // truncated test would have checked script 0).
    RValue r = Call("script_execute", {Real(0.6)});
    EXPECT_EQ(RealOr(r, -1), 7);
    EXPECT_EQ(g_Probe.calls, 0);
    // -0.4 rounds to 0, which is the probe script, so its call count goes from 0 to 1. The
    // negative sign alone is therefore no reason to refuse.
    r = Call("script_execute", {Real(-0.4)});
    EXPECT_EQ(g_Probe.calls, 1);
    // The probe returns a string, so this result holds a reference that must be released.
    r.Free();
}

// The script's copies hold their own references and give them back: the
// caller's string and array end at the counts they began with.
TEST_F(ScriptBuiltins, ScriptExecuteGivesStringAndArrayReferencesBack) {
    Start();
    // Named values rather than temporaries, because their reference counts are read again after
    // the call.
    RValue index = Real(kScrProbe), text = Str("shared"), array = fntest::Array({1, 2, 3});
    ASSERT_EQ(text.pString->refCount, 1);
    ASSERT_EQ(array.pArray->refCount, 1);
    // Passes the addresses of the test's own values, so any reference the call failed to give back
    // would show up in the counts below.
    RValue r = CallOn("script_execute", {&index, &text, &array});
    EXPECT_EQ(fntest::TextOf(r), "done");
    EXPECT_EQ(g_Probe.texts[0], "shared");
    EXPECT_EQ(text.pString->refCount, 1);
    EXPECT_EQ(array.pArray->refCount, 1);
    r.Free();
    text.Free();
    array.Free();
}

// ---------------------------------------------------------------- timelines

TEST_F(ScriptBuiltins, TimelineMomentsKeepTheFirstScriptOfAStep) {
    Start();
    // An existing but empty timeline answers 0, and a missing one answers -1, so the two can be
    // told apart.
    EXPECT_EQ(CallReal("timeline_max_moment", {Real(0)}), 0);
    EXPECT_EQ(CallReal("timeline_max_moment", {Real(1)}), 12);
    EXPECT_EQ(CallReal("timeline_max_moment", {Real(kNone)}), -1);
    EXPECT_EQ(CallReal("timeline_size", {Real(kNone)}), -1);
    // Three adds but only two steps: step 7 gets the probe, the second add for step 7 is ignored,
    // and step 3 is new. The size is therefore 2 and the last moment 7.
    RValue r = Call("timeline_moment_add_script", {Real(0), Real(7), Real(kScrProbe)});
    r = Call("timeline_moment_add_script", {Real(0), Real(7), Real(kScrNested)});
    r = Call("timeline_moment_add_script", {Real(0), Real(3), Real(kScrNested)});
    EXPECT_EQ(CallReal("timeline_size", {Real(0)}), 2);
    EXPECT_EQ(CallReal("timeline_max_moment", {Real(0)}), 7);
    const CTimeLine* t = TimeLine_Get(0);
    // Entries are kept in order of step, not of adding: step 3 was added last but is entry 0,
    // which moves step 7 to entry 1.
    EXPECT_EQ(t->GetMomentTime(0), 3);
    // An assertion, because reading a script index from the entry makes sense only if it holds a
    // script.
    ASSERT_TRUE(MomentIsScript(t->GetMomentEntry(1)));
    EXPECT_EQ(MomentScript(t->GetMomentEntry(1)), kScrProbe);
    r = Call("timeline_moment_clear", {Real(0), Real(3)});
    EXPECT_EQ(CallReal("timeline_size", {Real(0)}), 1);
    r = Call("timeline_clear", {Real(1)});
    EXPECT_EQ(CallReal("timeline_size", {Real(1)}), 0);
    r = Call("timeline_moment_add", {Real(0), Real(1), Real(0)});
    // A deprecated call writes to the log rather than to the reports, so it is looked for there.
    EXPECT_EQ(TakeLog(), "timeline_moment_add :: deprecated function\n");
    const double added = CallReal("timeline_add", {});
    // The default name is built from the new index, which is why the expected text is made from
    // the returned value.
    EXPECT_EQ(CallText("timeline_get_name", {Real(added)}), "__newtimeline" + std::to_string(int(added)));
    EXPECT_EQ(CallReal("timeline_delete", {Real(added)}), 1);
    // The second delete finds the slot empty and answers 0 with a report; the first one leaves
    // none.
    EXPECT_EQ(CallReal("timeline_delete", {Real(added)}), 0);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to delete non-existing timeline."});
}

// ---------------------------------------------------------------- objects

TEST_F(ScriptBuiltins, ObjectSetParentRefusesSelfAndCyclesAndAfterAValidSetInheritanceWorks) {
    Start();
    // Naming an object as its own parent is ignored without a report, and the earlier parent,
    // obj_a, stays.
    RValue r = Call("object_set_parent", {Real(kObjB), Real(kObjB)});
    EXPECT_EQ(CallReal("object_get_parent", {Real(kObjB)}), kObjA);
    EXPECT_TRUE(TakeReports().empty());
    const double noParent = CallReal("object_get_parent", {Real(kObjA)});  // as the block stores it
    // obj_b already descends from obj_a, so this link would close a loop. It is refused with a
    // report and the stored parent is left alone.
    r = Call("object_set_parent", {Real(kObjA), Real(kObjB)});
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Creating a cycle in the parent relation."});
    EXPECT_EQ(CallReal("object_get_parent", {Real(kObjA)}), noParent);
    r = Call("object_set_parent", {Real(kObjC), Real(kNone)});
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Setting a non-existing parent."});
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(kObjC), Real(kObjA)}), 0);

    r = Call("object_set_parent", {Real(kObjC), Real(kObjB)});
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(CallReal("object_get_parent", {Real(kObjC)}), kObjB);
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(kObjC), Real(kObjA)}), 1);
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(kObjA), Real(kObjC)}), 0);
    // obj_a's step event, inherited through obj_b, runs for obj_c now.
    CInstance* c = Command_CreateInstance(kObjC, 10, 10);
    ASSERT_NE(c, nullptr);
    // Emptied just before the frame so that the list holds only that frame's step events. The
    // exact match below then proves that the inherited event ran once, and for this instance
    // alone.
    g_StepSelves.clear();
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(g_StepSelves, std::vector<int32_t>{c->id});
    // A negative parent takes the parent away.
    r = Call("object_set_parent", {Real(kObjC), Real(-1)});
    EXPECT_EQ(CallReal("object_get_parent", {Real(kObjC)}), -1);
}

// A parent chain that loops (as a damaged block could give it) ends both
// walks after as many steps as there are objects.
TEST_F(ScriptBuiltins, ParentWalksEndOnALoopingChain) {
    Start();
    CObject* a = Object_Get(kObjA);
    // Written straight into the field because object_set_parent would refuse to make this loop.
    a->m_parentIndex = kObjB;  // b's parent is a already
    // The walk goes a, b, a, b and never meets obj_c, so only the limit on steps lets it end with
    // 0.
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(kObjA), Real(kObjC)}), 0);
    EXPECT_EQ(CallReal("object_is_ancestor", {Real(kObjA), Real(kObjA)}), 1);
    // Accepted even though obj_a sits in a loop: the walk up from obj_a never meets obj_c, so
    // obj_c is not part of a cycle.
    RValue r = Call("object_set_parent", {Real(kObjC), Real(kObjA)});
    EXPECT_TRUE(TakeReports().empty());
    EXPECT_EQ(CallReal("object_get_parent", {Real(kObjC)}), kObjA);
    // Refused, since the walk up from obj_c goes to obj_a and then obj_b, the very object being
    // given a parent.
    r = Call("object_set_parent", {Real(kObjB), Real(kObjC)});
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Creating a cycle in the parent relation."});
    // Takes the loop apart again so that nothing run after this test walks it. For obj_c both the
    // index and the pointer are cleared, as both describe the link.
    a->m_parentIndex = -1;
    Object_Get(kObjC)->m_parentIndex = -1;
    Object_Get(kObjC)->m_pParent = nullptr;
}

// Getters answer for a missing object as well: 0 for the yes-or-no properties, -1 for depth and
// mask. The setters are then checked on the definition and on an instance made from it.
TEST_F(ScriptBuiltins, ObjectGettersAndSettersEditTheDefinition) {
    Start();
    const struct Case {
        const char* getter;
        int32_t object;
        double want;
    } cases[] = {
        {"object_get_solid", kObjBoth, 1},   {"object_get_solid", kNone, 0},   {"object_get_visible", kObjC, 1},
        {"object_get_depth", kObjC, 5},      {"object_get_depth", kNone, -1},  {"object_get_sprite", kObjC, -1},
        {"object_get_persistent", kNone, 0}, {"object_get_physics", kObjC, 0}, {"object_get_mask", kNone, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CallReal(c.getter, {Real(c.object)}), c.want) << c.getter << c.object;
    RValue r = Call("object_set_solid", {Real(kObjC), Real(1)});
    r = Call("object_set_visible", {Real(kObjC), Real(0)});
    r = Call("object_set_persistent", {Real(kObjC), Real(1)});
    r = Call("object_set_sprite", {Real(kObjC), Real(kBig)});
    r = Call("object_set_depth", {Real(kObjC), Real(-3)});
    // Compares the whole flag word, so it also proves that visible was switched off and that no
    // other flag was set along the way.
    EXPECT_EQ(Object_Get(kObjC)->m_flags, OBJECT_FLAG_SOLID | OBJECT_FLAG_PERSISTENT);
    EXPECT_EQ(CallReal("object_get_sprite", {Real(kObjC)}), kBig);
    EXPECT_EQ(CallReal("object_get_depth", {Real(kObjC)}), -3);
    // Instances made afterwards take the new definition.
    CInstance* i = Command_CreateInstance(kObjC, 0, 0);
    // Reads the instance, not the definition, to show that creation copies the edited sprite and
    // solid flag.
    EXPECT_EQ(i->spriteIndex, kBig);
    EXPECT_TRUE(i->solid);
    EXPECT_EQ(CallReal("object_delete", {Real(kNone)}), 0);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to delete non-existing object."});
    r = Call("object_event_add", {Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(TakeLog(), "object_event_add :: deprecated function\n");
}

// ---------------------------------------------------------------- rooms

TEST_F(ScriptBuiltins, RoomBackgroundsTilesAndViewsStoreWhatTheyAreGiven) {
    Start();
    CRoom* room = Room_Get(kRoomSecond);
    RoomBackground before[ROOM_BACKGROUND_COUNT];
    // Keeps the bytes of all background slots, so that a write to any of them by the out-of-range
    // calls below is noticed.
    std::memcpy(before, room->m_backgrounds, sizeof before);
    // Only the slot number varies. The values differ enough that swapped arguments would show, for
    // example htiled 0 against vtiled 1.
    auto background = [](double n) {
        return std::vector<RValue>{Real(kRoomSecond), Real(n), Real(1), Real(1),   Real(0),  Real(3),
                                   Real(4),           Real(0), Real(1), Real(0.5), Real(-2), Real(0.25)};
    };
    // 8 and -1 lie just outside the valid slots 0 to 7, and both must leave every slot unchanged.
    RValue r = Call("room_set_background", background(8));
    r = Call("room_set_background", background(-1));
    EXPECT_EQ(std::memcmp(before, room->m_backgrounds, sizeof before), 0);
    // Plants a scale that the call has no argument for. Finding 1 afterwards shows that setting a
    // background resets the scale instead of keeping the old one.
    room->m_backgrounds[7].xscale = 3;
    r = Call("room_set_background", background(7));
    const RoomBackground& b = room->m_backgrounds[7];
    EXPECT_TRUE(b.visible && b.foreground && !b.htiled && b.vtiled);
    EXPECT_EQ(b.index, 0);
    EXPECT_EQ(b.x, 3);
    EXPECT_EQ(b.vspeed, -2);
    EXPECT_EQ(b.alpha, 0.25f);
    EXPECT_EQ(b.xscale, 1);

    const struct Case {
        double alpha;
        uint32_t colour;
    } tiles[] = {{2, 0xFFFFFFFFu}, {0.5, 0x7FFFFFFFu}, {1, 0xFFFFFFFFu}, {0, 0x00FFFFFFu}, {-3, 0x00FFFFFFu}};
    // Alpha is clamped to 0..1 and becomes the top byte over white: 0.5 * 255 = 127.5 is cut to
    // 127, or 0x7F, while 2 gives 0xFF and -3 gives 0x00.
    for (const Case& t : tiles) {
        const double id =
            CallReal("room_tile_add_ext", {Real(kRoomSecond), Real(0), Real(0), Real(0), Real(8), Real(8), Real(16),
                                           Real(16), Real(10), Real(2), Real(0.5), Real(t.alpha)});
        // Must stop the test on failure, because back() on an empty vector is undefined.
        ASSERT_FALSE(room->m_definitionTiles.empty());
        EXPECT_EQ(room->m_definitionTiles.back().colour, t.colour) << t.alpha;
        EXPECT_EQ(room->m_definitionTiles.back().id, id);
        EXPECT_EQ(room->m_definitionTiles.back().xscale, 2);
    }
    // A tile whose background does not exist is not added; the call returns -1 in place of a tile
    // id.
    EXPECT_EQ(CallReal("room_tile_add",
                       {Real(kRoomSecond), Real(kNone), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}),
              -1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Background does not exist."});
    r = Call("room_tile_clear", {Real(kRoomSecond)});
    EXPECT_TRUE(room->m_definitionTiles.empty());

    std::vector<RValue> view = {Real(kRoomSecond), Real(2), Real(1)};
    // Value v is 10.5 + v, so each field shows which argument it came from: the fourth, 13.5, is
    // hview, and the last, 22.5, lands in object as 22.
    for (int v = 0; v < 13; ++v) view.push_back(Real(10.5 + v));
    r = Call("room_set_view", std::move(view));
    const RoomView& v = room->m_views[2];
    EXPECT_EQ(v.xview, 10.5f);
    EXPECT_EQ(v.hview, 13.5f);
    EXPECT_EQ(v.xport, 14);  // 14.5 read as an integer
    EXPECT_EQ(v.object, 22);
    // A missing room gives -1 and no report, so the single report expected below comes from
    // room_assign.
    EXPECT_EQ(CallReal("room_instance_add", {Real(kNone), Real(0), Real(0), Real(kObjC)}), -1);
    r = Call("room_assign", {Real(kNone), Real(kRoomSecond)});
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Error assigning a room."});
}

// The definition changes; the running copy of the current room does not
// until the room is entered again.
TEST_F(ScriptBuiltins, ARoomEditedWhileItRunsChangesOnlyAtItsNextEntry) {
    Start();
    // The whole test depends on editing the room that is running, so it stops here if another one
    // is current.
    ASSERT_EQ(Room_CurrentIndex(), kRoomEdit);
    RValue r = Call("room_set_width", {Real(kRoomEdit), Real(400)});
    r = Call("room_set_caption", {Real(kRoomEdit), Str("edited")});
    r = Call("room_set_background_colour", {Real(kRoomEdit), Real(0x123456), Real(0)});
    const double id = CallReal("room_instance_add", {Real(kRoomEdit), Real(40), Real(50), Real(kObjC)});
    // Ids given to definition instances start at INSTANCE_ID_BASE.
    EXPECT_GT(id, INSTANCE_ID_BASE - 1);
    // Room_Current is the running copy and Room_Get the definition. The edit shows in the second
    // only, and the added instance does not exist yet either.
    EXPECT_EQ(Room_Current()->m_width, 256);
    EXPECT_EQ(Room_Get(kRoomEdit)->m_width, 400);
    EXPECT_EQ(Command_InstanceNumber(kObjC), 0);
    // A plain frame must not bring the edits in; only entering the room does.
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(Room_Current()->m_width, 256);
    // The change of room is carried out by the frame that follows, so each room_goto needs its own
    // frame before the current room is read.
    r = Call("room_goto", {Real(kRoomSecond)});
    ASSERT_EQ(world_.Frames(1), 1);
    r = Call("room_goto", {Real(kRoomEdit)});
    ASSERT_EQ(world_.Frames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), kRoomEdit);
    EXPECT_EQ(Room_Current()->m_width, 400);
    EXPECT_STREQ(Room_Current()->m_pCaption, "edited");
    EXPECT_EQ(Room_Current()->m_colour, 0x123456);
    EXPECT_FALSE(Room_Current()->m_showColour);
    // The instance added to the definition earlier is created by this entry, so the count goes
    // from 0 to 1.
    EXPECT_EQ(Command_InstanceNumber(kObjC), 1);
    r = Call("room_instance_clear", {Real(kRoomEdit)});
    EXPECT_TRUE(Room_Get(kRoomEdit)->m_definitionInstances.empty());
}

}  // namespace
