// Start-up's wiring of the OS back ends, in a boot of the program's start-up
// on the test back ends: the message box behind ShowMessage (unless a hook
// was set first), the openers reaped once a frame in the asynchronous pass,
// and the device's back-buffer size as the back ends report it, when the
// device is made and after a reset.
#include <gtest/gtest.h>

#include "FunctionTestSupport.h"
#include "Files/Base/IniFile.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Platform/System/test/SystemFake.h"
#include "Platform/Window/test/WindowFake.h"
#include "support/MiniWorld.h"
#include "support/TempSaveArea.h"

namespace {

using fntest::Call;
using valuetest::Real;

assetwriter::AssetWriter Game() {
    assetwriter::AssetWriter w;
    w.header().projectName = "StartupWiring";
    w.header().windowWidth = 800;
    w.header().windowHeight = 600;
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

class StartupWiring : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        IniFile_SetDialogHooks(nullptr, nullptr);
    }
    void TearDown() override {
        world_.Stop();
        IniFile_SetDialogHooks(nullptr, nullptr);
    }
    support::TempSaveArea area_;
    miniworld::MiniWorld world_;
};

int g_Shown = 0;
int OwnBox(const char*) {
    ++g_Shown;
    return 7;
}

TEST_F(StartupWiring, ShowMessageOpensTheWindowLayersBoxUnlessAHookWasSetFirst) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    WindowFake_Calls().clear();
    EXPECT_EQ(ShowMessage("the message"), 1);
    ASSERT_EQ(WindowFake_Calls().size(), 1u);
    EXPECT_EQ(WindowFake_Calls()[0].kind, WindowFakeCall::kMessageBox);
    EXPECT_EQ(WindowFake_Calls()[0].text, "the message");
    world_.Stop();

    IniFile_SetDialogHooks(nullptr, OwnBox);
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    WindowFake_Calls().clear();
    EXPECT_EQ(ShowMessage("mine"), 7);
    EXPECT_EQ(g_Shown, 1);
    EXPECT_TRUE(WindowFake_Calls().empty());
}

TEST_F(StartupWiring, TheEndedOpenersAreReapedOnceAFrame) {
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    const int before = SystemFake_ReapCount();
    EXPECT_EQ(world_.Frames(5), 5);
    EXPECT_EQ(SystemFake_ReapCount() - before, 5);
}

TEST_F(StartupWiring, TheDeviceReportsItsBackBufferWhenMadeAndAfterAReset) {
    ASSERT_TRUE(world_.Boot());
    EXPECT_EQ(Platform_GetBackBufferWidth(), 640);
    EXPECT_EQ(Platform_GetBackBufferHeight(), 480);
    ASSERT_TRUE(world_.Start(Game())) << miniworld::g_Log;
    EXPECT_EQ(Platform_GetBackBufferWidth(), 800);
    EXPECT_EQ(Platform_GetBackBufferHeight(), 600);
    Call("window_set_size", {Real(1024), Real(700)}).Free();
    Call("display_reset", {Real(0), Real(0)}).Free();
    world_.Frames(1);
    ASSERT_EQ(GR_DeviceState().backWidth, 1024);
    EXPECT_EQ(Platform_GetBackBufferWidth(), 1024);
    EXPECT_EQ(Platform_GetBackBufferHeight(), 700);
    // The next start-up begins from the default again.
    world_.Stop();
    ASSERT_TRUE(world_.Boot());
    EXPECT_EQ(Platform_GetBackBufferWidth(), 640);
}

}  // namespace
