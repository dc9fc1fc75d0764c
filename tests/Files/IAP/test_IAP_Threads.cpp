// Store replies posted from other threads while the main thread's frames
// drain them: from threads of the test's own, and from the local store
// service's thread answering the bridge's hooks. Run under ThreadSanitizer
// too.
#include <atomic>

#include "IAPTestSupport.h"

namespace {

using namespace iaptest;

// The events' product texts "<thread>.<n>", in the order seen, by thread.
std::map<std::string, std::vector<int>> ByThread() {
    std::map<std::string, std::vector<int>> out;
    for (const StoreEvent& e : g_Events) {
        const std::string p = e.map.Text("product");
        const size_t dot = p.find('.');
        if (dot == std::string::npos) continue;
        out[p.substr(0, dot)].push_back(std::stoi(p.substr(dot + 1)));
    }
    return out;
}

TEST(IAPThreads, RepliesPostedFromManyThreadsArriveOnceEachInTheOrderEachThreadPostedThem) {
    IAPWorld w;
    ASSERT_TRUE(w.Start(false)) << miniworld::g_Log;
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &go] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                const std::string json = R"({"productId": "t)" + std::to_string(t) + "." + std::to_string(i) + "\"}";
                IAP_PostReply(1, json.c_str());
                if (i % 50 == 0) IAP_PostStoreReply(0);
            }
        });
    }
    go = true;
    // Frames drain while the threads post.
    for (int frame = 0; frame < 100000 && g_Events.size() < size_t(kThreads) * (kEach + kEach / 50); ++frame)
        w.world.Frames(1);
    for (std::thread& t : threads) t.join();
    w.world.Frames(1);
    ASSERT_EQ(g_Events.size(), size_t(kThreads) * (kEach + kEach / 50));
    const auto seen = ByThread();
    ASSERT_EQ(seen.size(), size_t(kThreads));
    for (const auto& [thread, numbers] : seen) {
        ASSERT_EQ(numbers.size(), size_t(kEach)) << thread;
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(numbers[i], i) << thread;
    }
    EXPECT_EQ(IAP_ProductCount(), kThreads * kEach);
    EXPECT_EQ(IAP_HeldJsonCount(), 0u);
}

TEST(IAPThreads, TheServicesThreadAnswersWhileTheFramesDrain) {
    IAPWorld w;
    w.Catalogue(kCatalogue);
    ASSERT_TRUE(w.Start()) << miniworld::g_Log;
    RValue r = Call("iap_activate", {Real(ProductList({{Str("coins")}, {Str("ship")}}))});
    r.Free();
    w.FramesUntilStatusLeaves(0);
    ASSERT_EQ(IAP_Status(), 1);
    ASSERT_TRUE(IAPStore_IsBound());
    g_Events.clear();
    // The hooks straight, as a store that takes several requests at once.
    constexpr int kRequests = 200;
    for (int i = 0; i < kRequests; ++i) {
        IAPStore_RequestProduct(i % 2 == 0 ? "coins" : "ship");
        if (i % 20 == 0) w.world.Frames(1);
    }
    IAPStore_Purchase("coins", "threaded", 0);
    for (int frame = 0; frame < 100000 && g_Events.size() < kRequests + 1; ++frame) {
        if (IAP_PendingReplies() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        w.world.Frames(1);
    }
    ASSERT_EQ(g_Events.size(), size_t(kRequests) + 1);
    for (int i = 0; i < kRequests; ++i) {
        EXPECT_EQ(g_Events[i].map.Text("product"), i % 2 == 0 ? "coins" : "ship") << i;
    }
    EXPECT_EQ(g_Events.back().map.Real("type"), 2);
    EXPECT_EQ(g_Events.back().map.Real("response"), 0);
    ASSERT_NE(IAP_Product(0), nullptr);
    EXPECT_TRUE(IAP_Product(0)->verified);
    EXPECT_EQ(IAP_Product(0)->title.value_or(""), "Coin pouch");
    // The world's end stops the service while it may still be answering.
    IAPStore_RequestProduct("coins");
    IAPStore_Restore();
}

}  // namespace
