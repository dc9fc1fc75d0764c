// The extras screen obj_extras: "Back", the strip of the six ship skins, and the two enemy lists. The strip
// slides to bring global.skin to the middle of the room; skins above global.skin_unlocked show as a red "?"
// and can be browsed, but the choice falls back to skin_unlocked when the strip's row or the screen is left.
// The lists open once skin_unlocked reaches 3 (the level list) and 5 (the hardcore list), else "???" in red
// and the refusal sound: the list is created at (0, 0) and this instance deactivates itself until the list
// reactivates it.
//
// Instance variables: items (the four labels; the strip's is not drawn), n_items (4), selected (the row,
// 0-3), size (each row's scale, a quarter of the way a step toward 2 for the highlighted row and 1 for the
// others; size[0] is never set at creation and grows from 0), skin_alpha (each skin's opacity in the strip:
// the chosen one eases an eighth of the way a step toward 1, the others are 0.25), skin_pos (x of skin 0 in
// the strip, skin j at skin_pos + 128 j, easing an eighth of the way a step).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(room_goto);
NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(instance_deactivate_object);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(scr_menu_control_init);
NEBULA_FUNCTION(scr_menu_ver);
NEBULA_FUNCTION(scr_menu_hor);
NEBULA_FUNCTION(scr_menu_select);
NEBULA_FUNCTION(scr_menu_back);
NEBULA_FUNCTION(scr_sound_play);
NEBULA_FUNCTION(scr_skin_get_sprite);
NEBULA_FUNCTION(scr_skin_get_colour);
NEBULA_FUNCTION(scr_iff);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(id);
NEBULA_VARIABLE(items);
NEBULA_VARIABLE(n_items);
NEBULA_VARIABLE(selected);
NEBULA_VARIABLE(size);
NEBULA_VARIABLE(skin_alpha);
NEBULA_VARIABLE(skin_pos);
NEBULA_VARIABLE(skin);
NEBULA_VARIABLE(skin_unlocked);
NEBULA_VARIABLE(hue);

namespace {

constexpr int kSkins = 6;
constexpr double kSkinSpacing = 128;  // pixels between skins in the strip
constexpr double kRefusal = 8;        // scr_sound_play's snd_noselect
constexpr double kEnemyListSkin = 3, kHardcoreListSkin = 5;

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

// A locked skin that was being browsed gives way to the highest one earned.
void TakeBackLockedSkin() {
    if (nebula::Greater(Global(var::skin), Global(var::skin_unlocked)))
        nebula::SetGlobal(var::skin, nebula::GetGlobal(var::skin_unlocked));
}

// Opens a list when skin_unlocked has reached need, else refuses.
void OpenList(CInstance* self, CInstance* other, double need, int32_t object, int row) {
    using namespace nebula;
    if (GreaterOrEqual(Global(var::skin_unlocked), need)) {
        Call(self, other, fn::instance_create, {0, 0, object});
        Set(self, var::size, row, 1);
        Call(self, other, fn::instance_deactivate_object, {Get(self, var::id)});
    } else {
        Call(self, other, fn::scr_sound_play, {kRefusal});
    }
}

}  // namespace

void qsl_Object_obj_extras_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::items, 0, "Back");
    Set(self, var::items, 1, "Select skin");
    Set(self, var::items, 2, "Enemy list");
    Set(self, var::items, 3, "Hardcore enemy list");
    Set(self, var::n_items, 4);
    Set(self, var::selected, 0);
    frame.line = 7;
    for (int i = 3; i >= 1; --i) Set(self, var::size, i, 1);
    frame.line = 8;
    for (int j = kSkins - 1; j >= 1; --j) Set(self, var::skin_alpha, j, 0.5);
    frame.line = 9;
    Set(self, var::skin_pos, Real(self, var::room_width) * 0.5);
    Call(self, other, fn::scr_menu_control_init);
}

void qsl_Object_obj_extras_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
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
    for (int j = 0; j < kSkins; ++j) {
        if (Equal(j, Global(var::skin))) {
            const double a = Get(self, var::skin_alpha, j).Real();
            Set(self, var::skin_alpha, j, a + (1 - a) * 0.125);
        } else {
            Set(self, var::skin_alpha, j, 0.25);
        }
    }
    frame.line = 15;
    const double centre = Real(self, var::room_width) * 0.5 - kSkinSpacing * Global(var::skin);
    Set(self, var::skin_pos, Real(self, var::skin_pos) + (centre - Real(self, var::skin_pos)) / 8);
    frame.line = 16;
    const double d = CallValue(self, other, fn::scr_menu_ver).Real();
    if (!Equal(d, 0)) {
        if (Equal(Real(self, var::selected), 1)) TakeBackLockedSkin();
        double selected = Real(self, var::selected) + d;
        if (Less(selected, 0)) {
            selected = n - 1;
        } else if (Greater(selected, n - 1)) {
            selected = 0;
        }
        Set(self, var::selected, selected);
    }
    frame.line = 25;
    if (CallValue(self, other, fn::scr_menu_select).IsTrue()) {
        const double selected = Real(self, var::selected);
        if (Equal(selected, 0)) {
            Call(self, other, fn::room_goto, {rm_menu});
        } else if (Equal(selected, 2)) {
            OpenList(self, other, kEnemyListSkin, obj_enemy_list, 2);
        } else if (Equal(selected, 3)) {
            OpenList(self, other, kHardcoreListSkin, obj_hardcore_enemy_list, 3);
        }
    }
    frame.line = 45;
    const double h = CallValue(self, other, fn::scr_menu_hor).Real();
    if (!Equal(h, 0) && Equal(Real(self, var::selected), 1)) {
        double skin = Global(var::skin) + h;
        if (Less(skin, 0)) {
            skin = kSkins - 1;
        } else if (Greater(skin, kSkins - 1)) {
            skin = 0;
        }
        SetGlobal(var::skin, skin);
    }
    frame.line = 52;
    if (CallValue(self, other, fn::scr_menu_back).IsTrue()) {
        TakeBackLockedSkin();
        Call(self, other, fn::room_goto, {rm_menu});
    }
}

void qsl_Object_obj_extras_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double cx = Real(self, var::room_width) * 0.5, cy = Real(self, var::room_height) * 0.5;
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    frame.line = 4;
    Call(self, other, fn::draw_set_colour,
         {CallValue(self, other, fn::make_colour_hsv, {GetTarget(obj_main_control, var::hue), 255, 255})});
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_text_transformed, {cx, cy - 256, "Extras", 2.5, 2.5, 0});
    frame.line = 7;
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_set_font, {fnt_normal});

    frame.line = 9;
    Value s = Get(self, var::size, 0);
    Call(self, other, fn::draw_set_colour, {c_white});
    Call(self, other, fn::draw_text_transformed, {cx, cy - 96, Get(self, var::items, 0), s, s, 0});

    frame.line = 12;
    s = Get(self, var::size, 1);
    const double unlocked = Global(var::skin_unlocked);
    for (int j = 0; j < kSkins; ++j) {
        const double x = Real(self, var::skin_pos) + kSkinSpacing * j;
        if (Greater(j, unlocked)) {
            Call(self, other, fn::draw_set_colour, {c_red});
            Call(self, other, fn::draw_text_transformed, {x, cy - 24, "?", s, s, 0});
        } else {
            const Value sprite = CallValue(self, other, fn::scr_skin_get_sprite, {j});
            const Value image = CallValue(self, other, fn::scr_iff, {j % 2 == 0, 0, 1});
            const Value colour = CallValue(self, other, fn::scr_skin_get_colour, {j});
            Call(self, other, fn::draw_sprite_ext,
                 {sprite, image, x, cy - 24, s, s, 0, colour, Get(self, var::skin_alpha, j)});
        }
    }

    frame.line = 22;
    const auto listRow = [&](int row, double y, double need) {
        const Value scale = Get(self, var::size, row);
        if (GreaterOrEqual(unlocked, need)) {
            Call(self, other, fn::draw_set_colour, {c_white});
            Call(self, other, fn::draw_text_transformed, {cx, y, Get(self, var::items, row), scale, scale, 0});
        } else {
            Call(self, other, fn::draw_set_colour, {c_red});
            Call(self, other, fn::draw_text_transformed, {cx, y, "???", scale, scale, 0});
        }
    };
    listRow(2, cy + 48, kEnemyListSkin);
    listRow(3, cy + 96, kHardcoreListSkin);

    frame.line = 32;
    Call(self, other, fn::draw_set_halign, {fa_left});
    Call(self, other, fn::draw_set_valign, {fa_top});
    Call(self, other, fn::draw_set_colour, {c_white});
}
