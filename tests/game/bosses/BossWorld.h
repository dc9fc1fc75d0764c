// The game booted for the boss tests on the recording device (../NebulaTest.h), in rm_level_mode emptied of
// what the mode's controller made there, ready for PutBoss (PutBoss.h); and the values of a boss's python
// model, by name.
// One world at a time per process, main thread only.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../NebulaTest.h"
#include "PutBoss.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

NEBULA_FUNCTION(room_goto);

namespace bosstest {

// A boss model's values by name: the lines "<name> <value> ..." that the python script of that name in this
// folder prints, run once; an empty map when it could not run.
inline const std::map<std::string, std::vector<double>>& ModelValues(const std::string& script) {
    static std::map<std::string, std::map<std::string, std::vector<double>>> runs;
    std::map<std::string, std::vector<double>>& values = runs[script];
    if (!values.empty()) return values;
    const RunResult run = RunProgram(support::Python(), support::SourceDir() + "/tests/game/bosses/" + script);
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
// One list of them; empty (and a failure) when the model has no such name.
inline std::vector<double> ModelValue(const std::string& script, const std::string& name) {
    const auto& all = ModelValues(script);
    const auto it = all.find(name);
    EXPECT_NE(it, all.end()) << name;
    return it == all.end() ? std::vector<double>{} : it->second;
}

// The game booted for the boss tests, in rm_level_mode emptied.
class World {
  public:
    nebulatest::Game& game() { return game_; }

    // Boots (with what was set on game() before: recorders, a seed from the fake clock), enters the play
    // room and empties it; the random generator seeded with seed.
    ::testing::AssertionResult Start(double seed = 109) {
        if (!game_.Start()) return ::testing::AssertionFailure() << nebulatest::Game::Log();
        nebula::Call(nullptr, nullptr, fn::room_goto, {nebula::rm_level_mode});
        game_.Frames(1);
        if (nebulatest::Game::Room() != nebula::rm_level_mode)
            return ::testing::AssertionFailure() << "not in the play room";
        Clear();
        nebula::Call(nullptr, nullptr, fn::random_set_seed, {seed});
        return ::testing::AssertionSuccess();
    }
    // The room emptied again (what the last case left), one frame run for the destroys.
    void Clear() {
        enemyscene::ClearRoom();
        game_.Frames(1);
    }
    int32_t Frames(int32_t n) { return game_.Frames(n); }

  private:
    nebulatest::Game game_;
};

}  // namespace bosstest
