// The sandbox of SandboxFixture.h with the engine booted in it the way the
// program boots it (support/MiniWorld.h), over a game whose project name is
// "proj": files the game writes land in `save` (<data>/proj), files it reads
// come from there or from the game folder. Every report is captured (fatal
// ones prefixed "FATAL "), and built-ins are called by name through the call
// bridge (Files/Function/FunctionTestSupport.h).
#pragma once

#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Code/Code_Error.h"
#include "Files/IO/Win32/SandboxFixture.h"
#include "support/MiniWorld.h"

class BootedSandbox : public SandboxTest {
  protected:
    void SetUp() override {
        SandboxTest::SetUp();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        Reports().clear();
    }
    void TearDown() override {
        world.Stop();
        Error_SetReportSink(nullptr);
        SandboxTest::TearDown();
    }

    // One empty room, no objects.
    static assetwriter::AssetWriter OneRoom() {
        assetwriter::AssetWriter w;
        w.AddRoom(miniworld::EmptyRoom());
        return w;
    }
    // Starts w to its first room with the project name "proj"; the reports
    // from then on go to Reports().
    void Start(assetwriter::AssetWriter w = OneRoom()) {
        w.header().projectName = "proj";
        ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
        Error_SetReportSink([](const char* text, bool fatal) {
            Reports().push_back(std::string(fatal ? "FATAL " : "") + (text != nullptr ? text : ""));
        });
    }
    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }

    miniworld::MiniWorld world;
};
