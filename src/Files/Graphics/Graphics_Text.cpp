#include "Files/Graphics/Graphics_Text.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint16_t kCR = 13, kLF = 10, kSpace = 32;
// What a negative width limit is turned into; it does not wrap either.
constexpr int32_t kNoWrap = 10000000;
constexpr int32_t kFontImageEntry = 15;  // the pack's bitmap-font image
constexpr int32_t kFontImageWidth = 256, kFontImageHeight = 128;
constexpr uint32_t kMarkerColour = 0xFFFF00;

struct TextState {
    int32_t font = -1;
    int32_t halign = 0;
    int32_t valign = 0;
    CFontQL* defaultFont = nullptr;
    int32_t defaultTexture = -1;  // the texture id that wraps the glyph image
    DeviceTexture* image = nullptr;  // owned by the wrapping slot once wrapped
};
TextState g_text;
GR_TextFontOps g_ops;

// The font operations, each a no-op (measuring 0) without a font or before
// start-up installs them.
int32_t CharWidth(CFontQL* font, uint16_t code) {
    return font != nullptr && g_ops.charWidth != nullptr ? g_ops.charWidth(font, code) : 0;
}
int32_t TextWidth(CFontQL* font, const uint16_t* text) {
    return font != nullptr && g_ops.textWidth != nullptr ? g_ops.textWidth(font, text) : 0;
}
int32_t LineHeight(CFontQL* font) {
    return font != nullptr && g_ops.lineHeight != nullptr ? g_ops.lineHeight(font) : 0;
}
CFontQL* FindFont(int32_t index) { return g_ops.find != nullptr ? g_ops.find(index) : nullptr; }

int32_t Alignment(int32_t v) { return v == 1 || v == 2 ? v : 0; }

// The text decoded into UTF-16 after the "#" conversion, in a new block of
// *count + 1 units (the last one 0); null for null or empty text. The count
// comes from the same first-byte stepping that decodes, so every byte
// sequence (four-byte forms, stray continuation bytes, a lead cut by the
// terminator) fits the block it is decoded into.
uint16_t* DecodeText(const char* text, int32_t* count) {
    *count = 0;
    if (text == nullptr || text[0] == '\0') return nullptr;
    const size_t bytes = std::strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC(bytes + 1));
    std::memcpy(copy, text, bytes + 1);
    String_HashToNewline(copy);
    int32_t n = 0;
    for (const char* p = copy; *p != '\0'; ++n) UTF8_GetChar(&p);
    uint16_t* units = nullptr;
    if (n > 0) {
        units = static_cast<uint16_t*>(MEM_ALLOC((static_cast<size_t>(n) + 1) * sizeof(uint16_t)));
        const char* p = copy;
        for (int32_t i = 0; i < n; ++i) units[i] = static_cast<uint16_t>(UTF8_GetChar(&p));
        units[n] = 0;
    }
    MEM_FREE(copy);
    *count = n;
    return units;
}

// Lines end at CR or LF; CR LF and LF CR end one line (see the remembered
// character), CR CR and LF LF leave an empty line between. In place.
void LayoutUnwrapped(uint16_t* u, TStringList* lines) {
    int32_t pos = 0;
    uint16_t remembered = u[0];
    for (;;) {
        const int32_t start = pos;
        while (u[pos] != 0 && u[pos] != kCR && u[pos] != kLF) ++pos;
        const uint16_t stop = u[pos];
        if (pos > start) {
            remembered = stop;
        } else {
            if (stop == 0) break;  // nothing after the last break
            if ((stop == kLF && remembered == kCR) || (stop == kCR && remembered == kLF)) {
                ++pos;
                continue;
            }
        }
        lines->Add(u + start);
        if (stop == 0) break;
        u[pos++] = 0;
    }
}

// Wrapped at width w >= 0: only CR breaks; a line takes characters while
// their advances stay within w, breaking at the last space or splitting a
// word longer than the line. The lines are copied one after the other into
// out (a word split needs a terminator between two units that were
// adjacent), which holds at most 2 * n + 2 units: every line consumes at
// least one unit of u and adds one terminator.
void LayoutWrapped(CFontQL* font, const uint16_t* u, int32_t w, uint16_t* out, TStringList* lines) {
    int32_t used = 0;
    auto emit = [&](int32_t from, int32_t to) {
        uint16_t* start = out + used;
        const int32_t n = to - from;
        if (n > 0) std::memcpy(start, u + from, static_cast<size_t>(n) * sizeof(uint16_t));
        used += n;
        out[used++] = 0;
        lines->Add(start);
    };
    int32_t pos = 0;
    while (u[pos] != 0) {
        const int32_t start = pos;
        int32_t q = start;  // first character after the leading spaces
        while (u[q] == kSpace) ++q;
        int32_t p = q;
        int64_t sum = 0;
        while (sum < w && u[p] != 0 && u[p] != kCR) sum += CharWidth(font, u[p++]);
        if (sum > w) --p;  // the last character goes to the next line
        if (u[p] == kCR) {
            emit(start, p);
            pos = p + 1;
            continue;
        }
        if (u[p] == 0) {
            int32_t e = p;
            while (e > start && u[e - 1] == kSpace) --e;
            if (e > start) emit(start, e);
            break;
        }
        if (p == q) break;  // not even one character fits
        int32_t b = p;      // the break
        if (u[b] != kSpace) {
            int32_t s = b - 1;
            while (s > q && u[s] != kSpace) --s;
            if (s > q) b = s;
        }
        int32_t e = b;
        while (e > start && u[e - 1] == kSpace) --e;
        emit(start, e);
        // The first space of the run at the break is consumed; any further
        // ones start the next line. A split word continues at the break.
        if (e < b) {
            pos = e + 1;
        } else if (u[b] == kSpace) {
            pos = b + 1;
        } else {
            pos = b;
        }
    }
}

float AlignedY(float y, int32_t separation, int32_t lines) {
    if (g_text.valign == 1) return y - static_cast<float>((separation * lines) / 2);
    if (g_text.valign == 2) return y - static_cast<float>(separation * lines);
    return y;
}

int32_t LineOffset(CFontQL* font, const uint16_t* line) {
    if (g_text.halign == 0) return 0;
    const int32_t width = TextWidth(font, line);
    return g_text.halign == 1 ? -(width / 2) : -width;
}

int32_t Separation(CFontQL* font, int32_t separation) {
    return separation < 0 ? LineHeight(font) : separation;
}

// The shared walk of the two untransformed drawers.
template <typename DrawLine>
void DrawLines(float x, float y, const char* text, int32_t separation, int32_t width, DrawLine draw) {
    CFontQL* font = GR_Text_FontInUse();
    if (font == nullptr) return;
    TStringList lines;
    GR_Text_LayoutWith(font, text, width, &lines);
    separation = Separation(font, separation);
    y = AlignedY(y, separation, lines.count);
    for (TStringList::Line* l = lines.first; l != nullptr; l = l->next) {
        if (l->text[0] != 0) draw(font, x + static_cast<float>(LineOffset(font, l->text)), y, l->text);
        y += static_cast<float>(separation);
    }
}

// The shared walk of the two transformed drawers: lines step by
// (sin, cos) * yscale * separation, alignment is applied along the rotated
// axes.
template <typename DrawLine>
void DrawLinesTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                          float yscale, float angle, DrawLine draw) {
    CFontQL* font = GR_Text_FontInUse();
    if (font == nullptr) return;
    TStringList lines;
    GR_Text_LayoutWith(font, text, width, &lines);
    separation = Separation(font, separation);
    const float theta = angle * 3.1415927f / 180.0f;
    const float s = std::sin(theta), c = std::cos(theta);
    const float ax = s * yscale * static_cast<float>(separation);
    const float ay = c * yscale * static_cast<float>(separation);
    const float n = static_cast<float>(lines.count);
    if (g_text.valign == 1) {
        x -= n * ax * 0.5f;
        y -= n * ay * 0.5f;
    } else if (g_text.valign == 2) {
        x -= n * ax;
        y -= n * ay;
    }
    for (TStringList::Line* l = lines.first; l != nullptr; l = l->next) {
        if (l->text[0] != 0) {
            float d = 0.0f;
            if (g_text.halign != 0) {
                const float w = static_cast<float>(-TextWidth(font, l->text));
                d = g_text.halign == 1 ? w * xscale * 0.5f : w * xscale;
            }
            draw(font, x + d * c, y - d * s, l->text);
        }
        x += ax;
        y += ay;
    }
}

int32_t DrawColour() { return static_cast<int32_t>(GR_Draw_GetColour() & 0xFFFFFFu); }

}  // namespace

// ---------------------------------------------------------------- TStringList

void TStringList::Clear() {
    for (Line* l = first; l != nullptr;) {
        Line* next = l->next;
        delete l;
        l = next;
    }
    first = last = nullptr;
    count = 0;
    MEM_FREE(buffer);
    buffer = nullptr;
}

void TStringList::Add(uint16_t* text) {
    Line* l = new Line{nullptr, text};
    if (last != nullptr) {
        last->next = l;
    } else {
        first = l;
    }
    last = l;
    ++count;
}

void TStringList::SetBuffer(uint16_t* b) {
    if (b == buffer) return;
    MEM_FREE(buffer);
    buffer = b;
}

// ---------------------------------------------------------------- state

void GR_Text_SetFontOps(const GR_TextFontOps& ops) { g_ops = ops; }

void GR_Text_SetFont(int32_t font) {
    if (FindFont(font) != nullptr) {
        g_text.font = font;
        return;
    }
    GR_Text_CreateDefaultFont();
    g_text.font = -1;
}
int32_t GR_Text_GetFont() { return g_text.font; }
void GR_Text_SetHalign(int32_t halign) { g_text.halign = Alignment(halign); }
void GR_Text_SetValign(int32_t valign) { g_text.valign = Alignment(valign); }
int32_t GR_Text_GetHalign() { return g_text.halign; }
int32_t GR_Text_GetValign() { return g_text.valign; }

CFontQL* GR_Text_FontInUse() {
    if (CFontQL* font = FindFont(g_text.font)) return font;
    GR_Text_CreateDefaultFont();
    return g_text.defaultFont;
}

void GR_Text_CreateDefaultFont() {
    if (g_text.defaultFont != nullptr || g_ops.makeDefault == nullptr) return;
    // The slot takes the image as its device texture; the font only names
    // the slot.
    if (g_text.image == nullptr) g_text.image = GR_D3D_CreateBuiltinTexture(kFontImageEntry);
    g_text.defaultTexture = GR_Texture_Wrap(g_text.image, kFontImageWidth, kFontImageHeight);
    g_text.defaultFont = g_ops.makeDefault(g_text.defaultTexture);
}

CFontQL* GR_Text_DefaultFont() { return g_text.defaultFont; }
int32_t GR_Text_DefaultTexture() { return g_text.defaultTexture; }

// ---------------------------------------------------------------- layout

void GR_Text_LayoutWith(CFontQL* font, const char* text, int32_t width, TStringList* lines) {
    lines->Clear();
    int32_t n = 0;
    uint16_t* units = DecodeText(text, &n);
    if (units == nullptr) return;
    if (width < 0 || width == kNoWrap) {
        lines->SetBuffer(units);
        LayoutUnwrapped(units, lines);
        return;
    }
    auto* out = static_cast<uint16_t*>(MEM_ALLOC((2 * static_cast<size_t>(n) + 2) * sizeof(uint16_t)));
    lines->SetBuffer(out);
    LayoutWrapped(font, units, width, out, lines);
    MEM_FREE(units);
}

void GR_Text_Layout(const char* text, int32_t width, TStringList* lines) {
    GR_Text_LayoutWith(GR_Text_FontInUse(), text, width, lines);
}

int32_t GR_Text_Width(const char* text, int32_t, int32_t width) {
    CFontQL* font = GR_Text_FontInUse();
    TStringList lines;
    GR_Text_LayoutWith(font, text, width, &lines);
    int32_t widest = 0;
    for (TStringList::Line* l = lines.first; l != nullptr; l = l->next) {
        const int32_t w = TextWidth(font, l->text);
        if (w > widest) widest = w;
    }
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width) {
    CFontQL* font = GR_Text_FontInUse();
    TStringList lines;
    GR_Text_LayoutWith(font, text, width, &lines);
    if (lines.count == 0) return 0;
    return LineHeight(font) + Separation(font, separation) * (lines.count - 1);
}

// ---------------------------------------------------------------- drawing

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width) {
    Timing_BeginMarker(kMarkerColour, "Text");
    const int32_t colour = DrawColour();
    const float alpha = GR_Draw_GetAlpha();
    DrawLines(x, y, text, separation, width, [&](CFontQL* font, float lx, float ly, const uint16_t* line) {
        if (g_ops.draw != nullptr) g_ops.draw(font, lx, ly, line, colour, alpha);
    });
    Timing_EndMarker();
}

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xscale,
                             float yscale, float angle) {
    Timing_BeginMarker(kMarkerColour, "Text");
    const int32_t colour = DrawColour();
    const float alpha = GR_Draw_GetAlpha();
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontQL* font, float lx, float ly, const uint16_t* line) {
                             if (g_ops.drawTransformed != nullptr)
                                 g_ops.drawTransformed(font, lx, ly, line, xscale, yscale, angle, colour, alpha);
                         });
    Timing_EndMarker();
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, int32_t c1,
                        int32_t c2, int32_t c3, int32_t c4, float alpha) {
    DrawLines(x, y, text, separation, width, [&](CFontQL* font, float lx, float ly, const uint16_t* line) {
        if (g_ops.drawColour != nullptr) g_ops.drawColour(font, lx, ly, line, c1, c2, c3, c4, alpha);
    });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width,
                                   float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3,
                                   int32_t c4, float alpha) {
    DrawLinesTransformed(x, y, text, separation, width, xscale, yscale, angle,
                         [&](CFontQL* font, float lx, float ly, const uint16_t* line) {
                             if (g_ops.drawColourTransformed != nullptr)
                                 g_ops.drawColourTransformed(font, lx, ly, line, xscale, yscale, angle, c1, c2, c3,
                                                             c4, alpha);
                         });
}

char* GR_Text_FromValue(const RValue* value) {
    int capacity = 1024;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    buffer[0] = '\0';
    char* cursor = buffer;
    RValue::AppendText(&cursor, &buffer, &capacity, value);
    const size_t n = static_cast<size_t>(cursor - buffer);
    char* text = static_cast<char*>(MEM_ALLOC(n + 1));
    std::memcpy(text, buffer, n + 1);
    MEM_FREE(buffer);
    return text;
}

// ---------------------------------------------------------------- lifecycle

void GR_Text_Reset() {
    g_text.font = -1;
    g_text.halign = 0;
    g_text.valign = 0;
    GR_Draw_ResetColourAndAlpha();
}

void GR_Text_Shutdown() {
    if (g_text.defaultFont != nullptr && g_ops.destroy != nullptr) g_ops.destroy(g_text.defaultFont);
    g_text.defaultFont = nullptr;
    // The wrapping slot owns the image and releases it, unless the table has
    // already let the slot go (and may have handed it out again).
    if (GR_Texture_Exists(g_text.defaultTexture) &&
        GR_Texture_GetDeviceTexture(g_text.defaultTexture) == g_text.image)
        GR_Texture_Free(g_text.defaultTexture);
    g_text.defaultTexture = -1;
    g_text.image = nullptr;
    GR_Text_Reset();
}
