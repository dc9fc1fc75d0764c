// A boss put in the play room as its stage's creator puts it, for the boss tests (put_boss): global.level set
// to the boss's level, and each part created at its position, its Create run, then the fields its creator
// gives it in the with-block that follows. Nothing is stepped after that: the parts stand one step before
// their Alarm 0, so the next frame runs their set-up and then their first Step. The room is the test's to
// make ready: rm_level_mode emptied of what the mode's controller made there, so that no stage script runs
// (BossWorld.h does it for the tests on the recording device; the drawing tests do it themselves).
//
//     bosstest::World world;
//     ASSERT_TRUE(world.Start());
//     const std::vector<double> ids = bosstest::PutBoss(5, bosstest::Boss1());
//     world.Frames(1);  // Alarm 0: the set-up, then the first Step
//
// The parts of bosses 1 and 3 are here as their stages make them; a later boss lists its own parts the same
// way. Also a ship (enemyscene::CreateShip: flown in, still, a defence nothing gets through). On the game
// kit alone, so that the drawing tests on the real gl device use it too. The variables it names (scale,
// first, rainbow, hue from ../enemies/EnemyScene.h; number, level, room_width here) are the test file's too:
// it declares no second reference of the same name.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "../enemies/EnemyScene.h"
#include "game/NebulaCode.h"

NEBULA_VARIABLE(number);
NEBULA_VARIABLE(level);
NEBULA_VARIABLE(room_width);

namespace bosstest {

// One value the creator sets on a part after its Create.
struct Field {
    const nebula::Variable* var;
    double value;
};
// A part: its object, where it is made, and what its creator sets on it.
struct Part {
    int32_t object;
    double x, y;
    std::vector<Field> fields;
};

inline double RoomWidth() { return nebula::Get(nullptr, var::room_width).Real(); }

// Boss 1 of level 5: at (room_width / 2, -64) with scale 4, first 1, rainbow 0, hue 8.
inline std::vector<Part> Boss1() {
    return {{nebula::obj_boss_1,
             RoomWidth() / 2,
             -64,
             {{&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 8}}}};
}

// Boss 3 of level 15: the body at (room_width / 2, -240) with scale 4, first 1, rainbow 1, hue 0, then its
// eight heads at the same point, numbered 2 to 9, with scale 1, first 1, rainbow 0.
inline std::vector<Part> Boss3() {
    const double x = RoomWidth() / 2, y = -240;
    std::vector<Part> parts = {
        {nebula::obj_boss_3, x, y, {{&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 1}, {&var::hue, 0}}}};
    for (int n = 2; n <= 9; ++n) {
        parts.push_back(
            {nebula::obj_boss_3_head,
             x,
             y,
             {{&var::number, static_cast<double>(n)}, {&var::scale, 1}, {&var::first, 1}, {&var::rainbow, 0}}});
    }
    return parts;
}

// global.level = level, then the parts made in order, each given its fields right after its Create: their
// ids in that order (-1 for a part that was not made).
inline std::vector<double> PutBoss(double level, const std::vector<Part>& parts) {
    nebula::SetGlobal(var::level, level);
    std::vector<double> ids;
    for (const Part& part : parts) {
        const double id = nebula::InstanceCreate(nullptr, nullptr, part.x, part.y, part.object);
        nebula::With(nullptr, nullptr, id, [&](CInstance* self, CInstance*) {
            for (const Field& f : part.fields) nebula::Set(self, *f.var, f.value);
        });
        ids.push_back(id);
    }
    return ids;
}

// The ship at (x, y): still, with a defence nothing gets through; null when it was not made.
inline CInstance* Ship(double x, double y) { return nebula::FindInstance(enemyscene::CreateShip(x, y)); }

}  // namespace bosstest
