// The particle and effect built-ins after the program's own start-up
// (support/MiniWorld.h): their names, argument counts and order in the
// function table against a list written out by hand, the shared natives of
// the aliases, the argument conversions and the refusals, and every built-in
// called through the table reaching its operation (read back through the
// particle module).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../Particle/ParticleFixture.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "FunctionTestSupport.h"

namespace {

using fntest::Call;
using fntest::IdOf;
using fntest::Real;
using particletest::ParticleTest;

// Name and argument count, in the order start-up registers them.
const char* const kRegistered = R"(part_type_create 0
part_type_destroy 1
part_type_exists 1
part_type_clear 1
part_type_shape 2
part_type_sprite 5
part_type_size 5
part_type_scale 3
part_type_life 3
part_type_step 3
part_type_death 3
part_type_speed 5
part_type_direction 5
part_type_orientation 6
part_type_gravity 3
part_type_color_mix 3
part_type_color_rgb 7
part_type_color_hsv 7
part_type_color1 2
part_type_color2 3
part_type_color3 4
part_type_color 4
part_type_colour_mix 3
part_type_colour_rgb 7
part_type_colour_hsv 7
part_type_colour1 2
part_type_colour2 3
part_type_colour3 4
part_type_colour 4
part_type_alpha1 2
part_type_alpha2 3
part_type_alpha3 4
part_type_alpha 4
part_type_blend 2
part_system_create 0
part_system_destroy 1
part_system_exists 1
part_system_clear 1
part_system_draw_order 2
part_system_depth 2
part_system_position 3
part_system_automatic_update 2
part_system_automatic_draw 2
part_system_update 1
part_system_drawit 1
part_particles_create 5
part_particles_create_color 6
part_particles_create_colour 6
part_particles_clear 1
part_particles_count 1
part_emitter_create 1
part_emitter_destroy 2
part_emitter_destroy_all 1
part_emitter_exists 2
part_emitter_clear 2
part_emitter_region 8
part_emitter_burst 4
part_emitter_stream 4
effect_create_below 5
effect_create_above 5
effect_clear 0
)";

// Names that share one native; every other name has its own.
const std::vector<std::vector<std::string>> kAliases = {
    {"part_type_color_mix", "part_type_colour_mix"},
    {"part_type_color_rgb", "part_type_colour_rgb"},
    {"part_type_color_hsv", "part_type_colour_hsv"},
    {"part_type_color1", "part_type_colour1"},
    {"part_type_color2", "part_type_colour2"},
    {"part_type_color3", "part_type_color", "part_type_colour3", "part_type_colour"},
    {"part_type_alpha3", "part_type_alpha"},
    {"part_particles_create_color", "part_particles_create_colour"},
};

// A built-in with real arguments; its result (undefined when it sets none).
RValue CallReals(const char* name, const std::vector<double>& args) {
    // Each double becomes one real RValue in list order, so an entry's position is its argument
    // index. An empty list calls the built-in with no arguments.
    std::vector<RValue> values;
    for (double a : args) values.push_back(Real(a));
    return Call(name, std::move(values));
}
// For built-ins that must answer with a real. A wrong kind is recorded under the built-in's name
// and the test goes on. The number is copied out before Free, so what is returned does not depend
// on the released RValue.
double Result(const char* name, const std::vector<double>& args) {
    RValue r = CallReals(name, args);
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL)) << name;
    const double d = r.val;
    r.Free();
    return d;
}
// The counterpart of Result for built-ins that answer nothing. It requires the result to stay
// undefined, so a built-in that starts returning a value fails here even when its effect is right.
// Refused calls in the cases below go through it too, which pins that a refusal sets no result
// either.
void Do(const char* name, const std::vector<double>& args) {
    RValue r = CallReals(name, args);
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED)) << name << " sets no result";
    r.Free();
}

// Gives the module's own record, not a copy, so a reference kept by a test shows later changes. An
// id without a type records a failure and yields the static default, which keeps the reference
// valid after the return. EXPECT is used because gtest's ASSERT macros cannot stand in a function
// that returns a value.
const CParticleType& TypeOf(int32_t id) {
    static const CParticleType kNone{};
    const CParticleType* t = ParticleType_Get(id);
    EXPECT_NE(t, nullptr) << id;
    return t != nullptr ? *t : kNone;
}
// Same scheme as TypeOf: a missing system is reported once here, and the caller's comparisons then
// run against a default system instead of a null pointer.
const CParticleSystem& SystemOf(int32_t id) {
    static const CParticleSystem kNone{};
    const CParticleSystem* s = ParticleSystem_Get(id);
    EXPECT_NE(s, nullptr) << id;
    return s != nullptr ? *s : kNone;
}

using ParticleBuiltins = ParticleTest;

TEST_F(ParticleBuiltins, TheSixtyOneNamesAreRegisteredInOrderWithTheirCountsAndAliasesShareANative) {
    // The block may start anywhere in the function table. Every later position is counted from
    // this first name, so only the order and closeness of the rows are pinned, not their absolute
    // indexes.
    const int32_t base = IdOf("part_type_create");
    ASSERT_GE(base, 0);
    // Rows split at whitespace, a name and then a number, and the loop ends when the text runs
    // out. A name with a space in it would break the reading of every row after it.
    std::istringstream rows(kRegistered);
    std::string name;
    int32_t count = 0, position = 0;
    // Keyed by the native's address: names that land in the same set are aliases of one function.
    std::map<BuiltinProc, std::set<std::string>> byNative;
    while (rows >> name >> count) {
        const char* got = nullptr;
        BuiltinProc fn = nullptr;
        // Starts at a value no row lists, so a lookup that leaves it untouched cannot pass as a
        // matching count.
        int32_t args = -2;
        Code_Function_Get(base + position, &got, &fn, &args, nullptr);
        ASSERT_NE(got, nullptr) << position;
        EXPECT_EQ(std::string(got), name) << "position " << position;
        EXPECT_EQ(args, count) << name;
        int32_t found = -1;
        // Looks the name up the other way round, from text to index. If lookup led to a different
        // entry of the same name, the index would differ from base + position and the next check
        // would fail.
        EXPECT_TRUE(Code_Function_Find(name.c_str(), &found)) << name;
        EXPECT_EQ(found, base + position) << name << " is not registered before";
        byNative[fn].insert(name);
        ++position;
    }
    // The loop walks only the typed list, so it would not notice an extra entry in the module.
    // This count covers the list, the next one the module's own table, and both must be 61.
    EXPECT_EQ(position, 61);
    EXPECT_EQ(static_cast<int32_t>(Particle_Functions().size()), 61);
    // Only natives with two or more names are kept. Comparing whole sets catches a missing alias
    // as well as two names that share a native by mistake. With 18 names in 8 groups and 43 on
    // their own, the 61 names lead to 51 natives.
    std::set<std::set<std::string>> shared;
    for (const auto& [fn, names] : byNative)
        if (names.size() > 1) shared.insert(names);
    // Turned into sets so that neither the order of the groups nor the order of names inside a
    // group matters in the comparison.
    std::set<std::set<std::string>> want;
    for (const auto& group : kAliases) want.insert(std::set<std::string>(group.begin(), group.end()));
    EXPECT_EQ(shared, want);
}

TEST_F(ParticleBuiltins, ArgumentsConvertByKindAndInvalidIdsAreRefusedAsTheModuleRefusesThem) {
    // One type and one system serve all the cases, and nothing resets them in between. Several
    // checks rely on that: the depth, particle count and emitter list of s must still be untouched
    // when the refusals look at them.
    const int32_t t = static_cast<int32_t>(Result("part_type_create", {}));
    const int32_t s = static_cast<int32_t>(Result("part_system_create", {}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The closures capture the test's locals by reference, so they may only run while this test
    // body does. The console text is compared whole, which makes an unexpected line fail as surely
    // as a missing one.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::function<void()> check;
        const char* console;  // what the debug console gets, "" for nothing
    };
    const std::vector<Case> cases = {
        {"life rounds halves to even",
         [&] {
             // Both values are ties and go to the even neighbour: 9.5 up to 10 and 10.5 down to
             // 10. Rounding halves up would give 11 for the second, and truncation would give 9
             // for the first.
             Do("part_type_life", {double(t), 9.5, 10.5});
         },
         [&] {
             EXPECT_EQ(TypeOf(t).lifeMin, 10);
             EXPECT_EQ(TypeOf(t).lifeMax, 10);
         },
         ""},
        {"life rounds to nearest",
         [&] {
             // 2.5000001 lies just past the tie and becomes 3, while -3.5 is a tie and goes to the
             // even -4. The minimum then exceeds the maximum, and both are expected to be stored
             // as given, neither swapped nor clamped.
             Do("part_type_life", {double(t), 2.5000001, -3.5});
         },
         [&] {
             EXPECT_EQ(TypeOf(t).lifeMin, 3);
             EXPECT_EQ(TypeOf(t).lifeMax, -4);
         },
         ""},
        {"blend 0.4 is off",
         [&] {
             // A test for nonzero would switch this on, so the case separates the flag's threshold
             // from plain truthiness.
             Do("part_type_blend", {double(t), 0.4});
         },
         [&] { EXPECT_FALSE(TypeOf(t).additive); }, ""},
        {"blend 0.5 is on",
         [&] {
             // Flags do not use the integer rounding: 0.5 rounded to even would be 0, yet the flag
             // must be on. From 0.5 upwards counts as true.
             Do("part_type_blend", {double(t), 0.5});
         },
         [&] { EXPECT_TRUE(TypeOf(t).additive); }, ""},
        {"a size stays single precision",
         [&] {
             // The checks compare with float literals, and 0.1 as a double is not equal to 0.1f,
             // so the fields must hold the narrowed value. 1e300 is beyond the float range and has
             // to arrive as infinity, not as a clamped maximum.
             Do("part_type_size", {double(t), 0.1, 0.3, -0.01, 1e300});
         },
         [&] {
             EXPECT_EQ(TypeOf(t).sizeMin, 0.1f);
             EXPECT_EQ(TypeOf(t).sizeMax, 0.3f);
             EXPECT_EQ(TypeOf(t).sizeIncrement, -0.01f);
             EXPECT_TRUE(std::isinf(TypeOf(t).sizeWiggle));
         },
         ""},
        {"a colour rounds",
         [&] {
             // 255.5 is a tie between 255 and 256, and 256 is the even one. The result no longer
             // fits in eight bits and must not be cut down to them.
             Do("part_type_color1", {double(t), 255.5});
         },
         [&] { EXPECT_EQ(TypeOf(t).colour[0], 256); }, ""},
        {"an id of 1e300 names nothing",
         [&] {
             // The id saturates to INT32_MAX, where no type lives, so the call must change nothing
             // and stay silent. The check relies on t having had no shape set so far.
             Do("part_type_shape", {1e300, 3});
         },
         [&] { EXPECT_EQ(TypeOf(t).shape, 0); }, ""},
        {"an id of NaN reads as 0",
         [&] {
             // NaN converts to 0, so the call reaches type 0, which must exist here or TypeOf
             // records a failure. Should t itself be type 0, its shape is 4 from now on, which is
             // why the case expecting shape 0 has to come earlier.
             Do("part_type_shape", {nan, 4});
         },
         [&] { EXPECT_EQ(TypeOf(0).shape, 4); }, ""},
        {"an id of -1e300 names nothing",
         [&] {
             // Becomes INT32_MIN, which names no system. The depth of s is read to show that the 7
             // did not end up on the system that does exist.
             Do("part_system_depth", {-1e300, 7});
         },
         [&] { EXPECT_EQ(SystemOf(s).depth, 0.0f); }, ""},
        {"ids saturate",
         [&] {
             // Calls the converter directly on a one-value argument array. 2147483647.4 rounds
             // back into range, -2147483648.6 would round to one below the smallest int32 and is
             // clamped, NaN gives 0, and the ties -0.5, 1.5 and -2.5 go to the even 0, 2 and -2.
             for (const auto& [in, out] : std::vector<std::pair<double, int32_t>>{{1e300, INT32_MAX},
                                                                                  {-1e300, INT32_MIN},
                                                                                  {2147483647.4, INT32_MAX},
                                                                                  {-2147483648.6, INT32_MIN},
                                                                                  {nan, 0},
                                                                                  {-0.5, 0},
                                                                                  {1.5, 2},
                                                                                  {-2.5, -2}}) {
                 RValue v = Real(in);
                 EXPECT_EQ(Particle_ArgInt(&v, 0), out) << in;
             }
         },
         [] {}, ""},
        {"an emitter on a destroyed system is -1",
         [&] {
             // Uses an id that was valid a moment ago instead of an invented one. No system is
             // created between the destroy and the emitter call, so the id cannot have been taken
             // again.
             const int32_t gone = static_cast<int32_t>(Result("part_system_create", {}));
             Do("part_system_destroy", {double(gone)});
             EXPECT_EQ(Result("part_emitter_create", {double(gone)}), -1);
         },
         [] {}, ""},
        {"the count of an invalid id is 0", [&] { EXPECT_EQ(Result("part_particles_count", {1e300}), 0); }, [] {}, ""},
        {"creation on an invalid system",
         [&] {
             // The type is valid, so the system is the only reason to refuse. The count of s shows
             // that the five particles were not made elsewhere instead.
             Do("part_particles_create", {99, 0, 0, double(t), 5});
         },
         [&] { EXPECT_EQ(ParticleSystem_ParticleCount(s), 0); },
         "part_particles_create :: particle system does not exist!\n"},
        {"creation with an invalid type",
         [&] {
             // The colour spelling is called, yet the expected text names part_particles_create.
             // The console line is fixed text and does not follow the name the script used.
             Do("part_particles_create_colour", {double(s), 0, 0, 99, 255, 5});
         },
         [&] { EXPECT_EQ(ParticleSystem_ParticleCount(s), 0); },
         "part_particles_create :: particle type does not exist!\n"},
        {"a stream on an invalid system",
         [&] {
             // The id saturates as in the cases above, but a stream on a missing system also
             // writes to the console, unlike the silent setters. No emitter was made on s, so its
             // list must still be empty.
             Do("part_emitter_stream", {1e300, 0, double(t), 3});
         },
         [&] { EXPECT_TRUE(SystemOf(s).emitters.empty()); },
         "part_emitter_stream :: particle system does not exist!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied right before the call, so each case is measured only against what it wrote
        // itself. Anything the check closure writes counts as well, because the comparison comes
        // after it.
        miniworld::g_Log.clear();
        c.call();
        c.check();
        EXPECT_EQ(miniworld::g_Log, c.console);
    }
}

// Effects started with numbers no script means: NaN, reals far beyond int32
// and halves, at the room's usual rates and at rates and a room height so
// large that every life saturates. The kind and size round as ids do; the
// particles made are counted, then updated and drawn, and nothing is
// reported.
TEST_F(ParticleBuiltins, EffectsTakeAnyNumbersAndTheirParticlesUpdateAndDraw) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), big = 1e300;
    // Kind 11.5 ties to 12, which makes nothing, and 10.5 ties to 10, which does. Sizes 1.5 and
    // 2.5 both become 2 and count as large, while 1e300 and -1e300 saturate to values that are
    // neither small nor large and fall to medium. The NaN kind becomes 0 and must still give its
    // 21 particles.
    const struct {
        const char* what;
        std::vector<double> args;  // kind, x, y, size, colour
        int32_t made;
    } kCases[] = {
        {"NaN kind and size: a small explosion", {nan, big, -big, nan, big}, 21},
        {"kind 1e300 makes nothing", {big, 0, 0, 0, 0}, 0},
        {"kind -1e300 makes nothing", {-big, 0, 0, 0, 0}, 0},
        {"kind 11.5 is 12 and makes nothing", {11.5, 0, 0, 0, 0}, 0},
        {"kind 10.5 is rain; size 1e300 is medium", {10.5, nan, nan, big, -1}, 5},
        {"size -1e300 is medium", {EF_FIREWORK, -big, big, -big, nan}, 150},
        {"size 2.5 is large", {EF_STAR, 1, 2, 2.5, 0}, 1},
        {"size 1.5 is large too", {EF_SNOW, 1, 2, 1.5, 0}, 7},
    };
    // The second row sets all three values to INT32_MAX, so arithmetic that multiplies or adds
    // them has to cope at the very edge of the range. The particle counts must be the same under
    // both rows.
    const struct { int32_t speed, fps, height; } kRates[] = {{30, 30, 240}, {INT32_MAX, INT32_MAX, INT32_MAX}};
    for (const auto& rate : kRates) {
        Room_Current()->m_speed = rate.speed;
        g_Run.fps = rate.fps;
        Room_Current()->m_height = rate.height;
        for (const auto& c : kCases)
            for (const bool below : {true, false}) {
                const char* name = below ? "effect_create_below" : "effect_create_above";
                SCOPED_TRACE(testing::Message() << c.what << ", " << name << " at room speed " << rate.speed);
                // Holds the function rather than the id, so the system is looked up again before
                // and after the effect instead of trusting an id fetched earlier.
                const auto system = below ? Effect_BelowSystem : Effect_AboveSystem;
                // Particles from earlier cases are still alive, because nothing is cleared until
                // all cases have run, so only the growth is compared. Starting from empty, each
                // system reaches 21 + 5 + 150 + 1 + 7 = 184 particles per rate.
                const int32_t before = ParticleSystem_ParticleCount(system());
                Do(name, c.args);
                EXPECT_EQ(ParticleSystem_ParticleCount(system()), before + c.made);
            }
        for (int32_t system : {Effect_BelowSystem(), Effect_AboveSystem()}) {
            // One step moves and ages the particles with the extreme numbers before they are
            // drawn. Drawing goes between Start_Frame and End_Frame, with the flush in between so
            // that the queued geometry is really submitted inside the frame.
            Do("part_system_update", {double(system)});
            Start_Frame();
            Do("part_system_drawit", {double(system)});
            GraphicsFlush();
            End_Frame(false);
        }
        // Empties both systems, so the second rate does not update and draw the first rate's
        // particles again.
        Do("effect_clear", {});
    }
    // Ordinary speed and height return before whole game frames run below; with INT32_MAX left in
    // place those frames would run under the extreme room.
    Room_Current()->m_speed = 30;
    Room_Current()->m_height = 240;
    // One explosion at NaN and 1e300 stays alive while the program runs two frames of its own, so
    // the regular frame path meets such particles as well as the direct calls above.
    Do("effect_create_above", {EF_EXPLOSION, nan, big, 2, 0});
    EXPECT_EQ(world_.Frames(2), 2);
    EXPECT_TRUE(particletest::g_Reports.empty());
}

// Each built-in through the table, then its operation's fields read back.
TEST_F(ParticleBuiltins, EveryBuiltInReachesItsOperation) {
    const int32_t t = static_cast<int32_t>(Result("part_type_create", {}));
    const int32_t u = static_cast<int32_t>(Result("part_type_create", {}));
    const int32_t s = static_cast<int32_t>(Result("part_system_create", {}));
    // Asserted because the references taken next, and every case after them, are worthless without
    // a live type and system.
    ASSERT_TRUE(ParticleType_Exists(t));
    ASSERT_NE(t, u);
    ASSERT_TRUE(ParticleSystem_Exists(s));
    // T and S stay in use through the whole list, so the module has to keep both records in place.
    // S must not be read once part_system_destroy has run; T remains valid because the type
    // destroyed at the end is u.
    const CParticleType& T = TypeOf(t);
    const CParticleSystem& S = SystemOf(s);
    const double dt = t, ds = s;
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // The order is part of the test. Cases build on what earlier ones left: three particles for
    // the count, the update and the drawing, then six after the colour variants, then emitters 0
    // and 1. Moving or dropping a case changes the numbers expected later.
    const std::vector<Case> cases = {
        {"part_type_exists",
         [&] {
             EXPECT_EQ(Result("part_type_exists", {dt}), 1);
             EXPECT_EQ(Result("part_type_exists", {99}), 0);
         }},
        {"part_type_shape",
         [&] {
             // Choosing a shape must also set the sprite to -1, so a type does not keep both.
             Do("part_type_shape", {dt, 7});
             EXPECT_EQ(T.shape, 7);
             EXPECT_EQ(T.sprite, -1);
         }},
        {"part_type_sprite",
         [&] {
             // 0.49 and 0.5 sit on either side of the flag threshold. The pattern on, off, on also
             // shows that the middle flag goes to its own field, which three equal values would
             // not.
             Do("part_type_sprite", {dt, 0, 1, 0.49, 0.5});
             EXPECT_EQ(T.sprite, 0);
             EXPECT_TRUE(T.animate);
             EXPECT_FALSE(T.stretch);
             EXPECT_TRUE(T.random);
         }},
        {"part_type_size",
         [&] {
             Do("part_type_size", {dt, 1, 2, 3, 4});
             EXPECT_EQ(T.sizeWiggle, 4.0f);
             EXPECT_EQ(T.sizeIncrement, 3.0f);
         }},
        {"part_type_scale",
         [&] {
             Do("part_type_scale", {dt, 2, 0.5});
             EXPECT_EQ(T.xscale, 2.0f);
             EXPECT_EQ(T.yscale, 0.5f);
         }},
        {"part_type_life",
         [&] {
             Do("part_type_life", {dt, 7, 9});
             EXPECT_EQ(T.lifeMin, 7);
             EXPECT_EQ(T.lifeMax, 9);
         }},
        {"part_type_step",
         [&] {
             // A negative number has to be stored with its sign, not clamped to 0. The pair is set
             // back to zero afterwards so that the later particle counts do not depend on it.
             Do("part_type_step", {dt, -3, double(u)});
             EXPECT_EQ(T.stepNumber, -3);
             EXPECT_EQ(T.stepType, u);
             Do("part_type_step", {dt, 0, 0});
         }},
        {"part_type_death",
         [&] {
             Do("part_type_death", {dt, 4, double(u)});
             EXPECT_EQ(T.deathNumber, 4);
             EXPECT_EQ(T.deathType, u);
             Do("part_type_death", {dt, 0, 0});
         }},
        {"part_type_speed",
         [&] {
             Do("part_type_speed", {dt, 1, 2, -0.5, 0.25});
             EXPECT_EQ(T.speedMin, 1.0f);
             EXPECT_EQ(T.speedMax, 2.0f);
             EXPECT_EQ(T.speedIncrement, -0.5f);
             EXPECT_EQ(T.speedWiggle, 0.25f);
         }},
        {"part_type_direction",
         [&] {
             Do("part_type_direction", {dt, 10, 20, 1, 2});
             EXPECT_EQ(T.directionMin, 10.0f);
             EXPECT_EQ(T.directionMax, 20.0f);
             EXPECT_EQ(T.directionIncrement, 1.0f);
             EXPECT_EQ(T.directionWiggle, 2.0f);
         }},
        {"part_type_orientation",
         [&] {
             Do("part_type_orientation", {dt, 5, 6, 7, 8, 1});
             EXPECT_EQ(T.orientationMin, 5.0f);
             EXPECT_EQ(T.orientationWiggle, 8.0f);
             EXPECT_TRUE(T.orientationRelative);
         }},
        {"part_type_gravity",
         [&] {
             Do("part_type_gravity", {dt, 0.25, 270});
             EXPECT_EQ(T.gravityAmount, 0.25f);
             EXPECT_EQ(T.gravityDirection, 270.0f);
         }},
        {"part_type_color_mix",
         [&] {
             // The case carries one spelling and calls the other. The hsv and two-colour cases do
             // the same, so both spellings are exercised across the list.
             Do("part_type_colour_mix", {dt, 1, 2});
             EXPECT_EQ(T.colourMode, PT_COLOUR_MIX);
             EXPECT_EQ(T.colour[1], 2);
         }},
        {"part_type_color_rgb",
         [&] {
             Do("part_type_color_rgb", {dt, 1, 2, 3, 4, 5, 6});
             EXPECT_EQ(T.colourMode, PT_COLOUR_RGB);
             EXPECT_EQ(std::vector<int32_t>(T.colour, T.colour + 6), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
         }},
        {"part_type_color_hsv",
         [&] {
             // The values run opposite to the rgb case, which wrote the same six slots just
             // before, so leftovers cannot satisfy the check.
             Do("part_type_colour_hsv", {dt, 6, 5, 4, 3, 2, 1});
             EXPECT_EQ(T.colourMode, PT_COLOUR_HSV);
             EXPECT_EQ(std::vector<int32_t>(T.colour, T.colour + 6), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));
         }},
        {"part_type_color1",
         [&] {
             Do("part_type_color1", {dt, 0xFF});
             EXPECT_EQ(T.colourMode, PT_COLOUR_ONE);
             EXPECT_EQ(T.colour[0], 0xFF);
         }},
        {"part_type_color2",
         [&] {
             Do("part_type_colour2", {dt, 7, 8});
             EXPECT_EQ(T.colourMode, PT_COLOUR_TWO);
             EXPECT_EQ(T.colour[1], 8);
         }},
        {"the four three-colour spellings",
         [&] {
             for (const char* n : {"part_type_color3", "part_type_color", "part_type_colour3", "part_type_colour"}) {
                 // Going back to one colour first makes each spelling set the mode and the three
                 // colours itself. Without it the second to fourth names would pass on what the
                 // first one left.
                 Do("part_type_color1", {dt, 0});
                 Do(n, {dt, 11, 22, 33});
                 EXPECT_EQ(T.colourMode, PT_COLOUR_THREE) << n;
                 EXPECT_EQ(std::vector<int32_t>(T.colour, T.colour + 3), (std::vector<int32_t>{11, 22, 33})) << n;
             }
         }},
        {"part_type_alpha1",
         [&] {
             // Reading the third alpha shows that the single value is spread over the later stages
             // too, not only put in the first.
             Do("part_type_alpha1", {dt, 0.25});
             EXPECT_EQ(T.alpha3, 0.25f);
         }},
        {"part_type_alpha2",
         [&] {
             // With two values the middle stage is their mean: (1 + 0) / 2 = 0.5.
             Do("part_type_alpha2", {dt, 1, 0});
             EXPECT_EQ(T.alpha2, 0.5f);
         }},
        {"part_type_alpha3 and part_type_alpha",
         [&] {
             // The two names share a native, so they get different values; otherwise the second
             // call could do nothing and still pass.
             Do("part_type_alpha3", {dt, 0.1, 0.2, 0.3});
             EXPECT_EQ(T.alpha2, 0.2f);
             Do("part_type_alpha", {dt, 0.4, 0.5, 0.6});
             EXPECT_EQ(T.alpha1, 0.4f);
             EXPECT_EQ(T.alpha3, 0.6f);
         }},
        {"part_type_blend",
         [&] {
             Do("part_type_blend", {dt, 1});
             EXPECT_TRUE(T.additive);
         }},
        {"part_type_clear",
         [&] {
             // The life case left a minimum of 7, so reading 100 proves that clear put the default
             // back.
             Do("part_type_clear", {dt});
             EXPECT_EQ(T.shape, 0);
             EXPECT_EQ(T.lifeMin, 100);
         }},
        {"part_system_exists",
         [&] {
             EXPECT_EQ(Result("part_system_exists", {ds}), 1);
             EXPECT_EQ(Result("part_system_exists", {-1}), 0);
         }},
        {"part_system_draw_order",
         [&] {
             Do("part_system_draw_order", {ds, 0});
             EXPECT_FALSE(S.oldToNew);
         }},
        {"part_system_depth",
         [&] {
             Do("part_system_depth", {ds, -12.5});
             EXPECT_EQ(S.depth, -12.5f);
         }},
        {"part_system_position",
         [&] {
             Do("part_system_position", {ds, 3, 4});
             EXPECT_EQ(S.x, 3.0f);
             EXPECT_EQ(S.y, 4.0f);
         }},
        {"part_system_automatic_update",
         [&] {
             // Stays off until part_system_clear, so the explicit update below also shows that a
             // manual step works with automatic updating disabled.
             Do("part_system_automatic_update", {ds, 0});
             EXPECT_FALSE(S.automaticUpdate);
         }},
        {"part_system_automatic_draw",
         [&] {
             Do("part_system_automatic_draw", {ds, 0});
             EXPECT_FALSE(S.automaticDraw);
         }},
        {"part_particles_create",
         [&] {
             // Equal bounds fix the life at 50 steps, so the single update later cannot kill a
             // particle and disturb the counts. The system stands at (3, 4) by now, yet the
             // particles must hold 10 and 20: the stored position does not include the system's.
             Do("part_type_life", {dt, 50, 50});
             Do("part_particles_create", {ds, 10, 20, dt, 3});
             // Guards the indexing below. Inside a lambda an ASSERT leaves only that lambda, so
             // the remaining cases still run.
             ASSERT_EQ(S.particles.size(), 3u);
             EXPECT_EQ(S.particles[0].x, 10.0f);
             EXPECT_EQ(S.particles[0].y, 20.0f);
         }},
        {"part_particles_count", [&] { EXPECT_EQ(Result("part_particles_count", {ds}), 3); }},
        {"part_system_update",
         [&] {
             Do("part_system_update", {ds});
             EXPECT_EQ(S.particles[0].age, 1);
         }},
        {"part_system_drawit",
         [&] {
             Start_Frame();
             // Cleared after the frame has begun, so only the system's own quads are counted. The
             // flush must come before the count, since batched quads may not have been recorded
             // yet; three particles give three quads.
             Graphics_ClearRecording();
             Do("part_system_drawit", {ds});
             GraphicsFlush();
             EXPECT_EQ(particletest::RecordedQuads().size(), 3u);
             End_Frame(false);
         }},
        {"part_particles_create_color and _colour",
         [&] {
             // One and two more particles on top of three make six. Index 3 is the one from the
             // first call and index 5 the last from the second, so each spelling is checked on its
             // own particle.
             Do("part_particles_create_color", {ds, 0, 0, dt, 0x0000FF, 1});
             Do("part_particles_create_colour", {ds, 0, 0, dt, 0x00FF00, 2});
             ASSERT_EQ(S.particles.size(), 6u);
             EXPECT_EQ(S.particles[3].colour, 0x0000FF);
             EXPECT_EQ(S.particles[5].colour, 0x00FF00);
         }},
        {"part_particles_clear",
         [&] {
             Do("part_particles_clear", {ds});
             EXPECT_TRUE(S.particles.empty());
         }},
        {"part_emitter_create",
         [&] {
             // Emitter ids are indexes within their system and start at 0. The cases below use 0
             // and 1 as literals because of this.
             EXPECT_EQ(Result("part_emitter_create", {ds}), 0);
             EXPECT_EQ(Result("part_emitter_create", {ds}), 1);
         }},
        {"part_emitter_exists",
         [&] {
             EXPECT_EQ(Result("part_emitter_exists", {ds, 1}), 1);
             EXPECT_EQ(Result("part_emitter_exists", {ds, 2}), 0);
         }},
        {"part_emitter_region",
         [&] {
             Do("part_emitter_region", {ds, 0, 1, 2, 3, 4, PS_SHAPE_ELLIPSE, PS_DISTR_GAUSSIAN});
             const CParticleEmitter& e = S.emitters[0];
             EXPECT_EQ(e.xmin, 1.0f);
             EXPECT_EQ(e.ymax, 4.0f);
             EXPECT_EQ(e.shape, PS_SHAPE_ELLIPSE);
             EXPECT_EQ(e.distribution, PS_DISTR_GAUSSIAN);
         }},
        {"part_emitter_burst",
         [&] {
             // The count is exact because part_particles_clear emptied the system before; the
             // burst makes its particles at once, without an update.
             Do("part_emitter_burst", {ds, 0, dt, 4});
             EXPECT_EQ(S.particles.size(), 4u);
         }},
        {"part_emitter_stream",
         [&] {
             Do("part_emitter_stream", {ds, 0, dt, 2});
             EXPECT_EQ(S.emitters[0].number, 2);
             EXPECT_EQ(S.emitters[0].type, t);
         }},
        {"part_emitter_clear",
         [&] {
             // Clearing stops the stream but keeps the emitter, in contrast to destroying it,
             // which the next case checks.
             Do("part_emitter_clear", {ds, 0});
             EXPECT_EQ(S.emitters[0].number, 0);
             EXPECT_TRUE(S.emitters[0].exists);
         }},
        {"part_emitter_destroy",
         [&] {
             // The slot is marked as gone and can still be read, so the list does not shrink and
             // emitter 1 keeps its index.
             Do("part_emitter_destroy", {ds, 0});
             EXPECT_FALSE(S.emitters[0].exists);
         }},
        {"part_emitter_destroy_all",
         [&] {
             Do("part_emitter_destroy_all", {ds});
             EXPECT_TRUE(S.emitters.empty());
         }},
        {"effect_create_below",
         [&] {
             // An exact count of 1 works because no earlier case of this test started an effect.
             Do("effect_create_below", {EF_STAR, 30, 40, 0, 0xFF});
             ASSERT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 1);
             EXPECT_EQ(SystemOf(Effect_BelowSystem()).particles[0].x, 30.0f);
             EXPECT_EQ(SystemOf(Effect_BelowSystem()).particles[0].colour, 0xFF);
         }},
        {"effect_create_above",
         [&] {
             // The expected type is written as 6 + 2, where the 2 equals the size passed, so a
             // size that got lost on the way would give another type.
             Do("effect_create_above", {EF_RING, 1.5, 2.5, 2, 7});
             ASSERT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 1);
             EXPECT_EQ(SystemOf(Effect_AboveSystem()).particles[0].y, 2.5f);
             EXPECT_EQ(SystemOf(Effect_AboveSystem()).particles[0].type, Effect_Type(6 + 2));
         }},
        {"effect_clear",
         [&] {
             Do("effect_clear", {});
             EXPECT_EQ(ParticleSystem_ParticleCount(Effect_BelowSystem()), 0);
             EXPECT_EQ(ParticleSystem_ParticleCount(Effect_AboveSystem()), 0);
         }},
        {"part_system_clear",
         [&] {
             // A particle is made first so that finding none afterwards means something. Depth was
             // -12.5 and automatic drawing was off, so both checks need clear to restore the
             // defaults.
             Do("part_particles_create", {ds, 0, 0, dt, 1});
             Do("part_system_clear", {ds});
             EXPECT_TRUE(S.particles.empty());
             EXPECT_EQ(S.depth, 0.0f);
             EXPECT_TRUE(S.automaticDraw);
         }},
        {"part_system_destroy",
         [&] {
             // Checked through the id, because S refers to a record that may be gone after this
             // call.
             Do("part_system_destroy", {ds});
             EXPECT_FALSE(ParticleSystem_Exists(s));
         }},
        {"part_type_destroy",
         [&] {
             Do("part_type_destroy", {double(u)});
             EXPECT_FALSE(ParticleType_Exists(u));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
    EXPECT_TRUE(particletest::g_Reports.empty());
}

}  // namespace
