// The script object layer with byte code: a game block whose header turns the
// layer on, written with the asset writer's assembler (its scripts, code
// bodies and locals), booted through the program's start-up, with a probe
// built-in that records what it sees and a host built-in whose behaviour a
// test gives. "{label}" in a body's text is replaced by the byte offset of
// that label (a try position), so bodies can name their own positions.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "AssetWriter.h"
#include "ByteCodeAssembler.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "JsWorld.h"

namespace jstest {

struct JsBody {
    std::string name;
    std::string text;
    std::vector<std::string> locals = {"arguments", "x"};
    uint16_t argumentCount = 0;
    bool compiled = false;  // runs as the link record's C++ function of its index
};

// What the probe ("show_debug_message") saw at each call.
struct ProbeSeen {
    bool pending;
    bool unwinding;
    std::vector<RValue> arguments;  // counted copies
};
inline std::vector<ProbeSeen> g_Probes;
inline void Probe(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    ProbeSeen seen{JS_PendingException.pending, JS_PendingException.unwinding, {}};
    for (int32_t i = 0; i < argc; ++i) seen.arguments.push_back(args[i]);
    g_Probes.push_back(std::move(seen));
    result.Free();
    result.kind = KIND_REAL;
    result.val = static_cast<double>(g_Probes.size());
}
// The host ("string"): a test's native.
inline std::function<void(RValue& result, CInstance* self, int32_t argc, RValue* args)> g_Host;
inline void Host(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    result.Free();
    if (g_Host) g_Host(result, self, argc, args);
}

// Replaces {label} with the label's offset in the assembled text.
inline std::string WithPositions(const std::string& text) {
    if (text.find('{') == std::string::npos) return text;
    std::string zeroed = text;
    for (size_t at; (at = zeroed.find('{')) != std::string::npos;)
        zeroed.replace(at, zeroed.find('}', at) - at + 1, "0");
    const assetwriter::AssembledBody body = assetwriter::AssembleBody(zeroed);
    std::string out = text;
    for (size_t at; (at = out.find('{')) != std::string::npos;) {
        const size_t end = out.find('}', at);
        const std::string label = out.substr(at + 1, end - at - 1);
        const auto found = body.labels.find(label);
        EXPECT_NE(found, body.labels.end()) << label;
        out.replace(at, end - at + 1, std::to_string(found != body.labels.end() ? found->second : 0));
    }
    return out;
}

class JsByteCodeWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Errors.clear();
        g_Probes.clear();
        g_Host = nullptr;
        miniworld::g_Code.clear();
        miniworld::g_Link = miniworld::Link{};
    }
    void TearDown() override {
        for (ProbeSeen& p : g_Probes)
            for (RValue& v : p.arguments) v.Free();
        g_Probes.clear();
        for (CCode* c : codes_) delete c;
        codes_.clear();
        g_Host = nullptr;
        ZZError_SetReportHandler(nullptr);
        world_.Stop();
    }

    // Scripts come first (script i is code index i), then the bodies.
    void Start(const std::vector<JsBody>& scripts, const std::vector<JsBody>& bodies) {
        assetwriter::AssetWriter w;
        w.header().infoFlags |= 0x8000;
        w.byteCode().globals = {"g1"};
        w.byteCode().instances = {kInstanceNames, kInstanceNames + kInstanceCount};
        std::vector<JsBody> all = scripts;
        all.insert(all.end(), bodies.begin(), bodies.end());
        int32_t index = 0;
        for (const JsBody& s : scripts) w.AddScript({.name = s.name, .codeIndex = index++});
        w.AddRoom(miniworld::EmptyRoom());
        for (int32_t i = 0; i < static_cast<int32_t>(all.size()); ++i) {
            const JsBody& b = all[static_cast<size_t>(i)];
            w.AddCode({.name = b.name, .text = WithPositions(b.text), .locals = b.locals, .secondCount = b.argumentCount});
            if (!b.compiled) miniworld::g_Link.byteCode.push_back(i);
        }
        firstBody_ = static_cast<int32_t>(scripts.size());
        miniworld::g_Link.globalCount = 1;
        miniworld::g_Link.instanceSlotCount = kInstanceCount;
        ASSERT_TRUE(world_.Start(w.Build())) << miniworld::g_Log;
        ASSERT_TRUE(ScriptObjectLayerOn);
        ASSERT_TRUE(VM_ObjectLayer);
        for (auto [name, fn] : {std::pair{"show_debug_message", &Probe}, std::pair{"string", &Host}}) {
            Code_Function_Replace(name, fn);
            int32_t id = -1;
            ASSERT_TRUE(Code_Function_Find(name, &id));
            g_BuiltinFunctions[id].argCount = -1;
        }
        ZZError_SetReportHandler(valuetest::RecordError);
    }
    // Runs body n (counted from the first non-script body).
    RValue Run(int32_t n, CInstance* self = nullptr) {
        CCode* code = Code_NewByteCodeObject(firstBody_ + n);
        EXPECT_NE(code, nullptr);
        codes_.push_back(code);
        RValue result;
        result.kind = KIND_UNSET;
        VM_Execute(code, self, self, &result);
        return result;
    }
    std::string Errors() const {
        std::string all;
        for (const std::string& e : g_Errors) all += e + "\n";
        return all;
    }

    miniworld::MiniWorld world_;
    std::vector<CCode*> codes_;
    int32_t firstBody_ = 0;
};

}  // namespace jstest
