// The interpreter over byte code written by the asset writer's assembler and loaded through the program's
// start-up: calls and returns, arguments, with-blocks, branches and stack growth; the value-stack and variable
// instructions with their error texts; the array-index check; the error report of a run-time error.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ByteCodeSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"

using assetwriter::AssetWriter;
using bytecode::ByteCodeTest;

namespace {

// Messages the error report handler received, oldest first. SetUp empties it, and tests that check
// several runs clear it between them so each run's errors stand alone.
std::vector<std::string> g_Errors;
void CollectError(const char* text) { g_Errors.emplace_back(text); }

// What the probe built-in saw at each call.
struct ProbeCall {
    // -1 stands for a null instance, so a body run without self or other can be told from one with
    // them.
    int32_t self = -1, other = -1;
    int32_t argumentCount = 0;
    std::vector<double> arguments;   // the built-in's own arguments
    std::vector<double> scriptArgs;  // argument0 ... of the running byte-code script
    int64_t scriptArgsFromEnd = 0;   // VM_Arguments as bytes back from the stack block's end
    int32_t stackSize = 0;
};
std::vector<ProbeCall> g_Probes;
// Replaces show_debug_message once Start has run, so byte code can show its state at a chosen
// point by calling it. A non-real argument is stored as NAN, which is unequal even to itself, so
// an exact comparison of the vectors fails on it.
void Probe(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args) {
    ProbeCall call;
    call.self = self != nullptr ? self->id : -1;
    call.other = other != nullptr ? other->id : -1;
    call.argumentCount = VM_ArgumentCount;
    for (int32_t i = 0; i < argc; ++i) call.arguments.push_back(args[i].Kind() == KIND_REAL ? args[i].val : NAN);
    // Reads the running script's arguments through the interpreter's own globals, not through
    // args. This is what shows whether VM_Arguments still points at the right slots after calls
    // and stack growth.
    for (int32_t i = 0; i < VM_ArgumentCount; ++i)
        call.scriptArgs.push_back(VM_Arguments[i].Kind() == KIND_REAL ? VM_Arguments[i].val : NAN);
    // Without a current frame there is no stack block to measure, and the two stack fields keep
    // their 0.
    if (VM_CurrentFrame != nullptr) {
        // One past the block's last byte. The distance back from here stays comparable when the
        // block is reallocated, which a raw pointer would not.
        const uint8_t* end = VM_CurrentFrame->stackBlock + VM_CurrentFrame->stackSize;
        call.scriptArgsFromEnd = end - reinterpret_cast<const uint8_t*>(VM_Arguments);
        call.stackSize = VM_CurrentFrame->stackSize;
    }
    g_Probes.push_back(call);
    // The result slot is released before its kind and value are overwritten, so whatever it held
    // is not lost.
    result.Free();
    result.kind = KIND_REAL;
    // The call is already recorded here, so the first call gives 1, the second 2 and so on.
    result.val = static_cast<double>(g_Probes.size());
}

// A game of byte code only: objects obj_five (5 instances), obj_none (none), obj_two (2 instances) and
// obj_parent (its child obj_child has 1 instance), the scripts of `scripts` and the code bodies of `bodies`
// (each is run by the tests by its code index).
struct Body {
    // Becomes the code entry's name, which the interpreter repeats in several of the error texts
    // and in the trace.
    std::string name;
    std::string text;
    // Left empty, Start does not touch the entry's source and the writer's default stands.
    std::string source = "";
};

// Fixture for running single code bodies inside a started game. Start has to come first: it sets
// firstBody_ and fills instances_, and Run turns a body number into a code index with firstBody_.
// The code objects made by Run stay alive until TearDown.
class VMRunTest : public ByteCodeTest {
  protected:
    void SetUp() override {
        ByteCodeTest::SetUp();
        g_Errors.clear();
        g_Probes.clear();
        ZZError_SetReportHandler(CollectError);
    }
    // The code objects go before the base fixture shuts the world down. The report handler and the
    // muted flag are process-wide, so both are reset here; the test of muted errors relies on this
    // and does not clear the flag itself.
    void TearDown() override {
        for (CCode* c : codes_) delete c;
        codes_.clear();
        ByteCodeTest::TearDown();
        ZZError_SetReportHandler(nullptr);
        g_ZZErrorMuted = false;
    }

    // Starts the game; code index i of bodies is i (the scripts' entries come first, in their order).
    void Start(const std::vector<Body>& scripts, const std::vector<Body>& bodies) {
        AssetWriter w;
        // The order matters: g1 takes slot 0 of the global object and g2 slot 1, and one test
        // reads slots[1] directly.
        w.byteCode().globals = {"g1", "g2"};
        w.byteCode().instances = {"hp"};
        int32_t index = 0;
        // Scripts first, bodies after them. With one script and three bodies the script has code
        // index 0 and the bodies 1 to 3, and firstBody_ is 1.
        std::vector<Body> all = scripts;
        all.insert(all.end(), bodies.begin(), bodies.end());
        for (const Body& s : scripts) w.AddScript({.name = s.name, .codeIndex = index++});
        // The order of the AddObject calls fixes the object indices that the byte code uses as
        // plain numbers: obj_five 0, obj_none 1, obj_two 2, obj_parent 3, obj_child 4.
        const int32_t five = w.AddObject({.name = "obj_five"});
        w.AddObject({.name = "obj_none"});
        const int32_t two = w.AddObject({.name = "obj_two"});
        const int32_t parent = w.AddObject({.name = "obj_parent"});
        const int32_t child = w.AddObject({.name = "obj_child", .parent = parent});
        assetwriter::Room room = miniworld::EmptyRoom();
        // Instances are placed in the order five, two, child, which gives instances_ its layout:
        // elements 0 to 4, then 5 and 6, then 7.
        for (int i = 0; i < 5; ++i) room.instances.push_back({.x = 10 * i, .y = 0, .object = five});
        for (int i = 0; i < 2; ++i) room.instances.push_back({.x = 10 * i, .y = 50, .object = two});
        room.instances.push_back({.x = 0, .y = 90, .object = child});
        w.AddRoom(room);
        for (const Body& b : all) {
            assetwriter::CodeEntry e{.name = b.name, .text = b.text};
            if (!b.source.empty()) e.source = b.source;
            w.AddCode(e);
        }
        // The link data lists the code indices of scripts and bodies alike, 0 up to the last.
        for (int32_t i = 0; i < static_cast<int32_t>(all.size()); ++i) miniworld::g_Link.byteCode.push_back(i);
        firstBody_ = static_cast<int32_t>(scripts.size());
        miniworld::g_Link.globalCount = 2;  // the global object gets its slot array, as a byte-code game's does
        ASSERT_TRUE(world_.Start(w.Build())) << miniworld::g_Log;
        Code_Function_Replace("show_debug_message", Probe);
        // The probe takes any number of arguments (the interpreter holds a call to the count a built-in was
        // registered with).
        int32_t probe = -1;
        ASSERT_TRUE(Code_Function_Find("show_debug_message", &probe));
        g_BuiltinFunctions[probe].argCount = -1;
        // Walking the ids upward leaves instances_ sorted by ascending id. The visit-order tests
        // depend on that. The check for 8 below is 5 + 2 + 1.
        for (int32_t id = INSTANCE_ID_BASE; id < INSTANCE_ID_BASE + 100; ++id) {
            if (CInstance* p = Instance_Find(id)) instances_.push_back(p);
        }
        ASSERT_EQ(instances_.size(), 8u);
    }
    // Runs body n (counted from the first non-script body) with self and other.
    RValue Run(int32_t n, CInstance* self = nullptr, CInstance* other = nullptr, std::vector<RValue> args = {}) {
        // Makes a new code object for the body and executes it once. Run owns the arguments: it
        // frees them after the execution, so a caller must not free the elements it handed over.
        // The caller frees the returned value if it may hold a string.
        CCode* code = Code_NewByteCodeObject(firstBody_ + n);
        EXPECT_NE(code, nullptr);
        codes_.push_back(code);
        RValue result;
        // The result starts out unset, so a test can tell a run that returned nothing from one
        // that returned real 0 or undefined.
        result.kind = KIND_UNSET;
        VM_Execute(code, self, other, &result, nullptr, static_cast<int32_t>(args.size()), args.data());
        for (RValue& a : args) a.Free();
        return result;
    }
    static RValue Real(double d) {
        RValue v;
        v.kind = KIND_REAL;
        v.val = d;
        return v;
    }
    // Adds a line break after each message. A message that ends in a line break of its own
    // therefore shows up with two.
    std::string Errors() const {
        std::string all;
        for (const std::string& e : g_Errors) all += e + "\n";
        return all;
    }

    std::vector<CInstance*> instances_;  // obj_five's five, obj_two's two, obj_child's one
    std::vector<CCode*> codes_;
    int32_t firstBody_ = 0;
};

// ---------------------------------------------------------------------------- calls and returns

TEST_F(VMRunTest, ArgumentsLieAtTheBlocksEndAndTheCallersCountComesBack) {
    // The body calls the probe, drops its result and returns argument_count, so the count is
    // checked both from inside a built-in and from byte code.
    Start({}, {{"args", "call.i show_debug_message 0\npopz.v\npush.b.v builtin.argument_count\nret.v"}});
    // 7 is a marker no argument list here has the length of. Finding it again after a run with
    // three arguments shows that the caller's count was put back and not merely cleared.
    VM_ArgumentCount = 7;
    RValue* outerArgs = VM_Arguments;
    const RValue r = Run(0, nullptr, nullptr, {Real(1), Real(2), Real(3)});
    EXPECT_EQ(VM_ArgumentCount, 7);
    EXPECT_EQ(VM_Arguments, outerArgs);
    // Takes the marker away, so the process-wide count does not carry 7 into later tests.
    VM_ArgumentCount = 0;
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_EQ(g_Probes[0].argumentCount, 3);
    // A value takes 16 bytes, so three arguments fill 48. They start 64 bytes before the end and
    // stop 16 bytes short of it.
    EXPECT_EQ(g_Probes[0].scriptArgsFromEnd, 64);  // end-64 .. end-16
    EXPECT_EQ(g_Probes[0].scriptArgs, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 3);
    EXPECT_EQ(Errors(), "");
}

TEST_F(VMRunTest, ReturnsOfEachKind) {
    Start({{"scr_off_end", "push.d 4\npush.d 5"},
           {"scr_undefined", "ret.e"},
           {"scr_value", "push.b.v builtin.argument1\nret.v"},
           {"scr_exit", "push.d 9\nexit.i"}},
          {{"off_end", "push.d 2\ncall.i scr_off_end 0\nret.v"},
           {"undefined", "call.i scr_undefined 0\nret.v"},
           {"value", "push.d 8\npush.i.e 3\npush.d 1\npush.d 1\ncall.i scr_value 2\nret.v"},
           {"depth0", "push.d 6\nret.d\npush.d 7"},
           {"exit", "call.i scr_exit 0\nret.v"}});
    // The caller has a raw 2 on its stack before the call, and the script leaves 4 and 5 behind
    // when it runs off its end. None of the three may come back as the result.
    RValue r = Run(0);
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 0);  // running off a called script's end gives real 0 in place of its arguments
    EXPECT_EQ(Run(1).Kind(), KIND_UNDEFINED);
    EXPECT_EQ(Errors(), "");
}

// Callable id 499999 (script_execute of byte code; the FUNC pass gives the name the built-in in this compiled
// build) calls the script that argument 0 names with the other arguments.
TEST_F(VMRunTest, ScriptExecuteAndArgumentsOfACall) {
    // scr_two is the first script and so has index 0, which is the number the first body passes as
    // argument 0. The low half of the raw call word, 3 here, matches the three values pushed for
    // it.
    Start({{"scr_two", "call.i show_debug_message 0\npopz.v\npush.b.v builtin.argument1\nret.v"}},
          {{"by_index",
            "push.b.v builtin.argument2\npush.b.v builtin.argument1\npush.b.v builtin.argument0\n"
            ".word 0xD9020003 499999\nret.v"},
           {"direct", "push.b.v builtin.argument1\npush.b.v builtin.argument0\ncall.i scr_two 2\nret.v"}});
    // argument 0 on top: the pushes go last argument first.
    RValue r = Run(0, nullptr, nullptr, {Real(0), Real(11), Real(22)});
    // Argument 0 was the script's index and is taken off, so 11 and 22 become the script's
    // argument0 and argument1. The script returns argument1, which is 22.
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_EQ(g_Probes[0].scriptArgs, (std::vector<double>{11, 22}));
    EXPECT_EQ(r.val, 22);
    // The direct call has no index to remove: 6 is pushed first and 5 last, so 5 is argument0 and
    // 6 is argument1.
    r = Run(1, nullptr, nullptr, {Real(5), Real(6)});
    EXPECT_EQ(r.val, 6);
    EXPECT_EQ(Errors(), "");
}

TEST_F(VMRunTest, AMissingScriptReportsAndLeavesRealZero) {
    // This game has no scripts, so index 42 names none. The raw double pushed first lies below the
    // two arguments of the call, and the value that ret.v takes must be the real 0 left in place
    // of those arguments.
    Start({}, {{"missing",
                "push.d 1\npush.b.v builtin.argument0\npush.b.v builtin.argument0\n"
                ".word 0xD9020002 499999\nret.v"}});
    const RValue r = Run(0, nullptr, nullptr, {Real(42)});
    // The message ends in a line break itself and Errors() adds the second one.
    EXPECT_EQ(Errors(), "call to non-existent script\n\n");
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 0);
}

TEST_F(VMRunTest, ARecursionGrowsTheStackWithArgumentsAndRecordsIntact) {
    // scr_sum(n) = n + scr_sum(n - 1), scr_sum(0) calls the probe and gives 0.
    Start({{"scr_sum", R"(push.b.v builtin.argument0
push.d 0
set.d.v 6
bf @bottom
push.b.v builtin.argument0
push.b.v builtin.argument0
push.d 1
sub.d.v
call.i scr_sum 1
add.v.v
ret.v
bottom:
push.b.v builtin.argument0
call.i show_debug_message 1
popz.v
push.b.v builtin.argument0
ret.v)"}},
          {{"start", "push.b.v builtin.argument0\ncall.i scr_sum 1\nret.v"}});
    // 401 calls of scr_sum are nested at the deepest point, for n from 400 down to 0. Each call
    // but the last keeps its own n on the value stack while the inner one runs, so a value damaged
    // when the stack grows would change the sum, 80200.
    const RValue r = Run(0, nullptr, nullptr, {Real(400)});
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(r.val, 400.0 * 401 / 2);
    // The probe sits behind the branch for n = 0, so it runs once, at the greatest depth, when the
    // stack block is largest.
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_GT(g_Probes[0].stackSize, 16384);  // the block moved
    EXPECT_EQ(g_Probes[0].argumentCount, 1);
    // Read through VM_Arguments after the growth: a pointer still aimed at the old block would not
    // give the innermost call's single 0.
    EXPECT_EQ(g_Probes[0].scriptArgs, std::vector<double>{0});
    EXPECT_EQ(g_Probes[0].arguments, std::vector<double>{0});
}

// With errors muted, a run-time error sets g_ExecutionError and ends the whole run, the calling
// body included. The test then counts what the abandoned calls held: string references, locals
// objects and the current frame.
TEST_F(VMRunTest, MutedErrorsEndTheRunAndReleaseTheNestedCalls) {
    Start({{"scr_fail", "pushv.v -14\npopz.v\npush.d 5\nret.d"}},
          {{"outer", "push.s \"kept\"\nconv.s.v\ncall.i scr_fail 1\ncall.i show_debug_message 1\nret.v"},
           {"outer2", "push.b.v builtin.argument0\ncall.i scr_fail 1\ncall.i show_debug_message 1\nret.v"}});
    g_ZZErrorMuted = true;
    g_ExecutionError = false;
    // Baseline for the pool: the body and the script it calls use one locals object each, hence
    // the + 2 at the end.
    const int32_t pooled = ObjectPool_Count();
    RValue text;
    ZZCreateString(&text, "held by the argument");
    RefCountedString* record = text.pString;
    // The test's own reference keeps the string record alive after the argument and text are
    // freed, so its count can still be read.
    record->IncRef();
    std::vector<RValue> args(1);
    args[0] = text;  // an initializer list would keep a copy of its own
    // Counted after the copy into args and before the run. Moving the vector into Run hands over
    // its elements without copying them, so no further reference appears on the way.
    const int32_t before = record->refCount;
    const RValue r = Run(1, instances_[0], instances_[0], std::move(args));
    text.Free();
    EXPECT_TRUE(g_ExecutionError);
    EXPECT_TRUE(g_Probes.empty());  // nothing ran after the error
    EXPECT_EQ(r.Kind(), KIND_UNSET);
    // Run frees the vector's element and text.Free() gives up another reference, which makes the
    // difference of 2. A larger count would mean that the ended calls kept a copy.
    EXPECT_EQ(record->refCount, before - 2);  // the run's copies were released, the argument and text freed
    RefCountedString::Release(record);
    EXPECT_EQ(ObjectPool_Count(), pooled + 2);  // both locals objects went back to the pool
    // The frames of both calls were unwound although neither reached its return.
    EXPECT_EQ(VM_CurrentFrame, nullptr);
}

// ------------------------------------------------------------------------------- with-blocks

TEST_F(VMRunTest, WithBlocksVisitTheirTargetsInTheBridgesOrder) {
    // The first probe call lies inside the block and the second after it. A target without
    // instances goes from pushenv to the label end and skips the body, so the last probe record is
    // the one made after the block.
    const char* body = R"(push.i.e %d
pushenv @end
body:
call.i show_debug_message 0
popz.v
end:
popenv @body
call.i show_debug_message 0
popz.v
exit.i)";
    std::vector<Body> bodies;
    // The final 3 is obj_parent, which has no instance of its own in the room, just the one of its
    // child obj_child.
    const int32_t targets[] = {1, 2, 0, -1, -2, -3, -4, 3};  // obj_none, obj_two, obj_five, self, other, all, noone
    for (int32_t t : targets) {
        char text[512];
        std::snprintf(text, sizeof text, body, t);
        bodies.push_back({"with" + std::to_string(t), text});
    }
    Start({}, bodies);
    auto ids = [](size_t from, size_t to) {
        std::vector<int32_t> out;
        for (size_t i = from; i < to; ++i) out.push_back(g_Probes[i].self);
        return out;
    };
    // Self and other are different instances of different objects, so a mix-up of the two after
    // the block would show.
    CInstance* self = instances_[5];
    CInstance* other = instances_[7];
    for (size_t i = 0; i < std::size(targets); ++i) {
        SCOPED_TRACE(targets[i]);
        g_Probes.clear();
        Run(static_cast<int32_t>(i), self, other);
        // The bridge's own visit order for the same target is the reference.
        std::vector<int32_t> expected;
        // Copies, because the bridge functions take the addresses of the pointers and change them,
        // while the checks below still need the originals.
        CInstance* s = self;
        CInstance* o = other;
        WithIterator it;
        // A count of 0 means there is nothing to visit, so the loop is entered for a positive
        // count and expected stays empty otherwise. Within the block other must be the instance
        // that was self outside.
        if (ZZWithBegin(&it, &s, &o, targets[i]) > 0) {
            do {
                expected.push_back(s->id);
                EXPECT_EQ(o, self);
            } while (ZZWithNext(&it, &s));
        }
        ZZWithEnd(&it, &s, &o);
        // One record for each visited instance, plus the one from the call behind the block.
        ASSERT_EQ(g_Probes.size(), expected.size() + 1);
        EXPECT_EQ(ids(0, expected.size()), expected);
        // The interpreter has to set other the way the bridge does: to the self from outside the
        // block.
        for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(g_Probes[k].other, self->id);
        // After the block self and other are what they were.
        EXPECT_EQ(g_Probes.back().self, self->id);
        EXPECT_EQ(g_Probes.back().other, other->id);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(VMRunTest, WithBlocksOverNoInstancesTwoAndFive) {
    // Unlike the body of the test before, this one has no probe call after the block, so the
    // number of records is the number of visits.
    const char* body =
        "push.i.e %d\npushenv @end\nbody:\ncall.i show_debug_message 0\npopz.v\nend:\npopenv @body\nexit.i";
    std::vector<Body> bodies;
    // The body numbers follow this list and not the object indices: body 0 is obj_none, body 1
    // obj_two, body 2 obj_five.
    for (int32_t t : {1, 2, 0}) {
        char text[256];
        std::snprintf(text, sizeof text, body, t);
        bodies.push_back({"w" + std::to_string(t), text});
    }
    Start({}, bodies);
    Run(0, instances_[7], instances_[6]);
    EXPECT_TRUE(g_Probes.empty());
    Run(1, instances_[7], instances_[6]);
    ASSERT_EQ(g_Probes.size(), 2u);
    // Two: the room's first obj_two runs first, the pending one second.
    EXPECT_EQ(g_Probes[0].self, instances_[6]->id);
    EXPECT_EQ(g_Probes[1].self, instances_[5]->id);
    g_Probes.clear();
    Run(2, instances_[7], instances_[6]);
    ASSERT_EQ(g_Probes.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_Probes[i].self, instances_[4 - i]->id) << i;
}

TEST_F(VMRunTest, WithErrorsAndDamagedBlocks) {
    // Four bodies that each report one error: two targets that a with-block refuses, a popenv that
    // finds raw doubles where its record should lie, and a branch out of the code.
    Start({}, {{"global", "push.i.e -5\npushenv @end\nbody:\nend:\npopenv @body\npush.d 1\nret.d"},
               {"local", "push.i.e -7\npushenv @end\nbody:\nend:\npopenv @body\nexit.i"},
               {"stray", "push.d 1\npush.d 2\npopenv 0\nexit.i"},
               {"branch", "b 100\nexit.i"}});
    Run(0, instances_[0], instances_[0]);
    Run(1, instances_[0], instances_[0]);
    Run(2, instances_[0], instances_[0]);
    Run(3, instances_[0], instances_[0]);
    // Exactly one message per run: an error must not set off a second one further down the same
    // body.
    ASSERT_EQ(g_Errors.size(), 4u) << Errors();
    EXPECT_EQ(g_Errors[0], "Cannot use global in with statement");
    EXPECT_EQ(g_Errors[1], "Cannot use local in with statement");
    EXPECT_EQ(g_Errors[2], "DoPopEnv :: popenv without its pushenv in stray");
    // Branch offsets count 4-byte words from the branch itself: 100 words from byte 0 is byte 400,
    // while the body is two words long.
    EXPECT_EQ(g_Errors[3], "Branch target 400 lies outside the code (8 bytes) of branch");
}

// ---------------------------------------------------------------------------------- branches

TEST_F(VMRunTest, EveryFourThousandNinetySixthBranchPumpsMessages) {
    // The body counts global.g1 up to argument0 with a single bt per round, so an argument of 5000
    // gives 5000 branches.
    Start({}, {{"loop",
                "push.d 0\npop.v.d global.g1\nloop:\npush.g.v global.g1\npush.d 1\nadd.d.v\n"
                "pop.v.v global.g1\npush.g.v global.g1\npush.b.v builtin.argument0\nset.v.v 1\nbt @loop\nexit.i"}});
    // Both counters run on for the life of the process, so the test works with differences from
    // these starting values.
    const uint64_t branches = VM_BranchCount, pumps = VM_PumpCount;
    Run(0, nullptr, nullptr, {Real(5000)});
    EXPECT_EQ(VM_BranchCount - branches, 5000u);
    Run(0, nullptr, nullptr, {Real(4000)});
    EXPECT_EQ(VM_BranchCount - branches, 9000u);
    // Counted across runs: one pump per 4096th branch since the counter started.
    EXPECT_EQ(VM_PumpCount - pumps, (VM_BranchCount >> 12) - (branches >> 12));
    // The two runs add 9000 branches, and 9000 >> 12 is 2. The total has to lie between 8192 and
    // 12287, so this holds as long as at most 3287 branches were counted before this test in the
    // same process.
    EXPECT_EQ(VM_BranchCount >> 12, 2u);
    EXPECT_EQ(Errors(), "");
}

// ------------------------------------------------------------- value-stack and variable instructions

struct VariableCase {
    const char* what;
    // Assembled as a code body of its own, with what as its name.
    const char* text;
    // A text given here must appear in the reported errors, ended by a line break; an empty one
    // demands that nothing was reported.
    const char* error;  // a run-time error the run reports ("" for none)
    uint32_t kind;      // the kind of the value the body returns; KIND_UNSET: none
    double value;       // its real (NAN: not checked)
};

TEST_F(VMRunTest, ValueStackAndVariableInstructions) {
    // The cases share one game and run in this order, and the globals carry over. The third case
    // leaves 2.5 in g1, which the pop into all reads back; dup 1 leaves 4 in g1 and 3 in g2, and
    // the popz case returns that 3; the break case leaves 5 for the two after it. Moving, adding
    // or removing a case can therefore change what later ones expect.
    const VariableCase cases[] = {
        {"pushv of the unset scope", "pushv.v -14\nret.v",
         "Variable <unknown_object>.<unknown built-in variable>(-1, -2147483648) not set before reading it.",
         KIND_UNSET, NAN},
        {"an object without instances", "push.v 1.hp\nret.v",
         "Unable to find any instance for object index '1' name 'obj_none'", KIND_UNSET, NAN},
        // Its pop is assembled as pop.v.d and turned into the pop.i form after loading (below).
        {"pop.i.d into global", "push.d 2.5\npop.v.d global.g1\npush.g.v global.g1\nret.v", "", KIND_REAL, 2.5},
        {"pop.v.i takes the reference first", "push.i.e 9\npush.i.e -1\npop.v.i stack.hp\npush.v self.hp\nret.v", "",
         KIND_REAL, 9},
        {"pop into all", "push.d 1\npop.v.d all.hp\npush.g.v global.g1\nret.v",
         "Pop :: Execution Error - Variable references invalid object (-3).hp", KIND_REAL, 2.5},
        {"delete of an undefined local", "call.i scr_undefined 0\npop.v.v local.t\npop.v.t8 local.t\nret.v", "",
         KIND_BOOL, 1},
        {"delete of a set local", "push.d 1\npop.v.d local.t\npop.v.t8 local.t\nret.v", "", KIND_BOOL, 0},
        {"delete through a scope without a delete form", "pop.v.t8 global.g1\nret.v", "", KIND_BOOL, 0},
        {"pop.e with d = 16 swaps two values",
         "push.d 7\npop.v.d global.g2\npush.g.v global.g1\npush.g.v global.g2\n"
         "popv.e.v 4\nret.v",
         "", KIND_REAL, 2.5},
        {"pop.e then moves the top by its second byte",
         "push.g.v global.g1\npush.g.v global.g2\npopv.e.v 0x0404\nret.v", "", KIND_REAL, 7},
        {"dup 1 of int32",
         "push.i.e 3\npush.i.e 4\ndup.i 1\npop.v.i global.g1\npop.v.i global.g2\npopz.i\npopz.i\n"
         "push.g.v global.g1\npush.g.v global.g2\nsub.v.v\nret.v",
         "", KIND_REAL, 1},
        {"dup 0x8003 of int32",
         "push.i.e 10\npush.i.e 11\npush.i.e 12\npush.i.e 13\ndup.i 0x8003\npop.v.i global.g1\n"
         "popz.i\npopz.i\npopz.i\npopz.i\npush.g.v global.g1\nret.v",
         "", KIND_REAL, 10},
        {"dup of a value copies its references",
         "push.s \"abc\"\npop.v.s global.g1\npush.g.v global.g1\ndup.v 0\n"
         "popz.v\nret.v",
         "", KIND_STRING, NAN},
        {"popz of an unset value", "pushv.v -14\npopz.v\npush.g.v global.g2\nret.v",
         "DoPopNull : Could not find variable", KIND_REAL, 3},
        {"the array-index check: -1", "push.i.e -1\nbreak 0xFFFF\npop.v.i global.g1\npush.g.v global.g1\nret.v",
         "Array index must be +'ve", KIND_REAL, -1},
        {"the array-index check: 32000", "push.i.e 32000\nbreak 0xFFFF\npop.v.i global.g1\npush.g.v global.g1\nret.v",
         "Array index must be < 32000", KIND_REAL, 32000},
        {"the array-index check: 31999", "push.i.e 31999\nbreak 0xFFFF\npop.v.i global.g1\npush.g.v global.g1\nret.v",
         "", KIND_REAL, 31999},
        {"a break with another immediate does nothing",
         "push.i.e 5\nbreak 7\nbreak 0\npop.v.i global.g1\n"
         "push.g.v global.g1\nret.v",
         "", KIND_REAL, 5},
        {"a malformed pop", "push.d 1\n.word 0x4500FFFB 0 0\npopz.d\npush.g.v global.g1\nret.v",
         "Pop :: Execution Error - Instruction malformed", KIND_REAL, 5},
        {"dup's swap form of int32", "push.i.e 1\npush.i.e 2\ndup.i 0x0111\npush.g.v global.g1\nret.v",
         "Argument type 2 currently unhandled by DoDup swap mode", KIND_REAL, 5},
        {"an instruction that takes more than the stack holds", "popz.v\npush.g.v global.g1\nret.v",
         "DoPopNull :: the instruction takes 16 bytes, 0 lie on the value stack", KIND_UNSET, NAN},
        {"an operator mode of the script object layer", "push.d 1\npush.d 2\nmul.d.d 1\nret.v",
         "DoMul :: mode 1 needs the script object layer", KIND_UNSET, NAN},
        {"a local read before it is set", "push.l.v local.t\nret.v",
         "local variable t(100000, -2147483648) not set "
         "before reading it.",
         KIND_UNSET, NAN},
        {"a push of a string", "push.s \"text\"\npop.v.s global.g1\npush.g.v global.g1\nret.v", "", KIND_STRING, NAN},
    };
    std::vector<Body> bodies;
    // Body i is case i, which the patch and the loop below rely on.
    for (const VariableCase& c : cases) bodies.push_back({c.what, c.text});
    // Comes after the last case, so its body number is the number of cases. The operand 0x270F is
    // 9999, the index named in the error.
    bodies.push_back({"push.b past the count", ".word 0xC3050000 0x0000270F\nret.v"});
    Start({{"scr_undefined", "ret.e"}}, bodies);
    {
        // pop.i.d: type1 int32 (the value first), type2 double.
        const VMCodeEntry* e = VM_GetCodeEntry(firstBody_ + 2);
        // The body begins with push.d 2.5, one instruction word and an 8-byte double, so the pop
        // starts at byte 12. The loaded code is changed in place, hence the cast; it has to happen
        // after Start and before the loop runs the case.
        uint8_t* word = const_cast<uint8_t*>(e->body) + 12;
        // Checks that the word really is the pop before it is overwritten. If the assembler's
        // output changes, the test stops here instead of patching another instruction.
        ASSERT_EQ(bytecode::WordAt(word, 0), 0x4505FFFBu);
        const uint32_t patched = 0x4502FFFBu;
        std::memcpy(word, &patched, 4);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const VariableCase& c = cases[i];
        SCOPED_TRACE(c.what);
        g_Errors.clear();
        RValue r = Run(static_cast<int32_t>(i), instances_[0], instances_[1]);
        if (c.error[0] == 0) {
            EXPECT_EQ(Errors(), "");
        } else {
            // A search and not an exact comparison, since further text may be reported around the
            // expected message.
            EXPECT_NE(Errors().find(std::string(c.error) + "\n"), std::string::npos) << Errors();
        }
        EXPECT_EQ(r.Kind(), c.kind);
        if (!std::isnan(c.value)) {
            EXPECT_EQ(r.val, c.value);
        }
        // Some cases return a string, and the caller has to give up that reference.
        r.Free();
    }
    // Strings pushed by the cases must have released their handles, also in the runs that an error
    // ended early.
    EXPECT_EQ(VM_LiveStringHandles(), 0);
    g_Errors.clear();
    // After the error the read still yields a value, real 0, and ret.v returns it.
    RValue r = Run(static_cast<int32_t>(std::size(cases)));
    EXPECT_EQ(Errors(), "DoPushBuiltin :: variable index is out of range 9999 max is " +
                            std::to_string(Code_Variable_BuiltinNames().count()) + "\n");
    EXPECT_EQ(r.Kind(), KIND_REAL);
    EXPECT_EQ(r.val, 0);
}

// ------------------------------------------------------------------------ what the stack really holds

// Byte code that puts raw bytes where a value, a string or a with-record belongs, or moves bytes across a
// value's edge, ends the run naming the instruction; nothing it made up is released or followed.
TEST_F(VMRunTest, RawBytesAreNeverTakenForAValueAStringOrARecord) {
    // Sizes alone cannot reveal these cases: two doubles take 16 bytes, just as one value does.
    // Branch offsets work the same way: push.d fills bytes 0 to 11, so the b -2 at byte 12 aims at
    // byte 4, inside the operand.
    const struct {
        // Also the name of the code body, which is why some of the error texts end in it.
        const char* what;
        const char* text;
        // An empty text marks a case that is allowed: the run must end without a report.
        const char* error;
    } cases[] = {
        {"two doubles popped as a value", "push.d 1\npush.d 2\npop.v.v global.g1\nexit.i",
         "Pop :: no value lies on the value stack where the instruction takes one"},
        {"an int32 popped as a string", "push.i.e 5\npop.v.s global.g1\nexit.i",
         "Pop :: no string lies on the value stack where the instruction takes one"},
        {"raw arguments of a call", "push.d 1\npush.d 2\ncall.i show_debug_message 1\nexit.i",
         "DoCall :: argument 0 of the call is no value"},
        {"raw operands of an operator", "push.l 3\npush.l 4\npush.l 5\npush.l 6\nadd.v.v\nexit.i",
         "DoAdd :: no value lies on the value stack where the instruction takes one"},
        {"a raw string operand", "push.i.e 2\npush.s \"a\"\nadd.s.s\nexit.i",
         "DoAdd :: no string lies on the value stack where the instruction takes one"},
        {"a copy of raw bytes as a value", "push.d 1\npush.d 2\ndup.v 0\nexit.i",
         "DoDup :: no value lies on the value stack where the instruction copies one"},
        // Over a with-block of its own, a record of the right words: popenv takes only the real one.
        {"a made-up with-record",
         "push.i.e -1\npushenv @end\nbody:\npush.l 0x5749544800000000\npush.l 0x0000000057495448\nend:\n"
         "popenv @body\nexit.i",
         "DoPopEnv :: popenv without its pushenv in a made-up with-record"},
        {"pop.e cutting a value", "push.g.v global.g2\npush.d 1\npopv.e.d 2\nexit.i",
         "Pop :: the values moved would cut through a value"},
        {"a return cutting a value", "call.i scr_half 0\nexit.i", "DoRet :: the returned 8 bytes cut through a value"},
        {"a branch into an operand", "push.d 1\nb -2\nexit.i",
         "Branch target 4 lies inside an instruction of a branch into an operand"},
        {"a branch onto the last word", "b 1\nexit.i", ""},
        {"a raw value dropped and overwritten", "push.g.v global.g2\npopz.d\npopz.d\npush.d 1\npush.d 2\nexit.i", ""},
        {"a dropped value left in the block",
         "push.g.v global.g2\npush.g.v global.g2\npopz.i\npopz.i\npopz.i\npopz.i\nexit.i", ""},
        {"values left on top", "push.g.v global.g2\npush.g.v global.g2\npush.g.v global.g2\nexit.i", ""},
        {"a raw value as the result", "push.d 1\npush.d 2\nexit.i", ""},
        {"a built-in given fewer arguments than it reads", "call.i abs 0\nexit.i",
         "DoCall :: abs takes 1 arguments, the call gives 0"},
    };
    // Body 0 is no case. It puts a string into g2 for the others to push, so case i is body i + 1.
    std::vector<Body> bodies = {{"set g2", "push.s \"held\"\npop.v.s global.g2\nexit.i"}};
    for (const auto& c : cases) bodies.push_back({c.what, c.text});
    // The script pushes a 16-byte value and returns 8 bytes of it, which is the return that cuts
    // through a value.
    Start({{"scr_half", "push.g.v global.g2\nret.d"}}, bodies);
    Run(0);
    ASSERT_EQ(g_pGlobal->slots[1].Kind(), KIND_STRING);
    // Borrowed without a reference of its own, so a count of 1 means exactly the global's. No case
    // writes to g2, so the record stays the same through the loop.
    RefCountedString* held = g_pGlobal->slots[1].pString;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        g_Errors.clear();
        RValue r = Run(static_cast<int32_t>(i + 1), instances_[0], instances_[0]);
        // An exact comparison: one message or none, with nothing reported after it.
        EXPECT_EQ(Errors(), cases[i].error[0] != 0 ? std::string(cases[i].error) + "\n" : "");
        // A raw result is none: only a value the engine made comes back.
        if (std::string(cases[i].what) == "a raw value as the result") {
            EXPECT_EQ(r.Kind(), KIND_UNSET);
        }
        r.Free();
        // Checked after each case, including those that push the string and drop it in pieces,
        // such as four popz.i of 4 bytes. A higher count would be a leaked copy, a lower one a
        // reference released twice.
        EXPECT_EQ(held->refCount, 1) << "the global's text is held by the global alone after the run";
        EXPECT_EQ(VM_LiveStringHandles(), 0);
    }
}

// Branch targets and start offsets are checked against where instructions start, not only against the
// code's length and its words.
TEST_F(VMRunTest, ABranchMustLandWhereAnInstructionStarts) {
    // The offsets worked out: b 2 at byte 0 aims at byte 8, but push.d starts at 4 and its operand
    // at 8. b 4 aims at byte 16, where the second push.d starts. pushenv 2 at byte 4 aims at 12,
    // inside the push.d that starts at 8; its target -4 is noone, so there is no instance to enter
    // the body for.
    Start({}, {{"into the operand of push.d", "b 2\npush.d 1\nexit.i"},
               {"onto the next instruction", "b 4\npush.d 1\npush.d 7\nret.v\nexit.i"},
               {"a with-block past its body", "push.i.e -4\npushenv 2\npush.d 1\nexit.i"}});
    Run(0);
    EXPECT_EQ(Errors(), "Branch target 8 lies inside an instruction of into the operand of push.d\n");
    g_Errors.clear();
    Run(1);
    EXPECT_EQ(Errors(), "");
    g_Errors.clear();
    Run(2);
    EXPECT_EQ(Errors(), "Branch target 12 lies inside an instruction of a with-block past its body\n");
}

// -trace logs each run and each script call on the debug console.
TEST_F(VMRunTest, TheTraceLogsRunsAndScriptCalls) {
    // The option is given on the command line, so the program is booted with it before Start loads
    // the game.
    ASSERT_TRUE(world_.Boot({"quillrun", "-trace"}));
    Start({{"scr_traced", "push.d 1\nret.d"}}, {{"traced body", "call.i scr_traced 0\npopz.d\nexit.i"}});
    // Drops what start-up logged, so the comparison below covers this run alone.
    miniworld::g_Log.clear();
    Run(0);
    // The run is logged under the body's name first, then the call under the script's name.
    EXPECT_EQ(miniworld::g_Log, "script = traced body\nscript call = scr_traced\n");
    EXPECT_EQ(Errors(), "");
}

}  // namespace

namespace {

// ------------------------------------------------------------------------------ the program

class ByteCodeProgram : public ::testing::Test {
  protected:
    // Gives each test a directory of its own. mkdtemp writes the final name over the X characters,
    // so the pattern has to be a writable array and not a pointer to a literal.
    void SetUp() override {
        char pattern[] = "/tmp/quill-vm-program-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // A game whose one instance's create event is text (source: its source text).
    RunResult RunGame(const std::string& codeName, const std::string& text, const std::string& source) {
        // Writes the game to disk and runs the real program on it as a separate process, so exit
        // code, console output and log file are all checked from outside.
        AssetWriter w;
        // Code index 0 is the single entry added below, and the room's one instance of object 0
        // makes its create event run.
        w.AddObject({.name = "obj_main", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
        w.AddRoom({.name = "rm", .instances = {{.object = 0}}});
        w.AddCode({.name = codeName, .text = text, .source = source});
        w.WriteFile(dir_ + "/game.win");
        // The debug file lies beside the game file under the same base name.
        w.WriteDebugFile(dir_ + "/game.zzdebug");
        return RunProgram(QUILLRUN_DATA, "-headless -output " + dir_ + "/out.log -game " + dir_ + "/game.win");
    }
    // Reads the log named by -output, so it makes sense after RunGame has returned. A log that was
    // not written reads as an empty string.
    std::string Output() const {
        std::ifstream in(dir_ + "/out.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_;
};

TEST_F(ByteCodeProgram, AByteCodeGameRunsToItsGameEnd) {
    // The create event asks for the end of the game in its first line. The run must then finish by
    // itself with exit code 0 and no ERROR in its log.
    const RunResult r =
        RunGame("obj_main_Create", ".line 1\ncall.i game_end 0\npopz.v\n.line 2\nexit.i", "game_end();\nexit;\n");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(Output().find("ERROR"), std::string::npos) << Output();
}

TEST_F(ByteCodeProgram, ARunTimeErrorNamesTheCodeAndItsSourceLine) {
    const RunResult r =
        RunGame("qsl_Object_obj_main_Create_3", ".line 1\npush.d 1\npopz.d\n.line 2\npushv.v -14\npopz.v\nexit.i",
                "var a = 1;\nb = undefined_thing;\n");
    // An unhandled run-time error must show in the exit code. The message itself is looked for in
    // the program's console output, the action number and the source line in the log file.
    EXPECT_NE(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("not set before reading it."), std::string::npos) << r.out;
    const std::string out = Output();
    EXPECT_NE(out.find("action number 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" at qsl_Object_obj_main_Create_3 (line 2) - b = undefined_thing;\n"), std::string::npos) << out;
}

}  // namespace
