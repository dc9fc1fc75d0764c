// Run-time fonts over arbitrary font file contents, through FreeType: the
// bytes are the save area's "fuzz.ttf", made into the font of one slot (its
// size from the first byte, so that the sheet sizing sees small and large
// cells), measured, and drawn with characters that the face may or may not
// map, in a game started the way the program starts (window, device, first
// room). Nothing may crash, read outside the file or leak, and no sheet may
// be larger than the device takes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "FuzzCall.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t slot = [] {
        if (!fuzzcall::Ready(true)) std::abort();
        return Font_Add("fuzz.ttf", 12, false, false, 32, 127);  // no file yet: a font without glyphs
    }();
    if (size > (1u << 18)) return 0;
    fuzzcall::WriteSave("fuzz.ttf", data, size);
    const int32_t pixels = size > 0 ? 1 + data[0] % 96 : 12;
    if (!Font_Replace(slot, "fuzz.ttf", pixels, false, false, 32, 127)) std::abort();
    CFontQL* font = Font_Data(slot);
    if (font == nullptr) std::abort();
    const uint16_t text[] = {'A', 'g', ' ', '1', 0x00E9, 0x4E00, 9647, 0};
    font->TextWidth(text);
    for (const uint16_t* c = text; *c != 0; ++c) font->FindGlyph(*c);
    font->Draw(4, 4, text, 0xFFFFFF, 1.0f);
    fuzzworld::EndInput();
    return 0;
}
