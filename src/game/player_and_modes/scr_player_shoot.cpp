// One shot of the ship: a bullet 8 pixels above the caller's origin at the x given, carrying the caller's
// attack times the double-attack multiplier, flying in the direction and at the speed given, and drawn as
// long as it travels in one step.
#include "game/NebulaCode.h"

NEBULA_VARIABLE(y);
NEBULA_VARIABLE(atk);
NEBULA_VARIABLE(attack);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(speed);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(sprite_height);

// scr_player_shoot(x, direction, speed), in the ship (or whatever fires for it): no result.
void qsl_Script_scr_player_shoot(CInstance* self, CInstance* other, RValue&, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const double bullet = InstanceCreate(self, other, args.Real(0), Get(self, var::y).Real() - 8, obj_bullet);
    const Value direction = Value::Copy(args[1]);
    const Value speed = Value::Copy(args[2]);
    frame.line = 2;
    // The bullet's Create has run inside instance_create and could not see these.
    With(self, other, bullet, [&](CInstance* b, CInstance* ship) {
        Set(b, var::atk, Get(ship, var::atk).Real() * GetGlobal(var::attack).Real());
        Set(b, var::direction, direction);
        Set(b, var::image_angle, Get(b, var::direction).Real() - 90);  // the sprite points up at angle 0
        Set(b, var::speed, speed);
        Set(b, var::image_yscale, Get(b, var::speed).Real() / Get(b, var::sprite_height).Real());
    });
}
