// Feeds arbitrary bytes to CSprite::LoadVector on the recording device, as a
// ".zzs" file and as an asset-block entry, and draws every frame of what
// loads, with and without anti-aliasing fringes. The bytes are copied into a
// block of exactly their size, so a read past the end shows under
// AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "FuzzFlags.h"
#include "Platform/Graphics/test/GraphicsFake.h"

// Every size the parser allocates is bounded by the data it is given or by
// the decoders' image limits; the malloc limit catches anything beyond.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzflags::Prepend(argc, argv, {"-malloc_limit_mb=600"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Console_SetQuiet(true);
    static bool ready = false;
    if (!ready) {
        GR_Window_Create(64, 64);
        if (!GR_D3D_Init(64, 64, 0)) return 0;
        GraphicsFake_KeepVertexBytes(false);
        GraphicsFake_SetMaxTextureSize(512);
        Sprite_SetVectorRenderer(VectorSprite_Render);
        ready = true;
    }
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    if (size) std::memcpy(copy, data, size);
    for (int fromBlock = 0; fromBlock < 2; ++fromBlock) {
        CSprite s;
        s.preciseCollision = fromBlock == 0;
        if (!s.LoadVector(copy, size, 3, 4, fromBlock != 0)) continue;
        Start_Frame();
        for (int aa = 0; aa < 2; ++aa) {
            GR_VectorAA_SetEnabled(aa != 0);
            for (int32_t f = 0; f < s.frameCount && f < 4; ++f) s.DrawVector(f, 3, 4, 30, 30, 1.5f, 0.5f, 20, 0xFFFFFF, 1);
        }
        GraphicsFlush();
        End_Frame(false);
        Graphics_ClearRecording();
    }
    GR_VectorAA_SetEnabled(false);
    std::free(copy);
    return 0;
}
