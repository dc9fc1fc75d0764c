// The statistics screen obj_statistics, in rm_statistics: one page, taller than the room, of seven sections
// ("Back", the lifetime statistics, level mode, hardcore mode, endless and wave mode's high scores, and the
// progress in per cents), through whose headings up and down move the selection. The selected heading grows
// to twice its size and the view eases a sixteenth of the way a step toward the top that shows it 288
// pixels down. The back control, or select on "Back", returns to the main menu.
//
// The numbers of completed levels and hardcore levels, and of the store's achievements unlocked among the
// 18 of ach_names, are counted once, at creation; an achievement the store cannot answer for (not ready yet)
// counts as locked. The total progress takes the achievements in only while the store and its statistics
// are ready. The screen only reads: it changes no global and saves nothing.
//
// Instance variables: pos_bk .. pos_pr (the headings' y), level_progress, hardcore_progress, ach_progress,
// ach_count (18), ach_names, n_items (7), selected, size (each heading's scale, a quarter of the way a step
// toward 2 for the selected one and 1 for the others).
#include <iterator>

#include "game/NebulaCode.h"
#include "game/menus/menu_list.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(round);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_achievement_is_unlocked);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_text_transformed_colour);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(hue);
NEBULA_VARIABLE(pos_bk);
NEBULA_VARIABLE(pos_ov);
NEBULA_VARIABLE(pos_lm);
NEBULA_VARIABLE(pos_hm);
NEBULA_VARIABLE(pos_em);
NEBULA_VARIABLE(pos_wm);
NEBULA_VARIABLE(pos_pr);
NEBULA_VARIABLE(level_progress);
NEBULA_VARIABLE(hardcore_progress);
NEBULA_VARIABLE(ach_progress);
NEBULA_VARIABLE(ach_count);
NEBULA_VARIABLE(ach_names);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(enemies_killed);
NEBULA_VARIABLE(bosses_killed);
NEBULA_VARIABLE(deaths);
NEBULA_VARIABLE(bullets_fired);
NEBULA_VARIABLE(damage_taken);
NEBULA_VARIABLE(damage_dealt);
NEBULA_VARIABLE(enemy_bullets_destroyed);
NEBULA_VARIABLE(powerups_grabbed);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(rank);
NEBULA_VARIABLE(level_completed);
NEBULA_VARIABLE(hardcore_completed);
NEBULA_VARIABLE(hardcore_unlocked);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(highscore_wave);
NEBULA_VARIABLE(steam_api);
NEBULA_VARIABLE(steam_stats);

namespace {

// The headings' variables and their y, section 0 first.
const nebula::Variable* const kHeadings[] = {&var::pos_bk, &var::pos_ov, &var::pos_lm, &var::pos_hm,
                                             &var::pos_em, &var::pos_wm, &var::pos_pr};
constexpr double kHeadingY[] = {288, 336, 624, 744, 840, 936, 1032};
constexpr double kRestingTop = 288;  // where the selected heading comes to rest below the view's top
constexpr double kScroll = 0.0625;

// The achievements that count, as the store names them.
constexpr const char* kAchievements[] = {
    "ach_useless",  "ach_canttouch",   "ach_serialkiller", "ach_necromancer", "ach_endless",    "ach_skins",
    "ach_amateur",  "ach_tutorial",    "ach_triggerhappy", "ach_onemillion",  "ach_silence",    "ach_horizontal",
    "ach_resistance", "ach_overpowered", "ach_danger",     "ach_hardcoremode", "ach_levelmode", "ach_wave"};
constexpr int32_t kAchievementCount = static_cast<int32_t>(std::size(kAchievements));

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

// The sum of entries first .. last of a global array.
double Sum(const nebula::Variable& array, int32_t first, int32_t last) {
    double sum = 0;
    for (int32_t i = first; i <= last; ++i) sum += nebula::GetGlobal(array, i).Real();
    return sum;
}

// A section's rows: labels right-aligned at x - 16, values left-aligned at x + 16, 24 apart from 48 below
// the heading, white at scale 1.
struct Row {
    nebula::Value label, value;
};
template <size_t N>
void DrawRows(CInstance* self, CInstance* other, double cx, double heading, const Row (&rows)[N]) {
    using namespace nebula;
    const auto draw = [&](double x, const Value& text, size_t k) {
        Call(self, other, fn::draw_text_transformed_colour,
             {x, heading + 48 + 24 * static_cast<double>(k), text, 1, 1, 0, -1, -1, -1, -1, 1});
    };
    Call(self, other, fn::draw_set_halign, {fa_right});
    for (size_t k = 0; k < N; ++k) draw(cx - 16, rows[k].label, k);
    Call(self, other, fn::draw_set_halign, {fa_left});
    for (size_t k = 0; k < N; ++k) draw(cx + 16, rows[k].value, k);
}

}  // namespace

void qsl_Object_obj_statistics_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (size_t i = 0; i < std::size(kHeadings); ++i) Set(self, *kHeadings[i], kHeadingY[i]);
    frame.line = 8;
    Set(self, var::level_progress, Sum(var::level_completed, 1, 30));
    frame.line = 12;
    Set(self, var::hardcore_progress, Sum(var::hardcore_completed, 1, 10));
    frame.line = 16;
    Set(self, var::ach_progress, 0);
    Set(self, var::ach_count, kAchievementCount);
    for (int32_t i = kAchievementCount - 1; i >= 0; --i) Set(self, var::ach_names, i, kAchievements[i]);
    frame.line = 36;
    // No answer (the store not ready) reads as false.
    for (int32_t i = 0; i < kAchievementCount; ++i) {
        if (CallValue(self, other, fn::scr_achievement_is_unlocked, {Get(self, var::ach_names, i)}).IsTrue())
            Set(self, var::ach_progress, Real(self, var::ach_progress) + 1);
    }
    frame.line = 42;
    Set(self, var::selected, 0);
    Set(self, var::n_items, 7);
    for (int32_t i = 6; i >= 0; --i) Set(self, var::size, i, 1);
    frame.line = 46;
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_statistics_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double n = Real(self, var::n_items);
    frame.line = 1;
    menus::EaseItemSizes(self, var::size, n, Real(self, var::selected), 2);
    frame.line = 9;
    const double v = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(v, 0)) Set(self, var::selected, menus::Wrapped(Real(self, var::selected) + v, n));
    frame.line = 15;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Call(self, other, fn::room_goto, {rm_menu});
    frame.line = 16;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue() && Equal(Real(self, var::selected), 0))
        Call(self, other, fn::room_goto, {rm_menu});
    frame.line = 18;
    const int32_t selected = Index(Real(self, var::selected));
    const double target = selected >= 0 && selected < 7 ? Real(self, *kHeadings[selected]) : kRestingTop;
    const double view = Get(self, var::view_yview, 0).Real();
    Set(self, var::view_yview, 0, view + (target - kRestingTop - view) * kScroll);
}

void qsl_Object_obj_statistics_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const double cx = Real(self, var::room_width) * 0.5;
    frame.line = 1;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    frame.line = 5;
    const Value hueColour = CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255});
    Call(self, other, fn::draw_text_transformed_colour,
         {cx, 128, "Statistics", 2.5, 2.5, 0, hueColour, hueColour, hueColour, hueColour, 1});
    frame.line = 6;
    Call(self, other, fn::draw_set_font, {fnt_normal});
    const auto str = [&](const Value& v) { return CallValue(self, other, fn::string, {v}); };
    const auto rounded = [&](const Value& v) { return str(CallValue(self, other, fn::round, {v})); };
    const auto heading = [&](int32_t i, const Value& text) {
        const Value s = Get(self, var::size, i);
        const Value c = i == 0 ? Value(c_white) : hueColour;
        if (i > 0) Call(self, other, fn::draw_set_halign, {fa_center});
        Call(self, other, fn::draw_text_transformed_colour,
             {cx, Get(self, *kHeadings[i]), text, s, s, 0, c, c, c, c, 1});
    };
    const bool hardcore = GetGlobal(var::hardcore_unlocked).IsTrue();

    frame.line = 8;
    heading(0, "Back");

    frame.line = 10;
    heading(1, "Overall");
    const Row overall[] = {
        {"Enemies killed:", str(GetGlobal(var::enemies_killed))},
        {"Bosses killed:", str(GetGlobal(var::bosses_killed))},
        {"Deaths:", str(GetGlobal(var::deaths))},
        {"Bullets fired:", str(GetGlobal(var::bullets_fired))},
        {"Damage taken:", rounded(GetGlobal(var::damage_taken))},
        {"Damage dealt:", rounded(GetGlobal(var::damage_dealt))},
        {"Enemy bullets destroyed:", str(GetGlobal(var::enemy_bullets_destroyed))},
        {"Powerups grabbed:", str(GetGlobal(var::powerups_grabbed))},
        {"Skins unlocked:", str(Global(var::skin_unlocked) + 1) + "/6"},
    };
    DrawRows(self, other, cx, Real(self, var::pos_ov), overall);

    frame.line = 40;
    heading(2, "Level Mode");
    const Row level[] = {
        {"Levels completed:", str(Get(self, var::level_progress)) + "/30"},
        {"Rank:", str(GetGlobal(var::rank)) + "/30"},
    };
    DrawRows(self, other, cx, Real(self, var::pos_lm), level);

    frame.line = 52;
    heading(3, hardcore ? "Hardcore Mode" : "???");
    const Row hardcoreRows[] = {
        {hardcore ? "Levels completed:" : "???", hardcore ? str(Get(self, var::hardcore_progress)) + "/10" : Value("???")},
    };
    DrawRows(self, other, cx, Real(self, var::pos_hm), hardcoreRows);

    frame.line = 66;
    heading(4, "Endless Mode");
    const Row endless[] = {{"Highscore:", rounded(GetGlobal(var::highscore_endless))}};
    DrawRows(self, other, cx, Real(self, var::pos_em), endless);

    frame.line = 74;
    heading(5, "Wave Mode");
    const Row wave[] = {{"Highscore:", rounded(GetGlobal(var::highscore_wave))}};
    DrawRows(self, other, cx, Real(self, var::pos_wm), wave);

    frame.line = 82;
    heading(6, "Overall progress");
    const double a = Real(self, var::ach_progress) / Real(self, var::ach_count) * 100;
    const double l = Real(self, var::level_progress) / 30 * 100;
    const double k = Global(var::rank) / 30 * 100;
    const double h = Real(self, var::hardcore_progress) / 10 * 100;
    const double m = (l + k) / 2;
    const bool store = GreaterOrEqual(Global(var::steam_api), 1) && GreaterOrEqual(Global(var::steam_stats), 1);
    const double total = store ? ((l + k) / 2 + h + a) / 3 : ((l + k) / 2 + h) / 2;
    const Row progress[] = {
        {"Achievement progress:", str(a) + "%"},
        {"Level Mode progress:", str(m) + "%"},
        {hardcore ? "Hardcore Mode progress:" : "??? progress:", str(h) + "%"},
        {"Total progress:", rounded(total) + "%"},
    };
    DrawRows(self, other, cx, Real(self, var::pos_pr), progress);
}
