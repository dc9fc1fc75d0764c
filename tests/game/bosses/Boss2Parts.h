// Boss 2's nine parts as the level-10 stage makes them, for put_boss (PutBoss.h): the head at
// (room_width / 2, -64), then segment i (0 to 7) at (room_width / 2, -128 - 64 i), each with spd 2, scale 2,
// first 1, rainbow 0, hue 0. And boss2_model.py's values by name, run once over a copy of the game's linked
// block (the model reads the loop's path from it). Main thread only.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PutBoss.h"
#include "game/NebulaLink.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_VARIABLE(spd);

namespace boss2test {

inline std::vector<bosstest::Part> Boss2() {
    const double x = bosstest::RoomWidth() / 2;
    const std::vector<bosstest::Field> fields = {
        {&var::spd, 2}, {&var::scale, 2}, {&var::first, 1}, {&var::rainbow, 0}, {&var::hue, 0}};
    std::vector<bosstest::Part> parts = {{nebula::obj_boss_2, x, -64, fields}};
    for (int i = 0; i < 8; ++i) parts.push_back({nebula::obj_boss_2_segment, x, -128.0 - 64 * i, fields});
    return parts;
}

// The model's lines "<name> <value> ..." by name; empty when it could not run.
inline const std::map<std::string, std::vector<double>>& ModelValues() {
    static std::map<std::string, std::vector<double>> values;
    if (!values.empty()) return values;
    char path[] = "/tmp/boss2_block_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (fd < 0) return values;
    FILE* f = fdopen(fd, "wb");
    const bool written = fwrite(nebula::Block(), 1, nebula::BlockLength(), f) == nebula::BlockLength();
    fclose(f);
    EXPECT_TRUE(written);
    const RunResult run =
        RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/boss2_model.py " + path);
    unlink(path);
    EXPECT_EQ(run.code, 0) << run.out;
    if (run.code != 0) return values;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        std::vector<double>& v = values[name];
        while (words >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    }
    return values;
}
// One list; empty (and a failure) when the model has no such name.
inline std::vector<double> Model(const std::string& name) {
    const auto& all = ModelValues();
    const auto it = all.find(name);
    EXPECT_NE(it, all.end()) << name;
    return it == all.end() ? std::vector<double>{} : it->second;
}

}  // namespace boss2test
