// The play screen's heads-up display obj_hud_draw, one per play room: the hit-point and experience bars in
// the bottom-left corner, the power-up, double-attack and clone timers at the top centre, and in the endless
// and wave modes the high score and the running score in the top-left corner. It draws on the GUI layer,
// which scr_GUI_set fixes to the room's 1024 x 768, so positions are room pixels.
//
// The displayed bar heights are the globals hpdraw and xpdraw (pixels, a full bar 113): each step they close
// an eighth of the way to their targets, and empty the same way once the ship is gone; a new game starts
// from what the last one left. In the endless and wave modes the hit points count against a fixed 200 and
// the experience bar stays empty.
//
// Instance variables: current_highscore, current_score (the scores shown in the endless and wave modes).
#include "game/NebulaCode.h"

NEBULA_FUNCTION(instance_exists);
NEBULA_FUNCTION(string);
NEBULA_FUNCTION(ceil);
NEBULA_FUNCTION(random);
NEBULA_FUNCTION(make_colour_hsv);
NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(scr_draw_text_outline);
NEBULA_FUNCTION(draw_set_alpha);
NEBULA_FUNCTION(draw_set_colour);
NEBULA_FUNCTION(draw_set_font);
NEBULA_FUNCTION(draw_set_halign);
NEBULA_FUNCTION(draw_set_valign);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_FUNCTION(draw_rectangle);
NEBULA_FUNCTION(draw_rectangle_colour);
NEBULA_FUNCTION(draw_point_colour);
NEBULA_FUNCTION(draw_text_transformed);
NEBULA_VARIABLE(room);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(room_height);
NEBULA_VARIABLE(current_highscore);
NEBULA_VARIABLE(current_score);
NEBULA_VARIABLE(hpdraw);
NEBULA_VARIABLE(xpdraw);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(goup);
NEBULA_VARIABLE(xp);
NEBULA_VARIABLE(xpneeded);
NEBULA_VARIABLE(xpneededbefore);
NEBULA_VARIABLE(player_hp);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(poweruptime);
NEBULA_VARIABLE(infinite_powerup);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(attacktime);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(clone_time);
NEBULA_VARIABLE(score_endless);
NEBULA_VARIABLE(highscore_endless);
NEBULA_VARIABLE(score_wave);
NEBULA_VARIABLE(highscore_wave);

namespace {

constexpr double kFullBar = 113;     // pixels
constexpr double kEase = 0.125;      // of the remaining way, a step
constexpr double kScoredHp = 200;    // the hit points a bar measures against in the endless and wave modes
constexpr double kOutline = 2;       // the timers' outline offset
constexpr double kLeast = 0.5;       // a bar lower than this is not drawn

double Real(CInstance* self, const nebula::Variable& var) { return nebula::Get(self, var).Real(); }
double Global(const nebula::Variable& var) { return nebula::GetGlobal(var).Real(); }

bool ShipExists(CInstance* self, CInstance* other) {
    return nebula::CallValue(self, other, fn::instance_exists, {nebula::obj_player}).IsTrue();
}
bool Scored(CInstance* self) {
    const double room = Real(self, var::room);
    return nebula::Equal(room, nebula::rm_endless_mode) || nebula::Equal(room, nebula::rm_wave_mode);
}

// The colour of power-up p's timer.
nebula::Value PowerupColour(CInstance* self, CInstance* other, double p) {
    using namespace nebula;
    switch (Index(p)) {
        case 1:
            return c_yellow;
        case 2:
            return c_blue;
        case 3:
            return c_lime;
        case 4:
            return c_orange;
        case 5:
            return CallValue(self, other, fn::make_colour_rgb, {255, 111, 255});
        case 6:  // insanity: a new hue every frame
            return CallValue(self, other, fn::make_colour_hsv, {CallValue(self, other, fn::random, {255}), 255, 255});
        case 8:
            return CallValue(self, other, fn::make_colour_rgb, {225, 191, 0});
        default:
            return c_white;
    }
}

// The next whole number of seconds of t, outlined in black at (x, y) in the colour set.
void Timer(CInstance* self, CInstance* other, double x, double y, const nebula::Variable& t) {
    using namespace nebula;
    const Value text = CallValue(self, other, fn::string, {CallValue(self, other, fn::ceil, {GetGlobal(t)})});
    Call(self, other, fn::scr_draw_text_outline, {x, y, text, kOutline, c_black});
}

}  // namespace

void qsl_Object_obj_hud_draw_Create_0(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Set(self, var::current_highscore, 0);
    Set(self, var::current_score, 0);
}

void qsl_Object_obj_hud_draw_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    const double hpdraw = Global(var::hpdraw);
    if (Scored(self)) {
        frame.line = 2;
        SetGlobal(var::xpdraw, 0);
        if (ShipExists(self, other)) {
            const double hp = GetTarget(obj_player, var::hp).Real();
            SetGlobal(var::hpdraw, hpdraw + (hp / kScoredHp * kFullBar - hpdraw) * kEase);
        } else {
            SetGlobal(var::hpdraw, hpdraw - hpdraw * kEase);
        }
    } else {
        frame.line = 8;
        const double xpdraw = Global(var::xpdraw);
        const double before = Global(var::xpneededbefore);
        const double target = (Global(var::xp) - before) / (Global(var::xpneeded) - before) * kFullBar;
        SetGlobal(var::xpdraw, xpdraw + (target - xpdraw) / 8);
        if (ShipExists(self, other)) {
            const double hp = GetTarget(obj_player, var::hp).Real();
            SetGlobal(var::hpdraw, hpdraw + (hp / Global(var::player_hp) * kFullBar - hpdraw) / 8);
        } else {
            SetGlobal(var::hpdraw, hpdraw - hpdraw * kEase);
        }
    }
    frame.line = 15;
    const double room = Real(self, var::room);
    if (Equal(room, rm_endless_mode)) {
        Set(self, var::current_highscore, GetGlobal(var::highscore_endless));
        Set(self, var::current_score, GetGlobal(var::score_endless));
    } else if (Equal(room, rm_wave_mode)) {
        Set(self, var::current_highscore, GetGlobal(var::highscore_wave));
        Set(self, var::current_score, GetGlobal(var::score_wave));
    }
}

void qsl_Object_obj_hud_draw_Draw_64(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    Call(self, other, fn::draw_set_font, {fnt_big});
    Call(self, other, fn::draw_set_halign, {fa_center});
    Call(self, other, fn::draw_set_valign, {fa_middle});
    Call(self, other, fn::draw_set_alpha, {1});
    const double w = Real(self, var::room_width), h = Real(self, var::room_height);

    frame.line = 5;
    if (ShipExists(self, other) && !GetTarget(obj_player, var::goup).IsTrue()) {
        const double x = w * 0.5;
        double first = 32, second = 64;  // the free rows, filled from the top
        const double powerup = Global(var::powerup);
        if (!Equal(powerup, 0)) {
            frame.line = 8;
            const Value colour = PowerupColour(self, other, powerup);
            if (GetGlobal(var::infinite_powerup).IsTrue()) {
                Call(self, other, fn::draw_sprite_ext, {spr_infinity, 1, x, 32, 1, 1, 0, c_black, 1});
                Call(self, other, fn::draw_sprite_ext, {spr_infinity, 0, x, 32, 1, 1, 0, colour, 1});
            } else {
                Call(self, other, fn::draw_set_colour, {colour});
                Timer(self, other, x, 32, var::poweruptime);
            }
            first = 64;
            second = 96;
        }
        frame.line = 30;
        double cloneRow = first;
        if (Equal(Global(var::attack), 2)) {
            Call(self, other, fn::draw_set_colour, {c_red});
            Timer(self, other, x, first, var::attacktime);
            cloneRow = second;
        }
        frame.line = 36;
        if (GetGlobal(var::clone).IsTrue()) {
            Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_hsv, {144, 255, 255})});
            Timer(self, other, x, cloneRow, var::clone_time);
        }
    }

    frame.line = 42;
    Call(self, other, fn::draw_set_alpha, {1});
    Call(self, other, fn::draw_rectangle_colour, {1, h - 122, 32, h - 1, c_black, c_black, c_black, c_black, false});
    Call(self, other, fn::draw_rectangle_colour, {1, h - 122, 32, h - 1, c_lime, c_lime, c_lime, c_lime, true});
    Call(self, other, fn::draw_point_colour, {33, h - 123, c_lime});

    frame.line = 47;
    Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_rgb, {126, 253, 0})});
    const double hpdraw = Global(var::hpdraw);
    if (GreaterOrEqual(hpdraw, kLeast)) Call(self, other, fn::draw_rectangle, {5, h - 5 - hpdraw, 16, h - 5, false});

    frame.line = 51;
    if (Scored(self)) {
        if (ShipExists(self, other)) {
            Call(self, other, fn::draw_set_font, {fnt_normal});
            Call(self, other, fn::draw_set_colour, {c_white});
            Call(self, other, fn::draw_set_halign, {fa_left});
            Call(self, other, fn::draw_set_valign, {fa_top});
            Call(self, other, fn::draw_text_transformed, {8, 8, "Highest:##Score:", 1, 1, 0});
            const Value values = CallValue(self, other, fn::string, {Get(self, var::current_highscore)}) + Value("##") +
                                 CallValue(self, other, fn::string, {Get(self, var::current_score)});
            Call(self, other, fn::draw_text_transformed, {144, 8, values, 1, 1, 0});
        }
    } else {
        frame.line = 60;
        Call(self, other, fn::draw_set_colour, {CallValue(self, other, fn::make_colour_rgb, {255, 128, 64})});
        const double xpdraw = Global(var::xpdraw);
        if (GreaterOrEqual(xpdraw, kLeast)) Call(self, other, fn::draw_rectangle, {17, h - 5 - xpdraw, 28, h - 5, false});
    }
}
