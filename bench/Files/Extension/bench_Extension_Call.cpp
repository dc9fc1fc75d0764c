// external_call2 called by index through the built-in bridge, as compiled
// scripts call it, over testext.so's add2 bound by external_define2 from a
// temporary game folder; beside the same entry called through a plain
// function pointer, the cost of the call itself. The ratio is what we track.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/Win32/LoadSave_Folders.h"

namespace {

RValue Real(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    return r;
}

int32_t IdOf(const char* name) {
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

// The game folder holding the library, made once for the run.
struct Library {
    std::string folder;
    double record = -1;  // external_define2's record index
    void* module = nullptr;
    double (*add2)(double, double) = nullptr;

    Library() {
        char pattern[] = "/tmp/quill-bench-ext-XXXXXX";
        folder = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        std::filesystem::copy_file(TESTEXT_PATH, folder + "/testext.so",
                                   std::filesystem::copy_options::overwrite_existing);
        Runner_SetDataFileName((folder + "/data.win").c_str());
        InitMiscFunctions();
        RValue dll, name, t1 = Real(0), t2 = Real(0), type = Real(0);
        ZZCreateString(&dll, "testext.so");
        ZZCreateString(&name, "add2");
        RValue* args[] = {&dll, &name, &t1, &t2, &type};
        RValue result;
        ZZCallBuiltin(nullptr, nullptr, &result, 5, IdOf("external_define2"), args);
        record = result.val;
        dll.Free();
        name.Free();
        module = dlopen((folder + "/testext.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        add2 = module != nullptr ? reinterpret_cast<double (*)(double, double)>(dlsym(module, "add2")) : nullptr;
        if (record < 0 || add2 == nullptr) std::fprintf(stderr, "bench_extension_call: testext.so did not bind\n");
    }
    ~Library() { std::filesystem::remove_all(folder); }
};

Library& Lib() {
    static Library lib;
    return lib;
}

void BM_ExternalCall2_ByIndex(benchmark::State& state) {
    RValue record = Real(Lib().record);
    const int32_t id = IdOf("external_call2");
    RValue a = Real(1.25), b = Real(2.5);
    RValue* args[] = {&record, &a, &b};
    RValue result;
    double sum = 0, want = 0;
    for (auto _ : state) {
        a.val += 1.0;
        ZZCallBuiltin(nullptr, nullptr, &result, 3, id, args);
        sum += result.val;
        want += a.val + b.val;
    }
    benchmark::DoNotOptimize(sum);
    if (sum != want) state.SkipWithError("external_call2 gave the wrong sum");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExternalCall2_ByIndex);

// Baseline: the entry through a function pointer the compiler cannot see
// through.
void BM_FunctionPointer(benchmark::State& state) {
    double (*volatile entry)(double, double) = Lib().add2;
    double a = 1.25, sum = 0;
    for (auto _ : state) {
        a += 1.0;
        sum = entry(a, 2.5);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FunctionPointer);

}  // namespace

BENCHMARK_MAIN();
