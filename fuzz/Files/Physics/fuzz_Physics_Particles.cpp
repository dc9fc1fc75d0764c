// Drives the physics particle built-ins with arbitrary arguments on a world:
// each input is a run of calls (a built-in picked by one byte, its arguments
// as raw doubles, so NaN, infinities, huge and negative values all come) with
// a frame stepped between some of them, over a room with a static box, so
// that creation, groups of every shape, deletion, joins, flags, export into
// a buffer, drawing, settings and the sub-steps all meet bad values. Every
// particle is deleted at the end of an input. Nothing may abort, crash or
// leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "FuzzWorld.h"
#include "support/BuiltinCall.h"
#include "support/PhysicsScene.h"

namespace {

struct Row {
    const char* name;
    int32_t args;
};

const Row kRows[] = {
    {"physics_particle_create", 8},
    {"physics_particle_delete", 1},
    {"physics_particle_delete_region_circle", 3},
    {"physics_particle_delete_region_box", 4},
    {"physics_particle_delete_region_poly", 1},
    {"physics_particle_set_flags", 2},
    {"physics_particle_set_category_flags", 2},
    {"physics_particle_draw", 4},
    {"physics_particle_draw_ext", 9},
    {"physics_particle_count", 0},
    {"physics_particle_get_data", 2},
    {"physics_particle_get_data_particle", 3},
    {"physics_particle_group_begin", 12},
    {"physics_particle_group_circle", 2},
    {"physics_particle_group_box", 3},
    {"physics_particle_group_polygon", 1},
    {"physics_particle_group_add_point", 3},
    {"physics_particle_group_end", 0},
    {"physics_particle_group_join", 2},
    {"physics_particle_group_delete", 1},
    {"physics_particle_group_count", 1},
    {"physics_particle_group_get_data", 3},
    {"physics_particle_group_get_mass", 1},
    {"physics_particle_group_get_inertia", 1},
    {"physics_particle_group_get_centre_x", 1},
    {"physics_particle_group_get_ang_vel", 1},
    {"physics_particle_group_get_angle", 1},
    {"physics_particle_set_group_flags", 2},
    {"physics_particle_get_group_flags", 1},
    {"physics_particle_set_max_count", 1},
    {"physics_particle_set_radius", 1},
    {"physics_particle_set_density", 1},
    {"physics_particle_set_damping", 1},
    {"physics_particle_set_gravity_scale", 1},
    {"ds_list_create", 0},
    {"ds_list_add", 2},
    {"buffer_create", 3},
};

double g_Tame[] = {0, 1, -1, 0.5, 3, 16, 100, 320, -250, 1e9, -1e30, 4294967295.0};

void NoReport(const char*, bool) {}

bool Ready() {
    static const bool ready = [] {
        physicsscene::Scene s;
        s.kinds.push_back({.name = "obj_floor", .halfWidth = 200, .halfHeight = 10, .density = 0});
        s.bodies = {{0, 320, 400}};
        if (!fuzzworld::World().Start(physicsscene::Write(s))) return false;
        fuzzworld::StopAtExit();
        return true;
    }();
    return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048 || !Ready()) return 0;
    Error_SetReportSink(NoReport);
    size_t at = 0;
    auto byte = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    // A value: a tame one for most codes, else eight raw bytes.
    auto value = [&]() -> double {
        const uint8_t code = byte();
        if (code < 200) return g_Tame[code % std::size(g_Tame)] * (code < 100 ? 1.0 : 0.25);
        double d = 0;
        uint8_t raw[8] = {};
        for (uint8_t& b : raw) b = byte();
        std::memcpy(&d, raw, 8);
        return d;
    };
    double result = 0;
    support::CallBuiltinReals("physics_particle_set_max_count", {2000}, nullptr, nullptr, &result);
    while (at < size) {
        const uint8_t op = byte();
        if (op >= 250) {
            fuzzworld::World().Frames(1);
            continue;
        }
        const Row& row = kRows[op % std::size(kRows)];
        std::vector<double> args;
        for (int32_t i = 0; i < row.args; ++i) args.push_back(value());
        // Buffers of the one type that takes any size (a bad type is the
        // buffer built-ins' fatal error, not the particles').
        if (std::strcmp(row.name, "buffer_create") == 0) args = {64, 1, 1};
        // A large max count would let one shape fill millions of particles.
        if (std::strcmp(row.name, "physics_particle_set_max_count") == 0 && !(args[0] >= 0 && args[0] <= 4000))
            args[0] = 4000;
        support::CallBuiltinReals(row.name, args, nullptr, nullptr, &result);
    }
    fuzzworld::World().Frames(1);
    support::CallBuiltinReals("physics_particle_delete_region_box", {0, 0, 1e30, 1e30}, nullptr, nullptr, &result);
    double count = 0;
    support::CallBuiltinReals("physics_particle_count", {}, nullptr, nullptr, &count);
    for (int32_t i = 0; i < int32_t(count); ++i)
        support::CallBuiltinReals("physics_particle_delete", {double(i)}, nullptr, nullptr, &result);
    fuzzworld::World().Frames(1);
    fuzzworld::EndInput();
    return 0;
}
