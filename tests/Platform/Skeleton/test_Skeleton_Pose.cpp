// Posing against the Python model: world transforms over random setup
// values, flips and y-down; world vertices and texture coordinates of
// region, rotated region, mesh and weighted-mesh attachments and of a region
// attachment made by hand; bounds, their box and their hit tests.
#include <random>

#include "SkeletonScenario.h"

namespace {

using skeltest::Number;
using skeltest::Op;
using skeltest::Raw;
using skeltest::Scenario;

constexpr const char* kTinyAtlas = "tiny.png\nsize: 8,8\nr\n  xy: 0, 0\n  size: 8, 8\n";

// A skeleton of n bones, each parented to a random earlier one, with random
// setup values; negative scales mirror a bone.
std::string RandomBones(std::mt19937& rng, int n) {
    std::uniform_real_distribution<float> place(-30, 30), turn(-360, 360), scale(0.5f, 1.25f);
    std::bernoulli_distribution mirror(0.2);
    std::string text = "{\"bones\": [";
    for (int i = 0; i < n; ++i) {
        float sx = scale(rng);
        if (mirror(rng)) sx = -sx;
        float sy = scale(rng);
        if (mirror(rng)) sy = -sy;
        text += std::string(i ? ",\n" : "") + "{\"name\": \"b" + std::to_string(i) + "\"";
        if (i > 0)
            text += ", \"parent\": \"b" + std::to_string(std::uniform_int_distribution<int>(0, i - 1)(rng)) + "\"";
        // One draw a statement: the texts are the same whatever the compiler.
        const float x = place(rng), y = place(rng), rotation = turn(rng);
        text += ", \"x\": " + Number(x) + ", \"y\": " + Number(y) + ", \"rotation\": " + Number(rotation) +
                ", \"scaleX\": " + Number(sx) + ", \"scaleY\": " + Number(sy) + "}";
    }
    return text + "]}";
}

TEST(SkeletonPose, WorldTransformsOverRandomSetupValuesFlipsAndYDownEqualTheModel) {
    std::mt19937 rng(20240517);
    std::uniform_real_distribution<float> place(-40, 40);
    for (int skeleton = 0; skeleton < 4; ++skeleton) {
        Scenario s{kTinyAtlas, RandomBones(rng, 7), {}};
        for (int flips = 0; flips < 8; ++flips) {
            const float x = place(rng), y = place(rng);
            s.ops.push_back(Op("place", x, y, flips & 1, (flips >> 1) & 1, (flips >> 2) & 1));
            s.ops.push_back(Op("world"));
        }
        SCOPED_TRACE(s.skeleton);
        skeltest::ExpectModelAgrees(s, 1e-4);
    }
}

TEST(SkeletonPose, RootSitsAtTheSkeletonPlaceAndFlipsMirrorAroundIt) {
    // One case worked by hand beside the model: a root turned 90 degrees at
    // (10, 0) from the skeleton's place (100, 50).
    qsk::SkeletonData data;
    data.bones.push_back(std::make_unique<qsk::BoneData>());
    data.bones[0]->x = 10;
    data.bones[0]->rotation = 90;
    data.bones[0]->scaleX = 2;
    qsk::Skeleton skeleton(data);
    skeleton.x = 100;
    skeleton.y = 50;
    struct Case {
        bool flipX, flipY, yDown;
        float worldX, worldY, a, c;
    };
    const Case cases[] = {
        {false, false, false, 110, 50, 0, 2}, {true, false, false, 90, 50, 0, 2}, {false, true, false, 110, 50, 0, -2},
        {false, false, true, 110, 50, 0, -2}, {false, true, true, 110, 50, 0, 2},  // flip y and y-down cancel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flipX << c.flipY << c.yDown);
        skeleton.flipX = c.flipX;
        skeleton.flipY = c.flipY;
        qsk::SetYDown(c.yDown);
        skeleton.UpdateWorldTransform();
        const qsk::Bone& root = skeleton.RootBone();
        EXPECT_NEAR(root.worldX, c.worldX, 1e-5);
        EXPECT_NEAR(root.worldY, c.worldY, 1e-5);
        EXPECT_NEAR(root.a, c.a, 1e-5);
        EXPECT_NEAR(root.c, c.c, 1e-5);
        EXPECT_NEAR(root.WorldScaleX(), 2, 1e-5);
    }
    qsk::SetYDown(false);
}

// The fixture posed in several places: its setup attachments (region, mesh),
// then the armour skin's (weighted mesh, rotated region), and a region
// attachment made by hand from a page and a region.
TEST(SkeletonPose, AttachmentVerticesAndTextureCoordinatesEqualTheModel) {
    Scenario s{skeltest::Fixture("hero.atlas"), skeltest::Fixture("hero.json"), {}};
    const Raw page{R"({"name": "ship", "w": 128, "h": 64})"};
    const Raw region{R"({"w": 20, "h": 12, "u": 0.25, "v": 0.5, "u2": 0.40625, "v2": 0.6875})"};
    const Raw attachment{R"({"x": 3, "y": -2, "rotation": 30, "scaleX": 1.5, "scaleY": 0.5})"};
    const float places[][5] = {{0, 0, 0, 0, 0}, {120, -35.5f, 0, 0, 1}, {-7, 64, 1, 0, 1}, {15, 15, 1, 1, 0}};
    for (const auto& p : places) {
        s.ops.push_back(Op("place", p[0], p[1], p[2], p[3], p[4]));
        for (const char* skin : {"default", "armour"}) {
            s.ops.push_back(Op("skin", skin));
            s.ops.push_back(Op("world"));
            s.ops.push_back(Op("vertices"));
        }
        s.ops.push_back(Op("handmade", "head", page, region, attachment));
    }
    skeltest::ExpectModelAgrees(s, 1e-4);
}

TEST(SkeletonPose, AHandMadeRegionAttachmentTakesItsPageAndRegion) {
    qsk::Atlas atlas;
    qsk::AtlasPage& page = atlas.AddPage("spr_ship", 256, 128, 42);
    qsk::AtlasRegion r;
    r.name = "wing";
    r.width = r.originalWidth = 32;
    r.height = r.originalHeight = 16;
    r.u = 0.125f;
    r.v = 0.25f;
    r.u2 = 0.25f;
    r.v2 = 0.375f;
    const qsk::AtlasRegion& placed = atlas.AddRegion(page, r);
    EXPECT_EQ(placed.page, &page);
    EXPECT_EQ(atlas.FirstPage()->texture, 42);
    qsk::RegionAttachment wing("wing", placed);
    EXPECT_EQ(wing.Name(), "wing");
    EXPECT_EQ(wing.region->page->texture, 42);
    EXPECT_FLOAT_EQ(wing.width, 32);
    EXPECT_FLOAT_EQ(wing.height, 16);
    // At rest the quad is centred on the bone: corners bottom-left, top-left,
    // top-right, bottom-right, the image's top at v.
    const float corners[8] = {-16, -8, -16, 8, 16, 8, 16, -8};
    const float uvs[8] = {0.125f, 0.375f, 0.125f, 0.25f, 0.25f, 0.25f, 0.25f, 0.375f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(wing.offset[i], corners[i]) << i;
        EXPECT_FLOAT_EQ(wing.uvs[i], uvs[i]) << i;
    }
}

// Two polygons spanning -10.7 to 20.2 on a bone at rest: the box is exactly
// their extremes, in y-up and in y-down.
TEST(SkeletonPose, TheBoxOfThePolygonsIsExact) {
    const std::string text = R"({"bones": [{"name": "root"}],
        "slots": [{"name": "a", "bone": "root", "attachment": "a"}, {"name": "b", "bone": "root", "attachment": "b"},
                  {"name": "c", "bone": "root"}],
        "skins": {"default": {"a": {"a": {"type": "boundingbox", "vertices": [-10.7, 3, 5, -10.7, 20.2, 0]}},
                              "b": {"b": {"type": "boundingbox", "vertices": [0, 20.2, 1, 1, 2, 2]}}}}})";
    qsk::SkeletonJson reader(nullptr);
    auto data = reader.Read(text);
    ASSERT_NE(data, nullptr) << reader.Error();
    qsk::Skeleton skeleton(*data);
    qsk::Bounds bounds;
    struct Case {
        bool yDown;
        float minX, minY, maxX, maxY;
    };
    for (const Case& c : {Case{false, -10.7f, -10.7f, 20.2f, 20.2f}, Case{true, -10.7f, -20.2f, 20.2f, 10.7f}}) {
        qsk::SetYDown(c.yDown);
        skeleton.UpdateWorldTransform();
        bounds.Update(skeleton, true);
        EXPECT_EQ(bounds.minX, c.minX);
        EXPECT_EQ(bounds.minY, c.minY);
        EXPECT_EQ(bounds.maxX, c.maxX);
        EXPECT_EQ(bounds.maxY, c.maxY);
        ASSERT_EQ(bounds.Count(), 2);
        EXPECT_EQ(bounds.Box(1)->Name(), "b");
        EXPECT_EQ(bounds.Polygon(0).size(), 6u);
        EXPECT_TRUE(bounds.BoxContainsPoint(20.2f, c.maxY));
        EXPECT_FALSE(bounds.BoxContainsPoint(20.21f, 0));
    }
    qsk::SetYDown(false);
    // Without bounding boxes there are no polygons and the box is empty; an
    // update without the box leaves the box as it was.
    skeleton.SetAttachment("a", "");
    bounds.Update(skeleton, false);
    EXPECT_EQ(bounds.Count(), 1);
    EXPECT_EQ(bounds.minX, -10.7f);
    skeleton.SetAttachment("b", "");
    bounds.Update(skeleton, true);
    EXPECT_EQ(bounds.Count(), 0);
    EXPECT_EQ(bounds.minX, 0);
    EXPECT_EQ(bounds.maxY, 0);
    EXPECT_EQ(bounds.ContainsPoint(0, 0), nullptr);
}

// A concave polygon and a five-pointed star drawn in one stroke (its centre
// lies outside under the even-odd rule) on turned bones, against random
// points and segments.
TEST(SkeletonPose, PointContainmentAndSegmentCrossingEqualTheModel) {
    const std::string text = R"({"bones": [{"name": "root", "rotation": 20, "x": 5},
            {"name": "arm", "parent": "root", "x": 30, "rotation": -65, "scaleX": 1.3}],
        "slots": [{"name": "hook", "bone": "root", "attachment": "hook"},
                  {"name": "star", "bone": "arm", "attachment": "star"}],
        "skins": {"default": {
            "hook": {"hook": {"type": "boundingbox",
                              "vertices": [-20, -20, 20, -20, 20, -10, -10, -10, -10, 10, 20, 10, 20, 20, -20, 20]}},
            "star": {"star": {"type": "boundingbox",
                              "vertices": [0, 25, 14.7, -20.2, -23.8, 7.7, 23.8, 7.7, -14.7, -20.2]}}}}})";
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> at(-45, 70);
    Scenario s{kTinyAtlas, text, {}};
    s.ops.push_back(Op("place", 12, -8, 0, 0, 1));
    s.ops.push_back(Op("world"));
    s.ops.push_back(Op("bounds"));
    for (int i = 0; i < 600; ++i) {
        const float x = at(rng), y = at(rng);
        s.ops.push_back(Op("contains", x, y));
    }
    for (int i = 0; i < 400; ++i) {
        float p[4];
        for (float& v : p) v = at(rng);
        s.ops.push_back(Op("crosses", p[0], p[1], p[2], p[3]));
    }
    const std::vector<std::string> kit = skeltest::RunKit(s);
    skeltest::ExpectSameLines(kit, skeltest::RunModel(s), 1e-4);
    int inside = 0, crossing = 0;
    for (const std::string& line : kit) {
        inside += line.rfind("contains", 0) == 0 && line != "contains -";
        crossing += line.rfind("crosses", 0) == 0 && line != "crosses -";
    }
    // The random cases reach both answers of both tests.
    EXPECT_GT(inside, 30);
    EXPECT_LT(inside, 570);
    EXPECT_GT(crossing, 30);
    EXPECT_LT(crossing, 370);
}

TEST(SkeletonPose, EvenOddAndCrossingOnHandPolygons) {
    // A square, a bow tie (two triangles meeting at the origin) and a star
    // drawn in one stroke, whose centre is outside under the even-odd rule.
    const std::vector<float> square = {0, 0, 10, 0, 10, 10, 0, 10};
    const std::vector<float> bowTie = {-10, -10, 10, 10, 10, -10, -10, 10};
    const std::vector<float> star = {0, 25, 14.7f, -20.2f, -23.8f, 7.7f, 23.8f, 7.7f, -14.7f, -20.2f};
    struct Point {
        const std::vector<float>* polygon;
        float x, y;
        bool inside;
    };
    const Point points[] = {
        {&square, 5, 5, true}, {&square, -1, 5, false}, {&square, 11, 5, false}, {&square, 5, 10.5f, false},
        {&bowTie, 5, 0, true}, {&bowTie, 0, 5, false},  {&bowTie, -5, 1, true},  {&bowTie, 0, -5, false},
        {&star, 0, 0, false},  {&star, 0, 20, true},
    };
    for (const Point& p : points)
        EXPECT_EQ(qsk::Bounds::PolygonContainsPoint(*p.polygon, p.x, p.y), p.inside) << p.x << "," << p.y;
    struct Segment {
        float x1, y1, x2, y2;
        bool crosses;
    };
    const Segment segments[] = {
        {-5, 5, 5, 5, true},      // into the square
        {2, 2, 8, 8, false},      // wholly inside: no edge crossed
        {-5, -5, -1, 20, false},  // beside it
        {10, -5, 10, 20, true},   // along an edge
        {10, 10, 20, 20, true},   // touching a corner
        {11, 0, 11, 10, false},   // parallel, apart
        {3, 3, 3, 3, false},      // a point inside
    };
    for (const Segment& s : segments)
        EXPECT_EQ(qsk::Bounds::PolygonIntersectsSegment(square, s.x1, s.y1, s.x2, s.y2), s.crosses)
            << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    EXPECT_FALSE(qsk::Bounds::PolygonContainsPoint({}, 0, 0));
    EXPECT_FALSE(qsk::Bounds::PolygonIntersectsSegment({}, 0, 0, 1, 1));
}

}  // namespace
