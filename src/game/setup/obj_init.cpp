// The start-up object obj_init of rm_init: it sets the game's globals, loads the save file (or migrates the
// older local one), creates the persistent platform objects and the star field, waits a bounded time for
// the store's statistics (migrating the older cloud save), then writes the save file in the current format
// and moves on to the splash screen. It draws a black screen with "Loading..." meanwhile.
//
// The older files go only once the save in the current format is written: the local "settings.dat" and
// "stats.dat" after a local migration, and the store's statistics and cloud files after a cloud migration,
// are removed in alarm 1 after scr_data_save returned true, so a failed save (or a run that ends before it)
// leaves them all for the next start.
//
// Instance variables: loaded_new_save, loaded_old_save, loaded_cloud_save (what was read), cloud_save_tried
// (the cloud migration ran, whatever it read), steam_timer and steam_timeout (the store wait, in steps).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(randomize);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(clamp);
NEBULA_FUNCTION(application_surface_enable);
NEBULA_FUNCTION(draw_set_alpha_test);
NEBULA_FUNCTION(draw_set_alpha_test_ref_value);
NEBULA_FUNCTION(file_delete);
NEBULA_FUNCTION(room_goto_next);
NEBULA_FUNCTION(steam_initialised);
NEBULA_FUNCTION(steam_stats_ready);
NEBULA_FUNCTION(steam_reset_all_stats);
NEBULA_FUNCTION(steam_file_exists);
NEBULA_FUNCTION(steam_file_delete);
NEBULA_FUNCTION(scr_GUI_set);
NEBULA_FUNCTION(scr_gamepad_init);
NEBULA_FUNCTION(scr_init);
NEBULA_FUNCTION(scr_data_load);
NEBULA_FUNCTION(scr_data_load_old);
NEBULA_FUNCTION(scr_data_steam_load);
NEBULA_FUNCTION(scr_data_save);
NEBULA_FUNCTION(scr_rank_fix);
NEBULA_FUNCTION(scr_rank_init);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(room_speed);
NEBULA_VARIABLE(os_type);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(loaded_new_save);
NEBULA_VARIABLE(loaded_old_save);
NEBULA_VARIABLE(loaded_cloud_save);
NEBULA_VARIABLE(cloud_save_tried);
NEBULA_VARIABLE(steam_timer);
NEBULA_VARIABLE(steam_timeout);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(screenshake);

namespace {

// The three parts of the older saves, in the order they are read (locally and from the cloud).
constexpr const char* kOldParts[] = {"keymap", "settings", "stats"};
// The older cloud files, in the order they are deleted.
constexpr const char* kOldCloudFiles[] = {"keymap.dat", "settings.dat", "stats.dat"};
constexpr int kStars = 54;
// The store is asked every this many steps, for at most room_speed * kStoreWaitSeconds steps.
constexpr double kStoreAskSteps = 5;
constexpr double kStoreWaitSeconds = 5;

bool TrueVar(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).IsTrue(); }

// The three parts read by script (scr_data_load_old or scr_data_steam_load) in order: true when all three
// reported success, tested stats first as the game has it.
bool ReadAllParts(CInstance* self, CInstance* other, const nebula::Function& script) {
    using namespace nebula;
    Value results[3];
    for (int i = 0; i < 3; ++i) results[i] = CallValue(self, other, script, {kOldParts[i]});
    return results[2].IsTrue() && results[1].IsTrue() && results[0].IsTrue();
}

}  // namespace

// Game start: everything the game needs before its first screen, then the store wait.
void qsl_Object_obj_init_Other_2(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::randomize);
    frame.line = 2;
    Call(self, other, fn::application_surface_enable, {true});
    Call(self, other, fn::draw_set_alpha_test, {true});
    Call(self, other, fn::draw_set_alpha_test_ref_value, {2});
    frame.line = 5;
    Call(self, other, fn::scr_GUI_set);
    Call(self, other, fn::scr_gamepad_init);
    frame.line = 7;
    for (int i = 0; i < kStars; ++i) {
        // The arguments in order: x first, then y.
        const double x = CallValue(self, other, fn::random, {1024}).Real();
        const double y = CallValue(self, other, fn::random, {768}).Real();
        InstanceCreate(self, other, x, y, obj_background_particle);
    }
    frame.line = 9;
    Call(self, other, fn::scr_init);
    frame.line = 10;
    Set(self, var::loaded_new_save, CallValue(self, other, fn::scr_data_load));
    frame.line = 11;
    if (TrueVar(self, var::loaded_new_save)) {
        // The current save exists: the older cloud files are not needed, whether the store is up or not.
        for (const char* name : {"settings.dat", "keymap.dat", "stats.dat"})
            Call(self, other, fn::steam_file_delete, {name});
    }
    frame.line = 16;
    Set(self, var::loaded_old_save, 0);
    frame.line = 17;
    if (!TrueVar(self, var::loaded_new_save) && ReadAllParts(self, other, fn::scr_data_load_old)) {
        Set(self, var::loaded_old_save, 1);
    }
    frame.line = 24;
    const double os = Get(self, var::os_type).Real();
    if (Equal(os, os_windows)) {
        InstanceCreate(self, other, 0, 0, obj_alienfx);
        InstanceCreate(self, other, 0, 0, obj_logitech);
    }
    frame.line = 28;
    if (Equal(os, os_android)) {
        SetGlobal(var::steam_api, 0);
        SetGlobal(var::steam_stats, 0);
        Set(self, var::alarm, 1, 1);
    } else {
        SetGlobal(var::steam_api, CallValue(self, other, fn::steam_initialised));
        SetGlobal(var::steam_stats, CallValue(self, other, fn::steam_stats_ready));
        Set(self, var::loaded_cloud_save, 0);
        Set(self, var::cloud_save_tried, 0);
        Set(self, var::steam_timer, 0);
        Set(self, var::steam_timeout, Get(self, var::room_speed).Real() * kStoreWaitSeconds);
        Set(self, var::alarm, 0, kStoreAskSteps);
    }
}

// The store wait: once the store is up with its statistics, the older cloud save is read (unless a save was
// read already) and the finish follows; otherwise it asks again in five steps until the time is up.
void qsl_Object_obj_init_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::steam_api, CallValue(self, other, fn::steam_initialised));
    if (GetGlobal(var::steam_api).IsTrue()) SetGlobal(var::steam_stats, CallValue(self, other, fn::steam_stats_ready));
    frame.line = 4;
    if (Index(GetGlobal(var::steam_api).Real()) > 0 && Index(GetGlobal(var::steam_stats).Real()) > 0) {
        frame.line = 5;
        if (!TrueVar(self, var::loaded_new_save) && !TrueVar(self, var::loaded_old_save)) {
            if (ReadAllParts(self, other, fn::scr_data_steam_load)) Set(self, var::loaded_cloud_save, 1);
            // The statistics reset and the cloud deletions wait for the save (alarm 1).
            Set(self, var::cloud_save_tried, 1);
        }
        frame.line = 14;
        Set(self, var::alarm, 1, 1);
        return;
    }
    frame.line = 16;
    Set(self, var::steam_timer, Get(self, var::steam_timer).Real() + kStoreAskSteps);
    if (GreaterOrEqual(Get(self, var::steam_timer).Real(), Get(self, var::steam_timeout).Real())) {
        Set(self, var::alarm, 1, 1);  // the wait is given up
    } else {
        Set(self, var::alarm, 0, kStoreAskSteps);
    }
}

// The finish: the migrated data corrected, the rank derived, the save written (and only then the older
// files removed), the leaderboard restore started with the store, and on to the splash screen.
void qsl_Object_obj_init_Alarm_1(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (int i = 0; i <= 30; ++i) {
        if (Greater(GetGlobal(var::level_completed, i).Real(), 0)) SetGlobal(var::level_completed, i, 1);
    }
    frame.line = 3;
    if (Index(Get(self, var::loaded_old_save).Real()) > 0 || Index(Get(self, var::loaded_cloud_save).Real()) > 0) {
        Call(self, other, fn::scr_rank_fix);
    }
    frame.line = 5;
    SetGlobal(var::screenshake, CallValue(self, other, fn::clamp, {GetGlobal(var::screenshake), 0.5, 1}));
    frame.line = 6;
    Call(self, other, fn::scr_rank_init);
    frame.line = 7;
    if (!TrueVar(self, var::loaded_new_save) && CallValue(self, other, fn::scr_data_save).IsTrue()) {
        frame.line = 8;
        if (TrueVar(self, var::loaded_old_save)) {
            Call(self, other, fn::file_delete, {"settings.dat"});
            Call(self, other, fn::file_delete, {"stats.dat"});
        }
        frame.line = 12;
        if (TrueVar(self, var::cloud_save_tried)) {
            Call(self, other, fn::steam_reset_all_stats);
            for (const char* name : kOldCloudFiles) {
                if (CallValue(self, other, fn::steam_file_exists, {name}).IsTrue())
                    Call(self, other, fn::steam_file_delete, {name});
            }
        }
    }
    frame.line = 19;
    if (GetGlobal(var::steam_api).IsTrue()) InstanceCreate(self, other, 0, 0, obj_load_scores);
    frame.line = 20;
    Call(self, other, fn::room_goto_next);
}

// Every frame while rm_init lasts: the room filled black, then "Loading..." in white, centred both ways at
// the middle of the room, 10 pixels up (512, 374 in the game's room).
void qsl_Object_obj_init_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double w = Get(self, var::room_width).Real(), h = Get(self, var::room_height).Real();
    frame.line = 1;
    Call(self, other, fn::draw_set_colour, {c_black});
    Call(self, other, fn::draw_rectangle, {0, 0, w, h, false});
    frame.line = 3;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    frame.line = 7;
    Call(self, other, fn::draw_text, {w * 0.5, h * 0.5 - 10, "Loading..."});
}
