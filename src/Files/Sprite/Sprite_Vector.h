// Vector sprites (kind 1): an animation whose frames are lists of display
// items placing pre-triangulated shapes (solid, gradient and bitmap fills,
// line strokes, optional anti-aliasing fringes) under 2-D matrices, colour
// transforms and clip layers.
//
// The parsed form below is owned by the sprite (CSprite::vector) and lives
// until CSprite::Clear. Gradient and bitmap textures are made while parsing
// and freed with the data.
//
// Vector data layout (little-endian, 32-bit words, single-precision floats;
// an index is a whole word of which the low 16 bits count):
//   head    word H: top bit set, H without it is the tables length and the
//           next word the version; top bit clear, H is the tables length and
//           the version 4
//   tables  H bytes of JPEG tables for bitmap type 0, padded to 4
//   items   count N, N items {kind, id, payload}: kind 1 a shape, kind 2 a
//           bitmap, any other kind no payload
//   header  a skipped word, frame count, bounds left, right, top, bottom
//           (twips), mask count M, width, height
//   frames  {display item count D, bounds (twips), D display items of 25 words}
//   masks   M times {byte length B, B bytes of runs padded to 4}
// Every count and index is checked against the data that remains and the
// array it names; damaged data fails the parse and keeps nothing.
//
// Coordinates in the data are twips (1/20 pixel); bounds are kept in pixels,
// matrices, vertices and fringe offsets in twips. Colours are kept as
// 0xAARRGGBB. Thread: main thread only (textures are made on the device).
#pragma once

#include <cstdint>
#include <vector>

#include "Files/Graphics/Graphics_Matrix.h"

struct DeviceTexture;
class CSprite;
struct SpriteRendererCall;

constexpr float kVectorTwips = 0.05f;  // twips to pixels
constexpr int32_t kVectorMaxVerts = 65536;

enum : int32_t { VECTOR_ITEM_SHAPE = 1, VECTOR_ITEM_BITMAP = 2 };
enum : int32_t { VECTOR_FILL_SOLID = 1, VECTOR_FILL_GRADIENT = 2, VECTOR_FILL_BITMAP = 3 };
enum : int32_t { VECTOR_GRADIENT_LINEAR = 0, VECTOR_GRADIENT_RADIAL = 1 };

struct VectorStop {
    int32_t ratio;    // 0-255
    uint32_t colour;  // 0xAARRGGBB
};

struct VectorGradient {
    int32_t kind = VECTOR_GRADIENT_LINEAR;
    Matrix matrix{};  // shape twips to the gradient square (-16384..16384)
    std::vector<VectorStop> stops;
    int32_t texture = -1;
    DeviceTexture* device = nullptr;
};

struct VectorFillStyle {
    int32_t type = 0;  // VECTOR_FILL_*; other types draw nothing
    uint32_t colour = 0;
    VectorGradient gradient;
    int32_t fillKind = 0;     // bitmap fills: 0 and 2 repeat, others clamp
    int32_t bitmapId = 0;
    int32_t bitmapItem = -1;  // index of the bitmap item with that id
    Matrix bitmapMatrix{};
};

struct VectorPiece {
    int32_t fillStyle = -1;   // -1 none
    int32_t lineColour = -1;  // -1 none
    std::vector<float> fillVerts;        // x, y pairs
    std::vector<uint16_t> pairs;         // index pairs, not drawn
    std::vector<uint16_t> fillTris;      // index triples
    std::vector<float> lineVerts;
    std::vector<uint16_t> lineTris;
    std::vector<uint16_t> fillFringeEdges;  // index pairs
    std::vector<float> fillFringeOffsets;   // x, y pairs
    std::vector<uint16_t> lineFringeEdges;
    std::vector<float> lineFringeOffsets;
};

struct VectorSubshape {
    std::vector<VectorFillStyle> fills;
    std::vector<uint32_t> lineColours;
    std::vector<VectorPiece> pieces;
};

struct VectorItem {
    int32_t kind = 0;  // VECTOR_ITEM_*; any other kind is an empty record
    int32_t id = 0;
    float bounds[4] = {};  // shapes, as stored
    std::vector<VectorSubshape> subshapes;
    // Bitmaps.
    int32_t texture = -1;
    DeviceTexture* device = nullptr;
    int32_t width = 0, height = 0;
};

struct VectorDisplayItem {
    int32_t visible = 0;  // non-zero draws
    int32_t item = 0;     // position in the item list
    int32_t depth = 0;
    int32_t clipDepth = 0;  // 0: not a clip
    // Colour transform, channels B, G, R, A; 256 = 1.0. add2 is the add of
    // the fringes' outer colour.
    int32_t mult[4] = {256, 256, 256, 256};
    int32_t add[4] = {};
    int32_t add2[4] = {};
    float bounds[4] = {};  // pixels
    Matrix matrix{};       // twips to twips
};

struct VectorFrame {
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
    std::vector<VectorDisplayItem> items;
};

struct VectorHeader {
    int32_t frameCount = 0;
    float left = 0, right = 0, top = 0, bottom = 0;  // pixels
    std::vector<VectorFrame> frames;
};

struct VectorSpriteData {
    std::vector<VectorItem> items;
    VectorHeader header;
};

// The gradient's colour at p (clamped to 0-255), 0xAARRGGBB; 0 without stops.
uint32_t VectorGradient_ColourAt(const VectorGradient& gradient, int32_t p);
// The gradient's pixels: 256 x 1 (linear) or 64 x 64 (radial), 0xAARRGGBB;
// false (none) for other kinds and for a gradient without stops.
bool VectorGradient_Pixels(const VectorGradient& gradient, std::vector<uint32_t>* pixels, int32_t* width,
                           int32_t* height);
// Makes the gradient's texture (texture stays -1 when it has none).
void VectorGradient_CreateTexture(VectorGradient* gradient);
// Decodes a bitmap item's blocks by type into its texture; a failed decode
// leaves the texture -1. lengths and blocks are the three blocks.
void VectorBitmap_Decode(VectorItem* bitmap, int32_t type, int32_t width, int32_t height, const uint32_t lengths[3],
                         const uint8_t* const blocks[3], const uint8_t* tables, uint32_t tablesLength);
// The decoded pixels alone (0xAARRGGBB), for the texture and for tests;
// false when the blocks do not decode.
bool VectorBitmap_DecodePixels(int32_t type, int32_t width, int32_t height, const uint32_t lengths[3],
                               const uint8_t* const blocks[3], const uint8_t* tables, uint32_t tablesLength,
                               std::vector<uint32_t>* pixels, int32_t* outWidth, int32_t* outHeight);

// The vector renderer start-up installs (Sprite_SetVectorRenderer): draws
// one frame of a vector sprite as the call says.
void VectorSprite_Render(const CSprite* sprite, const SpriteRendererCall& call);
