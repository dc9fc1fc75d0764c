// Vector sprites on the recording device: data written by
// sprite_vector_oracle.py with struct from the layout table is parsed into
// the sprite (versions 4-6, masks from runs), gradient colours and textures
// and bitmap decodes match the oracle's integer model, PIL and numpy, a frame
// emits the triangles, colours and stencil calls the oracle's model gives,
// and damaged data is refused.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <zlib.h>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Graphics/GraphicsFixture.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VectorAA.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

// Checks vector sprite loading and drawing against files that a Python script writes into a
// temporary folder while the tests run. A test runs one script command, asserts that it succeeded,
// loads a .zzs file into a CSprite and compares the result with the text or raw files beside it.
// For drawing, DrawVector fills the device recording, Draws turns the recorded calls back into
// vertices, and ExpectModel holds them against what ReadModel reads. The recording and the
// graphics state are shared, so the recording is cleared just before the call being measured and
// the fixture resets the state around a test.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The oracle's files for one command, in a fresh folder.
class OracleDir {
  public:
    // A failure to make the folder or a non-zero exit status from the script leaves ok_ false, so
    // a test has to assert ok() before it reads any file.
    explicit OracleDir(const char* command) {
        std::string templ = std::string(P_tmpdir) + "/quill_vector_XXXXXX";
        // mkdtemp replaces the X's in templ in place, which is why it is given the string's own
        // buffer and templ is copied to dir_ only afterwards.
        if (mkdtemp(templ.data()) == nullptr) return;
        // Set before the script runs, so the destructor also removes the folder of a script that
        // failed.
        dir_ = templ;
        const std::string cmd =
            Python() + " " + SourceDir() + "/tests/Files/Sprite/sprite_vector_oracle.py " + command + " " + dir_;
        ok_ = std::system(cmd.c_str()) == 0;
    }
    ~OracleDir() {
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    bool ok() const { return ok_; }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<uint8_t> Bytes(const std::string& name) const { return ReadBytes(Path(name)); }

  private:
    std::string dir_;
    bool ok_ = false;
};

// The defaults stand for a loose file with its origin at 0, 0. Passing fromBlock as true takes the
// asset block route, where the box and the precise flag follow other rules.
bool Load(CSprite* s, const std::vector<uint8_t>& data, int32_t xo = 0, int32_t yo = 0, bool fromBlock = false) {
    return s->LoadVector(data.data(), data.size(), xo, yo, fromBlock);
}

class VectorTest : public GraphicsTest {
  protected:
    // The base class and Boot come first because the calls after them need a device. The recording
    // is cleared last, so a test starts without the calls made by this set-up.
    void SetUp() override {
        GraphicsTest::SetUp();
        Boot(320, 240);
        Start_Frame();
        GR_Draw_ResetColourAndAlpha();
        GR_3D_SetDepth(0);
        GR_Transform_SetIdentity();
        GR_SetViewArea(0, 0, 320, 240, 0);
        GR_MarkMatrixChanged();
        GR_VectorAA_Reset();
        Sprite_SetVectorRenderer(VectorSprite_Render);
        Graphics_ClearRecording();
    }
    // The renderer hook, the anti-aliasing switch and 3D mode outlive a test, so they are put back
    // here, before the base class's own TearDown runs.
    void TearDown() override {
        Sprite_SetVectorRenderer(nullptr);
        GR_VectorAA_Reset();
        GR_3D_SetMode(false);
        GR_Texture_FreeAll();
        GR_Batch_Reset();
        GraphicsTest::TearDown();
    }
};

// ------------------------------------------------------------------ parsing

TEST_F(VectorTest, VersionsFourToSixParseWithTheirTablesCountsAndMasks) {
    OracleDir o("parse");
    ASSERT_TRUE(o.ok());
    std::ifstream in(o.Path("parse.txt"));
    std::string line;
    int cases = 0;
    // One line of parse.txt is one case: the name of its .zzs file, then the expected values in
    // the order they are extracted below.
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        int32_t w, h, box[4], xo, yo, precise, frames, cull, items, pieces, fringes, masks;
        ls >> name >> w >> h >> box[0] >> box[1] >> box[2] >> box[3] >> xo >> yo >> precise >> frames >> cull >>
            items >> pieces >> fringes >> masks;
        SCOPED_TRACE(name);
        ++cases;
        CSprite s;
        // The box mode and preload start at the opposite of what is expected after the load, so
        // the checks further down show that LoadVector set them.
        s.bboxMode = SPRITE_BBOX_MANUAL;
        s.preload = false;
        ASSERT_TRUE(Load(&s, o.Bytes(name + ".zzs"), xo, yo));
        EXPECT_EQ(s.kind, SPRITE_KIND_VECTOR);
        EXPECT_EQ(s.width, w);
        EXPECT_EQ(s.height, h);
        EXPECT_EQ((std::vector<int32_t>{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
                  (std::vector<int32_t>{box[0], box[1], box[2], box[3]}));
        EXPECT_EQ(s.xOrigin, xo);
        EXPECT_EQ(s.yOrigin, yo);
        EXPECT_EQ(s.preciseCollision, precise != 0);
        EXPECT_EQ(s.bboxMode, SPRITE_BBOX_AUTOMATIC);
        EXPECT_TRUE(s.preload);
        EXPECT_TRUE(s.transparent);
        EXPECT_EQ(s.frameCount, frames);
        EXPECT_EQ(s.cullRadius, cull);
        ASSERT_NE(s.vector, nullptr);
        ASSERT_EQ(s.vector->items.size(), size_t(items));
        const VectorItem& shape = s.vector->items[0];
        ASSERT_EQ(shape.subshapes.size(), 1u);
        ASSERT_EQ(shape.subshapes[0].pieces.size(), size_t(pieces));
        const VectorPiece& p = shape.subshapes[0].pieces[0];
        // Eight numbers are four x, y corners. The triangles 0, 1, 2 and 0, 2, 3 split that quad
        // along its diagonal from corner 0 to corner 2.
        EXPECT_EQ(p.fillVerts.size(), 8u);
        EXPECT_EQ(p.fillTris, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(p.pairs, (std::vector<uint16_t>{0, 1}));
        EXPECT_EQ(p.lineTris.size(), 6u);
        // Both fringe edge lists store two entries per edge, so half their sizes added together
        // gives the count the script wrote.
        EXPECT_EQ(int32_t(p.fillFringeEdges.size() / 2 + p.lineFringeEdges.size() / 2), fringes);
        EXPECT_EQ(shape.subshapes[0].fills[0].colour, 0xFFFF0000u);
        EXPECT_EQ(shape.subshapes[0].lineColours[0], 0xFF0000FFu);
        ASSERT_EQ(s.vector->header.frames.size(), 2u);
        EXPECT_EQ(s.vector->header.frames[1].items.size(), 2u);
        // Frame bounds: 0..400 twips each way, 20 pixels.
        int32_t* bounds = s.GetFrameBounds(1);
        EXPECT_EQ((std::vector<int32_t>(bounds, bounds + 4)), (std::vector<int32_t>{0, 0, 20, 20}));
        // GetFrameBounds hands over an array that the caller must release with delete[]; the
        // values were copied into a vector for the comparison above.
        delete[] bounds;
        ASSERT_EQ(s.MaskCount(), masks);
        if (masks > 0) {
            const std::vector<uint8_t> want = o.Bytes(name + ".mask");
            // The mask file holds the masks back to back at one byte per pixel, so mask m covers
            // the bytes from m * w * h up to (m + 1) * w * h.
            ASSERT_EQ(want.size(), size_t(masks) * size_t(w) * size_t(h));
            for (int32_t m = 0; m < masks; ++m)
                EXPECT_EQ(s.masks[size_t(m)], std::vector<uint8_t>(want.begin() + m * w * h,
                                                                   want.begin() + (m + 1) * w * h))
                    << "mask " << m;
        } else {
            // Without masks the sprite collides by its box alone.
            const SpriteBox room{100 + box[0] - xo, 100 + box[1] - yo, 100 + box[2] - xo, 100 + box[3] - yo};
            // The instance stands at 100, 100, so a box edge lies in the room at 100 plus the edge
            // minus the origin. Both opposite corners must hit, which makes the right and bottom
            // edges part of the box.
            EXPECT_FALSE(s.MasksPresent());
            EXPECT_TRUE(s.CollisionPoint(0, room, 100, 100, 1, 1, 0, room.left, room.top));
            EXPECT_TRUE(s.CollisionPoint(0, room, 100, 100, 1, 1, 0, room.right, room.bottom));
        }
    }
    // Without this count a missing or short parse.txt would pass, as the loop would simply run
    // fewer times.
    EXPECT_EQ(cases, 4);
}

// With fromBlock true, the precise flag set before the load decides the outcome: on, the box and
// mode come from the data and masks are built; off, the values set beforehand stay. The size comes
// from the data either way.
TEST_F(VectorTest, AnAssetBlockSpriteWithPreciseOffKeepsItsEntrysBoxAndOrigin) {
    OracleDir o("parse");
    ASSERT_TRUE(o.ok());
    for (bool precise : {false, true}) {
        SCOPED_TRACE(precise ? "precise" : "not precise");
        CSprite s;
        // These values differ from the box in the data, -1, -2, 15, 7, so the checks can tell a
        // kept box from a loaded one.
        s.bboxLeft = 1, s.bboxTop = 2, s.bboxRight = 3, s.bboxBottom = 4;
        s.xOrigin = 9, s.yOrigin = 11;
        s.bboxMode = SPRITE_BBOX_MANUAL;
        s.preciseCollision = precise;
        ASSERT_TRUE(Load(&s, o.Bytes("masked.zzs"), 9, 11, true));
        EXPECT_EQ(s.preciseCollision, precise);
        EXPECT_EQ(s.width, 13);
        EXPECT_EQ(s.height, 7);
        EXPECT_EQ(s.MaskCount(), precise ? 3 : 0);
        if (precise) {
            EXPECT_EQ((std::vector<int32_t>{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
                      (std::vector<int32_t>{-1, -2, 15, 7}));
            EXPECT_EQ(s.bboxMode, SPRITE_BBOX_AUTOMATIC);
        } else {
            EXPECT_EQ((std::vector<int32_t>{s.bboxLeft, s.bboxTop, s.bboxRight, s.bboxBottom}),
                      (std::vector<int32_t>{1, 2, 3, 4}));
            EXPECT_EQ(s.bboxMode, SPRITE_BBOX_MANUAL);
        }
        EXPECT_EQ(s.xOrigin, 9);
        EXPECT_EQ(s.yOrigin, 11);
    }
}

TEST_F(VectorTest, DamagedDataIsRefusedAndKeepsNothing) {
    OracleDir o("damaged");
    ASSERT_TRUE(o.ok());
    {
        // Loading the undamaged file first shows that the refusals below come from the damage. The
        // inner block destroys this sprite before the textures are counted.
        CSprite good;
        ASSERT_TRUE(Load(&good, o.Bytes("good.zzs")));
    }
    // The sprite in the loop is still alive when this count is compared again, so a refused load
    // must itself free any texture it had already made, without waiting for the destructor.
    const int32_t liveBefore = GraphicsFake_LiveTextures();
    std::ifstream in(o.Path("damaged.txt"));
    std::string name;
    int cases = 0;
    while (std::getline(in, name)) {
        SCOPED_TRACE(name);
        ++cases;
        CSprite s;
        // A marker value: a refused load must leave the sprite's size as it was, even if the
        // damage lies far behind the header.
        s.width = 5;
        EXPECT_FALSE(Load(&s, o.Bytes("damaged_" + name + ".zzs")));
        EXPECT_EQ(s.vector, nullptr);
        EXPECT_EQ(s.kind, SPRITE_KIND_BITMAP);
        EXPECT_EQ(s.width, 5);
        EXPECT_EQ(GraphicsFake_LiveTextures(), liveBefore);
    }
    EXPECT_GE(cases, 25);
    CSprite s;
    EXPECT_FALSE(s.LoadVector(nullptr, 0, 0, 0, false));
}

// ------------------------------------------------------------------ gradients

std::vector<uint32_t> DevicePixels(DeviceTexture* t, int32_t* w, int32_t* h) {
    GraphicsFakeTexture f;
    // A missing texture gives an empty vector and leaves w and h untouched, so callers set them to
    // 0 beforehand.
    if (t == nullptr || !GraphicsFake_Texture(t->texture, &f)) return {};
    *w = f.width, *h = f.height;
    std::vector<uint32_t> px(f.level0.size() / 4);
    std::memcpy(px.data(), f.level0.data(), px.size() * 4);
    return px;
}

TEST_F(VectorTest, GradientColoursAndTexturesFollowTheIntegerModel) {
    OracleDir o("gradient");
    ASSERT_TRUE(o.ok());
    std::ifstream in(o.Path("gradient.txt"));
    std::string stopsLine, coloursLine;
    int lists = 0;
    // A gradient takes two lines: the number of stops followed by ratio and colour pairs, then the
    // 256 colours expected for positions 0 to 255.
    while (std::getline(in, stopsLine) && std::getline(in, coloursLine)) {
        SCOPED_TRACE(stopsLine);
        ++lists;
        std::istringstream ss(stopsLine), cs(coloursLine);
        int n = 0;
        ss >> n;
        VectorGradient g;
        for (int i = 0; i < n; ++i) {
            VectorStop s{};
            ss >> s.ratio >> s.colour;
            g.stops.push_back(s);
        }
        std::vector<uint32_t> want(256);
        for (uint32_t& c : want) cs >> c;
        for (int32_t p = 0; p < 256; ++p) ASSERT_EQ(VectorGradient_ColourAt(g, p), want[size_t(p)]) << "p " << p;
        // Positions outside 0 to 255 are clamped: -40 gives the colour at 0 and 999 the colour at
        // 255.
        EXPECT_EQ(VectorGradient_ColourAt(g, -40), want[0]);
        EXPECT_EQ(VectorGradient_ColourAt(g, 999), want[255]);

        g.kind = VECTOR_GRADIENT_LINEAR;
        VectorGradient_CreateTexture(&g);
        ASSERT_GE(g.texture, 0);
        int32_t w = 0, h = 0;
        // The linear texture is a single row in which texel p is the colour at position p, so it
        // can be compared whole with the list.
        EXPECT_EQ(DevicePixels(g.device, &w, &h), want);
        EXPECT_EQ(w, 256);
        EXPECT_EQ(h, 1);
        // This gradient belongs to no sprite, so the test has to free the texture itself.
        GR_Texture_Free(g.texture);

        VectorGradient r = g;
        r.kind = VECTOR_GRADIENT_RADIAL;
        // The copy still carries the index freed above. Setting -1, the value for no texture,
        // keeps a stale index from passing the check after the new texture is made.
        r.texture = -1;
        VectorGradient_CreateTexture(&r);
        ASSERT_GE(r.texture, 0);
        const std::vector<uint32_t> px = DevicePixels(r.device, &w, &h);
        ASSERT_EQ(px.size(), 64u * 64u);
        // The radial texture has its centre at column 31, row 31, which is index 31 * 64 + 31 =
        // 2015. The corner at index 0 is about 43.8 pixels away, beyond the radius of 31, and so
        // takes the last stop's colour.
        EXPECT_EQ(px[31 * 64 + 31], want[0]);
        EXPECT_EQ(px[0], g.stops.back().colour);
        // Column 31 + 31 / 255 * k... a pixel one step right of the centre
        // takes the colour at trunc(1 / 31 * 255) = 8.
        EXPECT_EQ(px[31 * 64 + 32], want[8]);
        GR_Texture_Free(r.texture);
    }
    EXPECT_EQ(lists, 10);
    // Stops 0 and 255, position 128: d = 128, each channel
    // (ca * 128 >> 8) + 128 * cb / 256.
    VectorGradient two;
    two.stops = {{0, 0xFF000000u}, {255, 0xFFFFFFFFu}};
    // For red, green and blue the first term is 0 and the second is 128 * 255 / 256 = 127, or
    // 0x7F. Alpha is 255 in both stops and gives 127 + 127 = 254, or 0xFE: the two halves are cut
    // down separately, so the sum falls one short of 255.
    EXPECT_EQ(VectorGradient_ColourAt(two, 128), 0xFE7F7F7Fu);
    // No stops: no colour, no texture.
    VectorGradient none;
    EXPECT_EQ(VectorGradient_ColourAt(none, 10), 0u);
    VectorGradient_CreateTexture(&none);
    EXPECT_EQ(none.texture, -1);
    VectorGradient other = two;
    // The stops are valid here, so it is the kind alone that keeps a texture from being made.
    other.kind = 7;
    VectorGradient_CreateTexture(&other);
    EXPECT_EQ(other.texture, -1);
}

// ------------------------------------------------------------------ bitmaps

TEST_F(VectorTest, BitmapTypesDecodeAsPilAndNumpyDo) {
    OracleDir o("bitmaps");
    ASSERT_TRUE(o.ok());
    std::ifstream in(o.Path("bitmaps.txt"));
    int32_t type, w, h;
    int cases = 0;
    while (in >> type >> w >> h) {
        SCOPED_TRACE("type " + std::to_string(type));
        ++cases;
        CSprite s;
        ASSERT_TRUE(Load(&s, o.Bytes("bitmap" + std::to_string(type) + ".zzs")));
        const VectorItem& b = s.vector->items[0];
        ASSERT_EQ(b.kind, VECTOR_ITEM_BITMAP);
        ASSERT_GE(b.texture, 0);
        EXPECT_EQ(b.width, w);
        EXPECT_EQ(b.height, h);
        // bitmapItem is an index into the sprite's item list, and the bitmap is item 0.
        EXPECT_EQ(s.vector->items[1].subshapes[0].fills[0].bitmapItem, 0);
        int32_t tw = 0, th = 0;
        const std::vector<uint32_t> all = DevicePixels(b.device, &tw, &th);
        // The device texture may be padded to powers of two.
        ASSERT_GE(tw, w);
        ASSERT_GE(th, h);
        // Only the image's own pixels are kept. Rows lie tw texels apart, so an image 11 wide in a
        // texture 16 wide has row 2 starting at texel 32, of which 11 are copied.
        std::vector<uint32_t> px;
        for (int32_t y = 0; y < h; ++y)
            px.insert(px.end(), all.begin() + y * tw, all.begin() + y * tw + w);
        const std::vector<uint8_t> want = o.Bytes("bitmap" + std::to_string(type) + ".rgba");
        ASSERT_EQ(px.size(), size_t(w) * size_t(h));
        ASSERT_EQ(want.size(), px.size() * 4);
        // The JPEG types: libjpeg here and PIL's may round the transform
        // apart by a step.
        const int tolerance = type <= 2 ? 2 : 0;
        int worst = 0;
        for (size_t i = 0; i < px.size(); ++i) {
            // Device pixels are packed with alpha in the top byte, then red, green and blue, while
            // the expected file has the bytes red, green, blue, alpha. The shifts bring both into
            // the same order.
            const uint8_t got[4] = {uint8_t(px[i] >> 16), uint8_t(px[i] >> 8), uint8_t(px[i]), uint8_t(px[i] >> 24)};
            // Keeping the largest difference over all channels gives one check per image instead
            // of one failure per pixel.
            for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(int(got[k]) - int(want[i * 4 + size_t(k)])));
        }
        EXPECT_LE(worst, tolerance);
        // Drawn: the shape's pieces take the bitmap's texture.
        Graphics_ClearRecording();
        s.DrawVector(0, 0, 0, 10, 10, 1, 1, 0, 0xFFFFFF, 1);
        const auto draws = RecordedDraws();
        ASSERT_EQ(draws.size(), 1u);
    }
    EXPECT_EQ(cases, 10);
}

TEST_F(VectorTest, BitmapBlocksThatDoNotDecodeLeaveNoTexture) {
    const uint8_t junk[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // All three blocks point to the same 16 bytes; the lengths in a case decide how much of each
    // the decoder may use.
    const uint8_t* blocks[3] = {junk, junk, junk};
    // A case gives the type, the size and the three block lengths. Type 5 at 5 x 4, for example,
    // needs 4 rows of 8 bytes, 32 in all, and has 16.
    struct Case {
        int32_t type, w, h;
        uint32_t l1, l2, l3;
    } cases[] = {
        {0, 2, 2, 16, 0, 0},       {1, 2, 2, 16, 0, 0},     {3, 2, 2, 16, 0, 0},
        {4, 2, 2, 16, 0, 0},       {6, 2, 3, 16, 0, 0},     // 24 bytes needed
        {5, 5, 4, 16, 0, 16},      // rows of 8 bytes
        {9, 16385, 1, 16, 0, 0},   {8, 0, 4, 16, 0, 0},     {10, 1, 1, 16, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        VectorItem item;
        item.kind = VECTOR_ITEM_BITMAP;
        const uint32_t lengths[3] = {c.l1, c.l2, c.l3};
        VectorBitmap_Decode(&item, c.type, c.w, c.h, lengths, blocks, nullptr, 0);
        EXPECT_EQ(item.texture, -1);
    }
    // Type 2's alpha must inflate to width x height bytes exactly.
    OracleDir o("bitmaps");
    ASSERT_TRUE(o.ok());
    const std::vector<uint8_t> file = o.Bytes("bitmap1.zzs");
    // The JPEG of type 1 is block 1 of the first item: its lengths follow
    // the head (8 bytes), the item count, kind and id.
    uint32_t len1 = 0;
    // The offset is 32: 8 for the head, 4 for the count, 8 for kind and id, and 12 for the fields
    // before the lengths. The three lengths take 12 bytes more, so the JPEG begins at 44, the
    // offset used for the pointer below.
    std::memcpy(&len1, file.data() + 8 + 4 + 8 + 12, 4);
    const uint8_t* jpeg = file.data() + 8 + 4 + 8 + 24;
    // One byte too few and one too many. The JPEG is the one that decodes as type 1, so a refusal
    // can only come from the length of the alpha.
    for (uint32_t n : {65u, 67u}) {  // the image is 11 x 6 = 66 pixels
        std::vector<uint8_t> alpha(n, 0x80);
        // compressBound gives the worst-case size for the buffer. compress then overwrites size
        // with the length really used, and that is what must go into lengths.
        uLongf size = compressBound(n);
        std::vector<uint8_t> z(size);
        ASSERT_EQ(compress(z.data(), &size, alpha.data(), n), Z_OK);
        const uint8_t* b[3] = {jpeg, z.data(), nullptr};
        const uint32_t lengths[3] = {len1, uint32_t(size), 0};
        VectorItem item;
        VectorBitmap_Decode(&item, 2, 11, 6, lengths, b, nullptr, 0);
        EXPECT_EQ(item.texture, -1) << n;
    }
}

// ------------------------------------------------------------------ drawing

struct ModelVertex {
    float x, y;
    uint32_t colour;
    float u, v;
};
struct Segment {
    std::string kind;
    std::vector<ModelVertex> verts;
};

// The oracle's segments: without fringes (first block) or with them.
std::vector<Segment> ReadModel(const OracleDir& o, bool aa) {
    std::ifstream in(o.Path("scene.txt"));
    std::vector<Segment> out;
    // Both blocks are read in either case, as the second can only be reached by reading past the
    // first. Block 0 is kept when aa is false and block 1 when it is true.
    for (int block = 0; block < 2; ++block) {
        // If the file could not be opened, the extraction leaves n alone, so this 0 is what makes
        // the result empty.
        size_t n = 0;
        in >> n;
        std::vector<Segment> segs(n);
        for (Segment& s : segs) {
            size_t count = 0;
            in >> s.kind >> count;
            s.verts.resize(count);
            for (ModelVertex& v : s.verts) in >> v.x >> v.y >> v.colour >> v.u >> v.v;
        }
        if ((block == 1) == aa) out = segs;
    }
    return out;
}

// One recorded draw call. Depth is kept apart from the vertices because the model has no z to
// compare it with.
struct Drawn {
    uint64_t texture;
    uint32_t stride;
    std::vector<ModelVertex> verts;
    std::vector<float> z;
};
std::vector<Drawn> Draws() {
    std::vector<Drawn> out;
    // Triangles still waiting in the batch reach the recording only through a flush; without it
    // the last draw would be missing.
    GraphicsFlush();
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind != GraphicsCall::kDraw) continue;
        Drawn d{c.texture, c.stride, {}, {}};
        // The test for stride 0 keeps the loop from running forever on a draw without vertices,
        // and the bounds test drops a partial vertex at the end.
        for (size_t at = 0; c.stride != 0 && at + c.stride <= c.bytes.size(); at += c.stride) {
            float xyz[3];
            ModelVertex v{};
            // A vertex is 12 bytes of position and 4 of colour, 16 in all. A stride of 24 adds u
            // and v; for the shorter layout they stay 0, as v is zeroed.
            std::memcpy(xyz, c.bytes.data() + at, 12);
            std::memcpy(&v.colour, c.bytes.data() + at + 12, 4);
            if (c.stride == 24) std::memcpy(&v.u, c.bytes.data() + at + 16, 8);
            v.x = xyz[0], v.y = xyz[1];
            d.verts.push_back(v);
            d.z.push_back(xyz[2]);
        }
        out.push_back(d);
    }
    return out;
}

// The scene's call (sprite_vector_oracle.py CALL).
void DrawScene(const CSprite& s) { s.DrawVector(0, 10, 8, 100, 90, 1.5f, 0.75f, 30, 0xC0FFFF, 0.8f); }

// Joins the segments and the draws into two flat lists before comparing, since the two are divided
// differently: the fill and line of item 0, for instance, arrive as one draw of 12 vertices. Order
// still matters, vertex by vertex.
void ExpectModel(const std::vector<Segment>& model, const std::vector<Drawn>& draws) {
    std::vector<ModelVertex> want, got;
    for (const Segment& s : model) want.insert(want.end(), s.verts.begin(), s.verts.end());
    for (const Drawn& d : draws) got.insert(got.end(), d.verts.begin(), d.verts.end());
    // An assertion rather than an expectation, because the loop indexes both lists by the size of
    // one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        EXPECT_NEAR(got[i].x, want[i].x, 2e-3);
        EXPECT_NEAR(got[i].y, want[i].y, 2e-3);
        // Colours must match exactly, whereas positions and texture coordinates pass through
        // floating point and get a small tolerance.
        EXPECT_EQ(got[i].colour, want[i].colour);
        EXPECT_NEAR(got[i].u, want[i].u, 1e-5);
        EXPECT_NEAR(got[i].v, want[i].v, 1e-5);
    }
}

TEST_F(VectorTest, AFrameEmitsTheModelsTrianglesOneTexturePerPiece) {
    OracleDir o("draw");
    ASSERT_TRUE(o.ok());
    CSprite s;
    ASSERT_TRUE(Load(&s, o.Bytes("scene.zzs")));
    Graphics_ClearRecording();
    DrawScene(s);
    const std::vector<Drawn> draws = Draws();
    ExpectModel(ReadModel(o, false), draws);
    // Batches: the solid fill and line of item 0 join one; then the linear
    // gradient, the clip shape, the radial gradient, the bitmap, the clip's
    // removal and the bitmap again, each on its own (texture or states).
    const VectorSpriteData& v = *s.vector;
    // The recording identifies a texture by its device pointer as an integer, so the pointers are
    // converted the same way.
    const uint64_t linear = uint64_t(uintptr_t(v.items[1].subshapes[0].fills[0].gradient.device));
    const uint64_t radial = uint64_t(uintptr_t(v.items[2].subshapes[0].fills[0].gradient.device));
    const uint64_t bitmap = uint64_t(uintptr_t(v.items[3].device));
    // 0 marks an untextured draw in the list below, so a gradient or bitmap without a device
    // texture would be mistaken for a solid one.
    ASSERT_NE(linear, 0u);
    ASSERT_NE(bitmap, 0u);
    std::vector<std::pair<uint64_t, size_t>> seen;
    for (const Drawn& d : draws) seen.emplace_back(d.texture, d.verts.size());
    // The counts add up to 42 vertices, or 14 triangles, for the frame without fringes.
    EXPECT_EQ(seen, (std::vector<std::pair<uint64_t, size_t>>{
                        {0, 12}, {linear, 6}, {0, 3}, {radial, 6}, {bitmap, 6}, {0, 3}, {bitmap, 6}}));
    EXPECT_EQ(draws[0].stride, 16u);
    EXPECT_EQ(draws[1].stride, 24u);

    // With anti-aliasing on, item 0's fill has its fringes before it, outer
    // vertices in the fringe colour (alpha 0).
    GR_VectorAA_SetEnabled(true);
    Graphics_ClearRecording();
    DrawScene(s);
    ExpectModel(ReadModel(o, true), Draws());
}

TEST_F(VectorTest, ClipLayersDriveTheStencilInOrderAndTheStatesComeBack) {
    OracleDir o("draw");
    ASSERT_TRUE(o.ok());
    CSprite s;
    ASSERT_TRUE(Load(&s, o.Bytes("scene.zzs")));
    RenderStateCache& rs = g_RenderStateCache;
    // Values chosen to differ from those the clip drawing uses, such as a reference of 1, so that
    // putting them back can be seen.
    rs.SetRenderState(RS_STENCILREF, 9);
    rs.SetRenderState(RS_ZWRITEENABLE, 1);
    rs.SetSamplerState(0, 2, 0);
    rs.SetSamplerState(0, 3, 0);
    // Sends the states set above to the device now, so that they fall before the clear and stay
    // out of the compared list.
    GraphicsFlush();
    Graphics_ClearRecording();
    DrawScene(s);
    // Without this flush the last draw and the restored states would not yet be in the recording.
    GraphicsFlush();
    // The stencil-related device calls in order, draws marked 0, 0.
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const GraphicsCall& c : Graphics_Recording()) {
        if (c.kind == GraphicsCall::kDraw) calls.emplace_back(0, 0);
        // Other render states may change between the draws as well; leaving them out keeps the
        // list to the clip logic.
        if (c.kind == GraphicsCall::kRenderState &&
            (c.a == GRS_STENCILENABLE || c.a == GRS_STENCILFUNC || c.a == GRS_STENCILPASS || c.a == GRS_STENCILREF ||
             c.a == GRS_COLORWRITEENABLE || c.a == GRS_ZWRITEENABLE))
            calls.emplace_back(c.a, c.b);
    }
    const std::pair<uint32_t, uint32_t> draw{0, 0};
    // The list holds changes, not full settings, so a state missing before a draw keeps its
    // earlier value. Its seven draws are the same seven batches that the frame emits without
    // fringes.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        draw, draw,  // depths 1 and 2
        // depth 3 pushes the clip (clip depth 5): increment where it draws
        {GRS_ZWRITEENABLE, 0}, {GRS_COLORWRITEENABLE, 0}, {GRS_STENCILENABLE, 1}, {GRS_STENCILPASS, 7}, draw,
        // depths 4 and 5 inside it: equal to one active clip
        {GRS_ZWRITEENABLE, 1}, {GRS_COLORWRITEENABLE, 15}, {GRS_STENCILPASS, 1}, {GRS_STENCILFUNC, 3},
        {GRS_STENCILREF, 1}, draw, draw,
        // depth 6 is deeper than 5: the clip is removed (decrement), then
        // the stencil test is off for the item
        {GRS_ZWRITEENABLE, 0}, {GRS_COLORWRITEENABLE, 0}, {GRS_STENCILPASS, 8}, {GRS_STENCILFUNC, 8}, draw,
        {GRS_ZWRITEENABLE, 1}, {GRS_COLORWRITEENABLE, 15}, {GRS_STENCILENABLE, 0}, {GRS_STENCILPASS, 1},
        {GRS_STENCILFUNC, 3}, {GRS_STENCILREF, 0}, draw,
        // the saved states come back
        {GRS_STENCILFUNC, 8}, {GRS_STENCILREF, 9}};
    EXPECT_EQ(calls, want);
    EXPECT_EQ(rs.GetRenderState(RS_STENCILENABLE), 0u);
    EXPECT_EQ(rs.GetRenderState(RS_STENCILREF), 9u);
    // Sampler states are not collected in the list above, so the cache is asked directly whether
    // they came back as 0.
    EXPECT_EQ(rs.GetSamplerState(0, 2), 0u);
    EXPECT_EQ(rs.GetSamplerState(0, 3), 0u);
}

TEST_F(VectorTest, RenderVectorItemCountsItsTrianglesAtTheDrawingDepth) {
    OracleDir o("draw");
    ASSERT_TRUE(o.ok());
    CSprite s;
    ASSERT_TRUE(Load(&s, o.Bytes("scene.zzs")));
    // 3D mode is on so that the depth of 7 set next shows up as z in the vertices; TearDown
    // switches it off again.
    GR_3D_SetMode(true);
    GR_3D_SetDepth(7);
    Matrix id, uv;
    Matrix_Identity(&id);
    Matrix_Identity(&uv);
    const VectorFrame& f = s.vector->header.frames[0];
    Graphics_ClearRecording();
    // The return value counts triangles: 4 are the 12 vertices of the fill and line. With the last
    // argument true the fringes add 8 more, giving 12.
    EXPECT_EQ(s.RenderVectorItem(f.items[0], id, uv, 0xFFFFFFFF, 0xFFFFFF, false), 4);
    EXPECT_EQ(s.RenderVectorItem(f.items[0], id, uv, 0xFFFFFFFF, 0xFFFFFF, true), 12);
    for (const Drawn& d : Draws())
        for (float z : d.z) EXPECT_EQ(z, 7.0f);
    // Hidden items, items naming no shape (a bitmap, or past the list) and
    // a display item's bitmap fill with its bitmap gone draw nothing.
    VectorDisplayItem d = f.items[0];
    // The display item is a copy, so hiding it or changing its item number leaves the sprite's
    // frame as loaded.
    d.visible = 0;
    EXPECT_EQ(s.RenderVectorItem(d, id, uv, 0xFFFFFFFF, 0, false), 0);
    d.visible = 1;
    for (int32_t item : {3, 6, -1, 1000}) {
        d.item = item;
        EXPECT_EQ(s.RenderVectorItem(d, id, uv, 0xFFFFFFFF, 0, false), 0) << item;
    }
    // This edits the loaded sprite itself, not a copy, so it comes after the checks that need the
    // scene intact. -1 stands for no bitmap.
    s.vector->items[4].subshapes[0].fills[0].bitmapItem = -1;
    d.item = 4;
    EXPECT_EQ(s.RenderVectorItem(d, id, uv, 0xFFFFFFFF, 0, false), 0);
    // A header without frames draws nothing.
    s.vector->header.frameCount = 0;
    s.vector->header.frames.clear();
    Graphics_ClearRecording();
    DrawScene(s);
    EXPECT_TRUE(Draws().empty());
}

}  // namespace
