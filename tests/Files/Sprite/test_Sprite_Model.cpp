// The precise tests on loader-made sprites against the numpy model of their
// mappings (sprite_collision_model.py): turned, scaled and mirrored cases of
// the pairwise, point, rectangle, ellipse and line tests over every pixel
// of the boxes' intersection; the instances' point and rectangle tests on
// the same sprites in the table; and a booted mini world where two ring
// sprites turned 45 degrees get their collision event exactly in the steps
// the model says their masks meet.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Sprite/Sprite_Main.h"
#include "InstanceTestSupport.h"
#include "SpriteChunk.h"
#include "support/MiniWorld.h"
#include "support/SourceTree.h"

namespace {

using support::Python;
using support::SourceDir;

std::string Model() { return SourceDir() + "/tests/Files/Sprite/sprite_collision_model.py"; }
// The process id in the name keeps two runs going at once from overwriting each other's files; the
// tag keeps one run's files apart.
std::string TempName(const char* tag) {
    return std::string(P_tmpdir) + "/quill_sprite_model_" + std::to_string(getpid()) + "_" + tag;
}

// The model's description of one sprite: size, origin and a mask of one byte a pixel, row by row,
// so pixel (x, y) is mask[y * w + x] and 1 is solid.
struct ModelSprite {
    int32_t w = 0, h = 0, ox = 0, oy = 0;
    bool masked = true;
    std::vector<uint8_t> mask;
};

// One placement as a case line gives it.
struct Place {
    // The box is carried along rather than worked out from the other fields, so the model and the
    // program are asked about the same box.
    SpriteBox box{};
    int32_t x = 0, y = 0;
    float xs = 1, ys = 1, angle = 0;
};

// Takes the nine fields in the order Text writes them; the two must change together. The scales
// and the angle are read as words and converted by strtof, straight to the nearest float.
std::istream& operator>>(std::istream& in, Place& p) {
    std::string xs, ys, a;
    in >> p.box.left >> p.box.top >> p.box.right >> p.box.bottom >> p.x >> p.y >> xs >> ys >> a;
    p.xs = std::strtof(xs.c_str(), nullptr);
    p.ys = std::strtof(ys.c_str(), nullptr);
    p.angle = std::strtof(a.c_str(), nullptr);
    return in;
}

// The inverse of operator>>. Nine significant digits are enough for a float to come back with the
// same value, so the model's input loses nothing to rounding.
std::string Text(const Place& p) {
    // Six integers of up to 11 characters, three floats of up to 15 and eight spaces make 119
    // characters, so the text fits with its terminator.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d %d %d %d %d %d %.9g %.9g %.9g", p.box.left, p.box.top, p.box.right, p.box.bottom,
                  p.x, p.y, p.xs, p.ys, p.angle);
    return buf;
}

// Runs the model's "cases" once per process; its lines, and its sprites
// made by the loader from pixels (alpha 255 where the mask is solid; a
// sprite without masks loads with transparent off).
struct Cases {
    std::vector<ModelSprite> sprites;
    std::vector<std::string> lines;
};

// The function-local static runs the model on the first call and keeps the result, a failed run
// included. Failure shows only as an empty Cases, which is why the tests assert on the sprites
// before using them.
const Cases& ModelCases() {
    static const Cases cases = [] {
        Cases c;
        const std::string out = TempName("cases.txt");
        const std::string cmd = Python() + " " + Model() + " cases " + out + " 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return c;
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ls(line);
            std::string kind;
            ls >> kind;
            if (kind == "sprite") {
                ModelSprite s;
                int32_t id = 0, masked = 0;
                std::string bits;
                // The id is read only to get past it. A case line's id is used as a position in
                // the vector, so the sprite lines have to come in id order from 0.
                ls >> id >> s.w >> s.h >> s.ox >> s.oy >> masked >> bits;
                s.masked = masked != 0;
                for (char b : bits) s.mask.push_back(b == '1' ? 1 : 0);
                c.sprites.push_back(s);
            } else {
                // The line is kept whole, kind included, because the test parses it again from the
                // start and prints it when the answers disagree.
                c.lines.push_back(line);
            }
        }
        std::remove(out.c_str());
        return c;
    }();
    return cases;
}

// Alpha is the top byte: 0xFF for a solid pixel and 0 for an empty one. The loader has to get the
// mask back from that alone.
std::vector<uint32_t> Pixels(const ModelSprite& s) {
    std::vector<uint32_t> px(s.mask.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = s.mask[i] != 0 ? 0xFFC03010u : 0x00000000u;
    return px;
}

// Passes masked as the loader's transparent setting, then checks that the mask built from alpha
// equals the model's, so later disagreements come from the collision tests and not from loading. A
// failed ASSERT leaves only this function; the calling test runs on.
void LoadSprite(CSprite* out, const ModelSprite& s) {
    ASSERT_TRUE(out->LoadFromPixels(Pixels(s).data(), s.w, s.h, 1, true, s.masked, false, s.ox, s.oy, true));
    ASSERT_EQ(out->MasksPresent(), s.masked);
    if (s.masked) {
        ASSERT_EQ(out->masks[0], s.mask);
    }
}

// Replays each case line through the matching CSprite test and compares the answer with the one at
// the end of the line. Disagreements are counted, not reported one by one, so a broken mapping
// gives one message with the first bad line.
TEST(SpriteModel, TurnedAndScaledTestsAgreeWithTheModelOverTheWholeIntersection) {
    const Cases& cases = ModelCases();
    ASSERT_EQ(cases.sprites.size(), 4u) << "the model did not run";
    std::vector<std::unique_ptr<CSprite>> sprites;
    for (const ModelSprite& m : cases.sprites) {
        sprites.push_back(std::make_unique<CSprite>());
        LoadSprite(sprites.back().get(), m);
    }
    // An entry appears in wrong only when a case disagrees, so wrong.empty() means full agreement.
    // It must not be indexed just to look at a count, since that would add an entry.
    std::map<std::string, int> checked, wrong;
    std::string firstWrong;
    for (const std::string& line : cases.lines) {
        std::istringstream ls(line);
        std::string kind;
        int32_t id = 0, expect = 0;
        Place p;
        ls >> kind >> id >> p;
        const CSprite& s = *sprites.at(static_cast<size_t>(id));
        bool got = false;
        // A pair line holds a sprite id and placement, then a second id and placement. The other
        // kinds put their point, rectangle or line after the first placement.
        if (kind == "pair") {
            int32_t id2 = 0;
            Place q;
            ls >> id2 >> q;
            got =
                s.PreciseCollision(0, p.box, p.x, p.y, p.xs, p.ys, p.angle, sprites.at(static_cast<size_t>(id2)).get(),
                                   0, q.box, q.x, q.y, q.xs, q.ys, q.angle);
        } else if (kind == "point") {
            int32_t px = 0, py = 0;
            ls >> px >> py;
            got = s.CollisionPoint(0, p.box, p.x, p.y, p.xs, p.ys, p.angle, px, py);
        } else if (kind == "rect" || kind == "ellipse") {
            SpriteBox r{};
            ls >> r.left >> r.top >> r.right >> r.bottom;
            got = kind == "rect" ? s.CollisionRectangle(0, p.box, p.x, p.y, p.xs, p.ys, p.angle, r)
                                 : s.CollisionEllipse(0, p.box, p.x, p.y, p.xs, p.ys, p.angle, r);
        } else if (kind == "line") {
            int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            ls >> x1 >> y1 >> x2 >> y2;
            got = s.CollisionLine(0, p.box, p.x, p.y, p.xs, p.ys, p.angle, x1, y1, x2, y2);
        } else {
            ADD_FAILURE() << "unknown case " << line;
            // Skips the comparison, as the fields of an unknown kind can't be told from its
            // answer.
            continue;
        }
        // The expected answer is the last field of each kind, so it can be read only after the
        // branch has taken its own fields.
        ls >> expect;
        ++checked[kind];
        if (got != (expect != 0)) {
            ++wrong[kind];
            if (firstWrong.empty()) firstWrong = line;
        }
    }
    // The minimum counts keep a short or cut-off case file from passing for lack of anything to
    // compare.
    EXPECT_GE(checked["pair"], 1000);
    for (const char* kind : {"point", "rect", "ellipse", "line"}) EXPECT_GE(checked[kind], 100) << kind;
    EXPECT_TRUE(wrong.empty()) << "first disagreement: " << firstWrong;
}

// ------------------------------------------------------------ instances

// An instance's placement as the precise tests get it (integer positions).
Place PlaceOf(CInstance* i) {
    // The box is refreshed first so that it matches the position, scales and angle read below; the
    // setters may have just changed them.
    i->UpdateBoundingBox();
    return Place{SpriteBox{i->bboxLeft, i->bboxTop, i->bboxRight, i->bboxBottom},
                 static_cast<int32_t>(i->x),
                 static_cast<int32_t>(i->y),
                 i->imageXScale,
                 i->imageYScale,
                 i->imageAngle};
}

// The instance layer's precise point and rectangle tests on the model's
// sprites, made by the loader into the sprite table, for instances turned,
// scaled and mirrored: every point of each instance's box and a margin
// around it, and rectangles across it, against the model given the box the
// instance computed.
class SpriteModelInstances : public instancetest::InstanceTest {};

// queries and got grow in step: entry i of one is the question put to the model, entry i of the
// other the instance's answer. The model answers one word a query in the same order.
TEST_F(SpriteModelInstances, TurnedAndMirroredInstancesHitWhereTheModelSays) {
    const Cases& cases = ModelCases();
    ASSERT_EQ(cases.sprites.size(), 4u) << "the model did not run";
    std::vector<int32_t> indices;
    for (const ModelSprite& m : cases.sprites) {
        indices.push_back(Sprite_CreateNew());
        LoadSprite(Sprite_Data(indices.back()), m);
    }
    struct Pose {
        float xs, ys, angle;
    };
    const Pose poses[] = {{1, 1, 90}, {-1, 1, 0}, {1, -1, 45}, {-1, 2, 30}, {1.5f, 0.5f, -135}, {0.75f, 0.75f, 200}};
    std::vector<std::string> queries;
    std::vector<bool> got;
    uint32_t seed = 5;
    // Gives a number from lo to hi, both included, and needs hi >= lo. The fixed seed repeats the
    // same rectangles each run, and the shift drops the weakest low bits. From seed 5 the first
    // step gives 1022226848, shifted 3993073, so next(0, 4) would return 3.
    auto next = [&seed](int32_t lo, int32_t hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    int32_t id = 100001;
    for (size_t s = 0; s < indices.size(); ++s) {
        for (const Pose& pose : poses) {
            CInstance* inst = Make(id++, -1, 50, 60);
            inst->SetSpriteIndex(indices[s]);
            inst->SetImageXScale(pose.xs);
            inst->SetImageYScale(pose.ys);
            inst->SetImageAngle(pose.angle);
            // Taken after all the setters, as this box both bounds the queries below and goes to
            // the model.
            const Place p = PlaceOf(inst);
            // The model knows the sprite by its own number s; the instance uses the table index
            // indices[s].
            const std::string head = std::to_string(s) + " " + Text(p);
            // The margin of two pixels asks about points outside the box as well, where a hit
            // would be wrong.
            for (int32_t y = p.box.top - 2; y <= p.box.bottom + 2; ++y) {
                for (int32_t x = p.box.left - 2; x <= p.box.right + 2; ++x) {
                    queries.push_back("point " + head + " " + std::to_string(x) + " " + std::to_string(y));
                    got.push_back(inst->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true));
                }
            }
            for (int k = 0; k < 40; ++k) {
                // Drawing x2 from x1 upwards keeps the corners in order, down to a rectangle one
                // pixel wide. The range passes the box by three pixels, so some rectangles only
                // partly cover it or miss it.
                const int32_t x1 = next(p.box.left - 3, p.box.right + 3), x2 = next(x1, p.box.right + 3);
                const int32_t y1 = next(p.box.top - 3, p.box.bottom + 3), y2 = next(y1, p.box.bottom + 3);
                queries.push_back("rect " + head + " " + std::to_string(x1) + " " + std::to_string(y1) + " " +
                                  std::to_string(x2) + " " + std::to_string(y2));
                // Corners given the other way round are the same rectangle.
                got.push_back(inst->CollisionRectangle(static_cast<float>(x2), static_cast<float>(y2),
                                                       static_cast<float>(x1), static_cast<float>(y1), true));
            }
            inst->marked = true;
        }
    }
    const std::string in = TempName("instances_in.txt"), out = TempName("instances_out.txt");
    {
        // The inner scope closes the file, and so flushes it, before the model is started to read
        // it.
        std::ofstream f(in);
        for (const std::string& q : queries) f << q << "\n";
    }
    const std::string cmd = Python() + " " + Model() + " instances " + in + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out);
    std::vector<bool> expect;
    for (std::string v; f >> v;) expect.push_back(v == "1");
    std::remove(in.c_str());
    std::remove(out.c_str());
    // Answers are matched by position, so the counts have to agree before the loop indexes both
    // lists.
    ASSERT_EQ(expect.size(), got.size());
    int wrong = 0, hits = 0;
    std::string first;
    for (size_t i = 0; i < got.size(); ++i) {
        hits += expect[i] ? 1 : 0;
        if (got[i] == expect[i]) continue;
        if (wrong++ == 0) first = queries[i];
    }
    EXPECT_EQ(wrong, 0) << "first disagreement: " << first;
    // Hits must be more than a tenth and fewer than nine tenths of the answers, so a test that
    // gave one answer throughout could not agree with the model and pass.
    EXPECT_GT(hits, static_cast<int>(got.size()) / 10);
    EXPECT_LT(hits, static_cast<int>(got.size()) * 9 / 10);
}

// ---------------------------------------------------------------- the world

using miniworld::g_Code;

// Slots of g_Code; the object's events below name them through codeIndex.
constexpr int32_t kCreate = 1, kStep = 2, kCollide = 3, kEndStep = 4, kDraw = 5;

// What the event handlers leave for the test. steps and events gain one entry each at the same
// moment, so index i is the same step in both.
struct WorldRun {
    CInstance* a = nullptr;
    CInstance* b = nullptr;
    bool fired = false;
    std::vector<std::string> steps;  // the placements of a and b each step
    std::vector<bool> events;        // a collision event in that step
};
// A global because the handlers capture nothing and have no other way to reach the run's state.
WorldRun g_run;

// Records both placements and whether a collision event came in each step of a running world, then
// asks the model about the recorded placements. Here the mask reaches the program through the
// written asset block instead of LoadFromPixels.
TEST(SpriteModel, TurnedRingsCollideInAWorldExactlyWhenTheModelSaysTheyMeet) {
    const Cases& cases = ModelCases();
    ASSERT_FALSE(cases.sprites.empty()) << "the model did not run";
    const ModelSprite& ring = cases.sprites[0];
    // The bounds start inside out, so the first solid pixel sets all four. In a ring 8 wide, a
    // first pixel at x = 2 gives l = min(8, 2) = 2 and r = max(-1, 2) = 2; both edges are
    // inclusive.
    int32_t l = ring.w, t = ring.h, r = -1, b = -1;
    for (int32_t y = 0; y < ring.h; ++y)
        for (int32_t x = 0; x < ring.w; ++x)
            if (ring.mask[static_cast<size_t>(y * ring.w + x)] != 0) {
                l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
            }

    // Has to be reset before the world starts, because the Create handler decides who is a by
    // finding a still null.
    g_run = WorldRun{};
    g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    // The first instance stays at (100, 100) turned 45 degrees; the second,
    // turned 45 degrees and scaled (1.5, 0.75), moves right a pixel a step.
    g_Code[kCreate] = [](CInstance* self, CInstance*) {
        self->SetImageAngle(45);
        if (g_run.a == nullptr) {
            g_run.a = self;
            return;
        }
        g_run.b = self;
        self->SetImageXScale(1.5f);
        self->SetImageYScale(0.75f);
    };
    g_Code[kStep] = [](CInstance* self, CInstance*) {
        if (self == g_run.b) self->SetPosition(self->x + 1, self->y);
    };
    // A flag and not a count: a step in which the event runs for both instances still records one
    // collision.
    g_Code[kCollide] = [](CInstance*, CInstance*) { g_run.fired = true; };
    g_Code[kEndStep] = [](CInstance* self, CInstance*) {
        // Only b records, which gives one entry a step. Clearing fired afterwards keeps one step's
        // collision from counting in the next.
        if (self != g_run.b) return;
        g_run.steps.push_back(Text(PlaceOf(g_run.a)) + " " + Text(PlaceOf(g_run.b)));
        g_run.events.push_back(g_run.fired);
        g_run.fired = false;
    };

    assetwriter::AssetWriter w;
    assetwriter::Sprite spr{.name = "spr_ring",
                            .width = ring.w,
                            .height = ring.h,
                            .bboxLeft = l,
                            .bboxRight = r,
                            .bboxBottom = b,
                            .bboxTop = t,
                            .xOrigin = ring.ox,
                            .yOrigin = ring.oy};
    spr.frames = {-1};
    spr.masks = {ring.mask};
    assetwriter::SetSpriteChunks(w, {spr}, {});
    w.AddObject({.name = "obj_ring",
                 .sprite = 0,
                 .events = {{.type = EVENT_CREATE, .subtype = 0, .codeIndex = kCreate},
                            {.type = EVENT_STEP, .subtype = 0, .codeIndex = kStep},
                            {.type = EVENT_COLLISION, .subtype = 0, .codeIndex = kCollide},
                            {.type = EVENT_STEP, .subtype = STEP_END, .codeIndex = kEndStep},
                            {.type = EVENT_DRAW, .subtype = 0, .codeIndex = kDraw}}});
    assetwriter::Room room = miniworld::EmptyRoom();
    // The order matters: the first instance created becomes a, the still one. The other starts 40
    // pixels to its left and 3 lower, and 80 frames of one pixel each carry it across and past.
    room.instances = {{.x = 100, .y = 100, .object = 0}, {.x = 60, .y = 103, .object = 0}};
    w.AddRoom(room);
    miniworld::MiniWorld world;
    ASSERT_TRUE(world.Start(w)) << miniworld::g_Log;
    ASSERT_NE(g_run.b, nullptr);
    ASSERT_EQ(world.Frames(80), 80);
    world.Stop();

    const std::string in = TempName("world_in.txt"), out = TempName("world_out.txt");
    {
        std::ofstream f(in);
        for (const std::string& s : g_run.steps) f << s << "\n";
    }
    const std::string cmd = Python() + " " + Model() + " world " + in + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream f(out);
    std::vector<bool> expect;
    for (std::string v; f >> v;) expect.push_back(v == "1");
    std::remove(in.c_str());
    std::remove(out.c_str());
    ASSERT_EQ(expect.size(), g_run.events.size());
    int hits = 0, boxOnly = 0;
    for (size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(g_run.events[i], expect[i]) << "step " << i << ": " << g_run.steps[i];
        hits += expect[i] ? 1 : 0;
        std::istringstream ls(g_run.steps[i]);
        Place p, q;
        ls >> p >> q;
        // The edges are inclusive, hence <=: a box ending at column 100 meets one that starts at
        // column 100.
        const bool boxes = p.box.left <= q.box.right && q.box.left <= p.box.right && p.box.top <= q.box.bottom &&
                           q.box.top <= p.box.bottom;
        boxOnly += boxes && !expect[i] ? 1 : 0;
    }
    // The run holds meetings, misses, and steps where only the boxes meet
    // (the hollow of the ring, the corners of the turned boxes).
    EXPECT_GT(hits, 5);
    // With 80 recorded steps, between 6 and 59 of them must be meetings.
    EXPECT_LT(hits, static_cast<int>(expect.size()) - 20);
    // At least one step must have overlapping boxes and no meeting; otherwise a plain box test
    // would pass here too.
    EXPECT_GT(boxOnly, 0);
}

}  // namespace
