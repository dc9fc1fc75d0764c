// The sprite, background, sound, font and path built-ins over a game booted
// through the real start-up: their place in the registration, the defaults
// and reports of missing or unsuitable resources, the instances a sprite
// edit marks, prefetching on the recording device, the PNG saves against
// pngcheck and PIL, and path edits against a Python model.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Path/Path_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/Http/Http.h"
#include "ResourceWorld.h"
#include "support/HttpLoopback.h"

using namespace restest;

namespace {

// A record's name and argument count as the start-up should have stored them. In this block only
// script_execute carries -1, for a varying number.
struct Expected {
    const char* name;
    int32_t argCount;
};

// The block's records in registration order.
const Expected kBlock[] = {
    // sprites
    {"sprite_name", 1},
    {"sprite_exists", 1},
    {"sprite_get_name", 1},
    {"sprite_get_number", 1},
    {"sprite_get_width", 1},
    {"sprite_get_height", 1},
    {"sprite_get_transparent", 1},
    {"sprite_get_smooth", 1},
    {"sprite_get_preload", 1},
    {"sprite_get_xoffset", 1},
    {"sprite_get_yoffset", 1},
    {"sprite_get_bbox_mode", 1},
    {"sprite_get_bbox_left", 1},
    {"sprite_get_bbox_right", 1},
    {"sprite_get_bbox_top", 1},
    {"sprite_get_bbox_bottom", 1},
    {"sprite_get_precise", 1},
    {"sprite_collision_mask", 9},
    {"sprite_set_cache_size", 2},
    {"sprite_set_cache_size_ext", 3},
    {"font_set_cache_size", 2},
    {"sprite_get_tpe", 2},
    {"sprite_set_offset", 3},
    {"sprite_set_bbox_mode", 2},
    {"sprite_set_bbox", 5},
    {"sprite_set_precise", 2},
    {"sprite_set_alpha_from_sprite", 2},
    {"sprite_add", 6},
    {"sprite_create_from_screen", 8},
    {"sprite_add_from_screen", 7},
    {"sprite_create_from_surface", 9},
    {"sprite_add_from_surface", 8},
    {"sprite_replace", 7},
    {"sprite_add_sprite", 1},
    {"sprite_replace_sprite", 2},
    {"sprite_save_strip", 2},
    {"sprite_delete", 1},
    {"sprite_duplicate", 1},
    {"sprite_assign", 2},
    {"sprite_merge", 2},
    {"sprite_save", 3},
    {"sprite_prefetch", 1},
    {"sprite_prefetch_multi", 1},
    // backgrounds
    {"background_name", 1},
    {"background_exists", 1},
    {"background_get_name", 1},
    {"background_get_width", 1},
    {"background_get_height", 1},
    {"background_get_transparent", 1},
    {"background_get_smooth", 1},
    {"background_get_preload", 1},
    {"background_set_alpha_from_background", 2},
    {"background_create_color", 3},
    {"background_create_colour", 3},
    {"background_replace", 4},
    {"background_create_from_screen", 6},
    {"background_create_from_surface", 7},
    {"background_create_gradient", 5},
    {"background_add", 3},
    {"background_add_background", 1},
    {"background_replace_background", 2},
    {"background_delete", 1},
    {"background_duplicate", 1},
    {"background_assign", 2},
    {"background_save", 2},
    {"background_prefetch", 1},
    {"background_prefetch_multi", 1},
    // sounds
    {"sound_name", 1},
    {"sound_exists", 1},
    {"sound_get_name", 1},
    {"sound_get_kind", 1},
    {"sound_get_preload", 1},
    {"sound_discard", 1},
    {"sound_restore", 1},
    {"sound_add", 3},
    {"sound_replace", 4},
    {"sound_delete", 1},
    // fonts
    {"font_name", 1},
    {"font_exists", 1},
    {"font_get_name", 1},
    {"font_get_fontname", 1},
    {"font_get_size", 1},
    {"font_get_bold", 1},
    {"font_get_italic", 1},
    {"font_get_first", 1},
    {"font_get_last", 1},
    {"font_add", 6},
    {"font_replace", 7},
    {"font_add_sprite", 4},
    {"font_add_sprite_ext", 4},
    {"font_replace_sprite", 5},
    {"font_replace_sprite_ext", 5},
    {"font_delete", 1},
    // scripts
    {"script_name", 1},
    {"script_exists", 1},
    {"script_get_name", 1},
    {"script_get_text", 1},
    {"script_execute", -1},
    // paths
    {"path_name", 1},
    {"path_exists", 1},
    {"path_get_name", 1},
    {"path_get_length", 1},
    {"path_get_time", 2},
    {"path_get_kind", 1},
    {"path_get_closed", 1},
    {"path_get_precision", 1},
    {"path_get_number", 1},
    {"path_get_point_x", 2},
    {"path_get_point_y", 2},
    {"path_get_point_speed", 2},
    {"path_get_x", 2},
    {"path_get_y", 2},
    {"path_get_speed", 2},
    {"path_set_kind", 2},
    {"path_set_closed", 2},
    {"path_set_precision", 2},
    {"path_add", 0},
    {"path_duplicate", 1},
    {"path_assign", 2},
    {"path_append", 2},
    {"path_delete", 1},
    {"path_add_point", 4},
    {"path_insert_point", 5},
    {"path_change_point", 5},
    {"path_delete_point", 2},
    {"path_clear_points", 1},
    {"path_reverse", 1},
    {"path_mirror", 1},
    {"path_flip", 1},
    {"path_rotate", 2},
    {"path_rescale", 3},
    {"path_shift", 3},
    // timelines
    {"timeline_name", 1},
    {"timeline_exists", 1},
    {"timeline_get_name", 1},
    {"timeline_add", 0},
    {"timeline_delete", 1},
    {"timeline_moment_clear", 2},
    {"timeline_clear", 1},
    {"timeline_moment_add", 3},
    {"timeline_moment_add_script", 3},
    {"timeline_size", 1},
    {"timeline_max_moment", 1},
    // objects
    {"object_name", 1},
    {"object_exists", 1},
    {"object_get_name", 1},
    {"object_get_sprite", 1},
    {"object_get_solid", 1},
    {"object_get_visible", 1},
    {"object_get_depth", 1},
    {"object_get_persistent", 1},
    {"object_get_mask", 1},
    {"object_get_parent", 1},
    {"object_get_physics", 1},
    {"object_is_ancestor", 2},
    {"object_set_sprite", 2},
    {"object_set_solid", 2},
    {"object_set_visible", 2},
    {"object_set_depth", 2},
    {"object_set_persistent", 2},
    {"object_set_mask", 2},
    {"object_set_parent", 2},
    {"object_add", 0},
    {"object_delete", 1},
    {"object_event_clear", 3},
    {"object_event_add", 4},
    // rooms
    {"room_name", 1},
    {"room_exists", 1},
    {"room_get_name", 1},
    {"room_set_width", 2},
    {"room_set_height", 2},
    {"room_set_caption", 2},
    {"room_set_persistent", 2},
    {"room_set_code", 2},
    {"room_set_background_color", 3},
    {"room_set_background_colour", 3},
    {"room_set_background", 12},
    {"room_set_view", 16},
    {"room_set_view_enabled", 2},
    {"room_add", 0},
    {"room_duplicate", 1},
    {"room_assign", 2},
    {"room_instance_add", 4},
    {"room_instance_clear", 1},
    {"room_tile_add", 9},
    {"room_tile_add_ext", 12},
    {"room_tile_clear", 1},
    // assets
    {"asset_get_index", 1},
    {"asset_get_type", 1},
};
// Ties the table to the literals 189 and 188 used below, so a changed row count must be carried
// over to them before the test builds again.
static_assert(std::size(kBlock) == 189);

using ResourceRegistration = ResourceWorld;

// One consecutive block, after the file family and before the particle
// family; the sound step registers none of the block's names again.
TEST_F(ResourceRegistration, OneBlockOf189RecordsInOrderAfterTheRealStartUp) {
    // The whole game is booted, so the table searched below holds the records of all families and
    // not of this block alone.
    Start();
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("sprite_name", &first));
    // Keeps the loop inside the table: the last position read is first + 188. A shorter table ends
    // the test here instead of being read past its end.
    ASSERT_LE(first + 189, g_BuiltinFunctionCount);
    // Positions are offsets from sprite_name. background_name, for example, has 43 sprite rows
    // before it and must stand at first + 43.
    for (int32_t i = 0; i < 189; ++i) {
        const char* name = nullptr;
        BuiltinProc fn = nullptr;
        // No record in the list has this count, so an output left untouched shows up as a
        // mismatch.
        int32_t argCount = -2;
        Code_Function_Get(first + i, &name, &fn, &argCount, nullptr);
        EXPECT_STREQ(name, kBlock[i].name) << "position " << i;
        EXPECT_EQ(argCount, kBlock[i].argCount) << kBlock[i].name;
        EXPECT_NE(fn, nullptr) << kBlock[i].name;
        // Counts the name over the whole table, not just the block, so a family registered earlier
        // or later that repeats it is caught. The block's own record makes the one that is
        // expected.
        int32_t records = 0;
        for (int32_t j = 0; j < g_BuiltinFunctionCount; ++j)
            records += std::strcmp(g_BuiltinFunctions[j].name, name) == 0;
        EXPECT_EQ(records, 1) << name << " is registered more than once";
    }
    // One name of each neighbouring family stands for that family. The block ends at first + 188,
    // so a family behind it must have its name at a greater position than that.
    int32_t fileLast = -1, particleFirst = -1, soundFirst = -1;
    ASSERT_TRUE(Code_Function_Find("file_text_open_read", &fileLast));
    ASSERT_TRUE(Code_Function_Find("ds_map_create", &particleFirst));
    ASSERT_TRUE(Code_Function_Find("audio_play_sound", &soundFirst));
    EXPECT_LT(fileLast, first);
    EXPECT_GT(particleFirst, first + 188);
    EXPECT_GT(soundFirst, first + 188);
}

// The names each family shares (name and get_name) and the several names of
// one row share their function; other rows have their own.
TEST_F(ResourceRegistration, SeveralNamesOfOneRowShareTheirNative) {
    Start();
    // Fetches the function pointer stored in the table for a name, so the comparisons below are of
    // pointers and not of what the functions return.
    auto fn = [](const char* name) { return g_BuiltinFunctions[fntest::IdOf(name)].function; };
    // Only the first pair spells out its type. The list's element type is deduced from it, and the
    // plain braces after it are converted, so the first entry must keep its std::pair.
    for (auto [a, b] : {std::pair{"sprite_name", "sprite_get_name"},
                        {"background_create_color", "background_create_colour"},
                        {"room_set_background_color", "room_set_background_colour"},
                        {"path_name", "path_get_name"},
                        {"sprite_set_cache_size", "font_set_cache_size"}})
        EXPECT_EQ(fn(a), fn(b)) << a << " " << b;
    // A control for the loop above: had all records held one and the same function, the equalities
    // would hold as well, but this would fail.
    EXPECT_NE(fn("sprite_name"), fn("sprite_exists"));
}

// ---------------------------------------------------------------- edge cases

using ResourceBuiltins = ResourceWorld;

constexpr int32_t kNone = 99;              // no resource of any kind has this index
constexpr double kUndefined = -1234567.0;  // the result stays as the bridge set it

// Turns a result into one number so that a table column can state it. A real gives its value and
// undefined gives kUndefined. Any other kind gives NaN, which equals nothing, not even itself, so
// an unexpected string or array always fails the comparison. The value is only read; releasing it
// stays with the caller.
double Outcome(const RValue& r) {
    if (r.Kind() == KIND_UNDEFINED) return kUndefined;
    return r.Kind() == KIND_REAL ? r.val : std::nan("");
}

// The defaults differ from built-in to built-in, so each is written out. A missing sprite has -1
// frames, a missing path is not closed and gives 0. The square path has points 0 to 3, so -1 and 4
// lie just outside it: their coordinates read as 0, but the speed at -1 reads as 1.
TEST_F(ResourceBuiltins, MissingAndUnsuitableResourcesGiveTheirDefaultsAndReports) {
    Start();
    struct Case {
        const char* builtin;
        // Numbers only, each passed as a real. The failure message prints the first one, so a row
        // needs at least one argument.
        std::vector<double> args;
        // kUndefined here means that the built-in returned without setting a result, which is not
        // the same as answering -1 or 0.
        double result;
        const char* report;  // "" none
    } cases[] = {
        {"sprite_get_transparent", {kNone}, -1, ""},
        {"sprite_get_number", {kNone}, -1, ""},
        {"sprite_get_number", {kBig}, 3, ""},
        {"sprite_get_width", {kBig}, 32, ""},
        {"sprite_get_xoffset", {kBig}, 16, ""},
        {"sprite_get_bbox_bottom", {kBig}, 30, ""},
        {"sprite_exists", {kNone}, 0, ""},
        {"font_get_bold", {kNone}, 0, ""},
        {"font_get_bold", {0}, 1, ""},
        {"font_get_size", {kNone}, 0, ""},
        {"font_get_first", {kNone}, -1, ""},
        {"font_get_first", {1}, 40, ""},
        {"font_get_last", {1}, 90, ""},
        {"path_get_closed", {kNone}, 0, ""},
        {"path_get_closed", {0}, 1, ""},
        {"path_get_number", {kNone}, -1, ""},
        {"path_get_length", {kNone}, -1, ""},
        {"path_get_point_speed", {0, -1}, 1, ""},
        {"path_get_point_x", {0, -1}, 0, ""},
        {"path_get_point_y", {0, 4}, 0, ""},
        {"path_get_point_speed", {0, 1}, 80, ""},
        {"background_get_width", {kNone}, -1, ""},
        {"background_get_width", {0}, 32, ""},
        {"sound_get_kind", {kNone}, -1, ""},
        {"sound_get_preload", {kNone}, 0, ""},
        {"sprite_duplicate", {kVector}, kUndefined, "sprite_duplicate: not supported for vector sprites"},
        {"sprite_duplicate", {kSkeleton}, kUndefined, "sprite_duplicate: not supported for skeleton based sprites"},
        {"sprite_duplicate", {kNone}, -1, ""},
        {"sprite_delete", {kNone}, -1, ""},
        {"sprite_add_sprite", {0}, -1, ""},
        {"sprite_get_tpe", {0, 0}, 0, ""},
        {"path_duplicate", {kNone}, 0, "Trying to duplicate non-existing path."},
        {"path_delete", {kNone}, 0, "Trying to delete non-existing path."},
        {"background_duplicate", {kNone}, -1, "Trying to duplicate non-existing background."},
        {"background_delete", {kNone}, 0, "Trying to delete non-existing background."},
        {"font_delete", {kNone}, 0, "Trying to delete non-existing font."},
        {"font_add_sprite", {kNone, 32, 1, 0}, -1, "Trying to create font from non-existing sprite."},
        {"sound_delete", {kNone}, 0, "Trying to delete non-existing sound."},
        {"sprite_collision_mask",
         {kVector, 0, 0, 0, 0, 1, 1, 0, 0},
         kUndefined,
         "sprite_collision_mask: not supported for vector sprites"},
        {"sprite_set_precise",
         {kVector, 1},
         kUndefined,
         "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated"},
        {"sprite_save", {kSkeleton, 0}, kUndefined, "sprite_save: not supported for vector sprites"},
        {"sprite_add_from_screen",
         {kVector, 0, 0, 4, 4, 0, 0},
         kUndefined,
         "sprite_add_from_screen: not supported with vector sprites"},
        {"sprite_set_alpha_from_sprite",
         {kSkeleton, kSmall},
         kUndefined,
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite"},
        {"sprite_set_alpha_from_sprite",
         {kSmall, kVector},
         kUndefined,
         "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
         "vector sprite"},
        {"path_append", {kNone, 0}, kUndefined, "Appending to non-existing path."},
        {"path_append", {0, kNone}, kUndefined, "Appending a non-existing path."},
        {"path_assign", {0, kNone}, kUndefined, "Error assigning a path."},
        {"background_assign", {0, kNone}, kUndefined, "Error assigning a background."},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue r = Call(c.builtin, std::move(args));
        // Taken before the result is released, because the comparison and its message come
        // afterwards.
        const double got = Outcome(r);
        r.Free();
        EXPECT_EQ(got, c.result) << c.builtin << "(" << c.args[0] << ")";
        // Collected for each row, so a report is counted against the call that raised it and
        // cannot spill over into the next row.
        const std::vector<std::string> reports = TakeReports();
        if (*c.report == '\0') {
            EXPECT_TRUE(reports.empty()) << c.builtin << ": " << (reports.empty() ? "" : reports[0]);
        } else {
            // Must stop the test when it fails, since the next line reads the first element. It
            // also refuses a second report for the same mistake.
            ASSERT_EQ(reports.size(), 1u) << c.builtin;
            // Looks for the text inside the report, so whatever surrounds the message does not
            // matter.
            EXPECT_NE(reports[0].find(c.report), std::string::npos) << reports[0];
        }
    }
    // Nothing of those made or removed a resource.
    EXPECT_EQ(Sprite_Number(), spriteedit::kSprites);
    EXPECT_EQ(Path_Number(), 2);
    EXPECT_EQ(Font_Number(), 2);
    EXPECT_EQ(Background_Number(), 1);
}

// Missing resources do not all read alike: the name of a missing font is "<undefined>", but its
// font name is an empty string. Scripts can tell the two apart, so both are pinned down.
TEST_F(ResourceBuiltins, TextResultsNameWhatExistsAndAreEmptyOrUndefinedOtherwise) {
    Start();
    EXPECT_EQ(CallText("sprite_get_name", {Real(kBig)}), "spr_big");
    EXPECT_EQ(CallText("sprite_name", {Real(kNone)}), "<undefined>");
    EXPECT_EQ(CallText("background_get_name", {Real(0)}), "bg_page");
    EXPECT_EQ(CallText("font_get_fontname", {Real(0)}), "Serif");
    EXPECT_EQ(CallText("font_get_fontname", {Real(kNone)}), "");
    EXPECT_EQ(CallText("font_name", {Real(kNone)}), "<undefined>");
    EXPECT_EQ(CallText("path_get_name", {Real(1)}), "pth_open");
    EXPECT_EQ(CallText("sound_get_name", {Real(kNone)}), "<undefined>");
}

TEST_F(ResourceBuiltins, AnEmptyScreenRectangleStillGivesANewEmptySprite) {
    Start();
    // A new sprite goes to the end of the table, so the count before the call is the index it
    // should get.
    const int32_t before = Sprite_Number();
    EXPECT_EQ(CallReal("sprite_create_from_screen",
                       {Real(10), Real(10), Real(0), Real(0), Real(1), Real(0), Real(0), Real(0)}),
              before);
    ASSERT_TRUE(Sprite_Exists(before));
    // No frames at all, not one blank frame, so code working on such a sprite must cope with a
    // frame count of 0.
    EXPECT_EQ(Sprite_Data(before)->frameCount, 0);
    // The generated name carries the sprite's own index, which ties it to the number just
    // returned.
    EXPECT_EQ(CallText("sprite_get_name", {Real(before)}), "__newsprite" + std::to_string(before));
    // A rectangle wholly off the screen is no image either.
    EXPECT_EQ(CallReal("background_create_from_screen", {Real(-50), Real(-50), Real(10), Real(10), Real(0), Real(0)}),
              1);
    // The game boots with one background, index 0, so the new one is 1. It exists but has no
    // image, hence a width of 0 and not the -1 of a missing background.
    EXPECT_EQ(CallReal("background_get_width", {Real(1)}), 0);
}

TEST_F(ResourceBuiltins, FontReplaceSpriteReportsAnEmptiedSlotAndStillReplacesIt) {
    Start();
    // Leaves position 1 inside the font table with nothing in it. That is a different case from
    // index 99, which lies outside the table.
    EXPECT_EQ(CallReal("font_delete", {Real(1)}), 1);
    EXPECT_FALSE(Font_Exists(1));
    EXPECT_EQ(CallReal("font_replace_sprite", {Real(1), Real(kSmall), Real(65), Real(1), Real(2)}), 1);
    // The report is no refusal: the call above returned 1, and the checks below find the new font
    // in the slot, built on kSmall.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to replace non-existing font."});
    ASSERT_TRUE(Font_Exists(1));
    EXPECT_EQ(Font_Data(1)->Sprite(), kSmall);
    // A missing sprite stops it, after both reports.
    EXPECT_EQ(CallReal("font_replace_sprite_ext", {Real(kNone), Real(kNone), Str("ab"), Real(1), Real(2)}), 0);
    // Both indices are missing. The font is complained about first and the call goes on to look at
    // the sprite, and only the missing sprite makes it answer 0.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Trying to replace non-existing font.",
                                                       "Trying to replace font from non-existing sprite."}));
    // Outside the table nothing is replaced.
    EXPECT_EQ(CallReal("font_replace_sprite", {Real(kNone), Real(kSmall), Real(65), Real(1), Real(2)}), 0);
}

// Several rows break more than one rule at once, to show which check comes first. Missing sprites
// come before kinds, vector before skeleton, and destination before source. With a skeleton
// destination and a vector source, the vector source is reported, so both vector checks run before
// the skeleton ones. Assigning a sprite to itself passes all of them and fails only in the
// copying.
TEST_F(ResourceBuiltins, AssignAndMergeReportInTheirOrder) {
    Start();
    struct Case {
        const char* builtin;
        int32_t dest, source;
        const char* report;
    } cases[] = {
        {"sprite_assign", kNone, kVector, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", kSkeleton, kNone, "Cannot assign to or from non-existing sprite"},
        {"sprite_assign", kVector, kSkeleton,
         "sprite_assign: not supported for vector sprites - destination sprite is "
         "a vector sprite"},
        {"sprite_assign", kSkeleton, kVector,
         "sprite_assign: not supported for vector sprites - source sprite is a "
         "vector sprite"},
        {"sprite_assign", kSkeleton, kSkeleton,
         "sprite_assign: not supported for skeleton based sprites - "
         "destination sprite is a skeleton sprite"},
        {"sprite_assign", kSmall, kSkeleton,
         "sprite_assign: not supported for skeleton based sprites - source sprite "
         "is a skeleton sprite"},
        {"sprite_assign", kSmall, kSmall, "Error assigning a sprite."},
        {"sprite_merge", kNone, kNone, "Cannot merge to or from non-existing sprite"},
        {"sprite_merge", kVector, kVector,
         "sprite_merge: not supported for vector sprites - destination sprite is a "
         "vector sprite"},
        {"sprite_merge", kSkeleton, kVector,
         "sprite_merge: not supported for vector sprites - source sprite is a "
         "vector sprite"},
        {"sprite_merge", kSkeleton, kSkeleton,
         "sprite_merge: not supported for skeleton based sprites - destination "
         "sprite is a skeleton sprite"},
        {"sprite_merge", kSmall, kSkeleton,
         "sprite_merge: not supported for skeleton based sprites - source sprite "
         "is a skeleton sprite"},
        {"sprite_merge", kSmall, kBig, "sprite_merge() requires the destination sprite to have been duplicated"},
    };
    for (const Case& c : cases) {
        RValue r = Call(c.builtin, {Real(c.dest), Real(c.source)});
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << c.builtin;
        // Compares the whole list and the whole text, so exactly one report may come out: the
        // first failing check ends the call.
        EXPECT_EQ(TakeReports(), std::vector<std::string>{c.report}) << c.builtin << " " << c.dest << " " << c.source;
    }
    // A good assignment reports nothing and copies the frames.
    [[maybe_unused]] RValue r = Call("sprite_assign", {Real(kSmall), Real(kBig)});
    EXPECT_TRUE(TakeReports().empty());
    // kBig has three frames, so this shows that its frames replaced those of kSmall.
    EXPECT_EQ(Sprite_Data(kSmall)->frameCount, 3);
}

// Sprites 1 and 2 live on the one texture page: in on-demand mode its device
// texture is made only when something asks for it.
TEST_F(ResourceBuiltins, PrefetchMultiSkipsWrongEntriesAndEndsAtAVectorSprite) {
    // Set before the boot, so that the textures are already handled on demand while the game's
    // pages are loaded.
    GR_D3D_OverrideTexturesOnDemand(1);
    Start();
    const int32_t page = GR_Texture_PageId(0);
    ASSERT_GE(page, 0);
    DeviceTexture* texture = GR_Texture_GetDeviceTexture(page);
    // The entry is there although its texture is not made yet. The test watches its texture field
    // go from 0 to something else.
    ASSERT_NE(texture, nullptr);
    // The starting point for the check after the prefetch. Were the texture made during the boot,
    // the later check would prove nothing.
    EXPECT_EQ(texture->texture, 0u) << "made before anything asked for it";
    // [1, "a", 2]
    RValue list, one = Real(1), a = Str("a"), two = Real(2);
    ZZArraySet(&list, &one, 0);
    ZZArraySet(&list, &a, 1);
    ZZArraySet(&list, &two, 2);
    a.Free();
    RValue r = CallOn("sprite_prefetch_multi", {&list});
    // The string in the middle is logged under its position in the array, 1, and passed over. It
    // does not turn the result into a failure.
    EXPECT_EQ(Outcome(r), 0);
    EXPECT_EQ(TakeLog(), "sprite_prefetch_multi: array entry 1 has wrong type\n");
    // Making the page once is enough for both sprites in the list, as they share it.
    EXPECT_NE(texture->texture, 0u) << "the page's texture was not made";
    // A vector sprite ends the list at once with -1; a missing one is logged.
    RValue v = Real(kVector), missing = Real(kNone), big = Real(kBig);
    // The order matters: the missing sprite comes first to show that it does not end the list,
    // then the vector sprite that does, then a good one behind it.
    RValue list2;
    ZZArraySet(&list2, &missing, 0);
    ZZArraySet(&list2, &v, 1);
    ZZArraySet(&list2, &big, 2);
    r = CallOn("sprite_prefetch_multi", {&list2});
    // Traced through the list: id 99 is logged and skipped, then id 7 is logged and ends the call
    // with -1, the same answer an argument that is no array gets.
    EXPECT_EQ(Outcome(r), -1);
    EXPECT_EQ(TakeLog(),
              "sprite_prefetch_multi: Sprite id 99 not found\n"
              "sprite_prefetch_multi: not supported for vector sprites (sprite id 7)\n");
    RValue notArray = Real(3);
    r = CallOn("sprite_prefetch_multi", {&notArray});
    EXPECT_EQ(Outcome(r), -1);
    EXPECT_EQ(TakeLog(), "sprite_prefetch_multi: parameter should be array of sprite indices\n");
    r = CallOn("background_prefetch_multi", {&notArray});
    EXPECT_EQ(Outcome(r), -1);
    EXPECT_EQ(TakeLog(), "background_prefetch_multi: array parameter invalid\n");
    // The single form also tells the cases apart by result: -1 for a sprite of the wrong kind, 0
    // for one that is missing. A skeleton sprite gets the message about vector sprites.
    EXPECT_EQ(CallReal("sprite_prefetch", {Real(kSkeleton)}), -1);
    EXPECT_EQ(CallReal("sprite_prefetch", {Real(kNone)}), 0);
    EXPECT_EQ(CallReal("background_prefetch", {Real(kNone)}), 0);
    // Read once for the three calls above, so it checks the order of their lines as well as the
    // text.
    EXPECT_EQ(TakeLog(),
              "sprite_prefetch: not supported for vector sprites (sprite id 8)\n"
              "sprite_prefetch: Sprite id 99 not found\n"
              "background_prefetch: Background id 99 not found\n");
    list.Free();
    list2.Free();
    // Ends the override made at the top, which would otherwise outlast this test and change how
    // later ones load their textures.
    GR_D3D_OverrideTexturesOnDemand(-1);
}

TEST_F(ResourceBuiltins, SoundAddWithNewAudioLeavesTheResultUndefinedAndChangesNothing) {
    // The argument selects the new audio system; the next test passes false and runs the same
    // built-ins with the old one.
    Start(true);
    const int32_t sounds = Sound_Count();
    // All five get the same four arguments, though sound_delete is registered with one and
    // sound_add with three. With new audio they should do nothing whatever they are given, so the
    // values only fill the places.
    for (const char* builtin : {"sound_add", "sound_replace", "sound_delete", "sound_discard", "sound_restore"}) {
        RValue r = Call(builtin, {Str("missing.wav"), Real(0), Real(1), Real(1)});
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << builtin;
        r.Free();
    }
    EXPECT_EQ(Sound_Count(), sounds);
    EXPECT_TRUE(TakeReports().empty());
    // The getter does answer, unlike the five above, but even index 0 reads as a sound that is not
    // there.
    EXPECT_EQ(CallReal("sound_get_kind", {Real(0)}), -1);
}

TEST_F(ResourceBuiltins, SoundAddOfASoxWaveGivesItsIndexAndItsKindAndPreloadReadBack) {
    Start(false);
    // Written into the save area by its full path, which is then handed to the built-ins as it is.
    const std::string wav = saveArea_.root() + "/beep.wav";
    // Makes 0.2 seconds of a 440 Hz sine as 16-bit mono at 22050 Hz. The quotes keep a path with
    // spaces in one piece for the shell. Everything below needs the file, so a failure, such as
    // sox not being installed, stops the test.
    ASSERT_EQ(std::system(("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 0.2 sine 440").c_str()), 0);
    // New sounds go to the end, so the count before the call is the index expected from sound_add.
    const int32_t index = Sound_Count();
    EXPECT_EQ(CallReal("sound_add", {Str(wav), Real(1), Real(0)}), index);
    EXPECT_EQ(CallReal("sound_exists", {Real(index)}), 1);
    EXPECT_EQ(CallReal("sound_get_kind", {Real(index)}), 1);
    EXPECT_EQ(CallReal("sound_get_preload", {Real(index)}), 0);
    // Kind and preload are swapped against the first call, 0 and 1 instead of 1 and 0, so the
    // values read back can only come from the replacement.
    EXPECT_EQ(CallReal("sound_replace", {Real(index), Str(wav), Real(0), Real(1)}), 1);
    EXPECT_EQ(CallReal("sound_get_kind", {Real(index)}), 0);
    EXPECT_EQ(CallReal("sound_get_preload", {Real(index)}), 1);
    // A file that cannot be found gives -1. The sound added before it is untouched and can still
    // be deleted below.
    EXPECT_EQ(CallReal("sound_add", {Str(saveArea_.root() + "/none.wav"), Real(0), Real(0)}), -1);
    EXPECT_EQ(CallReal("sound_delete", {Real(index)}), 1);
    EXPECT_EQ(CallReal("sound_exists", {Real(index)}), 0);
}

// The URL's download starts, the built-in answers 0 at once, and the image
// event arrives later all the same. The Http layer's scripted back end
// answers for 127.0.0.1 (the curl back end against a real server is the
// HTTP client's test).
TEST_F(ResourceBuiltins, BackgroundReplaceOfAUrlReturnsZeroAndItsEventStillArrives) {
    Start();
    const std::string url = "http://127.0.0.1:8123/bg.png";
    // The answer has to be in place before the built-in is called, since the call itself starts
    // the download. The body is the PNG of the game's texture page.
    HttpTest_SetResponse(url, 200, png_);
    // An instance of the listener object must be in the room before the event comes, or there
    // would be nobody to receive it.
    ASSERT_NE(Command_CreateInstance(kObjListener, 0, 0), nullptr);
    EXPECT_EQ(CallReal("background_replace", {Real(0), Str(url), Real(0), Real(0)}), 0);
    EXPECT_EQ(CallReal("background_get_width", {Real(0)}), 32) << "replaced before the event";
    // The download is finished off by running frames, so the game is stepped until an event has
    // been noted. If none ever comes, this yields false and the test fails.
    EXPECT_TRUE(support::StepUntil([&] { world_.Frames(1); }, [] { return !g_ImageEvents.empty(); }));
    // The complete list is compared, so an event that came twice would fail too.
    EXPECT_EQ(g_ImageEvents, (std::vector<std::pair<double, double>>{{0, 0}}));
    // The width has changed from 32 to that of the whole page, which shows that the downloaded
    // image took the background's place.
    EXPECT_EQ(CallReal("background_get_width", {Real(0)}), spriteedit::kPageW);
    ASSERT_EQ(HttpTest_Requests().size(), 1u);
    // A missing background is refused before any download.
    EXPECT_EQ(CallReal("background_replace", {Real(kNone), Str(url), Real(0), Real(0)}), 0);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to replace non-existing background."});
    // Still the one request from the first call, so the check for a missing background comes
    // before the network is touched.
    EXPECT_EQ(HttpTest_Requests().size(), 1u);
    // Drops the scripted answer so that it does not reach tests that run later.
    HttpTest_Reset();
}

// ---------------------------------------------------------------- marking

// Each marking row flags the boxes of the current room's instances of that
// sprite, active or deactivated, and of no other sprite; the next collision
// test sees the new box.
TEST_F(ResourceBuiltins, SpriteEditsMarkTheBoxesOfThatSpritesInstancesOnly) {
    Start();
    // All three are of the same object and differ only in the sprite set below, so marking by
    // object instead of by sprite would also flag the third and fail.
    CInstance* active = Command_CreateInstance(kObjC, 100, 100);
    CInstance* asleep = Command_CreateInstance(kObjC, 200, 100);
    CInstance* other = Command_CreateInstance(kObjC, 100, 150);
    ASSERT_TRUE(active && asleep && other);
    active->SetSpriteIndex(kSmall);
    asleep->SetSpriteIndex(kSmall);
    other->SetSpriteIndex(kBig);
    RValue r = Call("instance_deactivate_object", {Real(asleep->id)});
    r.Free();
    // Deactivation is only requested by the call above and takes effect when the room applies it.
    // Without this step the second instance would still be active and its case would not be
    // tested.
    Room_Current()->ApplyActivation();
    ASSERT_TRUE(asleep->deactivated);
    struct Case {
        const char* builtin;
        std::vector<double> args;
    } cases[] = {
        {"sprite_set_offset", {kSmall, 0, 0}},
        {"sprite_set_bbox_mode", {kSmall, 2}},
        {"sprite_set_bbox", {kSmall, 2, 3, 4, 5}},
        {"sprite_set_precise", {kSmall, 0}},
    };
    for (const Case& c : cases) {
        // Brings the three boxes up to date, which clears their flags. Otherwise a flag left by
        // the row before would make the next row pass even if its built-in marked nothing.
        for (CInstance* i : {active, asleep, other}) i->UpdateBoundingBox();
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        RValue out = Call(c.builtin, std::move(args));
        out.Free();
        EXPECT_TRUE(active->bboxDirty) << c.builtin;
        EXPECT_TRUE(asleep->bboxDirty) << c.builtin;
        // The third instance shows kBig, which none of the rows edits, so its flag must stay
        // clear.
        EXPECT_FALSE(other->bboxDirty) << c.builtin;
    }
    // The manual box {2, 3, 4, 5} with the origin at 0, 0: (104, 104) is in
    // it, (101, 101) was in the old box and is not any more.
    EXPECT_EQ(Command_CollisionPoint(nullptr, 104, 104, kObjC, false, false), active);
    // The rows above add up: the origin is 0, 0 and the box runs from 2 to 4 across and 3 to 5
    // down. For the instance at (100, 100) that is 102 to 104 and 103 to 105, so x = 101 falls to
    // the left of it.
    EXPECT_EQ(Command_CollisionPoint(nullptr, 101, 101, kObjC, false, false), nullptr);
    // 100 + 2 here and 100 + 5 below. They are read after the collision tests because an edit only
    // raises the flag, and the box is worked out again when it is next needed.
    EXPECT_EQ(active->bboxLeft, 102);
    EXPECT_EQ(active->bboxBottom, 105);
}

// ---------------------------------------------------------------- saving

std::string SavedPath(const char* name) {
    char path[1024];
    LoadSave_SavePath(path, sizeof path, name);
    return path;
}
// Any failure of stat counts as absent, so a folder that does not exist gives false as well.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

TEST_F(ResourceBuiltins, SavesWritePngsEqualToTheFramesAndNothingWithoutBitmaps) {
    Start();
    // Copies own their pixels, read back from the page.
    const double sprite = CallReal("sprite_duplicate", {Real(kBig)});
    const double background = CallReal("background_duplicate", {Real(0)});
    ASSERT_GE(sprite, 0);
    ASSERT_GE(background, 0);
    // Throws away whatever the boot and the duplications logged, so that the empty log expected
    // below speaks for the three saves alone.
    TakeLog();
    RValue r = Call("sprite_save_strip", {Real(sprite), Str("strip.png")});
    r = Call("sprite_save", {Real(sprite), Real(1), Str("frame1.png")});
    r = Call("background_save", {Real(background), Str("back.png")});
    EXPECT_EQ(TakeLog(), "");
    // The originals keep their frames on the page: no bitmap, no file.
    r = Call("sprite_save_strip", {Real(kBig), Str("page_strip.png")});
    r = Call("sprite_save", {Real(kBig), Real(0), Str("page_frame.png")});
    // The copy does have bitmaps, but its frames are 0 to 2. Frame 3 is one past the end and gives
    // the same message as a frame without a bitmap.
    r = Call("sprite_save", {Real(sprite), Real(3), Str("no_frame.png")});
    r = Call("background_save", {Real(0), Str("page_back.png")});
    // One line for each of the four refused saves, in the order of the calls. The strip has its
    // own wording.
    EXPECT_EQ(TakeLog(),
              "sprite_save_strip() failed - Missing bitmap data\n"
              "sprite_save() failed - no bitmap data available\n"
              "sprite_save() failed - no bitmap data available\n"
              "background_save() failed - no bitmap data available\n");
    for (const char* name : {"page_strip.png", "page_frame.png", "no_frame.png", "page_back.png"})
        EXPECT_FALSE(Exists(SavedPath(name))) << name;
    r = Call("background_save", {Real(kNone), Str("none.png")});
    // A missing background goes out as a report, while a background without a bitmap is only
    // written to the log.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Trying to save non-existing background bitmap."});

    for (const char* name : {"strip.png", "frame1.png", "back.png"}) {
        // Checks that the files are well-formed PNGs, whatever they show. The pixels are compared
        // separately by the script below.
        const RunResult check = RunProgram("pngcheck", "'" + SavedPath(name) + "'");
        EXPECT_EQ(check.code, 0) << check.out;
    }
    // kBig's frames are entries 4, 5 and 6 of the page; the background is on
    // entry 4.
    auto crop = [](int e) {
        const spriteedit::Entry& n = spriteedit::kEntries[e];
        return "[" + std::to_string(n.x) + ", " + std::to_string(n.y) + ", " + std::to_string(n.w) + ", " +
               std::to_string(n.h) + "]";
    };
    imagetest::TempDir dir;
    // The page the game was booted with serves as the source of truth: the script cuts the
    // expected frames out of it.
    imagetest::WriteFile(dir / "page.png", png_.data(), png_.size());
    // Lists each saved file with its size and the page areas it should show from left to right.
    // The strip is 96 wide because it holds three frames of 32, entries 4, 5 and 6. frame1.png is
    // frame 1, the second one, hence entry 5.
    const std::string spec = "{\"page\": \"" + dir / "page.png" + "\", \"files\": [" + "{\"file\": \"" +
                             SavedPath("strip.png") + "\", \"size\": [96, 32], \"crops\": [" + crop(4) + ", " +
                             crop(5) + ", " + crop(6) + "]}, " + "{\"file\": \"" + SavedPath("frame1.png") +
                             "\", \"size\": [32, 32], \"crops\": [" + crop(5) + "]}, " + "{\"file\": \"" +
                             SavedPath("back.png") + "\", \"size\": [32, 32], \"crops\": [" + crop(4) + "]}]}";
    imagetest::WriteFile(dir / "spec.json", spec.data(), spec.size());
    // An exit code of 0 means the script found all files equal to their areas. The spec is printed
    // on failure so that the run can be repeated by hand.
    EXPECT_EQ(imagetest::RunScript("Files/Function/resource_oracle.py", {"png", dir / "spec.json"}), 0) << spec;
}

// A strip wider than a PNG row can be, or than 32 bits of bytes, is refused
// before anything is allocated or written; the sizes are as a damaged block
// may give them.
TEST_F(ResourceBuiltins, AStripTooLargeToHoldWritesNothing) {
    Start();
    const int32_t index = Sprite_CreateNew();
    CSprite* s = Sprite_Data(index);
    const char* tooLarge = "sprite_save_strip() failed - the strip is too large\n";
    struct Case {
        int32_t width, height, frames;
        const char* log;
    } cases[] = {
        {1 << 30, 1, 3, tooLarge},                                                // wider than a PNG row
        {2147483647, 2147483647, 2147483647, tooLarge},                           // past 64 bits of bytes
        {65536, 65536, 2, "sprite_save_strip() failed - Missing bitmap data\n"},  // 2^35 bytes: asks for no memory
    };
    for (const Case& c : cases) {
        // The sizes are written straight into the sprite, which has no bitmaps behind them. No
        // built-in would have to agree to such values first.
        s->width = c.width;
        s->height = c.height;
        s->frameCount = c.frames;
        RValue r = Call("sprite_save_strip", {Real(index), Str("huge.png")});
        r.Free();
        EXPECT_EQ(TakeLog(), c.log) << c.width << " x " << c.height << " x " << c.frames;
        // The file must not even be created, so a refused save leaves no empty or partial PNG
        // behind.
        EXPECT_FALSE(Exists(SavedPath("huge.png")));
    }
    // The sprite stays in the table after the test. With the count back at 0, nothing that later
    // walks its frames goes looking for ones that were never there.
    s->frameCount = 0;
    s->width = s->height = 1;
}

// ---------------------------------------------------------------- paths

TEST_F(ResourceBuiltins, PathEditsAgreeWithAPythonModel) {
    Start();
    const double p = 0;  // pth_square, closed
    // The path is its own source here, so the four points must be added once and the copying must
    // not chase the growing list: 4 become 8.
    RValue r = Call("path_append", {Real(p), Real(p)});
    EXPECT_EQ(CallReal("path_get_number", {Real(p)}), 8);
    struct Edit {
        // The same edit twice: the built-in with its arguments after the path index, and the line
        // that tells the Python model to do it. The two have to be kept in agreement by hand.
        const char* builtin;
        std::vector<double> args;
        const char* model;
    } edits[] = {
        {"path_rotate", {30}, "rotate 30"},
        {"path_rescale", {1.5, -0.5}, "rescale 1.5 -0.5"},
        {"path_shift", {7.25, -3}, "shift 7.25 -3"},
        {"path_mirror", {}, "mirror"},
        {"path_flip", {}, "flip"},
        {"path_rotate", {-135}, "rotate -135"},
    };
    // The model starts from the same square: 1 for closed, then x, y and speed of each point, the
    // first being (10, 20) at speed 100. The append comes next, as it was already done on the
    // game's side.
    std::string input = "1 10 20 100 50 20 80 50 70 60 10 70 100\nappend\n";
    for (const Edit& e : edits) input += std::string(e.model) + "\n";
    imagetest::TempDir dir;
    imagetest::WriteFile(dir / "edits.txt", input.data(), input.size());
    // Runs the model once for the whole list. It prints one line for the append and one after each
    // edit, and the loop below reads them in step with the built-ins.
    const std::string out =
        CaptureOutput(imagetest::Python() + " '" + imagetest::SourceDir() +
                      "/tests/Files/Function/resource_oracle.py' path < '" + dir / "edits.txt" + "'");
    std::istringstream lines(out);
    std::string line;
    // Skips the state after the append. Without this each edit would be compared with the model's
    // state before it.
    ASSERT_TRUE(std::getline(lines, line)) << out;  // after the append
    // The edits are not undone in between, so each one works on the outcome of those before it,
    // and an early deviation shows in all the later lines.
    for (const Edit& e : edits) {
        std::vector<RValue> args = {Real(p)};
        for (double d : e.args) args.push_back(Real(d));
        r = Call(e.builtin, std::move(args));
        ASSERT_TRUE(std::getline(lines, line)) << out;
        // A line holds the path's length, then x and y for each of the eight points.
        std::istringstream want(line);
        double length = 0;
        want >> length;
        // For lengths above 1 the tolerance grows with the length, 0.3 for a length of 300 for
        // example, while the points below must agree within a fixed 0.001.
        EXPECT_NEAR(CallReal("path_get_length", {Real(p)}), length, 1e-3 * std::max(1.0, length)) << e.model;
        for (int n = 0; n < 8; ++n) {
            double x = 0, y = 0;
            want >> x >> y;
            EXPECT_NEAR(CallReal("path_get_point_x", {Real(p), Real(n)}), x, 1e-3) << e.model << " point " << n;
            EXPECT_NEAR(CallReal("path_get_point_y", {Real(p), Real(n)}), y, 1e-3) << e.model << " point " << n;
        }
    }
    // Speeds never change.
    EXPECT_EQ(CallReal("path_get_point_speed", {Real(p), Real(5)}), 80);
}

}  // namespace
