// The mode enemies' weapon (mode_enemy_weapons.h).
#include "game/player_and_modes/mode_enemy_weapons.h"

// Turns the firing instance's weapon value, which doubles as the object index to create, into
// shots at that instance's position, each created first and then given its motion through With, so
// the values set here replace those from its Create event.
NEBULA_FUNCTION(random_range);
NEBULA_FUNCTION(point_direction);
NEBULA_VARIABLE(weapon);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(direction);
NEBULA_VARIABLE(speed);

namespace nebula::player {

void FireModeWeapon(CInstance* self, CInstance* other) {
    const double weapon = Get(self, var::weapon).Real(), x = Get(self, var::x).Real(), y = Get(self, var::y).Real();
    if (Equal(weapon, obj_bomb)) {
        // Thrown towards the ship's column, to fall under its own gravity.
        const double id = InstanceCreate(self, other, x, y, obj_bomb);
        With(self, other, id, [](CInstance* s, CInstance*) {
            // The gap is covered in 48 steps at constant speed: a ship 96 pixels to the right
            // gives 2 pixels a step, one to the left a negative speed.
            Set(s, var::hspeed, (GetTarget(obj_player, var::x).Real() - Get(s, var::x).Real()) / 48);
        });
    } else if (Equal(weapon, obj_enemyweapon_1)) {
        // Stops at 340, since a shot at 360 would fly on top of the one at 0.
        for (double d = 0; d < 360; d += 20) {  // a ring of 18
            const double id = InstanceCreate(self, other, x, y, obj_enemyweapon_1);
            With(self, other, id, [d](CInstance* s, CInstance*) {
                Set(s, var::direction, d);
                Set(s, var::speed, 16);
            });
        }
    } else if (Equal(weapon, obj_boss_6_bomb)) {
        // Aimed at the ship, give or take 15 degrees.
        const double id = InstanceCreate(self, other, x, y, obj_boss_6_bomb);
        With(self, other, id, [](CInstance* s, CInstance* o) {
            const double aim = CallValue(s, o, fn::point_direction,
                                         {Get(s, var::x), Get(s, var::y), GetTarget(obj_player, var::x),
                                          GetTarget(obj_player, var::y)})
                                   .Real();
            Set(s, var::direction, aim + CallValue(s, o, fn::random_range, {-15, 15}).Real());
            Set(s, var::speed, 20);
        });
    }
}

}  // namespace nebula::player
