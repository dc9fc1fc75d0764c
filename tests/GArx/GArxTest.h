// The panel bridge's tests: a fresh bridge copy with the fake SDK beside it,
// the fake's log cleared. Paths of the built libraries come from the build.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GArx/FakeArxLog.h"
#include "support/ArxBridgeFolder.h"

// The fake SDK build with all nine entry points (omit 0), or lacking the
// omit-th one in the SDK's order.
inline std::string FakeArxSdkBuild(int omit = 0) {
    return std::string(FAKE_ARX_DIR) +
           (omit == 0 ? "/fakearx_sdk.so" : "/fakearx_sdk_omit" + std::to_string(omit) + ".so");
}

class GArxTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(FakeArxSdkBuild()); }
    // Opens a fresh copy with fakeSdk beside it ("" for no SDK at all).
    void Open(const std::string& fakeSdk) {
        bridge_.reset();  // frees the SDK of an earlier copy before the log is cleared
        fakearx::Reset();
        folder_ = std::make_unique<support::ArxFolder>();
        ASSERT_TRUE(folder_->PutBridge(ARXBRIDGE_SO, fakeSdk.empty() ? nullptr : fakeSdk.c_str()));
        bridge_ = std::make_unique<support::ArxBridge>(folder_->Path("arxbridge.so"));
        ASSERT_TRUE(bridge_->ok()) << support::ArxBridge::Error();
    }
    void TearDown() override {
        bridge_.reset();
        folder_.reset();
    }
    const support::ArxExports& arx() const { return bridge_->api; }
    const support::ArxFolder& folder() const { return *folder_; }

  private:
    std::unique_ptr<support::ArxFolder> folder_;
    std::unique_ptr<support::ArxBridge> bridge_;
};
