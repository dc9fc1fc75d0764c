// One firing attempt of the ship, run in its End Step while fire is held: the rate of fire, and the volley of
// the running fire pattern (global.powerup) from the ship's nose, doubled by the clone's shots from the point
// mirrored about the room's vertical centre line while global.clone is set. Directions are degrees (90
// straight up), speeds pixels per step; every random range is drawn anew for each shot, its direction first.
#include "game/NebulaCode.h"

NEBULA_FUNCTION(scr_player_shoot);
NEBULA_FUNCTION(lengthdir_x);
NEBULA_FUNCTION(random_range);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(rof);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(sprite_width);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(room_width);
NEBULA_VARIABLE(powerup);
NEBULA_VARIABLE(clone);
NEBULA_VARIABLE(rotation);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(turn);

namespace {

using namespace nebula;

class Volley {
  public:
    Volley(CInstance* self, CInstance* other) : self_(self), other_(other) {}

    double Range(double low, double high) const {
        return CallValue(self_, other_, fn::random_range, {low, high}).Real();
    }
    void Shoot(double x, double direction, double speed) const {
        Call(self_, other_, fn::scr_player_shoot, {x, direction, speed});
    }
    double Read(const Variable& v) const { return Get(self_, v).Real(); }
    void Write(const Variable& v, double value) const { Set(self_, v, value); }

  private:
    CInstance* self_;
    CInstance* other_;
};

// The shotgun patterns: n shots for k from first by step, each direction sign * a + rr(10k - w, 10k + w)
// mirrored for the clone, at a speed in [low, high].
void Shotgun(const Volley& v, double xs, double a, double first, double step, int n, double w, double low, double high,
             double sign) {
    for (int i = 0; i < n; ++i) {
        const double k = first + step * i;
        const double d = v.Range(10 * k - w, 10 * k + w);
        const double s = v.Range(low, high);
        v.Shoot(xs, sign > 0 ? a + d : d - a, s);
    }
}

// The shots of one side (the ship's, or the clone's mirrored ones) of pattern p.
void Side(const Volley& v, int p, double xs, double a, bool clone) {
    const double sign = clone ? -1 : 1;
    switch (p) {
        case 0: {
            const double d = v.Range(85, 95);
            const double s = v.Range(22.5, 27.5);
            v.Shoot(xs, clone ? d - a : a + d, s);
            break;
        }
        case 1:
            Shotgun(v, xs, a, 8, 1, 3, 5, 25, 30, sign);
            break;
        case 2:
            Shotgun(v, xs, a, 8, 0.5, 5, 2.5, 27.5, 32.5, sign);
            break;
        case 3:  // the clone's rotating shots keep the ship's angles
            for (int i = 0; i < 8; ++i) v.Shoot(xs, 45 * i + v.Read(var::rotation), v.Range(35, 40));
            break;
        case 4:  // not turned with the ship
            for (int i = 0; i < 7; ++i) {
                const double k = 7.5 + 0.5 * i;
                const double d = v.Range(10 * k - 5, 10 * k + 5);
                v.Shoot(xs, d, v.Range(30, 35));
            }
            break;
        case 5:
            for (int i = 0; i < 5; ++i) {
                const double d = v.Read(var::dir) + v.Range(-2.5, 2.5);
                v.Shoot(xs, d, v.Range(30, 35));
            }
            break;
        case 6:  // the clone's insanity shots turn the other way
            for (int i = 0; i < 16; ++i) {
                const double d = clone ? 22.5 * i - v.Read(var::rotation) : 22.5 * i + v.Read(var::rotation);
                v.Shoot(xs, d, v.Range(35, 45));
            }
            break;
        case 8:
            for (int i = 0; i < 8; ++i) {
                const double left = 105 + v.Range(-10, 10);
                v.Shoot(xs, left, v.Range(35, 45));
                const double right = 75 + v.Range(-10, 10);
                v.Shoot(xs, right, v.Range(35, 45));
            }
            break;
        default:
            break;
    }
}

// The pattern global.powerup names (the engine's equality), -1 for 7 or any other value.
int Pattern() {
    const double p = GetGlobal(var::powerup).Real();
    for (const int n : {0, 1, 2, 3, 4, 5, 6, 8}) {
        if (Equal(p, n)) return n;
    }
    return -1;
}

}  // namespace

void qsl_Script_scr_player_check_powerup(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    StackTraceFrame frame(__func__);
    const Volley v(self, other);
    frame.line = 1;
    if (Less(v.Read(var::timer), v.Read(var::rof))) {
        v.Write(var::timer, v.Read(var::timer) + 1);
        return;
    }
    frame.line = 5;
    const double a = v.Read(var::image_angle);
    const double xs =
        v.Read(var::x) +
        CallValue(self, other, fn::lengthdir_x, {v.Read(var::sprite_width) * 0.5, a + 90}).Real();  // the nose
    const double xm = v.Read(var::room_width) - xs;
    const int p = Pattern();
    frame.line = 9;
    // What the pattern moves once per volley, before its shots.
    if (p == 3) v.Write(var::rotation, v.Read(var::rotation) + 10);
    if (p == 6) v.Write(var::rotation, v.Read(var::rotation) + 7.5);
    if (p == 5) {
        if (Greater(v.Read(var::dir), 90)) {
            v.Write(var::turn, v.Read(var::turn) - 3);
        } else if (Less(v.Read(var::dir), 90)) {
            v.Write(var::turn, v.Read(var::turn) + 3);
        }
        v.Write(var::dir, v.Read(var::dir) + v.Read(var::turn));
    }
    frame.line = 20;
    Side(v, p, xs, a, false);
    if (GetGlobal(var::clone).IsTrue()) Side(v, p, xm, a, true);
    frame.line = 80;
    v.Write(var::timer, 0);
}
