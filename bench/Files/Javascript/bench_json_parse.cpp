// JSON.parse of the script object layer on a text of about 1 MB (objects
// with numbers, strings, booleans, nulls and nested arrays), through the
// layer booted as the program boots it, beside json-c's tokener alone on the
// same text in the same run. Each prints its rate in MB/s of input text; the
// ratio is the cost of building the layer's objects on top of the parse.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <string>

#include "AssetWriter.h"
#include "Files/Code/Code_Collector.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_Json.h"
#include "support/MiniWorld.h"

namespace {

std::string g_text;

std::string MakeText() {
    std::string text = "{\"items\":[";
    for (int i = 0; text.size() < (1u << 20); ++i) {
        if (i > 0) text += ',';
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item number " + std::to_string(i) +
                "\",\"price\":" + std::to_string(i * 0.25) + ",\"on\":" + (i % 2 ? "true" : "false") +
                ",\"tags\":[\"a\",\"b\",null],\"at\":{\"x\":1.5,\"y\":-2}}";
    }
    return text + "]}";
}

void BM_TokenerAlone(benchmark::State& state) {
    for (auto _ : state) {
        json_tokener* tok = json_tokener_new();
        json_object* root = json_tokener_parse_ex(tok, g_text.c_str(), static_cast<int>(g_text.size()) + 1);
        benchmark::DoNotOptimize(root);
        json_object_put(root);
        json_tokener_free(tok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_text.size()));
}
BENCHMARK(BM_TokenerAlone)->Unit(benchmark::kMillisecond);

void BM_LayerParse(benchmark::State& state) {
    for (auto _ : state) {
        RValue result;
        if (!JS_JsonParseText(g_text.c_str(), static_cast<int32_t>(g_text.size()), &result)) {
            state.SkipWithError("the text did not parse");
            break;
        }
        benchmark::DoNotOptimize(result);
        result.Free();
        state.PauseTiming();
        ZZCollectGarbage();  // the objects of the last run go before the next
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(g_text.size()));
}
BENCHMARK(BM_LayerParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    g_text = MakeText();
    assetwriter::AssetWriter w;
    w.header().infoFlags |= 0x8000;  // the script object layer
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::MiniWorld world;
    if (!world.Start(w)) {
        std::fprintf(stderr, "bench_json_parse: the game did not start\n%s", miniworld::g_Log.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    world.Stop();
    return 0;
}
