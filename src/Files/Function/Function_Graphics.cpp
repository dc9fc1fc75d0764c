/*
 * Implements the script built-ins that set text options, measure text and draw it, and registers
 * the whole graphics family by name. A text built-in reads its script arguments by position and
 * passes them on to the GR_Text functions, which hold the settings and do the measuring and
 * drawing. The drawers first turn the value to print into a text block of their own and free it
 * when the call ends; the measuring built-ins read a string directly. Names, functions and
 * argument counts sit in one ordered table, and nothing in it reaches the script side until
 * Graphics_InitFunctions has walked it.
 */
#include "Files/Function/Function_Graphics.h"

#include <iterator>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Platform/MemoryManager.h"

using namespace graphicsfn;

// One function stands behind many records of the table, such as the surface and skeleton names, so
// it can't know from its own code which built-in was called. It reports the name to the console
// and returns without touching the result or reading any argument, which is why its parameters
// have no names and why records with different argument counts can share it.
void F_GraphicsNotYetAvailable(RValue&, CInstance*, CInstance*, int32_t, RValue*) {
    // The name has to be asked for at run time, because a call to surface_free and a call to
    // draw_skeleton both arrive here with nothing else to tell them apart.
    const char* name = ZZCurrentFunctionName();
    // Both pointers are tested: without a console there is nowhere to write and the call does
    // nothing, and a null name must not reach the %s of the format, so a general phrase takes its
    // place.
    if (g_pDebugConsole != nullptr)
        g_pDebugConsole->Output("%s: not yet available\n", name != nullptr ? name : "graphics built-in");
}

// Plain entry points for C++ callers that have an integer rather than script arguments. They go to
// the same GR_Text setters as draw_set_font, draw_set_halign and draw_set_valign, so a change made
// here is also what later script drawing sees, and the other way round.
void ZZDrawSetFont(int32_t font) { GR_Text_SetFont(font); }
void ZZDrawSetHalign(int32_t halign) { GR_Text_SetHalign(halign); }
void ZZDrawSetValign(int32_t valign) { GR_Text_SetValign(valign); }

namespace {

// The drawers print any value; the text block lives for one call.
class ValueText {
  public:
    // Takes ownership of the block that GR_Text_FromValue returns. The constructor is explicit so
    // that an RValue pointer never turns into an allocated text by a silent conversion.
    explicit ValueText(const RValue* value) : m_text(GR_Text_FromValue(value)) {}
    // Runs when the built-in's local goes out of scope, so the block is freed after the draw call
    // has returned, and also if the stack is unwound by an exception before that. The block must
    // be released with MEM_FREE, not with delete or free.
    ~ValueText() { MEM_FREE(m_text); }
    // A copy would hold the same pointer, and the two destructors would free one block twice.
    // Declaring this also keeps the compiler from supplying a move, so each block has exactly one
    // owner.
    ValueText(const ValueText&) = delete;
    // Assignment would lose the block already held as well as share the other one, so it is ruled
    // out too.
    ValueText& operator=(const ValueText&) = delete;
    // Lends the text without giving it up: the pointer is good only while this object lives, and
    // the caller must neither free it nor keep it past the built-in's return.
    const char* get() const { return m_text; }

  private:
    // The owned block, set once by the constructor and freed once by the destructor; nothing in
    // between replaces it.
    char* m_text;
};

// ---------------------------------------------------------------- text

QUILL_GRAPHICS_BUILTIN(F_DrawSetFont) { GR_Text_SetFont(ZZGetInt32(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_DrawSetHalign) { GR_Text_SetHalign(ZZGetInt32(args, 0)); }
QUILL_GRAPHICS_BUILTIN(F_DrawSetValign) { GR_Text_SetValign(ZZGetInt32(args, 0)); }

// The two -1 values fill the places that string_width_ext takes from the script, so
// string_width(s) and string_width_ext(s, -1, -1) end in the same GR_Text_Width call.
QUILL_GRAPHICS_BUILTIN(F_StringWidth) { SetReal(result, GR_Text_Width(ZZGetString(args, 0), -1, -1)); }
// Stands to string_height_ext as string_width does to string_width_ext. The argument is read as a
// string, not converted through ValueText as the drawers do, so how a number is treated here is up
// to ZZGetString.
QUILL_GRAPHICS_BUILTIN(F_StringHeight) { SetReal(result, GR_Text_Height(ZZGetString(args, 0), -1, -1)); }
// Argument 0 is the text and arguments 1 and 2 are integers passed on in the same order.
QUILL_GRAPHICS_BUILTIN(F_StringWidthExt) {
    // The text is fetched in a statement of its own because C++ leaves the order of evaluation
    // inside a call's argument list open; this way it is always read before the two integers.
    const char* text = ZZGetString(args, 0);
    SetReal(result, GR_Text_Width(text, ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
}
QUILL_GRAPHICS_BUILTIN(F_StringHeightExt) {
    const char* text = ZZGetString(args, 0);
    SetReal(result, GR_Text_Height(text, ZZGetInt32(args, 1), ZZGetInt32(args, 2)));
}

// Arguments 0 and 1 are the position and argument 2 is the value to print, a layout that every
// drawer below keeps. The extra arguments of the longer forms start at 3.
QUILL_GRAPHICS_BUILTIN(F_DrawText) {
    // The conversion works on the argument itself, so numbers print as well as strings. It must be
    // a named local: a pointer taken from a temporary in an earlier statement would already be
    // freed when the draw call used it.
    const ValueText text(&args[2]);
    GR_Text_Draw(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), -1, -1);
}
// The same draw call as draw_text, with the two integers taken from the script in place of -1. For
// example draw_text_ext(10, 20, 5, -1, 100) makes a text from the number 5 and calls GR_Text_Draw
// with 10, 20, that text, -1 and 100.
QUILL_GRAPHICS_BUILTIN(F_DrawTextExt) {
    const ValueText text(&args[2]);
    GR_Text_Draw(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), ZZGetInt32(args, 3), ZZGetInt32(args, 4));
}
// Three floats follow the value, at 3, 4 and 5. The -1 pair goes before them in the call although
// the script never passes it, so the positions in args and in GR_Text_DrawTransformed differ by
// two from there on.
QUILL_GRAPHICS_BUILTIN(F_DrawTextTransformed) {
    const ValueText text(&args[2]);
    GR_Text_DrawTransformed(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), -1, -1, ZZGetFloat(args, 3),
                            ZZGetFloat(args, 4), ZZGetFloat(args, 5));
}
// The script's own integer pair now sits at 3 and 4, which moves the three floats to 5, 6 and 7
// and makes the argument count 8.
QUILL_GRAPHICS_BUILTIN(F_DrawTextExtTransformed) {
    const ValueText text(&args[2]);
    GR_Text_DrawTransformed(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), ZZGetInt32(args, 3),
                            ZZGetInt32(args, 4), ZZGetFloat(args, 5), ZZGetFloat(args, 6), ZZGetFloat(args, 7));
}
// Four integers at 3 to 6 carry the colours, and the float at 7 closes the list. The other colour
// forms end with the same five values, only further along.
QUILL_GRAPHICS_BUILTIN(F_DrawTextColour) {
    const ValueText text(&args[2]);
    GR_Text_DrawColour(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), -1, -1, ZZGetInt32(args, 3),
                       ZZGetInt32(args, 4), ZZGetInt32(args, 5), ZZGetInt32(args, 6), ZZGetFloat(args, 7));
}
// The three transform floats come first at 3 to 5, pushing the colours to 6 to 9 and the last
// float to 10.
QUILL_GRAPHICS_BUILTIN(F_DrawTextTransformedColour) {
    const ValueText text(&args[2]);
    GR_Text_DrawTransformedColour(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), -1, -1, ZZGetFloat(args, 3),
                                  ZZGetFloat(args, 4), ZZGetFloat(args, 5), ZZGetInt32(args, 6), ZZGetInt32(args, 7),
                                  ZZGetInt32(args, 8), ZZGetInt32(args, 9), ZZGetFloat(args, 10));
}
// Here only the integer pair is put in front, so everything after it lies two places later than in
// draw_text_colour: colours at 5 to 8 and the last float at 9.
QUILL_GRAPHICS_BUILTIN(F_DrawTextExtColour) {
    const ValueText text(&args[2]);
    GR_Text_DrawColour(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), ZZGetInt32(args, 3), ZZGetInt32(args, 4),
                       ZZGetInt32(args, 5), ZZGetInt32(args, 6), ZZGetInt32(args, 7), ZZGetInt32(args, 8),
                       ZZGetFloat(args, 9));
}
// The longest form has both insertions: the pair at 3 and 4, the transform at 5 to 7, the colours
// at 8 to 11 and the last float at 12. Starting from draw_text_colour, the colours move from 3 by
// 2 + 3 to 8, and the count grows from 8 to 13.
QUILL_GRAPHICS_BUILTIN(F_DrawTextExtTransformedColour) {
    const ValueText text(&args[2]);
    GR_Text_DrawTransformedColour(ZZGetFloat(args, 0), ZZGetFloat(args, 1), text.get(), ZZGetInt32(args, 3),
                                  ZZGetInt32(args, 4), ZZGetFloat(args, 5), ZZGetFloat(args, 6), ZZGetFloat(args, 7),
                                  ZZGetInt32(args, 8), ZZGetInt32(args, 9), ZZGetInt32(args, 10), ZZGetInt32(args, 11),
                                  ZZGetFloat(args, 12));
}

// ---------------------------------------------------------------- registration

struct GraphicsRecord {
    // The name scripts use. The table fills it with string literals, which last for the whole run,
    // so the pointer stays valid however long it is kept.
    const char* name;
    // Need not be unique: spelling pairs share one function, and so do unrelated names such as
    // window_set_visible and window_default, which both use F_WindowIgnored.
    BuiltinProc function;
    // Must cover the highest position the function reads, plus one. The text built-ins index args
    // without looking at how many were passed, so a count set too low here would let them read
    // beyond what the script supplied. F_DrawTextExtTransformedColour reads up to args[12], hence
    // 13.
    int32_t argCount;
};

// The color and colour forms are two records of one native at consecutive
// positions.
const GraphicsRecord kGraphicsFunctions[] = {
    // 1-66: display, window, screen capture and pixel read-back
    {"display_get_width", F_DisplayGetWidth, 0},
    {"display_get_height", F_DisplayGetHeight, 0},
    {"display_get_colordepth", F_DisplayGetColourDepth, 0},
    {"display_get_frequency", F_DisplayGetFrequency, 0},
    {"display_get_orientation", F_DisplayGetOrientation, 0},
    {"display_set_size", F_DisplaySetSize, 2},
    {"display_set_colordepth", F_DisplaySetColourDepth, 1},
    {"display_set_frequency", F_DisplaySetFrequency, 1},
    {"display_set_all", F_DisplaySetAll, 4},
    {"display_test_all", F_DisplayTestAll, 4},
    {"display_reset", F_DisplayReset, 2},
    {"display_mouse_get_x", F_DisplayMouseGetX, 0},
    {"display_mouse_get_y", F_DisplayMouseGetY, 0},
    {"display_mouse_set", F_DisplayMouseSet, 2},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent, 1},
    {"display_get_windows_vertex_buffer_method", F_DisplayGetVertexBufferMethod, 0},
    {"display_get_windows_alternate_sync", F_DisplayGetAlternateSync, 0},
    {"display_set_windows_vertex_buffer_method", F_DisplaySetVertexBufferMethod, 1},
    {"display_set_windows_alternate_sync", F_DisplaySetAlternateSync, 1},
    {"window_set_visible", F_WindowIgnored, 1},
    {"window_get_visible", F_WindowGetVisible, 0},
    {"window_set_fullscreen", F_WindowSetFullScreen, 1},
    {"window_get_fullscreen", F_WindowGetFullScreen, 0},
    {"window_set_showborder", F_WindowIgnored, 1},
    {"window_get_showborder", F_WindowGetOff, 0},
    {"window_set_showicons", F_WindowIgnored, 1},
    {"window_get_showicons", F_WindowGetOff, 0},
    {"window_set_stayontop", F_WindowIgnored, 1},
    {"window_get_stayontop", F_WindowGetOff, 0},
    {"window_set_sizeable", F_WindowIgnored, 1},
    {"window_get_sizeable", F_WindowGetOff, 0},
    {"window_set_caption", F_WindowSetCaption, 1},
    {"window_get_caption", F_WindowGetCaption, 0},
    {"window_set_cursor", F_WindowSetCursor, 1},
    {"window_get_cursor", F_WindowGetCursor, 0},
    {"window_set_color", F_WindowSetColour, 1},
    {"window_set_colour", F_WindowSetColour, 1},
    {"window_get_color", F_WindowGetColour, 0},
    {"window_get_colour", F_WindowGetColour, 0},
    {"window_set_min_width", F_WindowSetMinWidth, 1},
    {"window_set_max_width", F_WindowSetMaxWidth, 1},
    {"window_set_min_height", F_WindowSetMinHeight, 1},
    {"window_set_max_height", F_WindowSetMaxHeight, 1},
    {"window_set_position", F_WindowSetPosition, 2},
    {"window_set_size", F_WindowSetSize, 2},
    {"window_set_rectangle", F_WindowSetRectangle, 4},
    {"window_center", F_WindowCenter, 0},
    {"window_default", F_WindowIgnored, 0},
    {"window_get_x", F_WindowGetX, 0},
    {"window_get_y", F_WindowGetY, 0},
    {"window_get_width", F_WindowGetWidth, 0},
    {"window_get_height", F_WindowGetHeight, 0},
    {"window_get_visible_rects", F_WindowGetVisibleRects, 4},
    {"window_mouse_get_x", F_WindowMouseGetX, 0},
    {"window_mouse_get_y", F_WindowMouseGetY, 0},
    {"window_mouse_set", F_WindowMouseSet, 2},
    {"window_view_mouse_get_x", F_WindowViewMouseGetX, 1},
    {"window_view_mouse_get_y", F_WindowViewMouseGetY, 1},
    {"window_view_mouse_set", F_WindowIgnored, 3},
    {"window_views_mouse_get_x", F_WindowViewsMouseGetX, 0},
    {"window_views_mouse_get_y", F_WindowViewsMouseGetY, 0},
    {"window_views_mouse_set", F_WindowIgnored, 2},
    {"screen_save", F_ScreenSave, 1},
    {"screen_save_part", F_ScreenSavePart, 5},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
    // 67-92: colour
    {"draw_set_color", F_DrawSetColour, 1},
    {"draw_set_colour", F_DrawSetColour, 1},
    {"draw_set_alpha", F_DrawSetAlpha, 1},
    {"draw_get_color", F_DrawGetColour, 0},
    {"draw_get_colour", F_DrawGetColour, 0},
    {"draw_get_alpha", F_DrawGetAlpha, 0},
    {"make_color", F_MakeColour, 3},
    {"make_colour", F_MakeColour, 3},
    {"make_color_rgb", F_MakeColour, 3},
    {"make_colour_rgb", F_MakeColour, 3},
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_red", F_ColourGetRed, 1},
    {"colour_get_red", F_ColourGetRed, 1},
    {"color_get_green", F_ColourGetGreen, 1},
    {"colour_get_green", F_ColourGetGreen, 1},
    {"color_get_blue", F_ColourGetBlue, 1},
    {"colour_get_blue", F_ColourGetBlue, 1},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    // 93-100: blend and alpha test
    {"draw_set_blend_mode", F_DrawSetBlendMode, 1},
    {"draw_set_blend_mode_ext", F_DrawSetBlendModeExt, 2},
    {"draw_set_color_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_colour_write_enable", F_DrawSetColourWriteEnable, 4},
    {"draw_set_alpha_test", F_DrawSetAlphaTest, 1},
    {"draw_set_alpha_test_ref_value", F_DrawSetAlphaTestRefValue, 1},
    {"draw_get_alpha_test", F_DrawGetAlphaTest, 0},
    {"draw_get_alpha_test_ref_value", F_DrawGetAlphaTestRefValue, 0},
    // 101-134: clear and shapes
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    // 135-143: primitives
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    // 144-159: texture queries and settings
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"background_get_uvs", F_BackgroundGetUVs, 1},
    {"font_get_uvs", F_FontGetUVs, 1},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"font_get_texture", F_FontGetTexture, 1},
    {"texture_exists", F_TextureExists, 1},
    {"texture_set_interpolation", F_TextureSetInterpolation, 1},
    {"texture_set_interpolation_ext", F_TextureSetInterpolationExt, 2},
    {"texture_set_blending", F_TextureSetBlending, 1},
    {"texture_set_repeat", F_TextureSetRepeat, 1},
    {"texture_set_repeat_ext", F_TextureSetRepeatExt, 2},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    // 160-178: text
    {"draw_set_font", F_DrawSetFont, 1},
    {"draw_set_halign", F_DrawSetHalign, 1},
    {"draw_set_valign", F_DrawSetValign, 1},
    {"string_width", F_StringWidth, 1},
    {"string_height", F_StringHeight, 1},
    {"string_width_ext", F_StringWidthExt, 3},
    {"string_height_ext", F_StringHeightExt, 3},
    {"draw_text", F_DrawText, 3},
    {"draw_text_ext", F_DrawTextExt, 5},
    {"draw_text_transformed", F_DrawTextTransformed, 6},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed, 8},
    {"draw_text_color", F_DrawTextColour, 8},
    {"draw_text_colour", F_DrawTextColour, 8},
    {"draw_text_transformed_color", F_DrawTextTransformedColour, 11},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour, 11},
    {"draw_text_ext_color", F_DrawTextExtColour, 10},
    {"draw_text_ext_colour", F_DrawTextExtColour, 10},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13},
    // 179-198: sprite and background drawing
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
    // 199: corner ids
    {"shader_enable_corner_id", F_GraphicsNotYetAvailable, 1},
    // 200-234: tiles
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXScale, 1},
    {"tile_get_yscale", F_TileGetYScale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_add", F_TileAdd, 8},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
    // 235-260: surfaces
    {"surface_create", F_GraphicsNotYetAvailable, 2},
    {"surface_create_ext", F_GraphicsNotYetAvailable, 3},
    {"surface_resize", F_GraphicsNotYetAvailable, 3},
    {"surface_free", F_GraphicsNotYetAvailable, 1},
    {"surface_exists", F_GraphicsNotYetAvailable, 1},
    {"surface_get_width", F_GraphicsNotYetAvailable, 1},
    {"surface_get_height", F_GraphicsNotYetAvailable, 1},
    {"surface_get_texture", F_GraphicsNotYetAvailable, 1},
    {"surface_set_target", F_GraphicsNotYetAvailable, 1},
    {"surface_set_target_ext", F_GraphicsNotYetAvailable, 2},
    {"surface_reset_target", F_GraphicsNotYetAvailable, 0},
    {"draw_surface", F_GraphicsNotYetAvailable, 3},
    {"draw_surface_ext", F_GraphicsNotYetAvailable, 8},
    {"draw_surface_stretched", F_GraphicsNotYetAvailable, 5},
    {"draw_surface_stretched_ext", F_GraphicsNotYetAvailable, 7},
    {"draw_surface_part", F_GraphicsNotYetAvailable, 7},
    {"draw_surface_part_ext", F_GraphicsNotYetAvailable, 11},
    {"draw_surface_general", F_GraphicsNotYetAvailable, 15},
    {"draw_surface_tiled", F_GraphicsNotYetAvailable, 3},
    {"draw_surface_tiled_ext", F_GraphicsNotYetAvailable, 7},
    {"surface_save", F_GraphicsNotYetAvailable, 2},
    {"surface_save_part", F_GraphicsNotYetAvailable, 6},
    {"surface_getpixel", F_GraphicsNotYetAvailable, 3},
    {"surface_getpixel_ext", F_GraphicsNotYetAvailable, 3},
    {"surface_copy", F_GraphicsNotYetAvailable, 4},
    {"surface_copy_part", F_GraphicsNotYetAvailable, 8},
    // 261-283: skeletons
    {"skeleton_animation_set", F_GraphicsNotYetAvailable, 1},
    {"skeleton_animation_get", F_GraphicsNotYetAvailable, 0},
    {"skeleton_animation_mix", F_GraphicsNotYetAvailable, 3},
    {"skeleton_animation_set_ext", F_GraphicsNotYetAvailable, 2},
    {"skeleton_animation_get_ext", F_GraphicsNotYetAvailable, 1},
    {"skeleton_animation_get_duration", F_GraphicsNotYetAvailable, 1},
    {"skeleton_animation_clear", F_GraphicsNotYetAvailable, 1},
    {"skeleton_skin_set", F_GraphicsNotYetAvailable, 1},
    {"skeleton_skin_get", F_GraphicsNotYetAvailable, 0},
    {"skeleton_attachment_set", F_GraphicsNotYetAvailable, 2},
    {"skeleton_attachment_get", F_GraphicsNotYetAvailable, 1},
    {"skeleton_attachment_create", F_GraphicsNotYetAvailable, 8},
    {"skeleton_collision_draw_set", F_GraphicsNotYetAvailable, 1},
    {"skeleton_bone_data_get", F_GraphicsNotYetAvailable, 2},
    {"skeleton_bone_data_set", F_GraphicsNotYetAvailable, 2},
    {"skeleton_bone_state_get", F_GraphicsNotYetAvailable, 2},
    {"skeleton_bone_state_set", F_GraphicsNotYetAvailable, 2},
    {"draw_skeleton", F_GraphicsNotYetAvailable, 11},
    {"draw_skeleton_time", F_GraphicsNotYetAvailable, 11},
    {"draw_skeleton_collision", F_GraphicsNotYetAvailable, 9},
    {"skeleton_animation_list", F_GraphicsNotYetAvailable, 2},
    {"skeleton_skin_list", F_GraphicsNotYetAvailable, 2},
    {"skeleton_slot_data", F_GraphicsNotYetAvailable, 2},
    // 284-286: vector-sprite anti-aliasing
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0},
};
// Stops the build when a record is added or dropped without changing the constant. It compares the
// length only: two swapped rows, or one added and another removed, still pass, so the order and
// the position ranges noted in the table have to be kept by hand. A row inserted among the
// colours, for instance, shifts every range after it by one.
static_assert(std::size(kGraphicsFunctions) == GRAPHICS_FUNCTION_COUNT, "the family registers 286 built-ins");

}  // namespace

// Puts the vector anti-aliasing settings back to their starting state, then makes the whole family
// known to the script side.
void Graphics_InitFunctions() {
    // The family's own settings start over with every boot.
    GR_VectorAA_Reset();
    // Records go in strictly in table order, from display_get_width to draw_get_swf_aa_level, and
    // each is registered with the same last argument. Sorting or regrouping the table would
    // therefore change the order of registration as well.
    for (const GraphicsRecord& r : kGraphicsFunctions) Code_Function_Register(r.name, r.function, r.argCount, 1);
}
