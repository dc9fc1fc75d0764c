// The HTTP client tests' fixture: an engine booted by the program's start-up
// (which installs the client behind the built-ins and its poll into the async
// pass) with one empty room, and frames stepped until requests are delivered.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "HttpClientRecorder.h"
#include "support/HttpLoopback.h"
#include "support/MiniWorld.h"

namespace httptest {

class HttpWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Outcomes.clear();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        assetwriter::AssetWriter w;
        w.AddRoom(miniworld::EmptyRoom());
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
    }
    void TearDown() override { world_.Stop(); }

    // Frames until done() holds; false after 20 seconds.
    bool FramesUntil(const std::function<bool()>& done) {
        return support::StepUntil([this] { world_.Frames(1); }, done);
    }
    const Outcome& Delivered(int32_t id) {
        EXPECT_TRUE(FramesUntil([id] { return g_Outcomes[id].done; })) << "request " << id << " was not delivered";
        return g_Outcomes[id];
    }
    static const HTTP_REQ_CONTEXT* Listed(int32_t id) { return AsyncRequests_Find(id); }
    static int32_t StateOf(int32_t id) { return Listed(id) != nullptr ? Listed(id)->state : -1; }

    miniworld::MiniWorld world_;
};

}  // namespace httptest
