// Decodes arbitrary bytes into a physics room (tests/support/PhysicsScene.h):
// up to six kinds with any density, material, sensor and kinematic flags,
// polygon points (convex or not, collinear, welded, far away) and collision
// partners, up to 40 bodies at any place and angle, the room and update
// speeds, gravity and scale (raw float bits when the first byte asks, so the
// loader meets non-numbers too). The block is booted the way the program
// boots and stepped; the collision events read the current contact, change
// or destroy their instance, and write phy_* variables with decoded values.
// Half the runs report the library checks (debug mode). Nothing may abort
// (a Box2D assertion ends the process), crash or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Run/Run_Command.h"
#include "support/MiniWorld.h"
#include "support/PhysicsScene.h"

namespace {

// Reads the input front to back; past its end every read is 0.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    int8_t S8() { return static_cast<int8_t>(U8()); }
    // A float from four raw bytes (any bit pattern) when raw, else a tame
    // value in [0, limit).
    float Float(bool raw, float limit) {
        if (!raw) return float(U8()) / 256.0f * limit;
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | U8();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// What a kind's collision event does, by the decoded action.
uint8_t g_Actions[8];
double g_Value = 0.0;
const char* const kWrites[] = {"phy_position_x",
                               "phy_rotation",
                               "phy_linear_velocity_y",
                               "phy_angular_velocity",
                               "phy_speed_x",
                               "phy_linear_damping",
                               "phy_fixed_rotation",
                               "phy_active",
                               "phy_bullet",
                               "x"};

double Read(CInstance* self, const char* name, int32_t index) {
    const int32_t id = Variable_BuiltIn_Find(name);
    RValue v{};
    if (id < 0 || !g_BuiltinVariables[id].getter(self, index, &v)) return 0.0;
    return v.val;
}

void Write(CInstance* self, const char* name, double value) {
    const int32_t id = Variable_BuiltIn_Find(name);
    if (id < 0 || g_BuiltinVariables[id].setter == nullptr) return;
    RValue v{};
    v.kind = KIND_REAL;
    v.val = value;
    g_BuiltinVariables[id].setter(self, ARRAY_INDEX_NONE, &v);
}

template <int K>
void Collide(CInstance* self, CInstance* other) {
    const uint8_t action = g_Actions[K];
    const double n = Read(self, "phy_collision_points", ARRAY_INDEX_NONE);
    for (int32_t p = -1; p <= int32_t(n); ++p) {
        Read(self, "phy_collision_x", p);
        Read(other, "phy_col_normal_y", p);
    }
    switch (action % 5) {
        case 1:
            Command_ChangeInstance(self, (action / 5) % 6, true);
            break;
        case 2:
            Command_DestroyInstance(self);
            break;
        case 3:
            Write(self, kWrites[(action / 5) % 10], g_Value);
            break;
        case 4:
            Write(other, kWrites[(action / 5) % 10], -g_Value);
            break;
        default:
            break;
    }
}

void NoReport(const char*, bool) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    Bytes in(data, size);
    const uint8_t flags = in.U8();
    const bool raw = (flags & 1) != 0;
    physicsscene::Scene s;
    s.roomSpeed = 1 + in.U8() % 120;
    const int32_t updateSpeed = int32_t(in.U8()) * 3 - 60;
    s.gravityX = in.S8();
    s.gravityY = in.S8();
    s.scale = raw ? in.Float(true, 0) : 0.01f + in.Float(false, 0.5f);
    const int32_t kinds = 1 + in.U8() % 6;
    for (int32_t k = 0; k < kinds; ++k) {
        physicsscene::Kind kind{.name = "obj_" + std::to_string(k)};
        const uint8_t bits = in.U8();
        kind.density = (bits & 1) != 0 ? 0.0f : in.Float(raw, 4.0f);
        kind.friction = in.Float(raw, 1.0f);
        kind.restitution = in.Float(raw, 1.5f);
        kind.linearDamping = in.Float(raw, 2.0f);
        kind.sensor = (bits & 2) != 0;
        kind.kinematic = (bits & 4) != 0;
        kind.physics = (bits & 8) == 0;
        kind.halfWidth = 1 + in.U8() % 40;
        kind.halfHeight = 1 + in.U8() % 40;
        if ((bits & 16) != 0) {
            const int32_t points = in.U8() % 11;
            for (int32_t p = 0; p < points; ++p) {
                const float x = (bits & 32) != 0 ? float(in.S8()) * 100.0f : float(in.S8()) / 4.0f;
                kind.points.emplace_back(x, float(in.S8()) / 4.0f);
            }
        }
        const uint8_t partners = in.U8();
        for (int32_t other = 0; other < kinds; ++other)
            if ((partners >> other) & 1) kind.collidesWith.push_back(other);
        kind.eventCode = k;
        g_Actions[k] = in.U8();
        s.kinds.push_back(kind);
    }
    const int32_t bodies = in.U8() % 41;
    for (int32_t b = 0; b < bodies; ++b)
        s.bodies.push_back({in.U8() % kinds, int32_t(in.U8()) * 3, int32_t(in.U8()) * 2, float(in.S8()) * 3.0f});
    const int32_t frames = in.U8() % 61;
    g_Value = double(in.S8()) * ((flags & 2) != 0 ? 1e40 : 10.0);

    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    const miniworld::Code events[6] = {Collide<0>, Collide<1>, Collide<2>, Collide<3>, Collide<4>, Collide<5>};
    for (int32_t k = 0; k < 6; ++k) miniworld::g_Code[size_t(k)] = events[k];
    miniworld::MiniWorld world;
    if (!world.Boot()) return 0;
    Error_SetReportSink(NoReport);
    if ((flags & 4) != 0) Physics_InstallAssertHandler();
    if (world.Start(physicsscene::Write(s))) {
        if (CRoom* room = Room_Current(); room != nullptr && room->m_pPhysicsWorld != nullptr) {
            room->m_pPhysicsWorld->updateSpeed = updateSpeed;
            room->m_pPhysicsWorld->paused = (flags & 8) != 0;
        }
        world.Frames(frames);
    }
    world.Stop();
    return 0;
}
