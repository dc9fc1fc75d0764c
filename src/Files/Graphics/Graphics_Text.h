// Text layout and drawing: the current font and alignment, the built-in
// default font, the layout of script text into lines ("#" and CR/LF breaks,
// word wrapping), measuring, and the four text drawers (plain, transformed,
// with corner colours, both).
//
// Glyph lookup, advances, the line height and the drawing of one line belong
// to the font (CFontQL); this module decides which lines exist and where each
// starts. Every operation that lays text out first chooses the font in use:
// the current font when it exists, else the default font (made on first
// need).
//
// Units: pixels; angles in degrees; colours script colours 0x00BBGGRR with
// a separate alpha 0..1. Input text is UTF-8 (may be null) and is never
// changed; a separation below 0 means the font's line height, a width limit
// below 0 (or exactly 10,000,000) means no wrapping.
//
// Thread: main thread only; the text state is one global record.
#pragma once

#include <cstdint>

class CFontQL;
struct RValue;

// The lines of one layout. Every line is a zero-terminated run of UTF-16
// units inside the list's one buffer; nodes and buffer are owned by the list
// and freed by Clear (or when the list goes away).
class TStringList {
  public:
    struct Line {
        Line* next;
        uint16_t* text;
    };
    TStringList() = default;
    ~TStringList() { Clear(); }
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;

    void Clear();
    void Add(uint16_t* text);
    // Takes ownership of a buffer (a memory-manager block), freeing the
    // previous one; lines already added must point into the new one.
    void SetBuffer(uint16_t* buffer);

    Line* first = nullptr;
    Line* last = nullptr;
    int32_t count = 0;
    uint16_t* buffer = nullptr;
};

// ---- the fonts
// What the text module uses of the font table and the font class, installed
// by start-up (the fonts live above the graphics layer). Until then, and for
// any null entry, there is no font: text measures 0 and draws nothing.
struct GR_TextFontOps {
    CFontQL* (*find)(int32_t index) = nullptr;  // the font at a table index, null when none exists there
    CFontQL* (*makeDefault)(int32_t textureId) = nullptr;  // a new default font on that texture id
    void (*destroy)(CFontQL* font) = nullptr;
    int32_t (*charWidth)(CFontQL* font, uint16_t code) = nullptr;   // advance, 0 without a glyph
    int32_t (*textWidth)(CFontQL* font, const uint16_t* text) = nullptr;  // sum of the advances
    int32_t (*lineHeight)(CFontQL* font) = nullptr;
    void (*draw)(CFontQL* font, float x, float y, const uint16_t* text, int32_t colour, float alpha) = nullptr;
    void (*drawTransformed)(CFontQL* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                            float angle, int32_t colour, float alpha) = nullptr;
    void (*drawColour)(CFontQL* font, float x, float y, const uint16_t* text, int32_t c1, int32_t c2, int32_t c3,
                       int32_t c4, float alpha) = nullptr;
    void (*drawColourTransformed)(CFontQL* font, float x, float y, const uint16_t* text, float xscale,
                                  float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                                  float alpha) = nullptr;
};
void GR_Text_SetFontOps(const GR_TextFontOps& ops);

// ---- text state
// An index that names no font selects the default font (stored as -1),
// making it if needed; no message.
void GR_Text_SetFont(int32_t font);
int32_t GR_Text_GetFont();
// 1 and 2 are kept; any other value becomes 0 (left / top).
void GR_Text_SetHalign(int32_t halign);
void GR_Text_SetValign(int32_t valign);
int32_t GR_Text_GetHalign();
int32_t GR_Text_GetValign();
// The font that text operations use now (the current font, else the
// default font, made now when needed). Null only without font operations.
CFontQL* GR_Text_FontInUse();
// The default font, made on the first call; lives until GR_Text_Shutdown.
void GR_Text_CreateDefaultFont();
CFontQL* GR_Text_DefaultFont();  // null before it is made

// The default font's glyph image is the debug overlay's bitmap-font device
// texture (pack entry 15, 256 x 128). Until the overlay exists, the text
// module makes it from the pack when it makes the default font; the texture
// slot that wraps it (GR_Text_DefaultTexture) owns it.
int32_t GR_Text_DefaultTexture();  // -1 before the default font is made

// ---- layout and measuring
// Fills lines (cleared first) with the font in use's widths; null text gives
// no lines.
void GR_Text_Layout(const char* text, int32_t width, TStringList* lines);
// The same with a given font (measured only when wrapping).
void GR_Text_LayoutWith(CFontQL* font, const char* text, int32_t width, TStringList* lines);
// Widest line in pixels (the separation is not used).
int32_t GR_Text_Width(const char* text, int32_t separation, int32_t width);
// 0 without lines, else line height + separation * (lines - 1).
int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width);

// ---- drawing (the draw colour and alpha of the primitive layer for the
// plain forms)
void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width);
void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle);
void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t c1,
                        int32_t c2, int32_t c3, int32_t c4, float alpha);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                   int32_t c4, float alpha);

// A value's text as the drawers print it (RValue::AppendText), in a new
// memory-manager block of its exact length that the caller frees.
char* GR_Text_FromValue(const RValue* value);

// ---- lifecycle
// Game end: font -1, alignments 0, draw colour black with alpha 255.
void GR_Text_Reset();
// Program (pass) shutdown, before the texture table goes: deletes the
// default font and its texture id, forgets the glyph image, then resets.
void GR_Text_Shutdown();
