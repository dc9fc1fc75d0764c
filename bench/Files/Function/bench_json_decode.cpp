// json_decode of a text of 20,000 objects (the 60 KB array "[{},{},...]")
// and of the same count of one-member objects, through the engine booted as
// the program boots it, beside Python's json decoding the same files in the
// same run. Printed per text: the peak resident size of the whole process
// after the decode, how much the decode raised it, and the decode's time.
// The goal: the engine's peak stays under 50 MB for the text of empty
// objects; the program exits 1 when it does not.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "AssetWriter.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"

namespace {

constexpr int kObjects = 20000;
constexpr double kGoalMb = 50;

// The kB figure of one line of /proc/self/status ("VmHWM", "VmRSS").
double StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size() + 1);
    }
    return -1;
}

// Resets the peak to the present size (Linux clear_refs 5); false when the
// kernel refuses.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out.flush());
}

struct Figures {
    double peakMb = 0, riseMb = 0, seconds = 0;
};

Figures DecodeInEngine(const std::string& text) {
    int32_t id = -1;
    if (!Code_Function_Find("json_decode", &id)) {
        std::fprintf(stderr, "bench_json_decode: json_decode is not registered\n");
        std::exit(1);
    }
    RValue arg;
    ZZCreateString(&arg, text.c_str());
    RValue* args[] = {&arg};
    RValue result;
    const double before = ResetPeak() ? StatusKb("VmRSS") : StatusKb("VmHWM");
    const auto start = std::chrono::steady_clock::now();
    ZZCallBuiltin(nullptr, nullptr, &result, 1, id, args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double peak = StatusKb("VmHWM");
    if (result.val < 0) {
        std::fprintf(stderr, "bench_json_decode: the text did not decode\n");
        std::exit(1);
    }
    // Destroying the root map takes the whole tree with it.
    int32_t destroy = -1;
    Code_Function_Find("ds_map_destroy", &destroy);
    RValue* roots[] = {&result};
    RValue none;
    ZZCallBuiltin(nullptr, nullptr, &none, 1, destroy, roots);
    arg.Free();
    return {peak / 1024, (peak - before) / 1024, seconds};
}

Figures DecodeInPython(const std::string& path) {
    const RunResult run =
        RunProgram("python3",
                   "-c 'import json,resource,sys,time\n"
                   "r0 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                   "t = time.perf_counter(); d = json.load(open(sys.argv[1])); t = time.perf_counter() - t\n"
                   "r1 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss\n"
                   "print(r1, r1 - r0, t)' " +
                       path);
    Figures f;
    std::istringstream in(run.out);
    double peakKb = 0, riseKb = 0;
    if (run.code != 0 || !(in >> peakKb >> riseKb >> f.seconds)) {
        std::fprintf(stderr, "bench_json_decode: python3 failed:\n%s\n", run.out.c_str());
        std::exit(1);
    }
    f.peakMb = peakKb / 1024;
    f.riseMb = riseKb / 1024;
    return f;
}

void Print(const char* who, const Figures& f) {
    std::printf("  %-8s peak %7.1f MB  rise %7.1f MB  %8.3f s\n", who, f.peakMb, f.riseMb, f.seconds);
}

// In a child process of its own, so that each text starts from a freshly
// booted engine: boots, decodes, prints the engine's line and exits 0 when
// the peak is under the goal (or no goal applies).
int EngineChild(const std::string& text, bool goal) {
    miniworld::MiniWorld world;
    assetwriter::AssetWriter w;
    w.AddRoom(miniworld::EmptyRoom());
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    const bool booted = world.Boot();
    Console_SetQuiet(true);  // the start-up log is not the figure
    if (!booted || !world.Start(w)) {
        std::fprintf(stderr, "bench_json_decode: the engine did not start:\n%s\n", miniworld::g_Log.c_str());
        return 2;
    }
    const Figures engine = DecodeInEngine(text);
    Print("engine", engine);
    world.Stop();
    return !goal || engine.peakMb < kGoalMb ? 0 : 1;
}

}  // namespace

int main() {
    char dir[] = "/tmp/quill_bench_json_XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    const struct {
        const char* name;
        const char* object;
        bool goal;
    } texts[] = {{"empty objects", "{}", true}, {"one-member objects", "{\"k\":1}", false}};
    bool met = true;
    for (const auto& t : texts) {
        std::string text = "[";
        for (int i = 0; i < kObjects; ++i) text += std::string(i > 0 ? "," : "") + t.object;
        text += "]";
        const std::string path = std::string(dir) + "/objects.json";
        std::ofstream(path) << text;
        std::printf("json_decode of %d %s (%zu bytes):\n", kObjects, t.name, text.size());
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) std::_Exit(EngineChild(text, t.goal));
        int status = 0;
        waitpid(child, &status, 0);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 2;
        Print("python3", DecodeInPython(path));
        if (t.goal) std::printf("  goal: engine peak under %.0f MB: %s\n", kGoalMb, code == 0 ? "met" : "MISSED");
        if (code != 0) met = false;
        std::remove(path.c_str());
    }
    rmdir(dir);
    return met ? 0 : 1;
}
