// The shared-library layer through the external_* built-ins of a game booted
// by the program's start-up from a temporary game folder holding testext.so:
// every signature of up to four arguments and 5 to 8 and 16 reals against
// what Python's ctypes gets from the same entries, the fixed forms, values of
// the wrong kind, the refusals of external_define, the decorated stdcall
// name, calls with the wrong count, a library shared by two functions and
// freed, RegisterCallbacks posting an asynchronous map, and where a library
// may and may not be loaded from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../Function/FunctionTestSupport.h"
#include "ExtensionTestSupport.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Object/Object_Async.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"

namespace {

using fntest::Call;
using fntest::CallReal;
using fntest::CallText;
using fntest::Ptr;
using fntest::Real;
using fntest::Str;

constexpr const char* kLoadLine = "LoadLibraryA failed with error code ";

// One signature entry of the library (make_signatures.py --list).
struct Entry {
    std::string name;
    std::string kinds;  // one digit an argument: 1 real, 2 string
    bool stringResult;
};

std::vector<Entry> Entries() {
    const RunResult r = RunProgram("python3", std::string(EXT_TEST_DIR) + "/make_signatures.py --list");
    EXPECT_EQ(r.code, 0) << r.out;
    std::vector<Entry> out;
    std::istringstream lines(r.out);
    for (std::string name, kinds, result; lines >> name >> kinds >> result;)
        out.push_back({name, kinds == "-" ? "" : kinds, result == "2"});
    return out;
}

// name -> "R <hex float>" or "S <hex bytes>", as ctypes got them.
std::map<std::string, std::string> CtypesResults() {
    char path[] = "/tmp/quill-ext-list-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    const RunResult list = RunProgram("python3", std::string(EXT_TEST_DIR) + "/make_signatures.py --list > " + path);
    EXPECT_EQ(list.code, 0) << list.out;
    const RunResult r = RunProgram(
        "python3", std::string(EXT_TEST_DIR) + "/ctypes_oracle.py '" + exttest::TestExtPath() + "' < " + path);
    std::remove(path);
    EXPECT_EQ(r.code, 0) << r.out;
    std::map<std::string, std::string> out;
    std::istringstream lines(r.out);
    for (std::string name, kind, value; lines >> name >> kind >> value;) out[name] = kind + " " + value;
    return out;
}

// The arguments the oracle passes.
RValue Argument(size_t i, char kind) {
    if (kind == '1') return Real((i % 2 == 0 ? 1.0 : -1.0) * (1.5 + static_cast<double>(i) / 4.0));
    return Str("arg" + std::to_string(i) + "\xC3\xA9");
}

// What a call gave, in the oracle's form.
std::string Form(RValue r) {
    std::string out;
    if (r.Kind() == KIND_STRING) {
        const std::string text = fntest::TextOf(r);
        out = "S " + (text.empty() ? std::string("-") : fntest::Hex(text));
    } else {
        EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_REAL));
        char hex[64];
        std::snprintf(hex, sizeof hex, "%a", r.val);
        out = "R " + std::string(hex);
    }
    r.Free();
    return out;
}
// The oracle's line with its real in C's %a form, so both read alike.
std::string Normalised(const std::string& oracle) {
    if (oracle.rfind("R ", 0) != 0) return oracle;
    char hex[64];
    std::snprintf(hex, sizeof hex, "%a", std::strtod(oracle.c_str() + 2, nullptr));
    return "R " + std::string(hex);
}

class ExtensionDll : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[0] = [](CInstance*, CInstance*) { Seen().push_back(AsyncEntries()); };
        miniworld::g_Link = miniworld::Link{};
        Seen().clear();
        exttest::Folders::Copy(exttest::TestExtPath(), folders_.Game("testext.so"));
        assetwriter::AssetWriter w;
        w.header().projectName = "ExtDll";
        const int32_t listener = w.AddObject({.name = "obj_listener", .events = {{.type = 7, .subtype = 70}}});
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances.push_back({.x = 0, .y = 0, .object = listener});
        w.AddRoom(room);
        ASSERT_TRUE(exttest::StartFromGameFolder(world_, folders_, w.Build())) << miniworld::g_Log;
        // The error dialog's user goes on after a report.
        WindowFake_SetErrorDialogAnswer(0);
    }

    // external_define(dll, name, call type 0, result type, n, types...):
    // kinds one digit an argument (1 real, 2 string), as in Entry.
    static double Define(const std::string& dll, const std::string& name, const std::string& kinds, bool stringResult) {
        std::vector<RValue> args;
        args.push_back(Str(dll));
        args.push_back(Str(name));
        args.push_back(Real(0));
        args.push_back(Real(stringResult ? 1 : 0));
        args.push_back(Real(static_cast<double>(kinds.size())));
        for (char k : kinds) args.push_back(Real(k == '2' ? 1 : 0));
        return CallReal("external_define", std::move(args));
    }
    static double Define(const std::string& name, const std::string& kinds, bool stringResult = false) {
        return Define("testext.so", name, kinds, stringResult);
    }
    // external_call(id, values...), the values taken over.
    static RValue CallExternal(double id, std::vector<RValue> values) {
        values.insert(values.begin(), Real(id));
        return Call("external_call", std::move(values));
    }
    static RValue CallExternal(double id, std::initializer_list<RValue> values) {
        return CallExternal(id, fntest::Steal(values));
    }

    // The async_load map of an asynchronous event, key -> value as text.
    static std::map<std::string, std::string> AsyncEntries() {
        std::map<std::string, std::string> out;
        if (const CDS_Map* map = DsMap_Get(g_AsyncLoad)) {
            for (const CDS_MapEntry* e = map->FindFirst(); e != nullptr; e = map->FindNext(&e->key)) {
                char number[64];
                std::snprintf(number, sizeof number, "%g", e->value.val);
                out[fntest::TextOf(e->key)] = e->value.Kind() == KIND_STRING ? fntest::TextOf(e->value) : number;
            }
        }
        return out;
    }
    static std::vector<std::map<std::string, std::string>>& Seen() {
        static std::vector<std::map<std::string, std::string>> seen;
        return seen;
    }

    exttest::Folders folders_;
    miniworld::MiniWorld world_;
    exttest::OutputCapture output_;
};

TEST_F(ExtensionDll, EverySignatureGivesWhatCtypesGets) {
    const std::map<std::string, std::string> oracle = CtypesResults();
    const std::vector<Entry> entries = Entries();
    ASSERT_EQ(entries.size(), 62u + 10u);
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const double id = Define(e.name, e.kinds, e.stringResult);
        ASSERT_GE(id, 0) << output_.Take();
        std::vector<RValue> values;
        for (size_t i = 0; i < e.kinds.size(); ++i) values.push_back(Argument(i, e.kinds[i]));
        ASSERT_EQ(oracle.count(e.name), 1u);
        EXPECT_EQ(Form(CallExternal(id, std::move(values))), Normalised(oracle.at(e.name)));
    }
}

// external_define0 ... 8 and external_call0 ... 8 over entries of those
// counts: the same results as the general forms.
TEST_F(ExtensionDll, TheFixedFormsBindAndCallAsTheGeneralOnes) {
    const std::map<std::string, std::string> oracle = CtypesResults();
    struct Fixed {
        const char* name;
        const char* kinds;
        bool stringResult;
    };
    const Fixed kFixed[] = {{"sig_2", "", true},
                            {"sig_21", "2", false},
                            {"sig_122", "21", true},
                            {"sig_2111", "112", false},
                            {"sig_12222", "2221", true},
                            {"reals_5_s", "11111", true},
                            {"reals_6_r", "111111", false},
                            {"reals_7_s", "1111111", true},
                            {"reals_8_r", "11111111", false}};
    for (const Fixed& f : kFixed) {
        const size_t n = std::strlen(f.kinds);
        SCOPED_TRACE(f.name);
        std::vector<RValue> define = fntest::Steal({Str("testext.so"), Str(f.name)});
        if (n <= 4) {
            for (size_t i = 0; i < n; ++i) define.push_back(Real(f.kinds[i] == '2' ? 1 : 0));
        }
        define.push_back(Real(f.stringResult ? 1 : 0));
        const double id = CallReal(("external_define" + std::to_string(n)).c_str(), std::move(define));
        ASSERT_GE(id, 0);
        std::vector<RValue> call = {Real(id)};
        for (size_t i = 0; i < n; ++i) call.push_back(Argument(i, f.kinds[i]));
        EXPECT_EQ(Form(Call(("external_call" + std::to_string(n)).c_str(), std::move(call))),
                  Normalised(oracle.at(f.name)));
    }
}

// A string passed where a real is declared arrives as its payload's bits; a
// real where a string is declared as a null pointer, a pointer value as its
// pointer; a null string result reads as "".
TEST_F(ExtensionDll, ValuesOfTheOtherKindArriveAsTheirPayload) {
    const double bits = Define("payload_bits", "1");
    RValue text = Str("hello");
    RValue r = CallExternal(bits, {RValue(text)});
    uint64_t got = 0;
    std::memcpy(&got, &r.val, sizeof got);
    EXPECT_EQ(got, reinterpret_cast<uint64_t>(text.pString));
    r.Free();
    text.Free();

    const double isNull = Define("is_null", "2");
    EXPECT_EQ(CallReal("external_call", {Real(isNull), Real(12.5)}), 1.0);
    EXPECT_EQ(CallReal("external_call", {Real(isNull), Str("four")}), 104.0);
    static const char kBytes[] = "seven!!";
    EXPECT_EQ(CallReal("external_call", {Real(isNull), Ptr(reinterpret_cast<int64_t>(kBytes))}), 107.0);
    EXPECT_EQ(CallReal("external_call", {Real(isNull), fntest::Int32(3)}), 1.0);

    const double nullText = Define("null_text", "", true);
    EXPECT_EQ(CallText("external_call", {Real(nullText)}), "");
}

TEST_F(ExtensionDll, ExternalDefineRefusesWhatCannotBeCalled) {
    struct Refused {
        std::vector<RValue> args;
        const char* message;
    };
    std::vector<RValue> seventeen = fntest::Steal({Str("testext.so"), Str("reals_16_r"), Real(0), Real(0), Real(17)});
    for (int i = 0; i < 17; ++i) seventeen.push_back(Real(0));
    Refused kRefused[] = {
        {fntest::Steal({Str("testext.so"), Str("reals_5_r"), Real(0), Real(0), Real(5), Real(0), Real(0), Real(1),
                        Real(0), Real(0)}),
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {std::move(seventeen), "DLL functions can have at most 16 arguments"},
        {fntest::Steal({Str("testext.so"), Str("add2"), Real(0), Real(0), Real(3), Real(0), Real(0)}),
         "Wrong number of arguments to external_define()"},
        {fntest::Steal({Str("testext.so"), Str("no_such_entry"), Real(0), Real(0), Real(1), Real(0)}),
         "Error defining an external function."},
    };
    for (Refused& r : kRefused) {
        SCOPED_TRACE(r.message);
        output_.Take();
        EXPECT_EQ(CallReal("external_define", std::move(r.args)), -1.0);
        EXPECT_NE(output_.Take().find(r.message), std::string::npos);
    }
    // The fixed forms refuse a string among more than four through the layer.
    EXPECT_EQ(CallReal("external_define5", {Str("testext.so"), Str("no_such_entry"), Real(0)}), -1.0);
    EXPECT_NE(output_.Take().find("Error defining an external function."), std::string::npos);
}

// "both" is exported only as "_both@12": found under the decorated name of
// one real and one string (8 + 4 bytes), bound as stdcall, and called alike.
TEST_F(ExtensionDll, ADecoratedNameBindsAsStdcall) {
    const double both = Define("both", "12");
    ASSERT_GE(both, 0);
    EXPECT_TRUE(DLL_IsStdcall(static_cast<int32_t>(both)));
    EXPECT_EQ(CallReal("external_call", {Real(both), Real(1.5), Str("AB")}), 3.5);
    const double add = Define("add2", "11");
    EXPECT_FALSE(DLL_IsStdcall(static_cast<int32_t>(add)));
    // Two reals would be "_both@16", which the library does not export.
    EXPECT_EQ(Define("both", "11"), -1.0);
}

TEST_F(ExtensionDll, AWrongArgumentCountGivesZeroWithoutACall) {
    const double counted = Define("counted", "1");
    const double count = Define("call_count", "");
    EXPECT_EQ(CallReal("external_call", {Real(counted)}), 0.0);
    EXPECT_EQ(CallReal("external_call", {Real(counted), Real(4), Real(5)}), 0.0);
    EXPECT_EQ(CallReal("external_call2", {Real(counted), Real(4), Real(5)}), 0.0);
    EXPECT_EQ(CallReal("external_call", {Real(count)}), 0.0);
    EXPECT_EQ(CallReal("external_call", {Real(counted), Real(9)}), 9.0);
    EXPECT_EQ(CallReal("external_call", {Real(count)}), 1.0);
    // An id that names no record, and the id rounded to the nearest.
    EXPECT_EQ(CallReal("external_call", {Real(4000), Real(9)}), 0.0);
    EXPECT_EQ(CallReal("external_call", {Real(counted + 0.4), Real(2)}), 2.0);
}

// Two functions of one library share its module: freeing it unloads it once
// and unbinds both; defining again loads it again. ".dll" in any case names
// the ".so".
TEST_F(ExtensionDll, TwoFunctionsShareOneModuleThatFreeUnloadsOnce) {
    const double add = Define("testext.DLL", "add2", "11", false);
    const double twice = Define("testext.so", "twice", "1", false);
    EXPECT_EQ(folders_.Log(), "load\n");
    EXPECT_EQ(CallReal("external_call", {Real(add), Real(2), Real(3)}), 5.0);
    EXPECT_EQ(CallReal("external_call", {Real(twice), Real(4)}), 8.0);
    Call("external_free", {Str("testext.dll")}).Free();
    EXPECT_EQ(folders_.Log(), "load\nunload\n");
    EXPECT_EQ(CallReal("external_call", {Real(add), Real(2), Real(3)}), 0.0);
    EXPECT_EQ(CallReal("external_call", {Real(twice), Real(4)}), 0.0);
    Call("external_free", {Str("testext.so")}).Free();  // nothing left to free
    EXPECT_EQ(folders_.Log(), "load\nunload\n");
    const double again = Define("testext.so", "add2", "11", false);
    EXPECT_EQ(folders_.Log(), "load\nunload\nload\n");
    EXPECT_EQ(CallReal("external_call", {Real(again), Real(2), Real(3)}), 5.0);
    EXPECT_EQ(CallReal("external_call", {Real(add), Real(2), Real(3)}), 0.0);
}

// RegisterCallbacks runs when it is defined; the map its callbacks post is
// the async_load of the next frame's asynchronous event.
TEST_F(ExtensionDll, RegisterCallbacksPostsAMapTheNextFrameSees) {
    ASSERT_GE(Define("RegisterCallbacks", ""), 0);
    EXPECT_EQ(folders_.Log(), "load\nregistered\n");
    const double post = Define("post_event", "1");
    const double map = CallReal("external_call", {Real(post), Real(70)});
    ASSERT_GE(map, 0);
    EXPECT_TRUE(Seen().empty());
    world_.Frames(1);
    ASSERT_EQ(Seen().size(), 1u);
    const std::map<std::string, std::string> want = {
        {"source", "testext"}, {"value", "42"}, {"extra", "7.5"}, {"word", "hello"}};
    EXPECT_EQ(Seen()[0], want);
    // The map went with the event.
    EXPECT_EQ(DsMap_Get(static_cast<int32_t>(map)), nullptr);
}

// Only the game folder and the program's folder, canonical and not left
// through ".." or a link: each refusal is -1 with the load line.
TEST_F(ExtensionDll, ALibraryLoadsOnlyFromTheGameFolder) {
    const std::string lib = exttest::TestExtPath();
    const std::string save = GetSavePrePend();
    ASSERT_FALSE(save.empty());
    exttest::Folders::Copy(lib, save + "saved.so");
    exttest::Folders::Copy(lib, folders_.Other("work.so"));
    exttest::Folders::Copy(lib, folders_.Game("sub/inner.so"));
    ASSERT_EQ(symlink(folders_.Other("work.so").c_str(), folders_.Game("link.so").c_str()), 0);
    exttest::WriteFile(folders_.Game("broken.so"), {'n', 'o', 't', ' ', 'e', 'l', 'f'});
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(folders_.Other().c_str()), 0);
    struct Case {
        std::string path;
        int code;  // 0: loads
    };
    const Case kCases[] = {
        {"saved.so", 126},
        {"work.so", 126},
        {"../other/work.so", 126},
        {folders_.Other("work.so"), 126},
        {"link.so", 126},
        {"broken.so", 193},
        {"", 126},
        {folders_.Game("testext.so"), 0},
        {"sub/inner.so", 0},
        {"sub/../testext.so", 0},
        {"sub\\inner.so", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        output_.Take();
        miniworld::g_Log.clear();
        const double id = Define(c.path, "add2", "11", false);
        const std::string out = output_.Take();
        if (c.code == 0) {
            EXPECT_GE(id, 0) << out;
            EXPECT_EQ(CallReal("external_call", {Real(id), Real(1), Real(2)}), 3.0);
        } else {
            EXPECT_EQ(id, -1.0);
            EXPECT_NE(out.find(kLoadLine + std::to_string(c.code) + "\n"), std::string::npos) << out;
        }
    }
    // dlopen's reason for the file that does not load is on the debug console.
    Define("broken.so", "add2", "11", false);
    EXPECT_NE(miniworld::g_Log.find("broken.so: "), std::string::npos) << miniworld::g_Log;
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
