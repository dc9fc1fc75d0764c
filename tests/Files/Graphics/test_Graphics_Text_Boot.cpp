// The text module in the program's own start-up on the recording device: the
// graphics family registered at the "Graphic.." step right after the maths
// family, the displayed-frame counter counting presented frames and reaching
// the fonts' glyph-sheet stamps, text drawn through the function table, and
// shutdown taking the default font and its texture slot.
#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Platform/Graphics/test/GraphicsFake.h"
#include "support/MiniWorld.h"

namespace {

using miniworld::MiniWorld;

int32_t IdOf(const char* name) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    return id;
}

void CallDrawText(float x, float y, const char* text) {
    RValue args[3];
    args[0].kind = KIND_REAL;
    args[0].val = x;
    args[1].kind = KIND_REAL;
    args[1].val = y;
    ZZCreateString(&args[2], text);
    RValue* pointers[3] = {&args[0], &args[1], &args[2]};
    RValue result;
    ZZCallBuiltin(nullptr, nullptr, &result, 3, IdOf("draw_text"), pointers);
    result.Free();
    for (RValue& a : args) a.Free();
}

assetwriter::AssetWriter Game() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    assetwriter::AssetWriter w;
    w.header().projectName = "TextBoot";
    w.AddRoom(miniworld::EmptyRoom());
    return w;
}

TEST(TextBoot, StartUpRegistersDrawsCountsFramesAndShutsTheTextDown) {
    int32_t firstIds[2] = {-1, -1};
    for (int pass = 0; pass < 2; ++pass) {
        MiniWorld world;
        ASSERT_TRUE(world.Start(Game())) << miniworld::g_Log;
        // The family follows the maths family's last built-in.
        const int32_t first = IdOf("angle_difference") + 1;
        EXPECT_EQ(IdOf("display_get_width"), first);
        EXPECT_EQ(IdOf("draw_set_font"), first + 159);
        EXPECT_EQ(IdOf("draw_text_ext_transformed_colour"), first + 177);
        EXPECT_EQ(IdOf("draw_get_swf_aa_level"), first + GRAPHICS_FUNCTION_COUNT - 1);
        firstIds[pass] = first;
        // Presented frames count, and the glyph sheets read the count.
        const int32_t before = Timing_FrameCounter;
        ASSERT_EQ(world.Frames(3), 3);
        EXPECT_EQ(Timing_FrameCounter, before + 3);
        EXPECT_EQ(Font_CurrentFrame(), static_cast<uint32_t>(Timing_FrameCounter));
        // Text drawn through the function table in a frame.
        Start_Frame();
        Graphics_ClearRecording();
        CallDrawText(4, 4, "Hi");
        GraphicsFlush();
        int quads = 0;
        for (const GraphicsCall& c : Graphics_Recording())
            if (c.kind == GraphicsCall::kDraw && c.stride == 24) quads += static_cast<int>(c.bytes.size() / 24 / 6);
        EXPECT_EQ(quads, 2);
        End_Frame(true);
        ASSERT_NE(GR_Text_DefaultFont(), nullptr);
        const int32_t slot = GR_Text_DefaultTexture();
        EXPECT_TRUE(GR_Texture_Exists(slot));
        GR_Text_SetHalign(2);
        world.Stop();
        EXPECT_EQ(GR_Text_DefaultFont(), nullptr);
        EXPECT_EQ(GR_Text_DefaultTexture(), -1);
        EXPECT_EQ(GR_Text_GetHalign(), 0);
        EXPECT_EQ(GR_Texture_Count(), 0);
    }
    EXPECT_EQ(firstIds[0], firstIds[1]);
}

}  // namespace
