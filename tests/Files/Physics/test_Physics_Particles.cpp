// The physics particles after the program's start-up, through the particle
// built-ins as compiled code calls them: groups and their table, deletion
// and compaction, flags and categories, the export into buffers (read back
// by Python's struct), the motion of a sub-step, and the messages without a
// world.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "PhysicsWorldFixture.h"
#include "support/SourceTree.h"
#include "support/StateHash.h"

namespace {

using namespace physicstest;

class Particles : public PhysicsWorldTest {
  protected:
    static double Call(const char* name, const std::vector<double>& args = {}) { return CallBuiltin(name, args); }
    static CPhysicsParticleSystem& System() { return World()->particles; }
    // A group of the pending definition at (x, y) pixels with flags, colour,
    // category; the shape calls come from the caller.
    static void Begin(double flags, double x, double y, double colour = 0xFFFFFF, double category = 0, double angle = 0,
                      double vx = 0, double vy = 0, double spin = 0) {
        Call("physics_particle_group_begin", {flags, 0, x, y, angle, vx, vy, spin, colour, 1, 1, category});
    }
    static int32_t BoxGroup(double x, double y, double hw, double hh, double flags = 0, double category = 0) {
        Begin(flags, x, y, 0xFFFFFF, category);
        Call("physics_particle_group_box", {hw, hh, 0});
        return int32_t(Call("physics_particle_group_end"));
    }
    // A world of 0.1 metres a pixel, particles of radius 5 pixels.
    void StartPlain() {
        ASSERT_TRUE(Start(Plain(1))) << miniworld::g_Log;
        Call("physics_particle_set_radius", {5});
    }
};

// ------------------------------------------------------------ edge cases

TEST_F(Particles, GroupTableFlagsAndCategoriesAtTheirEdges) {
    StartPlain();
    // Groups take 0, 1, 2; deleting 1 frees its slot for the next group.
    EXPECT_EQ(BoxGroup(100, 100, 10, 10), 0);
    EXPECT_EQ(BoxGroup(200, 100, 10, 10), 1);
    EXPECT_EQ(BoxGroup(300, 100, 10, 10), 2);
    Call("physics_particle_group_delete", {1});
    EXPECT_EQ(BoxGroup(400, 100, 10, 10), 1);
    EXPECT_EQ(BoxGroup(500, 100, 10, 10), 3);  // the table grew from 3 to 6
    EXPECT_EQ(System().GroupCapacity(), 6);

    // A half width of 0 makes the box of half width 1 pixel.
    const auto countOf = [](double hw) {
        Begin(0, 50, 300);
        Call("physics_particle_group_box", {hw, 20, 0});
        return Call("physics_particle_group_count", {Call("physics_particle_group_end")});
    };
    EXPECT_GT(countOf(0), 0);
    EXPECT_EQ(countOf(0), countOf(1));
    EXPECT_NE(countOf(0), countOf(30));

    // Eight points make the polygon; a ninth far away is ignored.
    const auto polygonCount = [](int points) {
        Begin(0, 600, 300);
        Call("physics_particle_group_polygon", {0});
        for (int i = 0; i < 8; ++i) {
            const double a = i * 2 * M_PI / 8;
            Call("physics_particle_group_add_point", {40 * std::cos(a), 40 * std::sin(a), 0});
        }
        if (points > 8) Call("physics_particle_group_add_point", {400, 400, 0});
        return Call("physics_particle_group_count", {Call("physics_particle_group_end")});
    };
    EXPECT_GT(polygonCount(8), 0);
    EXPECT_EQ(polygonCount(9), polygonCount(8));

    // Category 0 of set_category_flags reaches every particle.
    Call("physics_particle_create", {4, 10, 10, 0, 0, 0, 1, 7});
    Call("physics_particle_create", {4, 20, 10, 0, 0, 0, 1, -3});
    Call("physics_particle_set_category_flags", {7, 16});
    EXPECT_EQ(System().flags[size_t(System().Count() - 2)], 16u);
    EXPECT_EQ(System().flags[size_t(System().Count() - 1)], 4u);
    Call("physics_particle_set_category_flags", {0, 32});
    for (uint32_t f : System().flags) EXPECT_EQ(f, 32u);
    // An index outside the particles changes nothing, and no call crashed.
    Call("physics_particle_set_flags", {-1, 1});
    Call("physics_particle_set_flags", {double(System().Count()), 1});
    for (uint32_t f : System().flags) EXPECT_EQ(f, 32u);
}

// A polygon of fewer than 3 points, or one the library would refuse, fills
// nothing and deletes nothing; a group end without a shape gives an empty
// group, which goes at the next step.
TEST_F(Particles, DegenerateShapesFillAndDeleteNothing) {
    StartPlain();
    const std::vector<std::vector<double>> polygons = {
        {}, {10, 10}, {10, 10, 20, 20}, {0, 0, 10, 0, 20, 0}, {0, 0, 0.0001, 0, 0, 0.0001}};
    for (const auto& p : polygons) {
        Begin(0, 100, 100);
        Call("physics_particle_group_polygon", {0});
        for (size_t i = 0; i + 1 < p.size(); i += 2) Call("physics_particle_group_add_point", {p[i], p[i + 1], 0});
        const double g = Call("physics_particle_group_end");
        EXPECT_GE(g, 0);
        EXPECT_EQ(Call("physics_particle_group_count", {g}), 0) << p.size();
    }
    EXPECT_EQ(Call("physics_particle_count"), 0);
    Call("physics_particle_create", {0, 5, 5, 0, 0, 0, 1, 0});
    const double list = Call("ds_list_create");
    for (double v : {0.0, 0.0, 10.0, 10.0}) Call("ds_list_add", {list, v});
    Call("physics_particle_delete_region_poly", {list});
    Frames(1);
    EXPECT_EQ(Call("physics_particle_count"), 1);
    EXPECT_EQ(Call("physics_particle_group_count", {0}), 0);
    EXPECT_EQ(System().Group(0), nullptr);
}

// -------------------------------------------------------------- deletion

TEST_F(Particles, DeletionHoldsIndicesUntilTheNextStepThenCompactsInOrder) {
    StartPlain();
    for (int i = 0; i < 6; ++i) Call("physics_particle_create", {0, 10.0 * i, 0, 0, 0, 0, 1, i + 1.0});
    // Boxes of 5 x 5 and 3 x 3 particles (one metre apart, none on an edge).
    const int32_t g = BoxGroup(300, 300, 25, 25, 0, 99);     // indices 6 .. 30
    const int32_t tail = BoxGroup(500, 300, 15, 15, 0, 42);  // indices 31 .. 39
    ASSERT_EQ(Call("physics_particle_group_count", {double(g)}), 25);
    ASSERT_EQ(Call("physics_particle_group_count", {double(tail)}), 9);
    // A loop deleting by index while counting up stays valid.
    const double before = Call("physics_particle_count");
    for (int i = 0; i < before; i += 2) Call("physics_particle_delete", {double(i)});
    Call("physics_particle_delete", {-1});
    Call("physics_particle_delete", {1e9});
    EXPECT_EQ(Call("physics_particle_count"), before);
    EXPECT_EQ(Call("physics_particle_group_count", {double(g)}), 25);
    Frames(1);
    // The odd indices remain, in their order.
    EXPECT_EQ(Call("physics_particle_count"), 20);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(System().category[size_t(i)], 2 * i + 2);
    EXPECT_EQ(Call("physics_particle_group_count", {double(g)}), 12);
    int32_t first = 0, count = 0;
    ASSERT_TRUE(World()->ParticleGroupRange(g, &first, &count));
    EXPECT_EQ(first, 3);
    for (int32_t i = first; i < first + count; ++i) EXPECT_EQ(System().category[size_t(i)], 99);
    ASSERT_TRUE(World()->ParticleGroupRange(tail, &first, &count));
    EXPECT_EQ(first, 15);
    EXPECT_EQ(count, 5);

    // Deleting a region empties the group: its slot reads null, its queries 0.
    Call("physics_particle_delete_region_circle", {300, 300, 100});
    EXPECT_EQ(Call("physics_particle_group_count", {double(g)}), 12);
    Frames(1);
    EXPECT_EQ(System().Group(g), nullptr);
    for (const char* q :
         {"physics_particle_group_count", "physics_particle_group_get_mass", "physics_particle_group_get_centre_x",
          "physics_particle_group_get_x", "physics_particle_get_group_flags"})
        EXPECT_EQ(Call(q, {double(g)}), 0) << q;
    EXPECT_EQ(BoxGroup(100, 400, 10, 10), g);  // the lowest free slot again

    // A box region, then a polygon region read from a ds_list as (x, y) pairs.
    Call("physics_particle_delete_region_box", {500, 300, 5, 100});
    const double list = Call("ds_list_create");
    for (double v : {80.0, 380.0, 120.0, 380.0, 120.0, 420.0, 80.0, 420.0, 1e9}) Call("ds_list_add", {list, v});
    const double n = Call("physics_particle_count");
    Call("physics_particle_delete_region_poly", {list});
    Frames(1);
    EXPECT_EQ(Call("physics_particle_group_count", {double(g)}), 0);
    EXPECT_LT(Call("physics_particle_count"), n - 4);
    EXPECT_FALSE(Reported("physics"));
}

TEST_F(Particles, JoiningMovesTheSecondGroupBehindTheFirst) {
    StartPlain();
    const int32_t a = BoxGroup(100, 100, 15, 15, 0, 1);       // 9 particles
    const int32_t middle = BoxGroup(300, 100, 15, 15, 0, 2);  // 9
    const int32_t b = BoxGroup(500, 100, 25, 15, 0, 3);       // 15
    Call("physics_particle_group_join", {double(a), double(b)});
    EXPECT_EQ(System().Group(b), nullptr);
    EXPECT_EQ(Call("physics_particle_group_count", {double(a)}), 24);
    std::vector<int32_t> want(9, 1);
    want.insert(want.end(), 15, 3);
    want.insert(want.end(), 9, 2);
    EXPECT_EQ(System().category, want);
    int32_t first = 0, count = 0;
    ASSERT_TRUE(World()->ParticleGroupRange(middle, &first, &count));
    EXPECT_EQ(first, 24);
    // Joining the other way round, and with itself or a free slot: nothing.
    Call("physics_particle_group_join", {double(middle), double(a)});
    EXPECT_EQ(Call("physics_particle_group_count", {double(middle)}), 33);
    ASSERT_TRUE(World()->ParticleGroupRange(middle, &first, &count));
    EXPECT_EQ(first, 0);
    std::vector<int32_t> after(9, 2);
    after.insert(after.end(), 9, 1);
    after.insert(after.end(), 15, 3);
    EXPECT_EQ(System().category, after);
    Call("physics_particle_group_join", {double(middle), double(middle)});
    Call("physics_particle_group_join", {double(middle), 5});
    EXPECT_EQ(Call("physics_particle_group_count", {double(middle)}), 33);
}

// ----------------------------------------------------------- group values

TEST_F(Particles, GroupQueriesAnswerInPixelsAndDegrees) {
    StartPlain();
    // A 5 x 5 box turned 30 degrees, moving (20, -10) pixels a second and
    // turning 90 degrees a second, category 5, group flags 3.
    Call("physics_particle_group_begin", {0, 3, 200, 150, 30, 20, -10, 90, 0x00FF00, 0.5, 1, 5});
    Call("physics_particle_group_box", {25, 25, 0});
    const double g = Call("physics_particle_group_end");
    const double r = 0.5;  // metres
    EXPECT_EQ(Call("physics_particle_group_count", {g}), 25);
    EXPECT_FLOAT_EQ(Call("physics_particle_group_get_mass", {g}), 25 * 1 * (2 * r) * (2 * r));
    EXPECT_NEAR(Call("physics_particle_group_get_centre_x", {g}), 200, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_centre_y", {g}), 150, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_x", {g}), 20, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_vel_y", {g}), -10, 1e-3);
    EXPECT_NEAR(Call("physics_particle_group_get_ang_vel", {g}), 90, 1e-3);
    // Particles at -2 .. 2 metres on each axis about the centre, 1 kg each.
    EXPECT_NEAR(Call("physics_particle_group_get_inertia", {g}), 100, 1e-3);
    EXPECT_FLOAT_EQ(Call("physics_particle_group_get_x", {g}), 200);
    EXPECT_FLOAT_EQ(Call("physics_particle_group_get_y", {g}), 150);
    EXPECT_NEAR(Call("physics_particle_group_get_angle", {g}), -30, 1e-4);
    EXPECT_EQ(Call("physics_particle_get_group_flags", {g}), 3);
    Call("physics_particle_set_group_flags", {g, 12});
    EXPECT_EQ(Call("physics_particle_get_group_flags", {g}), 12);
    // Each particle took the colour, alpha byte 127 and category.
    for (int32_t i = 0; i < System().Count(); ++i) {
        EXPECT_EQ(System().category[size_t(i)], 5);
        EXPECT_EQ(System().colour[size_t(i)].g, 255);
        EXPECT_EQ(System().colour[size_t(i)].a, 127);
    }
    // A query outside the table answers 0.
    for (double index : {-1.0, 1.0, 1e12}) EXPECT_EQ(Call("physics_particle_group_get_mass", {index}), 0);
}

// ----------------------------------------------------------------- export

// The buffer's bytes read by Python's struct with the per-particle format of
// flags (little-endian, no padding at alignment 1); one number a line.
std::vector<double> StructRead(const uint8_t* bytes, size_t size, const std::string& format, size_t records) {
    char path[] = "/tmp/particleexportXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (size > 0) EXPECT_EQ(write(fd, bytes, size), ssize_t(size));
    close(fd);
    const std::string cmd = support::Python() + " -c \"import struct,sys; d=open('" + path + "','rb').read(); f='<'+'" +
                            format + "'*" + std::to_string(records) +
                            "; assert struct.calcsize(f)==len(d), (struct.calcsize(f), len(d)); "
                            "[print(repr(float(v))) for v in struct.unpack(f,d)]\"";
    std::vector<double> out;
    FILE* p = popen(cmd.c_str(), "r");
    char line[128];
    while (p != nullptr && std::fgets(line, sizeof line, p) != nullptr) out.push_back(std::strtod(line, nullptr));
    EXPECT_EQ(p != nullptr ? pclose(p) : -1, 0) << cmd;
    unlink(path);
    return out;
}

TEST_F(Particles, ExportWritesEveryFlagCombinationAsStructReadsIt) {
    StartPlain();
    const float s = World()->pixelToMetres;
    // Three single particles with flags, colours, alphas and categories
    // (one negative), then a group of four.
    Call("physics_particle_create", {1, 10.25, 20.5, 3, -4, 0x102030, 1, -7});
    Call("physics_particle_create", {6, -33.3, 44.4, 0, 0.5, 0xFFFFFF, 0.5, 0});
    Call("physics_particle_create", {4294967295.0, 1e5, -1e-3, -2e4, 7, 0xABCDEF, 0, 2147483647});
    const double g = BoxGroup(300, 200, 15, 15, 8, 11);
    const int32_t total = System().Count();
    ASSERT_EQ(total, 12);
    const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
    IBuffer* b = Buffer_Get(buffer);
    struct Range {
        const char* what;
        int32_t first, end;
    };
    const Range ranges[] = {{"all", 0, total}, {"one", 2, 3}, {"group", 3, 12}};
    for (const Range& r : ranges) {
        for (uint32_t flags = 0; flags < 32; ++flags) {
            SCOPED_TRACE(std::string(r.what) + " flags " + std::to_string(flags));
            b->Resize(0);
            b->Seek(buffer_seek_start, 0);
            if (std::strcmp(r.what, "all") == 0) {
                EXPECT_EQ(Call("physics_particle_get_data", {double(buffer), double(flags)}), -1);
            } else if (std::strcmp(r.what, "one") == 0) {
                EXPECT_EQ(
                    CallBuiltin("physics_particle_get_data_particle", {double(r.first), double(buffer), double(flags)}),
                    -1);
            } else {
                EXPECT_EQ(Call("physics_particle_group_get_data", {g, double(buffer), double(flags)}), -1);
            }
            EXPECT_EQ(b->seekPos, 0);
            std::string format;
            std::vector<double> want;
            for (int32_t i = r.first; i < r.end; ++i) {
                const auto k = size_t(i);
                const CPhysicsParticleSystem& p = System();
                if (flags & 1) format += "I", want.push_back(p.flags[k]);
                if (flags & 2) format += "ff", want.push_back(p.position[k].x / s), want.push_back(p.position[k].y / s);
                if (flags & 4) format += "ff", want.push_back(p.velocity[k].x / s), want.push_back(p.velocity[k].y / s);
                if (flags & 8) {
                    const PhysicsParticleColour c = p.colour[k];
                    format += "I";
                    want.push_back(double(uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b));
                }
                if (flags & 16) format += "i", want.push_back(p.category[k]);
            }
            const size_t records = 1;
            EXPECT_EQ(StructRead(b->GetData(), size_t(b->usedSize), format, records), want);
        }
    }
    // The values themselves: the first particle's colour and category.
    EXPECT_EQ(System().colour[0].r, 0x30);
    EXPECT_EQ(System().colour[0].b, 0x10);
    EXPECT_EQ(System().colour[0].a, 255);
    EXPECT_EQ(System().colour[1].a, 127);
    EXPECT_EQ(System().category[0], -7);
    EXPECT_EQ(System().flags[2], 4294967295u);
    // Flags 2 | 8 for one particle: 12 bytes, the seek position kept.
    b->Resize(64);
    b->Seek(buffer_seek_start, 5);
    const int32_t used = b->usedSize;
    Call("physics_particle_get_data_particle", {1, double(buffer), 2 | 8});
    EXPECT_EQ(b->seekPos, 5);
    EXPECT_EQ(b->usedSize - used, 0);  // within the buffer's size already
    std::vector<uint8_t> want(12);
    const float xy[2] = {System().position[1].x / s, System().position[1].y / s};
    const uint32_t colour = 0x7FFFFFFF;
    std::memcpy(want.data(), xy, 8);
    std::memcpy(want.data() + 8, &colour, 4);
    EXPECT_EQ(std::vector<uint8_t>(b->GetData() + 5, b->GetData() + 17), want);
    // A first or end out of range writes nothing.
    for (const auto& [first, end] : std::vector<std::pair<int32_t, int32_t>>{
             {-1, 1}, {total, total + 1}, {3, 2}, {0, total + 1}, {INT32_MAX, INT32_MAX}}) {
        b->Resize(0);
        b->Seek(buffer_seek_start, 0);
        World()->WriteParticleData(b, 31, first, end);
        EXPECT_EQ(b->usedSize, 0) << first << " " << end;
    }
    for (double index : {-1.0, 12.0}) {
        Call("physics_particle_get_data_particle", {index, double(buffer), 31});
        EXPECT_EQ(b->usedSize, 0) << index;
    }
    Buffer_Delete(buffer);
}

// ----------------------------------------------------------------- motion

// Gravity (0, 10), scale 0.1, 30 steps a second in sub-steps of 1/60: a
// lone particle follows v = (v + h g s) / (1 + h d), x += h v each sub-step.
TEST_F(Particles, ALoneParticleFallsBySemiImplicitEulerWithDamping) {
    physicsscene::Scene scene = Plain(1);
    scene.gravityX = 2;
    scene.gravityY = 10;
    ASSERT_TRUE(Start(scene)) << miniworld::g_Log;
    World()->updateSpeed = 60;
    struct Setting {
        double damping, gravityScale;
    };
    for (const Setting& c : {Setting{1, 1}, Setting{0, 1}, Setting{3, 0.5}, Setting{0.5, 0}}) {
        SCOPED_TRACE(c.damping);
        Call("physics_particle_set_damping", {c.damping});
        Call("physics_particle_set_gravity_scale", {c.gravityScale});
        const double index = Call("physics_particle_create", {0, 100, 50, 30, -60, 0, 1, 0});
        ASSERT_EQ(index, 0);
        const float h = 1.0f / 60.0f, s = 0.1f;
        b2Vec2 x(100 * s, 50 * s), v(30 * s, -60 * s);
        for (int frame = 0; frame < 20; ++frame) {
            Frames(1);
            for (int sub = 0; sub < 2; ++sub) {
                const float keep = 1.0f / (1.0f + h * float(c.damping));
                v = keep * (v + (h * float(c.gravityScale)) * b2Vec2(2, 10));
                x += h * v;
            }
            ASSERT_NEAR(System().position[0].x, x.x, 1e-4 * (1 + std::fabs(x.x)));
            ASSERT_NEAR(System().position[0].y, x.y, 1e-4 * (1 + std::fabs(x.y)));
            ASSERT_NEAR(System().velocity[0].y, v.y, 1e-4 * (1 + std::fabs(v.y)));
        }
        Call("physics_particle_delete", {0});
        Frames(1);
    }
    // A paused world moves no particle.
    Frames(1);
    Call("physics_particle_create", {0, 100, 50, 0, 0, 0, 1, 0});
    Call("physics_pause_enable", {1});
    Frames(3);
    EXPECT_FLOAT_EQ(System().position[0].y, 5.0f);
}

// Water poured as a group onto a static box comes to rest on it; two runs
// give the same digest and the same particle bytes.
struct PourResult {
    uint64_t hash;
    std::vector<uint8_t> bytes;
    float lowestAbove;  // the least (box top - centre) over particles above the box, metres
    float fastest;      // metres per second
    int32_t count;
};

class Pour : public Particles {
  protected:
    PourResult Run() {
        physicsscene::Scene s;
        s.gravityY = 10;
        // The box, 20 metres wide, with a wall at each end.
        s.kinds.push_back({.name = "obj_box", .halfWidth = 100, .halfHeight = 20, .density = 0});
        s.kinds.push_back({.name = "obj_wall", .halfWidth = 10, .halfHeight = 100, .density = 0});
        // An object without physics whose step event follows the group.
        s.kinds.push_back({.name = "obj_probe", .physics = false, .events = {{.type = EVENT_STEP, .codeIndex = 1}}});
        s.bodies = {{0, 320, 400}, {2, 0, 0}, {1, 210, 300}, {1, 430, 300}};
        miniworld::g_Code[1] = [](CInstance* self, CInstance*) {
            self->y = float(CallBuiltin("physics_particle_group_get_centre_y", {0}));
            self->x = float(CallBuiltin("physics_particle_group_get_vel_x", {0}));
        };
        PourResult r{};
        EXPECT_TRUE(Start(s)) << miniworld::g_Log;
        if (World() == nullptr) return r;
        Call("physics_particle_set_radius", {4});
        Begin(0, 320, 320, 0xFF8000, 0, 0, 0, 30);
        Call("physics_particle_group_box", {62, 42, 0});  // 15 x 11 particles
        EXPECT_EQ(Call("physics_particle_group_end"), 0);
        Frames(450);  // 15 seconds
        r.hash = miniworld::StateHash();
        const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
        Call("physics_particle_get_data", {double(buffer), 31});
        IBuffer* b = Buffer_Get(buffer);
        r.bytes.assign(b->GetData(), b->GetData() + b->usedSize);
        Buffer_Delete(buffer);
        const float top = (400 - 20) * 0.1f;
        r.lowestAbove = 1e9f;
        for (int32_t i = 0; i < System().Count(); ++i) {
            const b2Vec2 p = System().position[size_t(i)];
            if (p.x < 22.0f || p.x > 42.0f) continue;  // beside the box
            EXPECT_LT(p.y, top) << i;                  // none went through
            r.lowestAbove = std::min(r.lowestAbove, top - p.y);
            r.fastest = std::max(r.fastest, System().velocity[size_t(i)].Length());
        }
        r.count = System().Count();
        world.Stop();
        return r;
    }
};

TEST_F(Pour, WaterComesToRestOnAStaticBoxTheSameWayTwice) {
    const PourResult first = Run();
    ASSERT_EQ(first.count, 15 * 11);
    EXPECT_GE(first.lowestAbove, 0.4f * 0.99f);
    EXPECT_LT(first.fastest, 0.05f);
    const PourResult second = Run();
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.bytes, second.bytes);
    EXPECT_EQ(first.bytes.size(), size_t(first.count) * 28);
}

// --------------------------------------------------------------- settings

TEST_F(Particles, SettingsKeepWhatIsSetAndMaxCountRefusesMore) {
    StartPlain();
    EXPECT_FLOAT_EQ(Call("physics_particle_get_radius"), 5);
    EXPECT_EQ(Call("physics_particle_get_density"), 1);
    EXPECT_EQ(Call("physics_particle_get_damping"), 1);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale"), 1);
    EXPECT_EQ(Call("physics_particle_get_max_count"), 0);
    Call("physics_particle_set_max_count", {2.6});
    EXPECT_EQ(Call("physics_particle_get_max_count"), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0}), i);
    EXPECT_EQ(Call("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0}), -1);
    // A group past the count is made, empty.
    const double g = BoxGroup(100, 100, 10, 10);
    EXPECT_GE(g, 0);
    EXPECT_EQ(Call("physics_particle_group_count", {g}), 0);
    Call("physics_particle_set_max_count", {0});
    EXPECT_EQ(Call("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0}), 3);
    // Non-finite positions or velocities make no particle.
    for (float bad : {NAN, INFINITY, -INFINITY}) {
        EXPECT_EQ(World()->CreateParticle(0, bad, 1, 0, 0, 0, 1, 0), -1);
        EXPECT_EQ(World()->CreateParticle(0, 1, 1, 0, bad, 0, 1, 0), -1);
    }
    Call("physics_particle_set_density", {2.5});
    Call("physics_particle_set_damping", {0.25});
    Call("physics_particle_set_gravity_scale", {-1});
    EXPECT_EQ(Call("physics_particle_get_density"), 2.5);
    EXPECT_EQ(Call("physics_particle_get_damping"), 0.25);
    EXPECT_EQ(Call("physics_particle_get_gravity_scale"), -1);
}

// --------------------------------------------------- messages without world

TEST_F(Particles, WithoutAWorldEveryRowReportsItsMessageAndAnswersItsDefault) {
    physicsscene::Scene s = Plain(1);
    s.physicsRoom = false;
    ASSERT_TRUE(world.Boot());
    Error_SetReportSink(Capture);
    ASSERT_TRUE(world.Start(physicsscene::Write(s))) << miniworld::g_Log;
    ASSERT_EQ(Room_Current()->m_pPhysicsWorld, nullptr);
    struct Row {
        const char* name;
        int args;
        const char* shown;  // the name the message gives
        double result;      // NaN: none
    };
    const double none = NAN;
    const Row rows[] = {
        {"physics_particle_create", 8, nullptr, -1},
        {"physics_particle_delete", 1, nullptr, none},
        {"physics_particle_delete_region_circle", 3, nullptr, none},
        {"physics_particle_delete_region_box", 4, nullptr, none},
        {"physics_particle_delete_region_poly", 1, nullptr, none},
        {"physics_particle_set_flags", 2, nullptr, none},
        {"physics_particle_set_category_flags", 2, nullptr, none},
        {"physics_particle_draw", 4, "physics_particles_draw", none},
        {"physics_particle_draw_ext", 9, "physics_particles_draw", none},
        {"physics_particle_count", 0, nullptr, -1},
        {"physics_particle_get_data", 2, "physics_particle_data", -1},
        {"physics_particle_get_data_particle", 2, nullptr, -1},
        {"physics_particle_group_begin", 12, nullptr, none},
        {"physics_particle_group_circle", 2, nullptr, none},
        {"physics_particle_group_box", 3, nullptr, none},
        {"physics_particle_group_polygon", 1, nullptr, none},
        {"physics_particle_group_add_point", 3, nullptr, none},
        {"physics_particle_group_end", 0, nullptr, -1},
        {"physics_particle_group_join", 2, nullptr, none},
        {"physics_particle_group_delete", 1, nullptr, none},
        {"physics_particle_group_count", 1, nullptr, -1},
        {"physics_particle_group_get_data", 3, nullptr, -1},
        {"physics_particle_group_get_mass", 1, nullptr, -1},
        {"physics_particle_group_get_inertia", 1, nullptr, -1},
        {"physics_particle_group_get_centre_x", 1, nullptr, -1},
        {"physics_particle_group_get_centre_y", 1, nullptr, -1},
        {"physics_particle_group_get_vel_x", 1, nullptr, -1},
        {"physics_particle_group_get_vel_y", 1, nullptr, -1},
        {"physics_particle_group_get_ang_vel", 1, nullptr, -1},
        {"physics_particle_group_get_x", 1, nullptr, -1},
        {"physics_particle_group_get_y", 1, nullptr, -1},
        {"physics_particle_group_get_angle", 1, nullptr, -1},
        {"physics_particle_set_group_flags", 2, nullptr, none},
        {"physics_particle_get_group_flags", 1, nullptr, -1},
        {"physics_particle_get_max_count", 0, "physics_particle_max_count", -1},
        {"physics_particle_get_radius", 0, "physics_particle_radius", -1},
        {"physics_particle_get_density", 0, "physics_particle_density", -1},
        {"physics_particle_get_damping", 0, "physics_particle_damping", -1},
        {"physics_particle_get_gravity_scale", 0, "physics_particle_gravity_scale", -1},
        {"physics_particle_set_max_count", 1, nullptr, none},
        {"physics_particle_set_radius", 1, nullptr, none},
        {"physics_particle_set_density", 1, nullptr, none},
        {"physics_particle_set_damping", 1, nullptr, none},
        {"physics_particle_set_gravity_scale", 1, nullptr, none},
    };
    EXPECT_EQ(std::size(rows), 44u);
    for (const Row& r : rows) {
        g_Reports.clear();
        const double result = CallBuiltin(r.name, std::vector<double>(size_t(r.args), 0.0));
        const std::string want = std::string(r.shown != nullptr ? r.shown : r.name) +
                                 "() The current room does not have a physics world representation";
        ASSERT_EQ(g_Reports.size(), 1u) << r.name;
        EXPECT_EQ(g_Reports[0].text, want);
        EXPECT_FALSE(g_Reports[0].fatal) << r.name;
        if (std::isnan(r.result)) {
            EXPECT_TRUE(std::isnan(result)) << r.name;
        } else {
            EXPECT_EQ(result, r.result) << r.name;
        }
    }
}

TEST_F(Particles, BadBufferAndListIndicesReportTheirMessages) {
    StartPlain();
    Call("physics_particle_create", {0, 1, 1, 0, 0, 0, 1, 0});
    BoxGroup(100, 100, 10, 10);
    const std::vector<std::pair<const char*, std::vector<double>>> calls = {
        {"physics_particle_get_data", {99, 31}},
        {"physics_particle_get_data_particle", {0, -1, 31}},
        {"physics_particle_group_get_data", {0, 1e6, 31}},
    };
    for (const auto& [name, args] : calls) {
        g_Reports.clear();
        EXPECT_EQ(CallBuiltin(name, args), -1) << name;
        ASSERT_EQ(g_Reports.size(), 1u) << name;
        EXPECT_EQ(g_Reports[0].text, "Illegal Buffer Index");
    }
    g_Reports.clear();
    Call("physics_particle_delete_region_poly", {77});
    ASSERT_EQ(g_Reports.size(), 1u);
    EXPECT_EQ(g_Reports[0].text, "Data structure with index does not exist.");
    EXPECT_EQ(Call("physics_particle_count"), 10);
}

}  // namespace
