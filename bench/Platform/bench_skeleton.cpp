// Skeleton updates per second: advance, apply, world transform and the
// attachments' world vertices of a 30-bone skeleton with 20 region
// attachments, beside a plain loop of as many 2x3 matrix products (one a
// bone) over the same tree. The ratio of the two is the figure to watch.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>

#include "Platform/Skeleton/Skeleton.h"

namespace {

constexpr int kBones = 30, kRegions = 20;

// Bone i hangs from bone (i - 1) / 2: a tree five levels deep.
int Parent(int i) { return (i - 1) / 2; }

std::string AtlasText() {
    std::string text = "page.png\nsize: 512,512\n";
    for (int i = 0; i < kRegions; ++i)
        text += "r" + std::to_string(i) + "\nrotate: " + (i % 3 == 0 ? "true" : "false") +
                "\nxy: " + std::to_string(i * 24) + ", 0\nsize: 20, 30\norig: 24, 32\noffset: 2, 1\n";
    return text;
}

// Every bone turns and moves through three keys (one Bezier, one linear);
// every region sits on its own bone.
std::string SkeletonText() {
    std::string bones, slots, skin, timelines;
    for (int i = 0; i < kBones; ++i) {
        const std::string name = "b" + std::to_string(i);
        bones += std::string(i ? ", " : "") + "{\"name\": \"" + name + "\"" +
                 (i ? ", \"parent\": \"b" + std::to_string(Parent(i)) + "\"" : "") +
                 ", \"x\": 12, \"rotation\": " + std::to_string(i * 7 % 40 - 20) + "}";
        timelines += std::string(i ? ", " : "") + "\"" + name +
                     "\": {\"rotate\": [{\"time\": 0, \"angle\": 0, \"curve\": [0.25, 0, 0.75, 1]}, "
                     "{\"time\": 0.5, \"angle\": 30}, {\"time\": 1, \"angle\": -10}], "
                     "\"translate\": [{\"time\": 0, \"x\": 0, \"y\": 0}, {\"time\": 1, \"x\": 3, \"y\": -2}]}";
    }
    for (int i = 0; i < kRegions; ++i) {
        const std::string n = std::to_string(i);
        slots += std::string(i ? ", " : "") + "{\"name\": \"s" + n + "\", \"bone\": \"b" + std::to_string(i + 10) +
                 "\", \"attachment\": \"r" + n + "\"}";
        skin += std::string(i ? ", " : "") + "\"s" + n + "\": {\"r" + n + "\": {\"x\": 4, \"rotation\": 15}}";
    }
    return "{\"bones\": [" + bones + "], \"slots\": [" + slots + "], \"skins\": {\"default\": {" + skin +
           "}}, \"animations\": {\"move\": {\"bones\": {" + timelines + "}}}}";
}

void BM_SkeletonUpdate(benchmark::State& state) {
    std::string error;
    auto atlas = qsk::Atlas::Parse(AtlasText(), "", error);
    qsk::SkeletonJson reader(atlas.get());
    auto data = reader.Read(SkeletonText());
    if (data == nullptr) {
        state.SkipWithError(reader.Error().c_str());
        return;
    }
    qsk::Skeleton skeleton(*data);
    qsk::AnimationStateData mixes(*data);
    qsk::AnimationState animation(mixes);
    animation.SetAnimation(0, "move", true);
    qsk::SetYDown(true);
    float vertices[8];
    for (auto _ : state) {
        animation.Update(1.0f / 60);
        animation.Apply(skeleton);
        skeleton.UpdateWorldTransform();
        for (const qsk::Slot* slot : skeleton.DrawOrder()) {
            static_cast<const qsk::RegionAttachment*>(slot->attachment)->ComputeWorldVertices(*slot->bone, vertices);
            benchmark::DoNotOptimize(vertices);
        }
    }
    qsk::SetYDown(false);
    state.SetItemsProcessed(state.iterations());
}

// The baseline: one 2x3 product a bone, parent world x local, over the same
// tree, with locals that change every round so nothing is hoisted.
void BM_PlainMatrixProducts(benchmark::State& state) {
    struct M {
        float a, b, c, d, x, y;
    };
    std::array<M, kBones> local{}, world{};
    for (int i = 0; i < kBones; ++i) {
        const float r = static_cast<float>(i) * 0.1f;
        local[i] = {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 12, 0};
    }
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60;
        world[0] = local[0];
        world[0].x += t;
        for (int i = 1; i < kBones; ++i) {
            const M& p = world[Parent(i)];
            const M& l = local[i];
            world[i] = {p.a * l.a + p.b * l.c, p.a * l.b + p.b * l.d,       p.c * l.a + p.d * l.c,
                        p.c * l.b + p.d * l.d, p.a * l.x + p.b * l.y + p.x, p.c * l.x + p.d * l.y + p.y};
        }
        benchmark::DoNotOptimize(world);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_SkeletonUpdate);
BENCHMARK(BM_PlainMatrixProducts);

BENCHMARK_MAIN();
