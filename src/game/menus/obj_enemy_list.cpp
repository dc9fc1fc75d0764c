// The level-mode enemy list obj_enemy_list: the 36 enemies and the bosses' parts of level mode, the extras
// screen's first list (enemy_lists.h has the shape both lists share, and its code is here). Entry 47, the
// sixth boss's cannon, has its origin at its top-left corner and is drawn 20 x its scale higher.
#include <cmath>

#include "game/NebulaCode.h"
#include "game/menus/enemy_lists.h"

// Runs a scrolling sprite list whose length, row scales, cursor and animation frame all live on
// the calling instance. Create must run first: it turns the list into a table from which the row
// count is taken, and Step and Draw both depend on that count. Step then moves the scales, view
// and cursor, and Draw places rows at fixed room positions, so it is the view that scrolls. Row 0
// is the "Back" line and holds no sprite, which shifts every list entry up by one.
NEBULA_FUNCTION(array_height_2d);
NEBULA_FUNCTION(instance_activate_object);
NEBULA_FUNCTION(instance_destroy);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(view_yview);
NEBULA_VARIABLE(enemy);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(image);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(hue);

namespace {

using namespace nebula;

// Order matters: the sprite at position k becomes row k + 1, so spr_boss_6_cannon at position 46
// is row 47. Adding or removing a sprite ahead of it means changing the 47 in kList too.
constexpr int32_t kSprites[] = {
    spr_enemy_1,        spr_enemy_2,       spr_enemy_3,        spr_enemy_4,  spr_enemy_5,       spr_enemy_6,
    spr_enemy_7,        spr_enemy_8,       spr_enemy_9,        spr_enemy_10, spr_enemy_11,      spr_enemy_12,
    spr_enemy_13,       spr_enemy_14,      spr_enemy_15,       spr_enemy_16, spr_enemy_17,      spr_enemy_18,
    spr_enemy_19,       spr_enemy_20,      spr_enemy_21,       spr_enemy_22, spr_enemy_23,      spr_enemy_24,
    spr_enemy_25,       spr_enemy_26,      spr_enemy_27,       spr_enemy_28, spr_enemy_29,      spr_enemy_30,
    spr_enemy_31,       spr_enemy_32,      spr_enemy_33,       spr_enemy_34, spr_enemy_35,      spr_enemy_36,
    spr_boss_1,         spr_boss_2_normal, spr_boss_2_segment, spr_boss_3,   spr_boss_3_head,   spr_boss_4_ufo,
    spr_boss_4_monster, spr_boss_5,        spr_boss_5_segment, spr_boss_6,   spr_boss_6_cannon, spr_boss_6_half};
constexpr enemylist::List kList{kSprites, "Enemy list", 47};

constexpr double kRowHeight = 96;                  // pixels between rows, and of view scroll per row
constexpr double kScroll = 0.0625;                 // of the remaining way, a step
constexpr double kFrameStep = 0.0666666666666667;  // a fifteenth of a frame a step
constexpr double kFrames = 8;

double Real(CInstance* self, const Variable& var) { return Get(self, var).Real(); }

// Step has scrolled view 0 down the list, so it goes back to 0 before the extras screen, which
// lays itself out from the room's centre, is shown again. That screen deactivated itself on
// opening the list and can't resume until it is reactivated here.
void Close(CInstance* self, CInstance* other) {
    Set(self, var::view_yview, 0, 0);
    Call(self, other, fn::instance_activate_object, {obj_extras});
    Call(self, other, fn::instance_destroy);
}

}  // namespace

namespace enemylist {

void Create(CInstance* self, CInstance* other, const List& list) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    for (size_t k = 0; k < list.sprites.size(); ++k)
        Set(self, var::enemy, Index2(static_cast<double>(k + 1), 0), list.sprites[k]);
    frame.line = 50;
    // The height counts row 0 as well, so 48 sprites give 49 items, rows 0 to 48.
    const Value n = CallValue(self, other, fn::array_height_2d, {Get(self, var::enemy)});
    Set(self, var::n_items, n);
    Set(self, var::selected, 0);
    Set(self, var::image, 0);
    frame.line = 53;
    // Runs downward so the first write already reaches the highest index.
    for (int32_t i = Index(n.Real()) - 1; i >= 0; --i) Set(self, var::size, i, 1);
    Call(self, other, fn::scr_menu_control_init);
}

// Scales and view are eased before input is read, so a cursor move starts to show in them on the
// following step.
void Step(CInstance* self, CInstance* other) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double n = Real(self, var::n_items);
    for (int32_t i = 0; Less(i, n); ++i) {
        const double s = Get(self, var::size, i).Real();
        if (Equal(i, Real(self, var::selected))) {
            Set(self, var::size, i, Less(s, 2) ? s + (2 - s) * 0.25 : 2);
        } else {
            Set(self, var::size, i, Greater(s, 1) ? s + (1 - s) * 0.25 : 1);
        }
    }
    frame.line = 9;
    const double view = Get(self, var::view_yview, 0).Real();
    // The target is 96 pixels per row. With row 10 selected the target is 960, and from 0 the
    // first step moves 60. Once settled, the highlighted row lies at cy - 96 below the view's top,
    // whichever row it is.
    Set(self, var::view_yview, 0, view + (Real(self, var::selected) * kRowHeight - view) * kScroll);
    frame.line = 10;
    // fmod keeps the frame at 0 or above and below 8; a full cycle takes 120 steps.
    Set(self, var::image, std::fmod(Real(self, var::image) + kFrameStep, kFrames));
    frame.line = 11;
    const double d = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(d, 0)) {
        double selected = Real(self, var::selected) + d;
        if (Less(selected, 0)) {
            // With 49 items, moving up from row 0 goes to 48, and moving down from 48 goes to 0.
            selected = n - 1;
        } else if (Greater(selected, n - 1)) {
            selected = 0;
        }
        Set(self, var::selected, selected);
    }
    frame.line = 20;
    // Selecting does nothing on a sprite row; only "Back" responds.
    if (CallValue(self, other, fn::scr_menu_select).IsTrue() && Equal(Real(self, var::selected), 0)) {
        Close(self, other);
        // Destroying the instance doesn't end the running event, so without this return a back
        // press in the same step would call Close a second time.
        return;
    }
    frame.line = 22;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) Close(self, other);
}

void Draw(CInstance* self, CInstance* other, const List& list) {
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 4;
    const Value hue = GetTarget(obj_main_control, var::hue);
    Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {hue, 255, 255})});
    Call(self, other, fn::draw_set_font, {fnt_big});
    // Placed in room coordinates like the rows, so the title scrolls away with them.
    Call(self, other, fn::draw_text_transformed, {cx, cy - 256, list.title, 2.5, 2.5, 0});
    frame.line = 7;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});
    const double n = Real(self, var::n_items);
    const double selected = Real(self, var::selected);
    for (int32_t i = 0; Less(i, n); ++i) {
        frame.line = 10;
        const double y = cy - 96 + kRowHeight * i;
        const double s = Get(self, var::size, i).Real();
        if (i == 0) {
            Call(self, other, fn::draw_text_transformed, {cx, y, "Back", s, s, 0});
            // Row 0 has no entry in the enemy table, so it must not reach the lookup below.
            continue;
        }
        frame.line = 14;
        const Value sprite = Get(self, var::enemy, Index2(i, 0));
        // The lift grows with the scale because the sprite does too: 20 pixels at scale 1, 40 at
        // scale 2.
        const double drawnY = i == list.raisedEntry ? y - 20 * s : y;
        if (Equal(i, selected)) {
            const Value colour =
                CallValue(self, other, fn::make_colour_hsv, {std::fmod(16.0 * i + hue.Real(), 255.0), 255, 255});
            Call(self, other, fn::draw_sprite_ext, {sprite, Get(self, var::image), cx, drawnY, s, s, 0, colour, 1});
        } else {
            // Rows that aren't highlighted stay on frame 0, untinted.
            Call(self, other, fn::draw_sprite_ext, {sprite, 0, cx, drawnY, s, s, 0, c_white, 1});
        }
    }
    frame.line = 24;
    // Alignment is shared draw state, so it is put back to left and top for whatever draws next.
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
}

}  // namespace enemylist

void qsl_Object_obj_enemy_list_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    // Draw must be given this same list, since its raisedEntry refers to the rows built here. Step
    // needs no list, as it works from n_items.
    enemylist::Create(self, other, kList);
}
void qsl_Object_obj_enemy_list_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    enemylist::Step(self, other);
}
void qsl_Object_obj_enemy_list_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    enemylist::Draw(self, other, kList);
}
