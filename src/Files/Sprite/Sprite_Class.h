// One sprite: its frames (page entries of the asset block, or bitmaps and
// textures made at run time), its size, origin, bounding box and culling
// radius, its collision masks, and the precise collision tests against a
// placed frame.
//
// Coordinates: frame pixels inside the sprite (origin, box, masks); room
// pixels for the collision tests. Angles are degrees, counter-clockwise on
// screen (y points down). Thread: main thread only.
//
// Ownership: frame bitmaps, textures and the page entries the sprite built
// itself are the sprite's and go with Clear. Page entries of a sprite loaded
// from the asset block point into the block and are never freed here.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CBitmap32;
struct TPageEntry;
class BitmapLoader;
class TBitmap;
struct Matrix;
struct VectorDisplayItem;
struct VectorSpriteData;

constexpr int32_t SPRITE_KIND_BITMAP = 0;
constexpr int32_t SPRITE_KIND_VECTOR = 1;
constexpr int32_t SPRITE_KIND_SKELETON = 2;

constexpr int32_t SPRITE_BBOX_AUTOMATIC = 0;
constexpr int32_t SPRITE_BBOX_FULL = 1;
constexpr int32_t SPRITE_BBOX_MANUAL = 2;

// The frame count of a skeleton sprite: frames are not limited.
constexpr int32_t SPRITE_SKELETON_FRAMES = 2147483647;

// The skeleton data of a skeleton sprite, made and freed by the skeleton
// module through the seams at the end of this header.
class CSkeletonSprite;

// An inclusive box of pixels.
struct SpriteBox {
    int32_t left, top, right, bottom;
};

class CSprite {
  public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // ---------------------------------------------------------- data
    int32_t bboxMode = SPRITE_BBOX_AUTOMATIC;  // SPRITE_BBOX_*
    // Inclusive pixel box inside a frame.
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    int32_t frameCount = 0;            // SPRITE_SKELETON_FRAMES for a skeleton sprite
    int32_t width = 1, height = 1;     // frame size, pixels
    int32_t xOrigin = 0, yOrigin = 0;  // frame pixel placed at the drawing position
    // Ceiling of the distance from the origin to the farthest frame corner.
    int32_t cullRadius = 0;
    bool preciseCollision = true;  // collision masks are wanted
    bool transparent = true;       // the image has transparent pixels
    bool smooth = false;           // edge smoothing when bitmaps are made
    bool preload = true;           // textures made at run time are preloaded
    bool ownsPageEntries = false;  // pageEntries point into ownedEntries
    // Collision masks, width * height bytes each, row after row, 1 solid and
    // 0 empty. Frame f uses mask f modulo the count (negatives wrapped), so
    // one mask can serve every frame. Empty: the sprite has no masks.
    std::vector<std::vector<uint8_t>> masks;
    // Frame bitmaps of a sprite made at run time, one per frame.
    std::vector<std::unique_ptr<CBitmap32>> frameBitmaps;
    // Texture ids this sprite owns, one per frame bitmap; -1 once released.
    std::vector<int32_t> textures;
    // One entry per frame (null entries allowed): into the asset block for a
    // loaded sprite, into ownedEntries for one made at run time.
    std::vector<TPageEntry*> pageEntries;
    std::vector<std::unique_ptr<TPageEntry>> ownedEntries;
    CSkeletonSprite* skeleton = nullptr;  // owned; kind SPRITE_KIND_SKELETON only
    const char* name = nullptr;           // the table's string for the slot
    int32_t index = 0;                    // the slot index
    int32_t kind = SPRITE_KIND_BITMAP;    // SPRITE_KIND_*
    VectorSpriteData* vector = nullptr;   // owned; kind SPRITE_KIND_VECTOR only (Sprite_Vector.h)

    int32_t MaskCount() const { return static_cast<int32_t>(masks.size()); }
    bool MasksPresent() const { return !masks.empty(); }
    // The frames live on texture pages of the asset block.
    bool OnTexturePages() const { return !pageEntries.empty() && !ownsPageEntries; }

    // ---------------------------------------------------------- loading
    // Releases everything and returns to the blank state: no frames, 1 x 1,
    // transparent, preload and precise on, automatic box.
    void Clear();
    // Fills the sprite from a SPRT entry at entry (offset from block start)
    // of the asset block [block, block + blockSize); pageEntryOffsets is the
    // sorted list of the block's TPAG entry offsets, which every non-zero
    // page-entry word must name (null: none may). False when the entry reads
    // past the block or is damaged; the sprite is then left cleared. The
    // block must outlive the sprite (page entries point into it). The
    // vector data of a vector sprite ends at vectorEnd (0: the block's end).
    bool LoadFromChunk(const uint8_t* block, uint32_t blockSize, uint32_t entry,
                       const std::vector<uint32_t>* pageEntryOffsets = nullptr, uint32_t vectorEnd = 0);
    // A skeleton file (".json", not read yet) or an image file, looked for in
    // the save area, then the game folder.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xorig, int32_t yorig, bool keepAlpha);
    // A vector sprite file (save area, then game folder); false when it is
    // in neither or its data is damaged.
    bool LoadVectorFile(const char* path, int32_t xorig, int32_t yorig);
    // Parses vector data of length bytes (Sprite_Vector.h) with the given
    // origin; on success the sprite is a vector sprite. fromAssetBlock: a
    // SPRT entry, which keeps its entry's box and origin unless precise is
    // set. False, nothing kept, for null or damaged data.
    bool LoadVector(const uint8_t* data, uint64_t length, int32_t xorig, int32_t yorig, bool fromAssetBlock);
    // Frees the vector data and its textures.
    void FreeVector();
    // Masks of width * height bytes from count run blocks (byte b: (b & 0x7F)
    // + 1 bytes of b >> 7), when precise; runs stop at the mask's end, the
    // rest stays 0.
    void BuildMasksFromRuns(const uint8_t* const* runs, const uint32_t* lengths, int32_t count);
    // Draws one display item under matrix (item twips to the screen) with
    // the gradient UV matrix; the number of triangles emitted.
    int32_t RenderVectorItem(const VectorDisplayItem& item, const Matrix& matrix, const Matrix& uvMatrix,
                             uint32_t drawColour, uint32_t fringeColour, bool fringes) const;
    bool LoadFromPNG(const void* bytes, int64_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xorig, int32_t yorig, bool keepAlpha);
    bool LoadFromJPEG(const void* bytes, int64_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                      int32_t xorig, int32_t yorig, bool keepAlpha);
    bool LoadFromGIF(const void* bytes, int64_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xorig, int32_t yorig, bool keepAlpha);
    // pixels: width * height 0xAARRGGBB words, row after row; cut as a
    // horizontal strip of frames.
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frames, bool precise,
                        bool transparent, bool smooth, int32_t xorig, int32_t yorig, bool keepAlpha);
    void LoadStrip(BitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    void CreateTextures();
    void FreeTextures();
    void BuildTexturePageEntries();
    // The frame's page entry handle (a sprite on texture pages) or texture
    // id; -1 for a vector sprite or no frames.
    int64_t GetTexture(int32_t frame) const;
    // A new copy of the frame (caller owns), or null.
    TBitmap* GetFrameBitmap(int32_t frame) const;
    // A new block {left, top, right, bottom} the caller frees with delete[].
    int32_t* GetFrameBounds(int32_t frame) const;

    // ---------------------------------------------------------- editing
    // The operations below leave vector and skeleton sprites alone (their
    // built-ins refuse them first). Refusals go to the error report as
    // non-fatal errors; the sprite is then unchanged.
    //
    // A bitmap source's settings and frames (a vector or skeleton source, or
    // this sprite itself, changes nothing). Frames on texture pages are
    // shared: this sprite keeps its own list of pointers to the same entries
    // in the asset block. Own frames are copied, with new textures, page
    // entries and masks; masks are not copied. Name and index are cleared.
    void Assign(const CSprite& source);
    // Frame bitmaps rebuilt from the texture pages, each of its entry's full
    // image size, transparent black outside the stored rectangle. False for a
    // vector or skeleton sprite and at the first frame without a page entry,
    // whose rectangle leaves its page or its full image, or whose read fails
    // (the frames read so far stay).
    bool ReadBackFrames();
    // The sprite becomes one frame of the captured 32-bit bitmap: its alpha
    // kept (keepAlpha; transparent then removes the key colour too), or made
    // opaque with the key colour (the bottom-left pixel's) removed when
    // transparent. False, the sprite unchanged, for a null or unusable
    // bitmap.
    bool CreateFromBitmap(const TBitmap* bitmap, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xorig, int32_t yorig, bool keepAlpha);
    // Appends the capture as a frame, stretched (nearest neighbour) to the
    // sprite's size; an empty sprite takes the capture's size. A sprite on
    // texture pages is refused with "<builtin>() requires the destination
    // sprite to have been duplicated"; a null capture adds nothing.
    bool AddFromBitmap(const TBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha,
                       const char* builtin = "sprite_add_from_screen");
    // Appends source's frames stretched to this sprite's size (an empty
    // sprite takes the source's size); either sprite on texture pages is
    // refused. Merging a sprite with itself doubles its frames.
    void Merge(const CSprite& source);
    // Frame i's alpha becomes at most the brightness of source frame i modulo
    // the source's frames; either sprite on texture pages is refused. Masks
    // and box stay.
    void SetAlphaFromSprite(const CSprite& source);

    // ---------------------------------------------------------- boxes, masks
    void ComputeBoundingBox();
    void ComputeCullRadius();
    void SetBBoxMode(int32_t mode);
    void SetBBox(const int32_t box[4]);
    void SetPrecise(bool precise);
    void BuildAlphaMasks();
    // box kind: 0 automatic, 1 full image, 2 the given box; mask kind: 0
    // precise (alpha above tolerance), 1 rectangle, 2 ellipse, 3 diamond.
    void CollisionMask(bool separate, int32_t boxKind, const int32_t box[4], int32_t maskKind, int32_t tolerance);
    void BuildMask(const std::vector<uint8_t>* merge, std::vector<uint8_t>* mask, const CBitmap32* bitmap,
                   int32_t boxKind, int32_t maskKind, int32_t tolerance) const;
    void FreeMasks();
    // The mask of frame f, or null without masks.
    const std::vector<uint8_t>* MaskFor(int32_t frame) const;

    // ---------------------------------------------------------- collisions
    // x, y: the instance position; box: its room box (inclusive).
    bool PreciseCollision(int32_t frame1, const SpriteBox& box1, int32_t x1, int32_t y1, float xscale1, float yscale1,
                          float angle1, const CSprite* other, int32_t frame2, const SpriteBox& box2, int32_t x2,
                          int32_t y2, float xscale2, float yscale2, float angle2) const;
    bool CollisionPoint(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                        float angle, int32_t px, int32_t py) const;
    bool CollisionRectangle(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, const SpriteBox& rect) const;
    // rect bounds the ellipse; circles are passed as their square.
    bool CollisionEllipse(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                          float angle, const SpriteBox& rect) const;
    bool CollisionLine(int32_t frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                       float angle, int32_t lx1, int32_t ly1, int32_t lx2, int32_t ly2) const;

    // ---------------------------------------------------------- drawing
    // Colours 0x00BBGGRR, alpha 0..1, positions room pixels, angles degrees.
    void Draw(int32_t frame, float x, float y, float xscale, float yscale, float angle, int32_t colour,
              float alpha) const;
    void DrawSimple(int32_t frame, float x, float y) const;
    void DrawStretched(int32_t frame, float x, float y, float w, float h, int32_t colour, float alpha) const;
    void DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                  int32_t colour, float alpha) const;
    void DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xscale,
                     float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) const;
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int32_t colour, float alpha) const;
    void DrawTiled(int32_t frame, float x, float y, float xscale, float yscale, int32_t tileAcross, int32_t tileDown,
                   float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour, float alpha) const;
    void DrawVector(int32_t frame, float xorig, float yorig, float x, float y, float xscale, float yscale, float angle,
                    int32_t colour, float alpha) const;
    void DrawVectorTiled(int32_t frame, float x, float y, float xscale, float yscale, float areaLeft, float areaTop,
                         float areaWidth, float areaHeight, int32_t colour, float alpha) const;
};

// The skeleton module's seams: start-up installs them. Each loader returns
// true when it made sprite->skeleton complete (frame count and kind are the
// caller's to set); free deletes a skeleton the sprite owns.
//
// Until installed: a ".json" file goes on as an image (and fails on its
// text), a kind-2 SPRT entry loads without skeleton data, and nothing is
// ever freed since nothing is made.
using SpriteSkeletonFileLoader = bool (*)(CSprite* sprite, const char* path);
void Sprite_SetSkeletonFileLoader(SpriteSkeletonFileLoader loader);
// data: the entry's three runs (skeleton text, atlas text, page image) of
// the given lengths, inside the block; the page takes pageWidth x pageHeight.
using SpriteSkeletonDataLoader = bool (*)(CSprite* sprite, const uint8_t* data, int32_t skeletonLength,
                                          int32_t atlasLength, int32_t pageLength, int32_t pageWidth,
                                          int32_t pageHeight);
void Sprite_SetSkeletonDataLoader(SpriteSkeletonDataLoader loader);
using SpriteSkeletonFree = void (*)(CSkeletonSprite* skeleton);
void Sprite_SetSkeletonFree(SpriteSkeletonFree release);
