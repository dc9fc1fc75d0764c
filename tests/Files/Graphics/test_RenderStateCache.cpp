// The render-state cache on the recording device: what a flush sends, in
// which order and translation, and what a reset sends again.
#include <array>
#include <cstring>
#include <set>
#include <utility>

#include "GraphicsFixture.h"

namespace {

// Puts the fixture on a booted device with nothing pending, then requests states through the cache
// or the GR_ setters and checks the calls that reach the recording device. SetUp boots, flushes
// and clears the recording, in that order, so what boot requested cannot show up in a test's
// result. FlushSent is the usual probe: it empties the recording, flushes and returns the
// render-state calls in the order sent. Since that flush also makes the requested values the sent
// ones, each call to it sets a new baseline for what counts as changed.
class CacheTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot();
        GraphicsFlush();
        Graphics_ClearRecording();
    }
    // (D3D9 state, value) pairs a flush sends.
    std::vector<std::pair<uint32_t, uint32_t>> FlushSent() {
        Graphics_ClearRecording();
        GraphicsFlush();
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const GraphicsCall& c : Calls(GraphicsCall::kRenderState)) out.emplace_back(c.a, c.b);
        return out;
    }
    using Sent = std::vector<std::pair<uint32_t, uint32_t>>;
};

TEST_F(CacheTest, AValueChangedAndChangedBackSendsNothing) {
    // Boot leaves the source blend at 5. Requesting 2 marks it dirty, and going back to 5 clears
    // the mark because the request again equals what the device holds.
    g_RenderStateCache.SetRenderState(RS_SRCBLEND, 2);
    EXPECT_NE(g_RenderStateCache.AnyDirty(), 0u);
    g_RenderStateCache.SetRenderState(RS_SRCBLEND, 5);
    EXPECT_EQ(g_RenderStateCache.AnyDirty(), 0u);
    EXPECT_TRUE(FlushSent().empty());
}

TEST_F(CacheTest, BlendModesSendOnlyWhatChangedInIdOrder) {
    GR_SetBlendMode(3);
    EXPECT_EQ(FlushSent(), (Sent{{GRS_SRCBLEND, 1}, {GRS_DESTBLEND, 4}}));
    GR_SetBlendMode(0);
    // The result is dropped, but the flush is needed to make mode 0 the baseline. Without it mode
    // 2's destination 4 would equal the 4 sent for mode 3, and no destination change would go out.
    FlushSent();
    GR_SetBlendMode(2);
    EXPECT_EQ(FlushSent(), (Sent{{GRS_DESTBLEND, 4}}));
    GR_SetBlendMode(1);
    EXPECT_EQ(FlushSent(), (Sent{{GRS_DESTBLEND, 2}}));
}

TEST_F(CacheTest, OutOfTableValuesSendTheDefaultsOfTheirKind) {
    // id and value are what the test requests of the cache; state and sent are the device state
    // and the translated value expected from the flush.
    struct Case {
        int32_t id;
        uint32_t value;
        uint32_t state, sent;
    } cases[] = {
        {RS_FILLMODE, 7, GRS_FILLMODE, 3},         {RS_FILLMODE, 2, GRS_FILLMODE, 2},
        {RS_SRCBLEND, 0, GRS_SRCBLEND, 1},         {RS_SRCBLEND, 18, GRS_SRCBLEND, 1},
        {RS_DESTBLEND, 17, GRS_DESTBLEND, 17},     {RS_STENCILFAIL, 0, GRS_STENCILFAIL, 1},
        {RS_STENCILPASS, 9, GRS_STENCILPASS, 1},   {RS_ZFUNC, 0, GRS_ZFUNC, 8},
        {RS_ALPHAFUNC, 7, GRS_ALPHAFUNC, 7},       {RS_CULLMODE, 1, GRS_CULLMODE, 2},
        {RS_CULLMODE, 2, GRS_CULLMODE, 3},         {RS_CULLMODE, 5, GRS_CULLMODE, 1},
        {RS_SHADEMODE, 0, GRS_SHADEMODE, 2},       {RS_FOGTABLEMODE, 4, GRS_FOGTABLEMODE, 3},
        {RS_COLORWRITEENABLE, 0x35, GRS_COLORWRITEENABLE, 5},
    };
    // The cases share one cache, so they build on each other. Source blend 0 and then 18 both
    // translate to 1, yet both are sent: the change is judged on the requested value, not the
    // translated one. For the colour mask 0x35 the low four bits remain, giving 5.
    for (const Case& c : cases) {
        g_RenderStateCache.SetRenderState(c.id, c.value);
        EXPECT_EQ(FlushSent(), (Sent{{c.state, c.sent}})) << c.id << " " << c.value;
    }
}

TEST_F(CacheTest, IdsAndStagesOutsideTheTablesChangeNothing) {
    uint32_t before[32];
    g_RenderStateCache.WriteStates(before);
    // Ids run from 0 to 32, stages from 0 to 7 and sampler states from 0 to 3, so 33, 8 and 4 are
    // the first values past each end.
    g_RenderStateCache.SetRenderState(33, 7);
    g_RenderStateCache.SetRenderState(64, 7);
    g_RenderStateCache.SetRenderState(-1, 7);
    g_RenderStateCache.SetSamplerState(8, 0, 1);
    g_RenderStateCache.SetSamplerState(0, 4, 1);
    g_RenderStateCache.SetSamplerState(-1, 0, 1);
    GR_SetTextureInterpolationExt(9, false);
    GR_SetTextureRepeatExt(8, true);
    uint32_t after[32];
    g_RenderStateCache.WriteStates(after);
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    EXPECT_EQ(g_RenderStateCache.AnyDirty(), 0u);
    // A read outside the tables answers 0.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(33), 0u);
    EXPECT_EQ(g_RenderStateCache.GetSamplerState(8, 0), 0u);
    Graphics_ClearRecording();
    GraphicsFlush();
    EXPECT_TRUE(Graphics_Recording().empty());
}

TEST_F(CacheTest, SamplerStatesTranslateToFiltersAndAddressing) {
    GR_SetTextureInterpolationExt(2, false);
    GR_SetTextureRepeatExt(5, true);
    Graphics_ClearRecording();
    GraphicsFlush();
    std::vector<std::array<uint32_t, 3>> got;
    for (const GraphicsCall& c : Calls(GraphicsCall::kSamplerState)) got.push_back({c.a, c.b, c.c});
    // Header interpolation is off, so every stage filters by point already;
    // stage 2 off changes nothing; stage 5 repeat turns wrap on.
    const std::vector<std::array<uint32_t, 3>> want = {{5, GSAMP_ADDRESSU, GTADDRESS_WRAP},
                                                      {5, GSAMP_ADDRESSV, GTADDRESS_WRAP}};
    EXPECT_EQ(got, want);
    GR_SetTextureInterpolation(true);
    Graphics_ClearRecording();
    GraphicsFlush();
    const std::vector<GraphicsCall> s = Calls(GraphicsCall::kSamplerState);
    // Sixteen calls over 8 stages are two per stage: one interpolation setting feeds more than one
    // device filter.
    ASSERT_EQ(s.size(), 16u);
    EXPECT_EQ(s[0].b, GSAMP_MAGFILTER);
    EXPECT_EQ(s[0].c, GTEXF_LINEAR);
}

TEST_F(CacheTest, FogWithoutFogCapsStaysOff) {
    GraphicsCaps none;
    none.rasterCaps = 0;
    // The caps must be in place before the fog request, which is dropped at once: the cached
    // enable state stays 0 and nothing is left for the flush.
    GraphicsFake_SetCaps(none);
    GR_3D_SetFog(true, 0x0000FF, 10, 100);
    EXPECT_FALSE(GR_3D_GetFogEnabled());
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGENABLE), 0u);
    EXPECT_TRUE(FlushSent().empty());
}

TEST_F(CacheTest, TableFogIsLinearWithTheDeviceColourAndTheOrthoRange) {
    GR_3D_SetFog(true, 0x0000FF, 10, 100);  // red in script order
    EXPECT_TRUE(GR_3D_GetFogEnabled());
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGENABLE), 1u);
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGTABLEMODE), 3u);
    // Script order keeps red in the low byte; the device word has it in bits 16 to 23 under a full
    // alpha, so 0x0000FF becomes 0xFFFF0000.
    EXPECT_EQ(g_RenderStateCache.GetRenderState(RS_FOGCOLOR), 0xFFFF0000u);
    float start, end;
    // The cache holds 32-bit words, so the fog distances are stored as float bit patterns and
    // copied back out here.
    uint32_t bits = g_RenderStateCache.GetRenderState(RS_FOGSTART);
    std::memcpy(&start, &bits, 4);
    bits = g_RenderStateCache.GetRenderState(RS_FOGEND);
    std::memcpy(&end, &bits, 4);
    // Near is 1 and far 32000: start 10 gives 9 / 31999 and end 100 gives 99 / 31999.
    EXPECT_FLOAT_EQ(start, 9.0f / 31999.0f);  // orthographic: (start - near) / (far - near)
    EXPECT_FLOAT_EQ(end, 99.0f / 31999.0f);
}

TEST_F(CacheTest, AResetSendsEveryStateAgainAndStageRepeatsFollowStageZero) {
    GR_SetTextureRepeatExt(3, true);
    GraphicsFlush();
    EXPECT_EQ(g_RenderStateCache.GetSamplerState(3, 2), 0u);
    Graphics_ClearRecording();
    // No flush follows: the reset itself must send the states, so the recording is cleared just
    // before it.
    GR_D3D_ResetDevice();
    EXPECT_TRUE(GR_DeviceState().lastResetOk);
    // 33 ids less 0, 14, 19 and 22, which have no device state; every
    // sampler state of the 8 stages.
    std::set<uint32_t> states;
    // Sets count a state once however often it was sent. Eight stages with four sampler states
    // make 32.
    std::set<std::pair<uint32_t, uint32_t>> samplers;
    for (const GraphicsCall& c : Calls(GraphicsCall::kRenderState)) states.insert(c.a);
    for (const GraphicsCall& c : Calls(GraphicsCall::kSamplerState)) samplers.insert({c.a, c.b});
    EXPECT_EQ(states.size(), 29u);
    EXPECT_EQ(samplers.size(), 32u);
    EXPECT_EQ(g_RenderStateCache.GetSamplerState(3, 2), 1u);  // clamp, as stage 0
    EXPECT_FALSE(GR_GetTextureRepeat());
}

TEST_F(CacheTest, SaveAndRestoreRequestTheSavedValuesAgain) {
    g_RenderStateCache.SaveStates();
    GR_SetBlendMode(1);
    GR_SetAlphaTest(true);
    // Nothing was flushed since the save, so the restored requests equal what the device already
    // holds and both changes cancel out.
    g_RenderStateCache.RestoreStates();
    EXPECT_EQ(g_RenderStateCache.AnyDirty(), 0u);
    EXPECT_TRUE(FlushSent().empty());
}

}  // namespace
