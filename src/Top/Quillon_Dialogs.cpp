/*
 * Lets the dialogs measure text with the default font, which is built on first use and dropped on
 * reset.
 */
#include "Top/Quillon_Dialogs.h"

#include <memory>

#include "Files/Base/Common.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Platform/MemoryManager.h"

namespace {

// The default font's glyph table, without a texture: it only measures.
std::unique_ptr<CFontQL> g_font;

CFontQL* Font() {
    if (!g_font) g_font.reset(Font_CreateDefault(-1));
    return g_font.get();
}

int32_t TextWidth(const char* utf8, int32_t bytes) {
    // The text comes as a byte count, not a terminated string, so it is copied first; a negative
    // count measures as empty.
    const std::string piece(utf8, static_cast<size_t>(bytes > 0 ? bytes : 0));
    char16_t* wide = Common_NarrowToWide(piece.c_str());
    const int32_t width = Font()->TextWidth(reinterpret_cast<const uint16_t*>(wide));
    // The wide copy is a memory-manager block owned by this function.
    MEM_FREE(wide);
    return width;
}

int32_t LineHeight() { return Font()->TextHeight(nullptr); }

}  // namespace

void Quillon_InstallDialogs() {
    DialogFont font;
    font.textWidth = TextWidth;
    font.lineHeight = LineHeight;
    Dialog_SetFont(font);
}

void Quillon_ResetDialogs() {
    InputQuery_Reset();
    g_font.reset();
}
