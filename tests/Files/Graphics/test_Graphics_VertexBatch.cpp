// The vertex batcher on the recording device: when requests share a draw
// call, what each feed method asks of the device (locks, discards, ring
// wraps, pool reuse), the failures, and frozen-buffer draws.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "GraphicsFixture.h"

namespace {

char g_texA, g_texB;
DeviceTexture* const kTexA = reinterpret_cast<DeviceTexture*>(&g_texA);
DeviceTexture* const kTexB = reinterpret_cast<DeviceTexture*>(&g_texB);

// Reports are appended, so a test can search the whole text for several parts of a message; SetUp
// empties it. CatchFatal returns, which lets a test go on after a fatal report.
std::string g_fatal;
void CatchFatal(const char* text) { g_fatal += text; }

// Each test begins inside an open frame with an empty recording, so the calls it counts are its
// own and not those of start-up. Tests that need a fresh frame close this one and start another,
// and leave a frame open at the end.
class BatchTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        g_fatal.clear();
        ZZError_SetReportHandler(CatchFatal);
        Boot(320, 240);
        Start_Frame();
        Graphics_ClearRecording();
    }
    void TearDown() override {
        // The lookup and the report handler are global and point at functions of this file, so
        // they are taken out again before the next test.
        GR_Batch_SetVertexFormatLookup(nullptr);
        ZZError_SetReportHandler(nullptr);
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
    // count SVertexTex vertices whose x is marker + index.
    static void* Quad(int32_t kind, DeviceTexture* tex, int32_t count, float marker = 0) {
        // The stride of 24 must stay equal to the size of SVertexTex, or the writes below would
        // not match the memory handed out. A refused request returns null and writes nothing,
        // which the failure tests rely on.
        auto* v = static_cast<SVertexTex*>(GR_AllocVerts(kind, tex, 24, count));
        if (v)
            for (int32_t i = 0; i < count; ++i) v[i] = SVertexTex{marker + i, 1, 0, 0xFF00FF00u, 0, 0};
        return v;
    }
    static std::vector<GraphicsCall> Draws() { return Calls(GraphicsCall::kDraw); }
    static std::vector<float> Xs(const GraphicsCall& d) {
        std::vector<float> xs;
        // Reads the first float of each vertex. A recorded stride of 0 would never advance the
        // loop, hence the test on it; memcpy is used because the bytes need not be aligned for a
        // float.
        for (size_t at = 0; d.stride && at + 4 <= d.bytes.size(); at += d.stride) {
            float x;
            std::memcpy(&x, &d.bytes[at], 4);
            xs.push_back(x);
        }
        return xs;
    }
};

TEST_F(BatchTest, RequestsShareADrawCallOnlyWhenKindTextureFormatAndStatesAllow) {
    struct Case {
        const char* name;
        void (*scene)();
        size_t draws;
    };
    // Lists can be joined end to end, 6 + 6 vertices being simply four triangles. Strips and fans
    // cannot, since joining them would make extra triangles across the seam, so two of them need
    // two draws even with equal state.
    const Case cases[] = {
        {"one texture twice", [] { Quad(PR_TRIANGLELIST, kTexA, 6), Quad(PR_TRIANGLELIST, kTexA, 6); }, 1},
        {"a blend change between",
         [] {
             Quad(PR_TRIANGLELIST, kTexA, 6);
             GR_SetBlendMode(1);
             Quad(PR_TRIANGLELIST, kTexA, 6);
             // Put back so that the next case starts from blend mode 0.
             GR_SetBlendMode(0);
         },
         2},
        {"a state changed and changed back", [] {
             Quad(PR_TRIANGLELIST, kTexA, 6);
             // The mode is 0 again when the second request arrives. What counts is whether the
             // state differs at that moment, not whether it was set in between, so one draw is
             // enough.
             GR_SetBlendMode(1);
             GR_SetBlendMode(0);
             Quad(PR_TRIANGLELIST, kTexA, 6);
         }, 1},
        {"two textures", [] { Quad(PR_TRIANGLELIST, kTexA, 6), Quad(PR_TRIANGLELIST, kTexB, 6); }, 2},
        {"two strips", [] { Quad(PR_TRIANGLESTRIP, kTexA, 4), Quad(PR_TRIANGLESTRIP, kTexA, 4); }, 2},
        {"two fans", [] { Quad(PR_TRIANGLEFAN, nullptr, 4), Quad(PR_TRIANGLEFAN, nullptr, 4); }, 2},
        {"a list after a strip", [] { Quad(PR_TRIANGLESTRIP, kTexA, 4), Quad(PR_TRIANGLELIST, kTexA, 3); }, 2},
        {"two formats",
         [] {
             // Both requests have the same kind and no texture; their vertex sizes, 24 and 16
             // bytes, are the one difference that splits them.
             Quad(PR_TRIANGLELIST, nullptr, 3);
             GR_AllocVerts(PR_TRIANGLELIST, nullptr, 16, 3);
         },
         2},
    };
    for (int32_t method : {0, 1, 2}) {
        for (const Case& c : cases) {
            GR_Batch_SetMethod(method);
            Graphics_ClearRecording();
            c.scene();
            // The last batch stays open until something forces it out, so without this flush the
            // count would be one short.
            GraphicsFlush();
            EXPECT_EQ(Draws().size(), c.draws) << c.name << ", method " << method;
            End_Frame(false);
            Start_Frame();
        }
    }
}

TEST_F(BatchTest, OneDrawHoldsBothRequestsVerticesInOrderWithItsTexture) {
    Quad(PR_TRIANGLELIST, kTexA, 6, 0);
    Quad(PR_TRIANGLELIST, kTexA, 6, 100);
    GraphicsFlush();
    const auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].a, GPT_TRIANGLELIST);
    // The second number is a count of primitives, not vertices: 12 vertices make 4 triangles.
    EXPECT_EQ(d[0].b, 4u);
    EXPECT_EQ(d[0].texture, reinterpret_cast<uintptr_t>(kTexA));
    EXPECT_EQ(Xs(d[0]), (std::vector<float>{0, 1, 2, 3, 4, 5, 100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(GR_Batch_DrawCalls(), 1);
}

TEST_F(BatchTest, KindSevenDrawsAsAPointList) {
    GR_AllocVerts(7, nullptr, 16, 3);
    GraphicsFlush();
    const auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].a, GPT_POINTLIST);
    EXPECT_EQ(d[0].b, 3u);
}

TEST_F(BatchTest, AOneVertexLineListDrawsNothingAndTheNextBatchLeavesItOut) {
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        Graphics_ClearRecording();
        // One vertex makes no line, so this batch has nothing to draw. Its marker, 50, must not
        // turn up in the triangle that follows: the skipped vertex still has to be stepped over
        // when the next batch's start is set.
        Quad(PR_LINELIST, nullptr, 1, 50);
        Quad(PR_TRIANGLELIST, nullptr, 3, 7);
        GraphicsFlush();
        const auto d = Draws();
        ASSERT_EQ(d.size(), 1u) << "method " << method;
        EXPECT_EQ(d[0].a, GPT_TRIANGLELIST);
        EXPECT_EQ(Xs(d[0]), (std::vector<float>{7, 8, 9})) << "method " << method;
        EXPECT_FALSE(d[0].bad);
        End_Frame(false);
        Start_Frame();
    }
}

// The lookup is installed as a plain function and cannot capture anything, so the declaration made
// by the test reaches it through this global.
uint32_t g_decl = 0;
// Knows a single id, 3 with the id bit set, and answers false to others. The last check of the
// test below uses id 4 to show that such an answer gives null from GR_AllocVerts.
bool Lookup(uint32_t id, GR_VertexFormatInfo* out) {
    if (id != (kVertexFormatIdBit | 3)) return false;
    out->stride = 20;
    out->declaration = g_decl;
    return true;
}

TEST_F(BatchTest, FormatsDrawWithTheirFvfAndStrideOrTheirDeclaration) {
    // Three floats of position take 12 bytes and two of texture coordinates 8, so the stride that
    // Lookup reports has to be 20.
    const GraphicsVertexElement el[] = {{0, GDECL_FLOAT3, GDECLUSAGE_POSITION, 0},
                                        {12, GDECL_FLOAT2, GDECLUSAGE_TEXCOORD, 0}};
    g_decl = Graphics_CreateVertexDeclaration(el, 2);
    ASSERT_NE(g_decl, 0u);
    GR_Batch_SetVertexFormatLookup(Lookup);
    // A format can be a vertex size in bytes, an FVF code, or an id with the id bit. Size 24 and
    // code 0x142 lead to the same layout. An id draws with its declaration and an FVF of 0, the
    // others with an FVF and no declaration.
    struct Case {
        uint32_t format, fvf, declaration, stride;
    } cases[] = {{16, 0x42, 0, 16},  {24, 0x142, 0, 24}, {36, 0x152, 0, 36},
                 {0x142, 0x142, 0, 24}, {0x44, 0x44, 0, 20}, {kVertexFormatIdBit | 3, 0, g_decl, 20}};
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        for (const Case& c : cases) {
            Graphics_ClearRecording();
            ASSERT_NE(GR_AllocVerts(PR_TRIANGLELIST, nullptr, c.format, 3), nullptr) << c.format;
            GraphicsFlush();
            const auto d = Draws();
            ASSERT_EQ(d.size(), 1u);
            EXPECT_EQ(d[0].fvf, c.fvf) << std::hex << c.format << " method " << method;
            EXPECT_EQ(d[0].declaration, c.declaration) << std::hex << c.format;
            EXPECT_EQ(d[0].stride, c.stride) << std::hex << c.format;
            EXPECT_EQ(d[0].bytes.size(), 3u * c.stride);
        }
    }
    // An id the formats module does not know gives no memory.
    EXPECT_EQ(GR_AllocVerts(PR_TRIANGLELIST, nullptr, kVertexFormatIdBit | 4, 3), nullptr);
}

TEST_F(BatchTest, MethodZeroDoublesTheRingForABigRequestAndWrapsWithADiscard) {
    ASSERT_EQ(GR_Batch_GetMethod(), 0);
    Quad(PR_TRIANGLELIST, nullptr, 3);
    GraphicsFlush();
    EXPECT_EQ(GR_Batch_Info().singleCapacity, 294912u);
    // 294912 / 24 = 12288 vertices fit; one more doubles the buffer.
    ASSERT_NE(Quad(PR_POINTLIST, nullptr, 12289), nullptr);
    GraphicsFlush();
    EXPECT_EQ(GR_Batch_Info().singleCapacity, 589824u);
    // Growing replaces the ring: the smaller buffer must be gone, so one buffer with the new size
    // is all that lives.
    EXPECT_EQ(GraphicsFake_LiveVertexBuffers(), 1);
    EXPECT_EQ(GraphicsFake_LiveVertexBufferBytes(), 589824u);
    ASSERT_NE(Quad(PR_POINTLIST, nullptr, 12289 * 4), nullptr);  // 1179648 bytes: doubled twice more
    GraphicsFlush();
    // 49156 vertices of 24 bytes come to 1179744, just over twice 589824, so a single doubling
    // would not hold them and the ring ends at four times its size.
    EXPECT_EQ(GR_Batch_Info().singleCapacity, 2359296u);

    // Batches of 100000 bytes (alternating kinds, so each is its own) fill
    // the ring: the locks go on after each other without waiting until one
    // does not fit; that one starts again at 0, discarding.
    Graphics_ClearRecording();
    // The division and multiplication by 2 keep the count even, so a line list of this size uses
    // all its vertices.
    const int32_t n = 100000 / 16 / 2 * 2;  // 6250 vertices of 16 bytes
    for (int32_t i = 0; i < 30; ++i) {
        ASSERT_NE(GR_AllocVerts(i % 2 ? PR_LINELIST : PR_POINTLIST, nullptr, 16, n), nullptr);
        GraphicsFlush();
    }
    const auto locks = Calls(GraphicsCall::kLock);
    ASSERT_EQ(locks.size(), 30u);
    int wraps = 0;
    // Starts at 1 because each lock is judged against the one before it; where the first one falls
    // depends on the requests made earlier in the test.
    for (size_t i = 1; i < locks.size(); ++i) {
        if (locks[i].offset == 0) {
            ++wraps;
            EXPECT_EQ(locks[i].b, GLOCK_DISCARD);
            // The previous batch and the new one together must pass the end. For example, after a
            // batch at 2200000 the next would end at 2400000, beyond 2359296, so the wrap is due.
            EXPECT_GT(locks[i - 1].offset + n * 16 + n * 16, 2359296u) << "wrapped with room left";
        } else {
            EXPECT_EQ(locks[i].b, GLOCK_NOOVERWRITE);
            EXPECT_EQ(locks[i].offset, locks[i - 1].offset + n * 16);
        }
    }
    // Thirty batches need 3000000 bytes, more than the ring holds, so it must wrap. From offset 0
    // there is room for 23 batches, and too few remain after the first wrap to cause a second.
    EXPECT_EQ(wraps, 1);
    for (const GraphicsCall& d : Draws()) EXPECT_FALSE(d.bad);
}

TEST_F(BatchTest, MethodOneReusesABufferOnlyMoreThanFourFrameEndsAfterItsUse) {
    GR_Batch_SetMethod(1);
    std::vector<uint32_t> used;
    // Frame 0's buffer has seen five frame ends when frame 5 begins, which is more than four, so
    // it is free again. Seven frames show two such reuses, and the pool stays at five buffers.
    for (int frame = 0; frame < 7; ++frame) {
        Graphics_ClearRecording();
        Quad(PR_TRIANGLELIST, nullptr, 3);
        GraphicsFlush();
        const auto d = Draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_FALSE(d[0].bad) << "a buffer made this frame serves at once";
        used.push_back(d[0].buffer);
        End_Frame(false);
        Start_Frame();
    }
    // Frames f .. f+4 each need a buffer of their own; f+5 takes f's again.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j) EXPECT_NE(used[i], used[j]) << i << " " << j;
    EXPECT_EQ(used[5], used[0]);
    EXPECT_EQ(used[6], used[1]);
    EXPECT_EQ(GR_Batch_Info().bufferCount, 5);
    EXPECT_EQ(GR_Batch_Info().poolMinimum, 16384);
}

TEST_F(BatchTest, MethodOneDiscardsAtAFrameFirstLockAndAppendsWithoutWaitingAfter) {
    GR_Batch_SetMethod(1);
    Quad(PR_TRIANGLELIST, nullptr, 3);
    GraphicsFlush();
    // A different kind forces a second batch in the same frame. It goes behind the first three
    // vertices, at byte 72, and its lock promises not to touch what was already written.
    Quad(PR_LINELIST, nullptr, 2);
    GraphicsFlush();
    const auto locks = Calls(GraphicsCall::kLock);
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].b, GLOCK_DISCARD);
    EXPECT_EQ(locks[0].offset, 0u);
    EXPECT_EQ(locks[1].b, GLOCK_NOOVERWRITE);
    EXPECT_EQ(locks[1].offset, 3u * 24);
    const auto d = Draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].offset, 3u * 24);
}

TEST_F(BatchTest, SmallBatchBufferModeUsesAMinimumOf4096AndFillsABufferPerBatch) {
    GR_Batch_SetMethod(1);
    GR_DeviceState().smallBatchBuffers = true;
    Quad(PR_TRIANGLELIST, nullptr, 3);
    GraphicsFlush();
    // The mode was switched on with the frame already begun, so this buffer still has the old
    // minimum size; the new one shows after the next frame start.
    EXPECT_EQ(GR_Batch_Info().first->capacity, 16384u);
    End_Frame(false);
    Start_Frame();
    EXPECT_EQ(GR_Batch_Info().poolMinimum, 4096);
    Graphics_ClearRecording();
    Quad(PR_TRIANGLELIST, nullptr, 3);
    GraphicsFlush();
    Quad(PR_LINELIST, nullptr, 2);
    GraphicsFlush();
    const auto d = Draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_NE(d[0].buffer, d[1].buffer) << "a flushed small batch buffer takes no more vertices this frame";
    EXPECT_EQ(d[0].offset, 0u);
    EXPECT_EQ(d[1].offset, 0u);
    // The walk skips the first node, the 16384-byte buffer made before the new minimum took hold.
    for (const VertexBatchBuffer* b = GR_Batch_Info().first->next; b; b = b->next) EXPECT_EQ(b->capacity, 4096u);
    GR_DeviceState().smallBatchBuffers = false;
}

TEST_F(BatchTest, TheRunTimeMethodSwitchFlushesFirst) {
    Quad(PR_TRIANGLELIST, kTexA, 6, 20);
    ASSERT_TRUE(Draws().empty());
    // The open batch was written into a vertex buffer, so it has to be drawn from there before the
    // method changes; otherwise its six vertices would be lost or looked for in the wrong memory.
    GR_Batch_SetMethod(2);
    auto d = Draws();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].fromBuffer);
    EXPECT_EQ(Xs(d[0]).front(), 20);
    Quad(PR_TRIANGLELIST, kTexA, 6, 40);
    GraphicsFlush();
    d = Draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[1].fromBuffer) << "method 2 draws from memory";
    EXPECT_EQ(Xs(d[1]).front(), 40);
    // Methods run from 0 to 2; another number is ignored and the current method stays.
    GR_Batch_SetMethod(7);
    EXPECT_EQ(GR_Batch_GetMethod(), 2);
}

TEST_F(BatchTest, StartUpSettingsChooseTheMethod) {
    struct Case {
        bool novb, multivb;
        // The order of precedence shows in the rows: novb gives 2 whatever else is set, then
        // multivb gives 1 even against an ini value of 0, then the ini value counts if it is 0 to
        // 2. With -1 or 9 the method is 0.
        int32_t ini, method;
    } cases[] = {{false, false, -1, 0}, {true, false, -1, 2}, {false, true, -1, 1}, {true, true, 0, 2},
                 {false, false, 1, 1}, {false, false, 2, 2},  {false, true, 0, 1},  {false, false, 9, 0}};
    for (const Case& c : cases) {
        GR_Batch_Reset();
        GR_Batch_Configure(c.novb, c.multivb, c.ini);
        EXPECT_EQ(GR_Batch_GetMethod(), c.method) << c.novb << c.multivb << c.ini;
    }
}

TEST_F(BatchTest, UnallocGivesVerticesBackAndDrawCallsResetAtSceneBegin) {
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        Graphics_ClearRecording();
        Quad(PR_TRIANGLELIST, nullptr, 6);
        // Takes back the last three of the six vertices just requested. The next request continues
        // the same batch at the freed place, so x runs 0, 1, 2 and then 10, 11, 12 in one draw.
        GR_UnallocVerts(3);
        Quad(PR_TRIANGLELIST, nullptr, 3, 10);
        GraphicsFlush();
        const auto d = Draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(Xs(d[0]), (std::vector<float>{0, 1, 2, 10, 11, 12})) << method;
        Quad(PR_POINTLIST, nullptr, 1);
        GraphicsFlush();
        EXPECT_EQ(GR_Batch_DrawCalls(), 2);
        End_Frame(false);
        EXPECT_EQ(GR_Batch_DrawCalls(), 2) << "read by the overlay after the frame";
        Start_Frame();
        EXPECT_EQ(GR_Batch_DrawCalls(), 0);
    }
}

TEST_F(BatchTest, AFailedBufferCreationIsFatalAndLeavesNoNodeBehind) {
    for (int32_t method : {0, 1}) {
        // Without a reset a buffer from an earlier pass could serve the request, and no creation
        // would be attempted that could fail.
        GR_Batch_Reset();
        GR_Batch_SetMethod(method);
        g_fatal.clear();
        Graphics_ClearRecording();
        GraphicsFake_FailVertexBuffers(2);  // the dynamic and the static attempt
        EXPECT_EQ(Quad(PR_TRIANGLELIST, nullptr, 3), nullptr);
        EXPECT_NE(g_fatal.find("Fatal Error: Can not create vertex buffer of size"), std::string::npos) << g_fatal;
        // The report lists no buffers at all: the one that failed must not be counted, just as it
        // must not stay in the list checked below.
        EXPECT_NE(g_fatal.find("\n0 vertex buffers allocated with total size of 0 KB\n"), std::string::npos)
            << g_fatal;
        EXPECT_EQ(GR_Batch_Info().first, nullptr);
        EXPECT_EQ(GR_Batch_Info().bufferCount, 0);
        GraphicsFlush();
        EXPECT_TRUE(Calls(GraphicsCall::kLock).empty());
        EXPECT_TRUE(Draws().empty());
        // The next request makes a buffer of its own and draws.
        EXPECT_NE(Quad(PR_TRIANGLELIST, nullptr, 3), nullptr);
        GraphicsFlush();
        EXPECT_EQ(Draws().size(), 1u);
    }
    // When only the dynamic attempt fails, a static buffer serves.
    GR_Batch_Reset();
    GR_Batch_SetMethod(1);
    g_fatal.clear();
    GraphicsFake_FailVertexBuffers(1);
    EXPECT_NE(Quad(PR_TRIANGLELIST, nullptr, 3), nullptr);
    EXPECT_TRUE(g_fatal.empty());
    // The missing dynamic flag is the proof that the second, static attempt supplied this buffer;
    // the silent report handler shows that the first failure alone is not fatal.
    EXPECT_EQ(GR_Batch_Info().first->flags & VertexBatchBuffer::kDynamic, 0u);
}

TEST_F(BatchTest, ARequestBeyondTheLargestBufferGetsNullAndChangesNothing) {
    GraphicsCaps caps;
    caps.maxVertexBufferBytes = 1 << 20;
    GraphicsFake_SetCaps(caps);
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_Reset();
        GR_Batch_SetMethod(method);
        // The limit is 1048576 bytes, which holds 29127 vertices of 36 bytes; one more needs
        // 1048608. The next request would overflow a 32-bit byte count, and the third has a
        // negative count. None may change the capacities or create a buffer.
        EXPECT_EQ(GR_AllocVerts(PR_POINTLIST, nullptr, 36, (1 << 20) / 36 + 1), nullptr) << method;
        EXPECT_EQ(GR_AllocVerts(PR_POINTLIST, nullptr, 36, 0x7FFFFFFF), nullptr) << method;
        EXPECT_EQ(GR_AllocVerts(PR_POINTLIST, nullptr, 36, -1), nullptr) << method;
        EXPECT_EQ(GR_Batch_Info().bufferCount, 0);
        EXPECT_EQ(GR_Batch_Info().singleCapacity, 294912u);
        EXPECT_EQ(GR_Batch_Info().systemCapacity, 294912u);
        // Up to the limit the capacity grows, and stops at the limit.
        EXPECT_NE(GR_AllocVerts(PR_POINTLIST, nullptr, 16, 40000), nullptr) << method;  // 640000 bytes
        GraphicsFlush();
        if (method == 0) {
            // 640000 bytes need more than 589824, and the next doubling, 1179648, is over the
            // limit, so the capacity stops at 1048576 exactly.
            EXPECT_EQ(GR_Batch_Info().singleCapacity, uint64_t{1} << 20);
        }
        if (method == 2) {
            EXPECT_EQ(GR_Batch_Info().systemCapacity, uint64_t{1} << 20);
        }
    }
}

TEST_F(BatchTest, ALockWithoutMemoryGivesNullAndDrawsNothing) {
    for (int32_t method : {0, 1}) {
        GR_Batch_SetMethod(method);
        Quad(PR_POINTLIST, nullptr, 1);  // the buffer exists
        GraphicsFlush();
        Graphics_ClearRecording();
        // The buffer already exists here, so the request can fail just at the lock. The next one
        // must lock anew rather than carry on with the memory it never got, and its vertices alone
        // are drawn.
        GraphicsFake_FailLocks(1);
        EXPECT_EQ(Quad(PR_TRIANGLELIST, nullptr, 3), nullptr);
        EXPECT_EQ(Quad(PR_TRIANGLELIST, nullptr, 3, 5) != nullptr, true) << "the next request locks again";
        GraphicsFlush();
        const auto d = Draws();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(Xs(d[0]), (std::vector<float>{5, 6, 7}));
    }
}

TEST_F(BatchTest, AFrozenBufferDrawsAfterTheOpenBatchWithItsTexture) {
    VertexBatchBuffer buffer;
    buffer.Init();
    // The same 24-byte layout as SVertexTex and room for three vertices, which makes the 6-vertex
    // draw further down too large for it.
    ASSERT_TRUE(buffer.Create(24, 3, 0));
    const SVertexTex v[3] = {{1, 2, 0, 0xFF0000FFu, 0, 0}, {3, 4, 0, 0xFF0000FFu, 1, 0}, {5, 6, 0, 0xFF0000FFu, 0, 1}};
    buffer.Update(v, sizeof v);
    Quad(PR_POINTLIST, nullptr, 2, 30);
    Graphics_ClearRecording();
    // Drawing a frozen buffer must first flush the batch that is still open, or the two points
    // requested earlier would appear after it and the order on screen would change.
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 3, kTexB, &buffer);
    auto d = Draws();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(Xs(d[0]), (std::vector<float>{30, 31})) << "the open batch first";
    EXPECT_TRUE(d[1].fromBuffer);
    EXPECT_EQ(d[1].fvf, 0x142u);
    EXPECT_EQ(d[1].texture, reinterpret_cast<uintptr_t>(kTexB));
    EXPECT_EQ(d[1].bytes.size(), sizeof v);
    EXPECT_EQ(std::memcmp(d[1].bytes.data(), v, sizeof v), 0);
    Graphics_ClearRecording();
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 6, kTexB, &buffer);  // more than it holds
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 2, kTexB, &buffer);  // no whole triangle
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 3, kTexB, nullptr);
    EXPECT_TRUE(Draws().empty());
    buffer.Release();
    // A released buffer is still a valid object to pass, but it has nothing to draw from, so the
    // call leaves no draw behind.
    GR_DrawVertexBuffer(PR_TRIANGLELIST, 3, kTexB, &buffer);
    EXPECT_TRUE(Draws().empty());
}

TEST_F(BatchTest, TheSameScenePassesTheSameVerticesInEveryMethod) {
    std::vector<std::vector<uint8_t>> per[3];
    for (int32_t method : {0, 1, 2}) {
        GR_Batch_SetMethod(method);
        Graphics_ClearRecording();
        // The texture alternates between kTexA and none, so no two neighbours can share a draw and
        // 40 requests give 40 draws. The marker i makes each request's vertices different, so a
        // lost, swapped or repeated batch shows up when the methods are compared.
        for (int i = 0; i < 40; ++i) Quad(i % 3 == 0 ? PR_LINESTRIP : PR_TRIANGLELIST, i % 2 ? kTexA : nullptr, 6, i);
        GraphicsFlush();
        for (const GraphicsCall& d : Draws()) per[method].push_back(d.bytes);
        End_Frame(false);
        Start_Frame();
    }
    EXPECT_EQ(per[0].size(), 40u);
    EXPECT_EQ(per[0], per[1]);
    EXPECT_EQ(per[0], per[2]);
}

}  // namespace
