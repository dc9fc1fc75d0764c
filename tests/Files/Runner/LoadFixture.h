// Shared by the loader tests: builds blocks with the asset writer, hands them
// over through a test link record whose compiled functions are plain C++
// functions, binds names through the lookups the program's start-up installs,
// captures the debug console and the fatal report, and finds chunks and
// entries in a built block so tests can damage it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace loadtest {

inline std::string g_Log;
inline std::vector<int> g_Calls;          // code index of every compiled call
inline std::vector<std::string> g_Fatal;  // texts of the fatal report

// Compiled function N: records the call and returns N + 0.5 with the sum of
// its real arguments added.
template <int N>
void Native(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
    g_Calls.push_back(N);
    double sum = N + 0.5;
    for (int32_t i = 0; i < argc; ++i) sum += args[i]->Kind() == KIND_REAL ? args[i]->val : 0.0;
    result.val = sum;
    result.flags = 0;
    result.kind = KIND_REAL;
}

inline const ZZNameFunction kFunctions[] = {
    {"qsl_Script_0", Native<0>}, {"qsl_Script_1", Native<1>}, {"qsl_Script_2", Native<2>}, {"qsl_Script_3", Native<3>},
    {"qsl_Object_4", Native<4>}, {"qsl_Object_5", Native<5>}, {"qsl_Object_6", Native<6>}, {"qsl_Object_7", Native<7>},
};
constexpr int32_t kFunctionCount = 8;

inline ZZLinkReference g_VarA{"g_score", -7}, g_VarB{"g_lives", -7}, g_FnA{"scr_two", -7}, g_FnB{"missing_fn", -7};
inline ZZLinkReference* g_VarRefs[] = {&g_VarA, &g_VarB, nullptr};
inline ZZLinkReference* g_FnRefs[] = {&g_FnA, &g_FnB, nullptr};

inline void FillLink(ZZLinkRecord* r) {
    r->globalCount = 89;
    r->instanceSlotCount = 286;
    r->functionCount = kFunctionCount;
    r->variableRefs = g_VarRefs;
    r->functionRefs = g_FnRefs;
    r->functions = kFunctions;
}

inline uint32_t U32At(const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Data offset of the first chunk with tag; 0 when none.
inline uint32_t FindChunk(const std::vector<uint8_t>& b, const char* tag, uint32_t* length = nullptr) {
    for (uint32_t pos = 8; pos + 8 <= b.size(); pos += 8 + U32At(b, pos + 4)) {
        if (std::memcmp(b.data() + pos, tag, 4) == 0) {
            if (length) *length = U32At(b, pos + 4);
            return pos + 8;
        }
    }
    return 0;
}

// Offset of entry i of a {count, offsets} chunk.
inline uint32_t EntryOffset(const std::vector<uint8_t>& b, const char* tag, uint32_t i) {
    return U32At(b, FindChunk(b, tag) + 4 + 4 * i);
}

class LoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Runner_ResetForTests();
        g_Log.clear();
        g_Calls.clear();
        g_Fatal.clear();
        g_RunnerLoadHooks = RunnerLoadHooks{};
        Quillon_InstallRunnerHooks();
        // Test seams: the tests read what the loader logs and reports.
        Console_SetDebugSink([](const char* text) { g_Log += text; });
        g_RunnerLoadHooks.reportFatal = [](const char* text) { g_Fatal.emplace_back(text); };
        g_Game.link = new ZZLinkRecord();
        FillLink(g_Game.link);
    }
    void TearDown() override {
        Script_FreeAll();
        Object_Free();
        Background_Shutdown();  // the table holds what the BGND chunk loaded
        Runner_FreeGameData();
        Runner_FreeScriptObjects();
        Code_Function_Free();  // the header pass registered every built-in family
        Code_Variable_Reset();
        g_Game = LoadedGame{};
        g_RunnerLoadHooks = RunnerLoadHooks{};
        Runner_ResetForTests();
    }

    // Both passes over block (kept in block_, which must stay alive).
    bool Load(std::vector<uint8_t> bytes) {
        block_ = std::move(bytes);
        uint32_t size = static_cast<uint32_t>(block_.size());
        bool header = LoadGameHeader(block_.data(), size);
        bool walk = ProcessChunks(block_.data(), size);
        return header && walk;
    }

    std::vector<uint8_t> block_;
};

}  // namespace loadtest
