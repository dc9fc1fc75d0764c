// The physics particle system stepping water at rest in a box, in one run:
// particles stepped per second at 1,000, 10,000 and 20,000 particles,
// beside a plain loop of the same gravity and damping integration over
// arrays of as many particles (the ratio says what the neighbour grid and
// the fixture contacts cost over the motion alone), and 20,000 against
// 10,000 (a step linear in the count gives about 2).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Files/Physics/PhysicsParticleSystem.h"
#include "support/BenchFigures.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kRadius = 0.5f;
const b2Vec2 kGravity(0.0f, 10.0f);

// n water particles of half-metre radius (density 4, the stiffest push)
// poured into an open box of static walls eight times as wide as the water
// is deep, left to settle for three seconds. Shallow and stiff, so that the
// water's own weight does not squeeze several particles into one cell.
struct Water {
    explicit Water(int32_t n) : world(kGravity) {
        const auto side = static_cast<int32_t>(std::ceil(std::sqrt(n / 8.0)));
        const float width = 8.0f * side * 2.0f * kRadius, depth = side * 2.0f * kRadius;
        b2BodyDef def;
        b2Body* box = world.CreateBody(&def);
        b2PolygonShape floor, left, right;
        floor.SetAsBox(width, 1.0f, b2Vec2(0.0f, 1.0f), 0.0f);
        left.SetAsBox(1.0f, depth * 2, b2Vec2(-width / 2 - 1.0f, -depth), 0.0f);
        right.SetAsBox(1.0f, depth * 2, b2Vec2(width / 2 + 1.0f, -depth), 0.0f);
        for (const b2PolygonShape* s : {&floor, &left, &right}) box->CreateFixture(s, 0.0f);
        system.settings.radius = kRadius;
        system.settings.density = 4.0f;
        const int32_t across = 8 * side;
        for (int32_t i = 0; i < n; ++i)
            system.Create(
                0, b2Vec2(-width / 2 + kRadius + (i % across) * 2 * kRadius, -kRadius - (i / across) * 2 * kRadius),
                b2Vec2(0.0f, 0.0f), {}, 0);
        for (int32_t s = 0; s < 180; ++s) system.Step(&world, kStep, kGravity);
    }
    b2World world;
    CPhysicsParticleSystem system;
};

void BM_Step(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    auto water = std::make_unique<Water>(n);
    for (auto _ : state) water->system.Step(&water->world, kStep, kGravity);
    state.counters["particles_per_second"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Step)->Arg(1000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The baseline: the first and last lines of a sub-step alone.
void BM_PlainIntegration(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::vector<b2Vec2> x(n, b2Vec2(0.0f, 0.0f)), v(n, b2Vec2(0.0f, 0.0f));
    const b2Vec2 dv = kStep * kGravity;
    const float keep = 1.0f / (1.0f + kStep);
    for (auto _ : state) {
        for (b2Vec2& u : v) u = keep * (u + dv);
        for (size_t i = 0; i < n; ++i) x[i] += kStep * v[i];
        benchmark::DoNotOptimize(x.data());
    }
    state.counters["particles_per_second"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainIntegration)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

// The step's budget over the plain loop: a neighbour search in nine grid
// cells and a fixture query per particle against two vectorised lines; the
// search (random reads of the cells' particles) is most of the step.
constexpr double kStepBudget = 200.0;

int main(int argc, char** argv) {
    return benchfigures::RunAndCompare(
        argc, argv,
        {{"step of 1,000 / plain integration of 1,000", "BM_Step/1000", "BM_PlainIntegration/1000", kStepBudget},
         {"step of 10,000 / plain integration of 10,000", "BM_Step/10000", "BM_PlainIntegration/10000", kStepBudget},
         {"step of 20,000 / step of 10,000", "BM_Step/20000", "BM_Step/10000", 2.3}});
}
