// Particles updated per second by ParticleSystem_Update at 10,000 and 50,000
// particles of one type with everything an update computes: a speed
// increment and wiggle, gravity (the vector sum, its length and angle every
// step), direction and orientation increments, a direction wiggle, a size
// increment, two colours blended by age and three alphas. Beside it, in the
// same run, a plain C++ loop doing the same arithmetic over an array of
// structs (no type look-up, no ageing pass, no tables). The particles live
// far longer than the run, so the count stays. "per_s" and "plain_per_s" are
// particles per second, "x_plain" the module's time over the loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Main.h"

namespace {

constexpr int32_t kLife = 1 << 30;
constexpr float kSpeedInc = -0.001f, kSpeedWiggle = 0.3f, kDirInc = 0.5f, kDirWiggle = 10, kOrientInc = 2;
constexpr float kGravity = 0.02f, kGravityDir = 270, kSizeInc = 0.0005f;
constexpr int32_t kC1 = 0x2040F0, kC2 = 0xF08010;
constexpr float kA1 = 1, kA2 = 0.6f, kA3 = 0;

int32_t MakeType() {
    const int32_t t = ParticleType_Create();
    ParticleType_Shape(t, 1);
    ParticleType_Speed(t, 1, 3, kSpeedInc, kSpeedWiggle);
    ParticleType_Direction(t, 0, 360, kDirInc, kDirWiggle);
    ParticleType_Orientation(t, 0, 360, kOrientInc, 0, false);
    ParticleType_Gravity(t, kGravity, kGravityDir);
    ParticleType_Size(t, 0.2f, 0.5f, kSizeInc, 0);
    ParticleType_Life(t, kLife, kLife);
    ParticleType_Color2(t, kC1, kC2);
    ParticleType_Alpha3(t, kA1, kA2, kA3);
    return t;
}

// The plain side's particle: the fields an update touches.
struct Plain {
    int32_t age, life;
    float x, y, speed, direction, angle, size, alpha;
    int32_t colour, random;
};

constexpr double kRad = 3.14159265358979323846 / 180.0;

float Wave(int64_t k, int32_t period, int32_t divisor) {
    float w = float(k % period) / float(divisor);
    if (w > 2) w = 4 - w;
    return w - 1;
}

uint32_t Merge(uint32_t a, uint32_t b, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) {
        const float v = float((a >> s) & 0xFF) * (1 - t) + float((b >> s) & 0xFF) * t;
        out |= uint32_t(std::lround(v)) << s;
    }
    return out;
}

void PlainUpdate(std::vector<Plain>& ps) {
    const float gx = kGravity * float(std::cos(kGravityDir * kRad)),
                gy = kGravity * float(std::sin(kGravityDir * kRad));
    for (Plain& p : ps) {
        if (++p.age >= p.life) continue;
        p.speed = std::fmax(p.speed + kSpeedInc, 0.0f);
        p.direction += kDirInc;
        p.angle += kOrientInc;
        const float vx = p.speed * float(std::cos(p.direction * kRad)) + gx;
        const float vy = -p.speed * float(std::sin(p.direction * kRad)) - gy;
        p.speed = std::sqrt(vx * vx + vy * vy);
        float d = -float(std::atan2(double(vy), double(vx)) / kRad);
        if (d < 0) d += 360;
        p.direction = d;
        const float dw = p.direction + kDirWiggle * Wave(p.age + 3 * int64_t(p.random), 24, 6);
        const float sw = p.speed + kSpeedWiggle * Wave(p.age + 4 * int64_t(p.random), 20, 5);
        p.x += sw * float(std::cos(dw * kRad));
        p.y -= sw * float(std::sin(dw * kRad));
        p.size = std::fmax(p.size + kSizeInc, 0.0f);
        const float t = std::fmin(float(p.age) / float(p.life), 1.0f);
        p.colour = int32_t(Merge(kC1, kC2, t));
        const float c = 2.0f * float(p.age) / float(p.life);
        p.alpha = c < 1 ? (1 - c) * kA1 + c * kA2 : (2 - c) * kA2 + (c - 1) * kA3;
    }
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_ParticleUpdate(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    Particle_ClearAll();
    Random_SetSeed(99);
    const int32_t type = MakeType();
    const int32_t s = ParticleSystem_Create();
    ParticleSystem_CreateParticles(s, 320, 240, type, n);
    std::vector<Plain> plain;
    for (const CParticle& p : ParticleSystem_Get(s)->particles)
        plain.push_back({p.age, p.life, p.x, p.y, p.speed, p.direction, p.angle, p.size, p.alpha, p.colour, p.random});
    double module = 0, loop = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        ParticleSystem_Update(s);
        module += Seconds(t);
        t = Clock::now();
        PlainUpdate(plain);
        benchmark::DoNotOptimize(plain.data());
        loop += Seconds(t);
    }
    if (ParticleSystem_ParticleCount(s) != n) state.SkipWithError("particles died");
    const double updated = double(state.iterations()) * n;
    state.counters["per_s"] = updated / module;
    state.counters["plain_per_s"] = updated / loop;
    state.counters["x_plain"] = module / loop;
    Particle_ClearAll();
}

}  // namespace

BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Arg(50000)->ArgName("particles")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
