// A game booted through the program's start-up with a save area of its own,
// for the tests of the OS back ends on either System back end.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace servicestest {

constexpr const char* kProject = "ServicesTest";

class ServicesWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.header().projectName = kProject;
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        saveFolder_ = area_.root() + "/" + kProject;
        ASSERT_EQ(std::system(("mkdir -p '" + saveFolder_ + "'").c_str()), 0);
    }
    void TearDown() override { world_.Stop(); }
    // A file of the given name in the save area; its path.
    std::string SaveFile(const std::string& name) {
        const std::string path = saveFolder_ + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "w");
        if (f != nullptr) std::fclose(f);
        return path;
    }
    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
    std::string saveFolder_;
};

}  // namespace servicestest
