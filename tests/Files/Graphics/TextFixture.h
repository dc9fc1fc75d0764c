// The text tests' shared set-up: a device on the recording back end, the
// graphics family registered on an empty function table, run-time errors
// recorded, and the text state back to its start after each test (the
// default font and its texture slot are freed by GR_Text_Shutdown).
#pragma once

#include <string>
#include <vector>

#include "../Function/FunctionTestSupport.h"
#include "Files/Base/Console.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "GraphicsFixture.h"
#include "Top/Quillon_Startup.h"

class TextTest : public GraphicsTest {
  protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        CRC32_InitTable();
        Code_Function_Free();
        Graphics_InitFunctions();
        fntest::Errors().clear();
        ZZError_SetReportHandler(fntest::RecordError);
        g_ZZErrorMuted = false;
        g_ExecutionError = false;
        Boot(320, 240);
        GR_D3D_RegisterBuiltinTextures();
        Font_Init();
        GR_Text_SetFontOps(Quillon_TextFontOps());
        GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
        GR_Text_Reset();
        GR_3D_SetDepth(0);
        Start_Frame();
        Graphics_ClearRecording();
    }
    void TearDown() override {
        if (GR_DeviceState().sceneDepth == 1) End_Frame(false);
        GR_Text_Shutdown();
        GR_Text_SetFontOps(GR_TextFontOps{});
        Font_Init();
        GR_Texture_SetCornerIdMode(false);
        GR_Batch_Reset();
        GR_Texture_FreeAll();
        GR_Batch_SetTextureBinder(nullptr);
        ZZError_SetReportHandler(nullptr);
        Code_Function_Free();
        GraphicsTest::TearDown();
    }

    // The lines of a layout with the font in use, as UTF-16 strings.
    static std::vector<std::u16string> Lines(const char* text, int32_t width) {
        TStringList list;
        GR_Text_Layout(text, width, &list);
        std::vector<std::u16string> out;
        for (TStringList::Line* l = list.first; l != nullptr; l = l->next)
            out.emplace_back(reinterpret_cast<const char16_t*>(l->text));
        EXPECT_EQ(static_cast<int32_t>(out.size()), list.count);
        return out;
    }
};
