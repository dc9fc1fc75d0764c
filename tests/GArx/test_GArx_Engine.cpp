// The bridge as the game reaches it: the program's start-up over a block
// holding the game's extension chunk (the panel package with ids 9 to 20),
// read from a temporary game folder that holds arxbridge.so and the fake SDK,
// and compiled code's calls through the call bridge by the callable ids the
// loader resolved for the twelve names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExtensionChunk.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Extension/ExtensionTestSupport.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "GArx/FakeArxLog.h"
#include "support/ArxBridgeFolder.h"

namespace {

using fakearx::Calls;

// The panel package's functions in the order of their ids 9 to 20, as the
// game's code names them, with their argument counts.
struct PanelFunction {
    const char* name;
    int argc;
};
// Kept apart from the asset writer's own list, so that the chunk it writes
// is checked against a second copy.
// clang-format off
constexpr PanelFunction kPanel[] = {
    {"GArx_InitializeDLL", 0}, {"GArx_LoadedDLL", 0}, {"GArx_FreeDLL", 0}, {"GArx_Initialize", 2},
    {"GArx_AddFileAs", 3}, {"GArx_SetIndex", 1}, {"GArx_SetTagPropertyById", 3}, {"GArx_SetTagContentById", 2},
    {"GArx_SetTagsPropertyByClass", 3}, {"GArx_SetTagsContentByClass", 2}, {"GArx_GetLastError", 0},
    {"GArx_Shutdown", 0},
};
// clang-format on
constexpr int kPanelCount = sizeof kPanel / sizeof kPanel[0];
constexpr int32_t kFirstPanelId = 9;

// A script argument: a string, or a real where the game passes a number.
struct Arg {
    const char* text;  // null: the real 7
};

// How many library loads the engine reported as failed on its output console.
size_t LoadFailures(const std::string& out) {
    constexpr const char* kLine = "LoadLibraryA failed with error code 126\n";
    size_t lines = 0;
    for (size_t at = out.find(kLine); at != std::string::npos; at = out.find(kLine, at + 1)) ++lines;
    return lines;
}

class GArxEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        fakearx::Reset();
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
        for (int i = 0; i < kPanelCount; ++i) {
            refs_[i] = {kPanel[i].name, -1};
            refPointers_[i] = &refs_[i];
        }
        refPointers_[kPanelCount] = nullptr;
        miniworld::g_Link.functionRefs = refPointers_;
    }

    // Puts the bridge and the fake SDK (either may be left out) in the game
    // folder and starts the game with the game's extension chunk.
    bool Start(bool bridge, bool sdk) {
        if (bridge) exttest::Folders::Copy(ARXBRIDGE_SO, folders_.Game("arxbridge.so"));
        if (sdk) exttest::Folders::Copy(FakeSdk(), folders_.Game(kArxSdkFileName));
        assetwriter::AssetWriter w;
        w.header().projectName = "ArxEngine";
        w.AddRoom(miniworld::EmptyRoom());
        assetwriter::SetExtensionChunk(w, assetwriter::NebulaRaidExtensionPackages());
        return exttest::StartFromGameFolder(world_, folders_, w.Build());
    }

    // What compiled code gets from calling the function of that name through
    // the call bridge with args: the real result, or -100 for any other kind.
    double Call(const char* name, std::vector<Arg> args = {}) {
        std::vector<RValue> values(args.size());
        std::vector<RValue*> pointers;
        for (size_t i = 0; i < args.size(); ++i) {
            if (args[i].text != nullptr) {
                ZZCreateString(&values[i], args[i].text);
            } else {
                values[i].kind = KIND_REAL;
                values[i].val = 7.0;
            }
            pointers.push_back(&values[i]);
        }
        RValue result;
        ZZCallExtension(nullptr, nullptr, &result, static_cast<int32_t>(args.size()), IdOf(name), pointers.data());
        for (RValue& v : values) v.Free();
        const double out = result.Kind() == KIND_REAL ? result.val : -100.0;
        result.Free();
        return out;
    }
    // The callable id the loader gave name; -1 for a name of no reference.
    int32_t IdOf(const char* name) const {
        for (const ZZLinkReference& r : refs_) {
            if (std::string(r.name) == name) return r.id;
        }
        ADD_FAILURE() << name << " has no reference";
        return -1;
    }

    static std::string FakeSdk() { return std::string(FAKE_ARX_DIR) + "/fakearx_sdk.so"; }
    // The first argc of three distinct strings.
    static std::vector<Arg> ArgsFor(int argc) {
        std::vector<Arg> all = {{"first"}, {"second"}, {"third"}};
        all.resize(static_cast<size_t>(argc));
        return all;
    }

    exttest::Folders folders_;
    miniworld::MiniWorld world_;
    exttest::OutputCapture output_;
    ZZLinkReference refs_[kPanelCount];
    ZZLinkReference* refPointers_[kPanelCount + 1];
};

TEST_F(GArxEngine, TheGamesNamesResolveToItsPanelFunctionsBoundAsCdecl) {
    ASSERT_TRUE(Start(true, true)) << miniworld::g_Log;
    for (int i = 0; i < kPanelCount; ++i) {
        SCOPED_TRACE(kPanel[i].name);
        const int32_t id = kFirstPanelId + i;
        EXPECT_EQ(refs_[i].id, CALLABLE_EXTENSION_BASE + id);
        const CExtensionFunction* f = Extension_Function(id);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->m_pExternalName, kPanel[i].name);
        EXPECT_EQ(f->m_callType, 12);
        EXPECT_EQ(f->m_argCount, kPanel[i].argc);
        for (int a = 0; a < f->m_argCount; ++a) EXPECT_EQ(f->m_argTypes[a], EXTENSION_TYPE_STRING);
        EXPECT_EQ(f->m_returnType, EXTENSION_TYPE_REAL);
        EXPECT_GE(Extension_Binding(id), 0);
        EXPECT_FALSE(DLL_IsStdcall(Extension_Binding(id))) << "found under its plain name";
    }
    // Binding loads the bridge only: the SDK waits for GArx_InitializeDLL.
    EXPECT_EQ(fakearx::Loads(), 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(GArxEngine, CallsByIdReachTheFakeAndReturnItsAnswers) {
    ASSERT_TRUE(Start(true, true)) << miniworld::g_Log;
    EXPECT_EQ(Call("GArx_SetIndex", {{"applet.html"}}), -1.0) << "before the SDK is loaded";
    EXPECT_EQ(Call("GArx_LoadedDLL"), 0.0);
    EXPECT_EQ(Call("GArx_InitializeDLL"), 1.0);
    EXPECT_EQ(Call("GArx_InitializeDLL"), 1.0);
    EXPECT_EQ(fakearx::Loads(), 1);
    EXPECT_EQ(Call("GArx_LoadedDLL"), 1.0);

    const std::u16string units[] = {u"first", u"second", u"third"};
    for (const bool answer : {true, false}) {
        fakearx::SetAnswer(answer);
        for (const auto& f : support::kArxForwarding) {
            SCOPED_TRACE(std::string(f.name) + (answer ? " accepting" : " refusing"));
            const size_t before = Calls().size();
            EXPECT_EQ(Call(f.name, ArgsFor(f.argc)), answer ? 1.0 : 0.0);
            ASSERT_EQ(Calls().size(), before + 1);
            EXPECT_EQ(Calls().back().entry, f.entry);
            EXPECT_EQ(Calls().back().args, std::vector<std::u16string>(units, units + f.argc));
        }
    }

    // Text as the game writes it, and a real where a string is declared
    // (the engine passes a null pointer for it): the empty text.
    fakearx::SetAnswer(true);
    EXPECT_EQ(Call("GArx_SetTagContentById", {{"music"}, {"Ionizer \xE2\x80\x94 \xE6\x97\xA5 \xF0\x9F\x9A\x80"}}), 1.0);
    EXPECT_EQ(Calls().back().args, (std::vector<std::u16string>{u"music", u"Ionizer \u2014 \u65E5 \U0001F680"}));
    EXPECT_EQ(Call("GArx_SetTagPropertyById", {{"detail"}, {nullptr}, {"display: none"}}), 1.0);
    EXPECT_EQ(Calls().back().args, (std::vector<std::u16string>{u"detail", u"", u"display: none"}));

    fakearx::SetErrorCode(300);
    EXPECT_EQ(Call("GArx_GetLastError"), 44.0);
    EXPECT_EQ(Call("GArx_Shutdown"), 0.0);
    EXPECT_EQ(Calls().back().entry, "LogiArxShutdown");
    EXPECT_EQ(Call("GArx_LoadedDLL"), 1.0);
    EXPECT_EQ(Call("GArx_FreeDLL"), 1.0);
    EXPECT_EQ(fakearx::Unloads(), 1);
    EXPECT_EQ(Call("GArx_FreeDLL"), 0.0);
    EXPECT_EQ(Call("GArx_SetIndex", {{"applet.html"}}), -1.0);
}

TEST_F(GArxEngine, WithoutTheSdkInitializingGivesZeroAndForwardingMinusOne) {
    ASSERT_TRUE(Start(true, false)) << miniworld::g_Log;
    EXPECT_EQ(Call("GArx_InitializeDLL"), 0.0);
    EXPECT_EQ(Call("GArx_LoadedDLL"), 0.0);
    for (const auto& f : support::kArxForwarding) EXPECT_EQ(Call(f.name, ArgsFor(f.argc)), -1.0) << f.name;
    EXPECT_EQ(Call("GArx_GetLastError"), -1.0);
    EXPECT_EQ(Call("GArx_Shutdown"), -1.0);
    EXPECT_EQ(Call("GArx_FreeDLL"), 0.0);
    // The bridge bound: only the absent lighting library's eight functions
    // reported a failed load.
    const std::string out = output_.Take();
    EXPECT_EQ(LoadFailures(out), 8u) << out;
}

TEST_F(GArxEngine, WithoutTheBridgeEveryCallGivesZero) {
    // The SDK alone in the game folder changes nothing: only the bridge loads it.
    ASSERT_TRUE(Start(false, true)) << miniworld::g_Log;
    for (int i = 0; i < kPanelCount; ++i) {
        EXPECT_EQ(Extension_Binding(kFirstPanelId + i), -1) << kPanel[i].name;
        EXPECT_EQ(Call(kPanel[i].name, ArgsFor(kPanel[i].argc)), 0.0) << kPanel[i].name;
    }
    EXPECT_EQ(fakearx::Loads(), 0);
    EXPECT_TRUE(Calls().empty());
    // One load line for each of the twelve panel and eight lighting functions.
    const std::string out = output_.Take();
    EXPECT_EQ(LoadFailures(out), 20u) << out;
}

}  // namespace
