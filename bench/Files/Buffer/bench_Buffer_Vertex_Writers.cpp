// The vertex writers' cost per element on the recording device, called by
// name through the call bridge as compiled code calls them: the checked
// writers, the unchecked ones (release mode), and beside them the same bytes
// appended to a plain array. A vertex is position_3d, colour, textcoord
// (three elements, 24 bytes); each iteration writes 6,000 vertices into a
// buffer begun afresh.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Top/Quillon_VertexBuffers.h"

namespace {

constexpr int32_t kVertices = 6000;

int32_t Id(const char* name) {
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

struct Calls {
    RValue values[5];
    RValue* args[5];
    Calls() {
        for (int i = 0; i < 5; ++i) {
            values[i].kind = KIND_REAL;
            values[i].val = 0;
            args[i] = &values[i];
        }
    }
    double Call(int32_t id, int32_t argc) {
        RValue out{};
        ZZCallBuiltin(nullptr, nullptr, &out, argc, id, args);
        return out.val;
    }
};

struct Setup {
    double format = -1, buffer = -1;
    int32_t begin, end, position, colour, texcoord;
    Setup() {
        static bool made = false;
        if (!made) {
            Quillon_InstallVertexBuffers();
            InitVertexBufferFunctions();
            InitVertexFormatFunctions();
            made = true;
        }
        Calls c;
        c.Call(Id("vertex_format_begin"), 0);
        c.Call(Id("vertex_format_add_position_3d"), 0);
        c.Call(Id("vertex_format_add_colour"), 0);
        c.Call(Id("vertex_format_add_textcoord"), 0);
        format = c.Call(Id("vertex_format_end"), 0);
        c.values[0].val = kVertices * 24.0;
        buffer = c.Call(Id("vertex_create_buffer_ext"), 1);
        begin = Id("vertex_begin");
        end = Id("vertex_end");
        position = Id("vertex_position_3d");
        colour = Id("vertex_colour");
        texcoord = Id("vertex_texcoord");
    }
};

void Writers(benchmark::State& state, bool checked) {
    VertexBuffer_SelectWriters(checked);
    Setup s;
    Calls c;
    for (auto _ : state) {
        c.values[0].val = s.buffer;
        c.values[1].val = s.format;
        c.Call(s.begin, 2);
        for (int32_t i = 0; i < kVertices; ++i) {
            c.values[1].val = i, c.values[2].val = 2, c.values[3].val = 0;
            c.Call(s.position, 4);
            c.values[1].val = 0xFFFFFF, c.values[2].val = 1;
            c.Call(s.colour, 3);
            c.values[1].val = 0.5, c.values[2].val = 0.25;
            c.Call(s.texcoord, 3);
        }
        c.Call(s.end, 1);
    }
    benchmark::DoNotOptimize(VertexBuffer_Get(static_cast<int32_t>(s.buffer))->data);
    state.SetItemsProcessed(state.iterations() * kVertices * 3);
    VertexBuffer_SelectWriters(true);
    VertexBuffer_FreeAll();
    VertexFormat_Reset();
}

void BM_CheckedWriters(benchmark::State& state) { Writers(state, true); }
void BM_UncheckedWriters(benchmark::State& state) { Writers(state, false); }

// The baseline: the same 24 bytes a vertex appended to a plain array, one
// element at a time.
void BM_PlainArrayAppend(benchmark::State& state) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kVertices * 24);
    for (auto _ : state) {
        bytes.clear();
        for (int32_t i = 0; i < kVertices; ++i) {
            const float p[3] = {static_cast<float>(i), 2, 0};
            const uint32_t colour = 0xFFFFFFFFu;
            const float t[2] = {0.5f, 0.25f};
            const auto* a = reinterpret_cast<const uint8_t*>(p);
            bytes.insert(bytes.end(), a, a + 12);
            const auto* b = reinterpret_cast<const uint8_t*>(&colour);
            bytes.insert(bytes.end(), b, b + 4);
            const auto* d = reinterpret_cast<const uint8_t*>(t);
            bytes.insert(bytes.end(), d, d + 8);
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * kVertices * 3);
}

}  // namespace

BENCHMARK(BM_CheckedWriters);
BENCHMARK(BM_UncheckedWriters);
BENCHMARK(BM_PlainArrayAppend);
BENCHMARK_MAIN();
