// Colour packing and arithmetic shared by the drawing layers and the
// particle system, and the two pixel-block passes of image saving.
//
// A script Colour is 0x00BBGGRR; a vertex colour (VertexColour) is
// 0xAARRGGBB, red and blue exchanged. Pure functions, any thread.
#pragma once

#include <cstdint>

// The vertex colour of a script colour (low 24 bits) with that alpha byte.
uint32_t VertexColour(uint32_t colour, uint32_t alphaByte);
// above 1 → 255, below 0 → 0, else trunc(alpha × 255) (0.5 gives 127).
uint32_t Colour_AlphaToByte(float alpha);
// (alpha << 24) | (colour & 0xFFFFFF).
uint32_t Colour_SetAlpha(uint32_t colour, uint32_t alphaByte);
// Per byte 0-2: colour2 × amount + colour1 × (1 − amount), rounded to
// nearest with halves to even; byte 3 is 0.
uint32_t Colour_Mix(uint32_t colour1, uint32_t colour2, float amount);

// Three bytes: as RGB {blue, green, red}; as HSV {hue, saturation, value},
// each 0-255 (hue 0-255 stands for 0-360 degrees).
struct ColourTriple {
    uint8_t b[3];
};
// Channels masked to 8 bits: (r & 0xFF) + (g & 0xFF)·256 + (b & 0xFF)·65536.
uint32_t Colour_MakeRGB(int32_t r, int32_t g, int32_t b);
// make_colour_hsv: hue, saturation and value each taken as its low 8 bits
// (hue 0-255 for 0-360 degrees); each channel rounded and limited to 0-255.
uint32_t Colour_MakeHSV(int32_t h, int32_t s, int32_t v);
ColourTriple* ColourTriple_SetRGB(ColourTriple* triple, int32_t r, int32_t g, int32_t b);
ColourTriple* ColourTriple_SetHSV(ColourTriple* triple, int32_t h, int32_t s, int32_t v);
uint32_t ColourTriple_ToColour(const ColourTriple& rgb);
ColourTriple ColourTriple_RGBToHSV(const ColourTriple& rgb);
ColourTriple ColourTriple_HSVToRGB(const ColourTriple& hsv);
ColourTriple Colour_ToHSV(uint32_t colour);
uint32_t Colour_FromHSV(const ColourTriple& hsv);
// Per channel round-half-even of a·(1 − t) + b·t in single precision, low 8
// bits kept; t is not clamped.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float t);

// The script's colour values (make_colour_rgb, colour_get_*): 32-bit
// arithmetic without masking, so out-of-range channels carry; channel reads
// truncate toward zero, so a negative colour gives channels from -255 to 0.
int32_t Colour_ScriptRGB(int32_t r, int32_t g, int32_t b);
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);

// width × height consecutive 4-byte pixels; nothing when either is below 1.
void Pixels_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height);
void Pixels_ForceOpaque(uint8_t* pixels, int32_t width, int32_t height);
