// movement_model.py's records, read once per process: the starts of the set-up table and of the trajectories
// with the values the model reckons for them, and the movement scene's enemies with their positions. Also
// the variables those records name, by name, as the game's code declares them (level is global.level,
// alarm1 is alarm[1]). Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/NebulaCode.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_VARIABLE(level);
NEBULA_VARIABLE(alarm);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(hspeed);
NEBULA_VARIABLE(vspeed);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(path_index);
NEBULA_VARIABLE(path_speed);
NEBULA_VARIABLE(path_position);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(hp);
NEBULA_VARIABLE(move);
NEBULA_VARIABLE(moveback_start);
NEBULA_VARIABLE(number);
NEBULA_VARIABLE(stage);
NEBULA_VARIABLE(pth_index);
NEBULA_VARIABLE(xspd);
NEBULA_VARIABLE(yspd);
NEBULA_VARIABLE(yacc);
NEBULA_VARIABLE(spd);
NEBULA_VARIABLE(acc);
NEBULA_VARIABLE(timer);
NEBULA_VARIABLE(timer_mov);
NEBULA_VARIABLE(timerpoint);
NEBULA_VARIABLE(xpoint);
NEBULA_VARIABLE(ypoint);
NEBULA_VARIABLE(h_timer);
NEBULA_VARIABLE(v_timer);
NEBULA_VARIABLE(dist_timer);
NEBULA_VARIABLE(dir);
NEBULA_VARIABLE(dist);
NEBULA_VARIABLE(dist_spd);
NEBULA_VARIABLE(rotate);
NEBULA_VARIABLE(delay);
NEBULA_VARIABLE(on_path);
NEBULA_VARIABLE(alone);
NEBULA_VARIABLE(hspd);
NEBULA_VARIABLE(xpos);
NEBULA_VARIABLE(y_spd);
NEBULA_VARIABLE(y_acc);
NEBULA_VARIABLE(x_spd);
NEBULA_VARIABLE(x_acc);
NEBULA_VARIABLE(start);
NEBULA_VARIABLE(timer_bomb);
NEBULA_VARIABLE(hue);

namespace movementtest {

// A start of the model: obj_enemy_1 at (x, y), the creator's values, an optional earlier set-up, the values
// put after the set-up, the ship and the body of boss 3 it needs, and the values of vars (after x, y,
// image_angle and image_index) at each frame the model gives.
struct Case {
    std::string name;
    double pattern = 0, x = 0, y = 0;
    std::vector<std::pair<std::string, double>> pre, post;
    std::optional<double> first;
    bool player = false;
    double px = 0, py = 0;
    bool body = false;
    double bx = 0, by = 0, bstage = 0;
    int32_t bodyGone = -1;
    std::vector<std::string> vars;
    std::map<int32_t, std::vector<double>> at;
};
struct SceneEnemy {
    std::string name;
    double pattern = 0, x = 0, y = 0;
    std::map<int32_t, std::pair<double, double>> at;
};
struct Records {
    std::vector<Case> cases;
    std::vector<SceneEnemy> scene;
    double shipX = 0, shipY = 0;
    bool ok = false;
};

inline double Number(const std::string& word) { return std::strtod(word.c_str(), nullptr); }

inline const Records& Model() {
    static Records r;
    if (r.ok) return r;
    const RunResult run = RunProgram(support::Python(), support::SourceDir() + "/tests/game/enemies/movement_model.py");
    EXPECT_EQ(run.code, 0) << run.out;
    std::map<std::string, size_t> byName, sceneByName;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.size() < 2) continue;
        const std::string& kind = w[0];
        if (kind == "scene_player") {
            r.shipX = Number(w[1]);
            r.shipY = Number(w[2]);
            continue;
        }
        if (kind == "scene") {
            sceneByName[w[1]] = r.scene.size();
            r.scene.push_back({w[1], Number(w[2]), Number(w[3]), Number(w[4]), {}});
            continue;
        }
        if (kind == "scene_at") {
            const auto it = sceneByName.find(w[1]);
            if (it != sceneByName.end() && w.size() >= 5)
                r.scene[it->second].at[static_cast<int32_t>(Number(w[2]))] = {Number(w[3]), Number(w[4])};
            continue;
        }
        if (kind == "case") {
            byName[w[1]] = r.cases.size();
            Case c;
            c.name = w[1];
            c.pattern = Number(w[2]);
            c.x = Number(w[3]);
            c.y = Number(w[4]);
            r.cases.push_back(c);
            continue;
        }
        const auto found = byName.find(w[1]);
        if (found == byName.end()) continue;
        Case& c = r.cases[found->second];
        if (kind == "pre" || kind == "post") {
            auto& list = kind == "pre" ? c.pre : c.post;
            for (size_t i = 2; i + 1 < w.size(); i += 2) list.emplace_back(w[i], Number(w[i + 1]));
        } else if (kind == "first") {
            c.first = Number(w[2]);
        } else if (kind == "player") {
            c.player = true;
            c.px = Number(w[2]);
            c.py = Number(w[3]);
        } else if (kind == "body") {
            c.body = true;
            c.bx = Number(w[2]);
            c.by = Number(w[3]);
            c.bstage = Number(w[4]);
            c.bodyGone = static_cast<int32_t>(Number(w[5]));
        } else if (kind == "vars") {
            c.vars.assign(w.begin() + 2, w.end());
        } else if (kind == "at") {
            std::vector<double>& v = c.at[static_cast<int32_t>(Number(w[2]))];
            for (size_t i = 3; i < w.size(); ++i) v.push_back(Number(w[i]));
        }
    }
    r.ok = !r.cases.empty() && !r.scene.empty();
    return r;
}

inline const Case* FindCase(const std::string& name) {
    for (const Case& c : Model().cases) {
        if (c.name == name) return &c;
    }
    ADD_FAILURE() << "no model case " << name;
    return nullptr;
}

// The instance variable a record names; null for the two names that are no plain instance variable (level,
// alarm1) and for a name this table lacks.
inline const nebula::Variable* Named(const std::string& name) {
    static const std::map<std::string, const nebula::Variable*> kTable = {
        {"x", &var::x},
        {"y", &var::y},
        {"hspeed", &var::hspeed},
        {"vspeed", &var::vspeed},
        {"image_angle", &var::image_angle},
        {"image_index", &var::image_index},
        {"path_index", &var::path_index},
        {"path_speed", &var::path_speed},
        {"scale", &var::scale},
        {"hp", &var::hp},
        {"move", &var::move},
        {"moveback_start", &var::moveback_start},
        {"number", &var::number},
        {"stage", &var::stage},
        {"pth_index", &var::pth_index},
        {"xspd", &var::xspd},
        {"yspd", &var::yspd},
        {"yacc", &var::yacc},
        {"spd", &var::spd},
        {"acc", &var::acc},
        {"timer", &var::timer},
        {"timer_mov", &var::timer_mov},
        {"timerpoint", &var::timerpoint},
        {"xpoint", &var::xpoint},
        {"ypoint", &var::ypoint},
        {"h_timer", &var::h_timer},
        {"v_timer", &var::v_timer},
        {"dist_timer", &var::dist_timer},
        {"dir", &var::dir},
        {"dist", &var::dist},
        {"dist_spd", &var::dist_spd},
        {"rotate", &var::rotate},
        {"delay", &var::delay},
        {"on_path", &var::on_path},
        {"alone", &var::alone},
        {"hspd", &var::hspd},
        {"xpos", &var::xpos},
        {"y_spd", &var::y_spd},
        {"y_acc", &var::y_acc},
        {"x_spd", &var::x_spd},
        {"x_acc", &var::x_acc},
        {"start", &var::start},
        {"timer_bomb", &var::timer_bomb},
        {"hue", &var::hue},
    };
    const auto it = kTable.find(name);
    return it == kTable.end() ? nullptr : it->second;
}

// The value of a record's name on the instance.
inline double Read(CInstance* self, const std::string& name) {
    if (name == "alarm1") return nebula::Get(self, var::alarm, 1).Real();
    const nebula::Variable* v = Named(name);
    EXPECT_NE(v, nullptr) << name;
    return v == nullptr ? 0 : nebula::Get(self, *v).Real();
}
// Sets a record's name (level: global.level) on the instance.
inline void Write(CInstance* self, const std::string& name, double value) {
    if (name == "level") {
        nebula::SetGlobal(var::level, value);
        return;
    }
    const nebula::Variable* v = Named(name);
    EXPECT_NE(v, nullptr) << name;
    if (v != nullptr) nebula::Set(self, *v, value);
}

}  // namespace movementtest
