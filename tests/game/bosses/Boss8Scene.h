// The final boss as hardcore stage 10 puts it (created at (512, 1248) with scale 4, first 1, rainbow 0, hue 0,
// at global.level 0, through PutBoss.h), and the boss put straight into a stage with the state a test gives
// it after its set-up, on the game kit alone so that the drawing tests use it too.
// Main thread only.
#pragma once

#include <vector>

#include "PutBoss.h"
#include "game/NebulaCode.h"

NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);

namespace bosstest {

inline std::vector<Part> Boss8() {
    return {{nebula::obj_boss_8, 512, 768 + 480, {{&var::scale, 4}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 0}}}};
}

// One value of a state, set in the order given; the motion values through their setters.
struct Setting {
    const nebula::Variable* var;
    double value;
};

// The boss put, and after its set-up frame given settings (x and y first, as the model sets them) with its
// alarm 1 cleared: null when it was not made. run(1) runs one frame.
template <class Run>
CInstance* PutBoss8InState(Run&& run, const std::vector<Setting>& settings) {
    const std::vector<double> ids = PutBoss(0, Boss8());
    CInstance* boss = ids.size() == 1 ? nebula::FindInstance(ids[0]) : nullptr;
    if (boss == nullptr) return nullptr;
    run(1);
    boss->SetAlarm(1, -1);
    for (const Setting& s : settings) nebula::Set(boss, *s.var, s.value);
    return boss;
}

}  // namespace bosstest
