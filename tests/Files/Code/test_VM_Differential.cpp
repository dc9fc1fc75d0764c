// The interpreter against compiled code: each program of the table is a small game whose code indices hold
// both byte code and a C++ callable doing the same through the call bridge (the variable access of
// Variable_Access, the built-in, script and extension calls, the with-block iterator). The game runs in one
// MiniWorld boot as byte code and in another as C++ callables, and after 10 frames both leave the same state
// hash, user variables in the instances' and the global object's variable lists included. A third boot whose
// callables do nothing shows that the program changes that state at all.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ByteCodeSupport.h"
#include "ExtensionChunk.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Compare.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "support/StateHash.h"

using assetwriter::AssetWriter;

namespace {

// Filled by CollectError and cleared at the start of each boot in Run, so the test must compare it
// right after the Run it asks about.
std::vector<std::string> g_Errors;
// The callable id the loader finds for the inert extension function.
ZZLinkReference g_Inert{"inert", -1};
// No count goes with this list: the null entry marks its end, so a further reference goes before
// it.
ZZLinkReference* g_FunctionRefs[] = {&g_Inert, nullptr};
// Run installs this between Boot and Start, so errors raised while the game loads, in create
// events and in the frames all end up in g_Errors.
void CollectError(const char* text) { g_Errors.emplace_back(text); }

// ------------------------------------------------------------------- compiled code through the bridge

using Native = std::function<void(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args)>;
// The size of both link tables and of g_Natives. Run copies callables into these slots only, so a
// program may have up to 16 codes; Calls, the longest, has 9 (indices 0 to 8).
constexpr int32_t kCodes = 16;
std::vector<Native> g_Natives(kCodes);

// The link table takes plain function pointers, which a capturing lambda cannot become. Each N
// gives a separate function with its own address that forwards to slot N, so the table stays
// constant while Run changes the slots between boots.
template <int N>
void Trampoline(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** args) {
    // Calling an empty std::function throws, so an empty slot is skipped. The idle boot rests on
    // this: its table has functions, but they do nothing.
    if (g_Natives[N]) g_Natives[N](self, other, result, argc, args);
}
// Expands 0 to kCodes - 1 into one entry per index. All entries share one name, so it is the
// position that ties entry N to g_Natives[N] and to code index N.
template <int... N>
constexpr std::array<ZZNameFunction, sizeof...(N)> MakeNatives(std::integer_sequence<int, N...>) {
    return {ZZNameFunction{"qsl_Differential", Trampoline<N>}...};
}
const auto kNatives = MakeNatives(std::make_integer_sequence<int, kCodes>{});
// The same names with no function: every code index runs its byte code.
const auto kByteCode = [] {
    // Copies kNatives, which has to stay defined above this table. Only the function pointers are
    // cleared; the count and names stay, so the two kinds of boot differ in nothing else.
    std::array<ZZNameFunction, kCodes> table = kNatives;
    for (ZZNameFunction& f : table) f.function = nullptr;
    return table;
}();

// Looks the name up on each call and keeps nothing, since each boot loads its game anew. The index
// is shifted by VARIABLE_USER_BASE, as VariablesText does for slots.
int32_t InstanceId(const char* name) { return VARIABLE_USER_BASE + Code_Variable_FindInstance(name); }
// Globals are looked up apart from instance variables, so an id from here belongs with the global
// accessors only; the same number can mean another variable on an instance.
int32_t GlobalId(const char* name) { return VARIABLE_USER_BASE + Code_Variable_FindGlobal(name); }

RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}
// The kind matters as well as the number: ValueText prints "bool 1" and "real 1" apart, so a
// callable has to store a Bool wherever the byte code leaves a bool.
RValue Bool(bool b) {
    RValue v;
    v.kind = KIND_BOOL;
    v.val = b ? 1.0 : 0.0;
    return v;
}
// The result holds a created string. Hand it to Set, SetG, Call or CallScript, which free what
// they are given, or free it yourself.
RValue Str(const std::string& text) {
    RValue v;
    ZZCreateString(&v, text.c_str());
    return v;
}
// The caller owns the result: free it, or pass it on to a helper that does.
RValue Get(CInstance* p, const char* name) {
    RValue v;
    Variable_GetValue(p, InstanceId(name), ARRAY_INDEX_NONE, &v);
    return v;
}
// For variables that hold numbers: val is read without a look at the kind. It is copied out before
// Free, so callers have nothing to release.
double R(CInstance* p, const char* name) {
    RValue v = Get(p, name);
    const double d = v.val;
    v.Free();
    return d;
}
std::string S(const RValue& v) { return v.GetString() != nullptr ? v.GetString() : ""; }
// Frees its argument after the store, so a caller gives the value up and must not free it again.
// This allows nested forms such as Set(s, "seen", Get(o, "hp")).
void Set(CInstance* p, const char* name, RValue v) {
    Variable_SetValue(p, InstanceId(name), ARRAY_INDEX_NONE, &v);
    v.Free();
}
// Like Set, but the id comes from the built-in table, so names such as x and y reach the
// instance's own fields instead of a user variable.
void SetBuiltin(CInstance* p, const char* name, RValue v) {
    Variable_SetValue(p, Variable_BuiltIn_Find(name), ARRAY_INDEX_NONE, &v);
    v.Free();
}
RValue GetG(const char* name) {
    RValue v;
    Variable_GetGlobal(GlobalId(name), ARRAY_INDEX_NONE, &v);
    return v;
}
// Frees its argument as Set does. GetG, its counterpart, leaves the freeing to the caller.
void SetG(const char* name, RValue v) {
    Variable_SetGlobal(GlobalId(name), ARRAY_INDEX_NONE, &v);
    v.Free();
}
// A built-in by name, as compiled code calls one: the arguments are the caller's and released after.
RValue Call(CInstance* self, CInstance* other, const char* name, std::vector<RValue> args = {}) {
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    // The bridge takes an array of pointers, not of values. They point into args, so args must not
    // grow between here and the call.
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(self, other, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    for (RValue& a : args) a.Free();
    return result;
}
// The index is a script index, not a code index: in Calls, script 0 runs code 1. Script_Execute
// takes the values side by side, so args.data() is passed directly. The arguments are freed here;
// the result is the caller's.
RValue CallScript(CInstance* self, CInstance* other, int32_t index, std::vector<RValue> args = {}) {
    RValue result;
    Script_Execute(index, self, other, static_cast<int32_t>(args.size()), &result, args.data());
    for (RValue& a : args) a.Free();
    return result;
}

// ------------------------------------------------------------------------------------------ programs

struct Program {
    const char* name = "";
    std::vector<std::string> scripts{};  // script i runs code index codeOfScript[i]
    // Run reads this with the index of scripts, so it needs an entry for each script.
    std::vector<int32_t> codeOfScript{};
    // The position in this list is the object index that events, parents, room instances and
    // with-targets use.
    std::vector<assetwriter::Object> objects{};
    std::vector<assetwriter::RoomInstance> instances{};
    std::vector<std::string> codes{};  // code index i: its byte code; natives[i] its C++ callable
    // Must be as long as codes; the test asserts it before the first boot.
    std::vector<Native> natives{};
    // Adds an extension with one function, "inert", and links g_FunctionRefs so that the loader
    // can fill in g_Inert.id.
    bool extension = false;
    bool layer = false;  // the header turns the script object layer on (info flag 0x8000)
};

// The argument is an index into Program::codes, not a script index. The callables of create events
// set the variables that the step events then build on.
assetwriter::Event Create(int32_t code) { return {.type = 0, .subtype = 0, .codeIndex = code}; }
assetwriter::Event Step(int32_t code) { return {.type = 3, .subtype = 0, .codeIndex = code}; }

// Every scope of a variable reference: self, other, all, global, the built-in scope, local, local-or-self,
// the local chain, the scope chain, an object index and an instance id (in the word and from the stack).
Program Scopes() {
    Program p{.name = "scopes"};
    // Object indices follow this order: obj_a is 0 and obj_b is 1. The step code below names obj_b
    // by that 1, so reordering the objects changes what it reads and writes.
    p.objects = {{.name = "obj_a", .events = {Create(0), Step(1)}}, {.name = "obj_b", .events = {Create(2)}}};
    // The ids are fixed because the step code holds one of them: id+12 in the byte code and 100012
    // in the callable are both the single obj_b.
    p.instances = {
        {.x = 0, .object = 0, .id = 100010}, {.x = 8, .object = 0, .id = 100011}, {.x = 16, .object = 1, .id = 100012}};
    // With hp = 3: g1 = 3 + 4 = 7, t = 7 * 2 = 14, then t = 14 - 3 = 11, which goes to seen.
    // Adding 1 gives chained = 12. x becomes 16, and 5 travels through the scope chain into
    // fromchain.
    p.codes.push_back(R"(push.d 3
pop.v.d self.hp
push.v self.hp
push.d 4
add.d.v
pop.v.v global.g1
push.g.v global.g1
push.d 2
mul.d.v
pop.v.v local.t
push.l.v local.t
push.v self.hp
sub.v.v
pop.v.v localorself.t
push.v localorself.t
pop.v.v self.seen
push.v localchain.t
push.d 1
add.d.v
pop.v.v localchain.t
push.v localchain.t
pop.v.v self.chained
push.d 16
pop.v.d builtin.x
push.d 5
pop.v.d chain.cv
push.v chain.cv
pop.v.v self.fromchain
exit.i)");
    // The local t is a plain double here: locals are gone when the code ends and are not part of
    // the compared state. What the byte code stores on the instance or globally has to be stored
    // here too.
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "hp", Real(3));
        SetG("g1", Real(R(self, "hp") + 4));
        RValue g1 = GetG("g1");
        double t = g1.val * 2;
        t = t - R(self, "hp");
        Set(self, "seen", Real(t));
        t = t + 1;
        Set(self, "chained", Real(t));
        SetBuiltin(self, "x", Real(16));
        RValue five = Real(5);
        // Writes and reads through the scoped accessors instead of Set and Get, as the byte code
        // does with chain.cv.
        Variable_SetScoped(InstanceId("cv"), ARRAY_INDEX_NONE, &five);
        RValue cv;
        Variable_GetScoped(InstanceId("cv"), ARRAY_INDEX_NONE, &cv);
        Set(self, "fromchain", cv);
    });
    // Step: obj_b's hp through its object index and its id (in the word and from the stack), the first
    // instance's through all, and a write to every obj_b.
    p.codes.push_back(R"(push.g.v global.g2
push.d 1
add.d.v
pop.v.v global.g2
push.v 1.hp
push.v self.hp
add.v.v
pop.v.v self.hp
push.v id+12.hp
push.g.v global.bid
conv.v.i
push.v stack.hp
add.v.v
pop.v.v self.sum
push.v all.hp
pop.v.v self.first
push.v self.hp
push.i.e 1
pop.v.v stack.hp
exit.i)");
    // If 100010 steps first, its first step gives hp = 100 + 3 = 103, sum = 100 + 100 = 200 and
    // first = 103, and obj_b's hp becomes 103. 100011 then gets hp = 103 + 3 = 106 and sum = 206.
    // Since each step feeds the next, both sides must keep the same order of reads and writes.
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        SetG("g2", Real(GetG("g2").val + 1));
        RValue b;
        Variable_GetFromTarget(1, InstanceId("hp"), ARRAY_INDEX_NONE, &b);
        Set(self, "hp", Real(b.val + R(self, "hp")));
        // Both reads come before the write to obj_b at the end, so sum is twice the hp obj_b had
        // when this step began.
        RValue byId, fromStack;
        Variable_GetFromTarget(100012, InstanceId("hp"), ARRAY_INDEX_NONE, &byId);
        RValue bid = GetG("bid");
        // ZZGetInt32 stands where the byte code has conv.v.i: the id was stored as a real and a
        // target has to be an integer.
        Variable_GetFromTarget(ZZGetInt32(&bid, 0), InstanceId("hp"), ARRAY_INDEX_NONE, &fromStack);
        bid.Free();
        Set(self, "sum", Real(byId.val + fromStack.val));
        RValue first;
        Variable_GetFromTarget(TARGET_ALL, InstanceId("hp"), ARRAY_INDEX_NONE, &first);
        Set(self, "first", first);
        RValue hp = Get(self, "hp");
        Variable_SetOnTarget(1, InstanceId("hp"), ARRAY_INDEX_NONE, &hp);
        hp.Free();
    });
    // Sets g2 and bid, which obj_a's step reads, so it has to run before the first step; the room
    // creates obj_b together with the others. With a single obj_b, bid can only be 100012.
    p.codes.push_back(R"(push.d 100
pop.v.d self.hp
push.d 0
pop.v.d global.g2
push.v builtin.id
pop.v.v global.bid
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "hp", Real(100));
        SetG("g2", Real(0));
        SetG("bid", Real(self->id));
    });
    return p;
}

// with over self, other, all, noone, an instance id and an object with children, each visit counted and
// its order kept in a text.
Program With() {
    Program p{.name = "with"};
    // Indices 0 to 3 in this order. obj_child names obj_parent as its parent, so a with over
    // object 1 visits 100021, 100022 and 100023, while one over object 3 visits three instances
    // without children.
    p.objects = {{.name = "obj_driver", .events = {Create(0), Step(1)}},
                 {.name = "obj_parent", .events = {Create(2)}},
                 {.name = "obj_child", .parent = 1, .events = {Create(2)}},
                 {.name = "obj_other", .events = {Create(2)}}};
    p.instances = {{.object = 0, .id = 100020},          {.x = 4, .object = 2, .id = 100021},
                   {.x = 8, .object = 2, .id = 100022},  {.x = 12, .object = 1, .id = 100023},
                   {.x = 16, .object = 3, .id = 100024}, {.x = 20, .object = 3, .id = 100025},
                   {.x = 24, .object = 3, .id = 100026}};
    p.codes.push_back(
        "push.s \"\"\npop.v.s global.order\npush.d 0\npop.v.d global.visits\npush.d 50\npop.v.d self.hp\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        SetG("order", Str(""));
        SetG("visits", Real(0));
        Set(self, "hp", Real(50));
    });
    // One with-block over each target; the body adds 1 to hp, counts the visit, appends the id and reads
    // other (the driver).
    std::string step;
    // Self, other, all and noone, then one instance id, the object with a child object, and an
    // object without one. The same array drives the byte code and the callable, so a new target
    // reaches both.
    const int32_t targets[] = {-1, -2, -3, -4, 100024, 1, 3};
    for (size_t i = 0; i < std::size(targets); ++i) {
        const std::string n = std::to_string(i);
        // Instance ids go through push.i and the small targets through push.i.e, so pushenv is fed
        // by both forms.
        step += (targets[i] >= 100000 ? "push.i " : "push.i.e ") + std::to_string(targets[i]) + "\n";
        // The number in the labels keeps the seven blocks apart within one code. pushenv names the
        // end label, so a target with no instances, such as noone, skips the body; popenv goes
        // back to the start label for the next instance.
        step += "pushenv @e" + n + "\nb" + n + ":\n" + R"(push.v self.hp
push.d 1
add.d.v
pop.v.v self.hp
push.g.v global.visits
push.d 1
add.d.v
pop.v.v global.visits
push.g.v global.order
push.v builtin.id
call.i string 1
add.v.v
push.s ","
add.s.v
pop.v.v global.order
push.v other.hp
pop.v.v self.seen
)" + "e" + n + ":\npopenv @b" +
                n + "\n";
    }
    p.codes.push_back(step + "exit.i");
    // targets is captured by copy: the array is a local of With and is gone by the time the game
    // runs this callable.
    p.natives.push_back([targets](CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
        for (int32_t target : targets) {
            // The iterator changes the pointers it is given, so each target starts from fresh
            // copies; otherwise the next with would begin from wherever the last one ended.
            CInstance* s = self;
            CInstance* o = other;
            WithIterator it;
            // A result of 0 means nothing to visit, and the do-while must then not run, as its
            // body comes before its test. ZZWithEnd is called in both cases.
            if (ZZWithBegin(&it, &s, &o, target) > 0) {
                do {
                    // hp is raised before seen is read. When the driver visits itself, s and o are
                    // the same instance, so on the first step with self it stores the raised 51
                    // and not 50.
                    Set(s, "hp", Real(R(s, "hp") + 1));
                    SetG("visits", Real(GetG("visits").val + 1));
                    RValue order = GetG("order");
                    RValue id = Call(s, o, "string", {Real(s->id)});
                    SetG("order", Str(S(order) + S(id) + ","));
                    order.Free();
                    id.Free();
                    Set(s, "seen", Get(o, "hp"));
                } while (ZZWithNext(&it, &s));
            }
            ZZWithEnd(&it, &s, &o);
        }
    });
    // One create code shared by obj_parent, obj_child and obj_other. Starting from its own id,
    // each instance has a different hp, so a visit to the wrong instance shows in the state.
    p.codes.push_back("push.v builtin.id\npop.v.v self.hp\nexit.i");
    p.natives.push_back(
        [](CInstance* self, CInstance*, RValue&, int32_t, RValue**) { Set(self, "hp", Real(self->id)); });
    return p;
}

// Built-in, script, script_execute (499999) and extension calls, and a return of each kind.
Program Calls() {
    Program p{.name = "calls", .extension = true};
    p.scripts = {"scr_add", "scr_real", "scr_int", "scr_undefined", "scr_text", "scr_exit", "scr_off_end"};
    // Scripts 0 to 6 run codes 1 to 7; codes 0 and 8 are the create and step events. Inserting a
    // code in between moves these numbers and the Step(8) below.
    p.codeOfScript = {1, 2, 3, 4, 5, 6, 7};
    p.objects = {{.name = "obj_caller", .events = {Create(0), Step(8)}}};
    p.instances = {{.object = 0, .id = 100030}, {.x = 8, .object = 0, .id = 100031}};
    p.codes.push_back("push.d 0\npop.v.d self.k\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) { Set(self, "k", Real(0)); });
    p.codes.push_back("push.b.v builtin.argument0\npush.b.v builtin.argument1\nadd.v.v\nret.v");
    // args[1] is read only if it was passed; args[0] must be there.
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t argc, RValue** args) {
        result = Real(args[0]->val + (argc > 1 ? args[1]->val : 0));
    });
    p.codes.push_back("push.d 2.5\nret.d");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { result = Real(2.5); });
    p.codes.push_back("push.i.e 7\nret.i");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { result = Real(7); });
    // A return without a value. The step stores the undefined result in a variable, so the
    // callable has to produce that kind and not a real 0.
    p.codes.push_back("ret.e");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
        // The result is released before its kind is overwritten, since after that a value it held
        // could no longer be freed.
        result.Free();
        result.kind = KIND_UNDEFINED;
    });
    p.codes.push_back("push.s \"back\"\nret.s");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { result = Str("back"); });
    // Leaves by exit with 9 still on the stack. The caller must get 0 and not that leftover, which
    // is why the callable returns Real(0).
    p.codes.push_back("push.d 9\nexit.i");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) { result = Real(0); });
    // Has no exit or ret, so the code runs off its end. The global shows that the body ran, and
    // the caller gets 0 as with exit.
    p.codes.push_back("push.d 4\npop.v.d global.ran");
    p.natives.push_back([](CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
        SetG("ran", Real(4));
        result = Real(0);
    });
    // The step: argument 0 lies on top, so the last argument is pushed first.
    p.codes.push_back(R"(push.v self.k
push.d 1
add.d.v
pop.v.v self.k
push.d 5
conv.d.v
push.v builtin.x
call.i scr_add 2
pop.v.v self.sum
push.d 1
conv.d.v
push.v self.k
push.d 2
add.d.v
push.i.e 0
conv.i.v
.word 0xD9020003 499999
pop.v.v self.byindex
call.i scr_real 0
pop.v.d self.real
call.i scr_int 0
pop.v.i self.int
call.i scr_undefined 0
pop.v.v self.undefined
call.i scr_text 0
pop.v.s self.text
call.i scr_exit 0
pop.v.v self.exited
call.i scr_off_end 0
pop.v.v self.offend
push.d -4.5
push.v self.k
mul.v.d
call.i abs 1
pop.v.v self.abs
call.i inert 0
pop.v.v self.ext
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
        Set(self, "k", Real(R(self, "k") + 1));
        RValue x;
        Variable_GetValue(self, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &x);
        Set(self, "sum", CallScript(self, other, 0, {x, Real(5)}));
        // The byte code passes three arguments to script_execute, the script index 0 on top. Here
        // that index is CallScript's own parameter, so only k + 2 and 1 remain as arguments.
        Set(self, "byindex", CallScript(self, other, 0, {Real(R(self, "k") + 2), Real(1)}));
        Set(self, "real", CallScript(self, other, 1));
        Set(self, "int", CallScript(self, other, 2));
        Set(self, "undefined", CallScript(self, other, 3));
        Set(self, "text", CallScript(self, other, 4));
        Set(self, "exited", CallScript(self, other, 5));
        Set(self, "offend", CallScript(self, other, 6));
        Set(self, "abs", Call(self, other, "abs", {Real(-4.5 * R(self, "k"))}));
        // Starts as a real 0, so ext holds a defined value even if the extension call writes no
        // result. The id in g_Inert is the one found by the current boot.
        RValue ext = Real(0);
        ZZCallExtension(self, other, &ext, 0, g_Inert.id, nullptr);
        Set(self, "ext", ext);
    });
    return p;
}

// A step event that creates instances whose create and step events are byte code.
Program Creates() {
    Program p{.name = "creates"};
    p.objects = {{.name = "obj_spawner", .events = {Create(0), Step(1)}},
                 {.name = "obj_kid", .events = {Create(2), Step(3)}}};
    p.instances = {{.x = 5, .y = 6, .object = 0, .id = 100040}};
    p.codes.push_back("push.d 0\npop.v.d self.made\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) { Set(self, "made", Real(0)); });
    // With x = 5 the kids are made at (5, 0), (15, 1) and (25, 2), one a step, while made counts
    // 0, 1, 2. From made = 3 on, bf jumps to done and the step does nothing.
    p.codes.push_back(R"(push.v self.made
push.d 3
set.d.v 1
bf @done
push.i.e 1
conv.i.v
push.v self.made
push.v builtin.x
push.v self.made
push.d 10
mul.d.v
add.v.v
call.i instance_create 3
pop.v.v self.last
push.v self.made
push.d 1
add.d.v
pop.v.v self.made
done:
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
        if (R(self, "made") < 3) {
            RValue x;
            Variable_GetValue(self, Variable_BuiltIn_Find("x"), ARRAY_INDEX_NONE, &x);
            // The arguments stand in call order: x, y, object index 1 (obj_kid). The byte code
            // pushes them the other way round.
            RValue last = Call(self, other, "instance_create",
                               {Real(x.val + R(self, "made") * 10), Real(R(self, "made")), Real(1)});
            Set(self, "last", last);
            // Must come after instance_create: the kid's create event reads other.made while the
            // call runs, so the three kids store 0, 1 and 2 in order. Counting up first would give
            // 1, 2 and 3.
            Set(self, "made", Real(R(self, "made") + 1));
        }
    });
    p.codes.push_back("push.d 42\npop.v.d self.hp\npush.v other.made\npop.v.v self.order\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
        Set(self, "hp", Real(42));
        Set(self, "order", Get(other, "made"));
    });
    // hp starts at 42, so the first step sets both hp and y to 41, the next to 40. The y given to
    // instance_create is overwritten by the kid's first step.
    p.codes.push_back("push.v self.hp\npush.d 1\nsub.d.v\npop.v.v self.hp\npush.v self.hp\npop.v.v builtin.y\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "hp", Real(R(self, "hp") - 1));
        SetBuiltin(self, "y", Get(self, "hp"));
    });
    return p;
}

// Arithmetic in each type: int32 (wrapping), int64, doubles, and the mixes the promotion makes.
Program Numbers() {
    Program p{.name = "numbers"};
    p.objects = {{.name = "obj_n", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100050}};
    // In order: 7 * 3 - 5 = 16; the int32 maximum plus 1 wraps to the minimum; (1099511627776 + 3)
    // * 2 = 2199023255558; 7.5 / 2 - 0.25 = 3.5; 17 mod 5 = 2; 17.5 rem 5 = 3, the whole quotient;
    // -2.5; -9 / 2 = -4, cut toward zero; -7 mod 3 = -1, with the sign of the dividend.
    p.codes.push_back(R"(push.i.e 7
push.i.e 3
mul.i.i
push.i.e 5
sub.i.i
conv.i.v
pop.v.v self.i32
push.i 2147483647
push.i.e 1
add.i.i
conv.i.v
pop.v.v self.wrap
push.l 1099511627776
push.i.e 3
add.i.l
push.l 2
mul.l.l
conv.l.v
pop.v.v self.i64
push.d 7.5
push.i.e 2
div.i.d
push.d 0.25
sub.d.d
conv.d.v
pop.v.v self.dbl
push.i.e 17
push.i.e 5
mod.i.i
conv.i.v
pop.v.v self.m
push.d 17.5
push.d 5
rem.d.d
conv.d.v
pop.v.v self.q
push.d 2.5
neg.d.d
pop.v.d self.n
push.l -9
push.i.e 2
div.i.l
conv.l.v
pop.v.v self.ldiv
push.d -7
push.d 3
mod.d.d
pop.v.d self.fm
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "i32", Real(7 * 3 - 5));
        // Written as the constant because signed overflow is undefined in C++, while the byte
        // code's add is expected to wrap.
        Set(self, "wrap", Real(INT32_MIN));
        // The sum is made in int64 and only then turned into a double, which holds a number of
        // this size exactly.
        Set(self, "i64", Real(static_cast<double>(((int64_t{1} << 40) + 3) * 2)));
        Set(self, "dbl", Real(7.5 / 2 - 0.25));
        Set(self, "m", Real(17 % 5));
        Set(self, "q", Real(3));
        Set(self, "n", Real(-2.5));
        Set(self, "ldiv", Real(-9 / 2));
        Set(self, "fm", Real(std::fmod(-7.0, 3.0)));
    });
    p.codes.push_back(R"(push.v self.i32
push.i.e 1
add.i.v
pop.v.v self.i32
push.v self.dbl
push.v self.dbl
mul.v.v
pop.v.v self.dbl
push.v self.i64
push.i.e 3
div.i.v
pop.v.v self.i64
exit.i)");
    // The stored values are reals, so the division by 3 keeps its fraction. dbl is squared each
    // step: 3.5, 12.25, 150.0625 and so on. The tenth squaring would be 3.5 to the power 1024,
    // beyond a double, so both sides end at infinity.
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "i32", Real(R(self, "i32") + 1));
        Set(self, "dbl", Real(R(self, "dbl") * R(self, "dbl")));
        Set(self, "i64", Real(R(self, "i64") / 3));
    });
    return p;
}

// Strings: concatenation, repetition, texts of numbers, and the step appending to a text.
Program Strings() {
    Program p{.name = "strings"};
    p.objects = {{.name = "obj_s", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100060}};
    // For s2 the count is pushed before the text, and 3 times "xy" gives "xyxyxy". s4 needs the
    // text of 0.1 to be exactly "0.1". For s5, "" + "e" is duplicated on the stack and joined with
    // itself, giving "ee".
    p.codes.push_back(R"(push.s "ab"
push.s "cd"
add.s.s
pop.v.s self.s1
push.d 3
push.s "xy"
mul.s.d
pop.v.s self.s2
push.v self.s1
push.v self.s2
add.v.v
pop.v.v self.s3
push.d 0.1
conv.d.s
push.s "x"
add.s.s
pop.v.s self.s4
push.s ""
push.s "e"
add.s.s
dup.s 0
add.s.s
pop.v.s self.s5
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "s1", Str("abcd"));
        Set(self, "s2", Str("xyxyxy"));
        Set(self, "s3", Str("abcdxyxyxy"));
        Set(self, "s4", Str("0.1x"));
        Set(self, "s5", Str("ee"));
    });
    // Grows s1 by one "!" a step, so "abcd" becomes "abcd!", then "abcd!!". Each step replaces a
    // string that the variable already holds.
    p.codes.push_back("push.v self.s1\npush.s \"!\"\nadd.s.v\npop.v.v self.s1\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        RValue s1 = Get(self, "s1");
        Set(self, "s1", Str(S(s1) + "!"));
        s1.Free();
    });
    return p;
}

// Conversion chains through every slot type.
Program Conversions() {
    Program p{.name = "conversions"};
    p.objects = {{.name = "obj_c", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100070}};
    // c1: 2.7 is cut to 2, passes through the text "2" and ends as true. c2: the text of a double
    // keeps six digits. c3: leading blanks are skipped and "xyz" is ignored, giving -415, which a
    // float holds exactly. c6: 8589934597 is 2^33 + 5, and int32 keeps the low 32 bits, 5. c7: 0.5
    // becomes false.
    p.codes.push_back(R"(push.d 2.7
conv.d.i
conv.i.l
conv.l.d
conv.d.s
conv.s.d
conv.d.b
conv.b.v
pop.v.v self.c1
push.d 1234567
conv.d.s
pop.v.s self.c2
push.s "  -41.5e1xyz"
conv.s.d
conv.d.f
conv.f.v
pop.v.v self.c3
push.s "12abc"
conv.s.i
conv.i.s
pop.v.s self.c4
push.s "true"
conv.s.b
conv.b.s
pop.v.s self.c5
push.l 8589934597
conv.l.i
conv.i.v
pop.v.v self.c6
push.d 0.5
conv.d.b
pop.v.b self.c7
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "c1", Bool(true));
        Set(self, "c2", Str("1.23457e+06"));
        Set(self, "c3", Real(-415.0));
        Set(self, "c4", Str("12"));
        Set(self, "c5", Str("true"));
        Set(self, "c6", Real(5));
        Set(self, "c7", Bool(false));
    });
    // Appending "0" to the text multiplies by ten, from 5 to 50 and on to 5000000. That prints as
    // "5e+06", so the next text is "5e+060", which reads back as 5, and the cycle starts again.
    p.codes.push_back("push.v self.c6\nconv.v.s\npush.s \"0\"\nadd.s.s\nconv.s.i\nconv.i.v\npop.v.v self.c6\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        char text[64];
        // %g has to be used because it gives the same six-digit text as the byte code's
        // conversion; a format with more digits would never reach the fall back to 5.
        std::snprintf(text, sizeof text, "%g0", R(self, "c6"));
        const long long v = std::strtoll(text, nullptr, 10);
        Set(self, "c6", Real(static_cast<double>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v)));
    });
    return p;
}

// Bitwise operators and shifts in int32, int64 and doubles.
Program Bits() {
    Program p{.name = "bits"};
    p.objects = {{.name = "obj_bits", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100080}};
    // b1: 12 and 10 is 8, or 1 is 9, xor 6 is 15. b2: the doubles are cut to 6 and 3, giving 2. b3
    // and b4 both shift -8 right by 1: with 128 the sign bit is shifted like the rest, giving
    // 2147483644, and without it the sign is kept, giving -4. b7: the count 3.9 is cut to 3, so 1
    // becomes 8.
    p.codes.push_back(R"(push.i.e 12
push.i.e 10
and.i.i
push.i.e 1
or.i.i
push.i.e 6
xor.i.i
conv.i.v
pop.v.v self.b1
push.d 6.9
push.d 3.2
and.d.d
pop.v.d self.b2
push.i.e -8
push.i.e 1
shr.i.i 128
conv.i.v
pop.v.v self.b3
push.i.e -8
push.i.e 1
shr.i.i
conv.i.v
pop.v.v self.b4
push.l 1
push.i.e 40
shl.i.l
conv.l.v
pop.v.v self.b5
push.i.e 0
not.i.i
conv.i.v
pop.v.v self.b6
push.d 1
push.d 3.9
shl.d.d
pop.v.d self.b7
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "b1", Real(((12 & 10) | 1) ^ 6));
        Set(self, "b2", Real(6 & 3));
        // The unsigned literal makes C++ shift zeros in, as the byte code's 128 form does; a
        // signed -8 would give -4, the value of b4.
        Set(self, "b3", Real(static_cast<double>(0xFFFFFFF8u >> 1)));
        Set(self, "b4", Real(-4));
        Set(self, "b5", Real(static_cast<double>(int64_t{1} << 40)));
        Set(self, "b6", Real(-1));
        Set(self, "b7", Real(8));
    });
    p.codes.push_back("push.v self.b1\npush.i.e 1\nshl.i.v\npop.v.v self.b1\nexit.i");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        // b1 is stored as a real, so it is turned into an integer for the shift and back. It
        // doubles each step: 15, 30, 60.
        Set(self, "b1", Real(static_cast<double>(static_cast<int64_t>(R(self, "b1")) << 1)));
    });
    return p;
}

// Comparisons of each pair kind stored as bools, and loops over bf (a counting loop) and bt (a do-while).
Program CompareAndLoop() {
    Program p{.name = "compare and loop"};
    p.objects = {{.name = "obj_loop", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100090}};
    // The loop adds the squares of 0 to 9, 285 in all. The number after set picks the comparison:
    // 1 is less, 3 equal, 4 not equal, 6 greater.
    p.codes.push_back(R"(push.d 0
pop.v.d self.sum
push.d 0
pop.v.d local.i
top:
push.l.v local.i
push.d 10
set.d.v 1
bf @out
push.v self.sum
push.l.v local.i
push.l.v local.i
mul.v.v
add.v.v
pop.v.v self.sum
push.l.v local.i
push.d 1
add.d.v
pop.v.v local.i
b @top
out:
push.s "abc"
push.s "abd"
set.s.s 1
pop.v.b self.lt
push.d 0.1
push.d 0.2
add.d.d
push.d 0.3
set.d.d 3
pop.v.b self.eq
push.i.e 3
push.d 3.5
set.d.i 6
pop.v.b self.gt
push.s "a"
push.d 1
set.d.s 4
pop.v.b self.ne
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        Set(self, "sum", Real(0));
        double sum = 0;
        for (double i = 0; i < 10; i = i + 1) sum = sum + i * i;
        Set(self, "sum", Real(sum));
        Set(self, "lt", Bool(true));
        // True although 0.1 + 0.2 and 0.3 are different doubles: the byte code's equality allows a
        // small difference, so C++'s == on the same values would not match.
        Set(self, "eq", Bool(true));
        Set(self, "gt", Bool(false));
        Set(self, "ne", Bool(true));
    });
    p.codes.push_back(R"(push.d 0
pop.v.d local.n
again:
push.v self.sum
push.d 1
add.d.v
pop.v.v self.sum
push.l.v local.n
push.d 1
add.d.v
pop.v.v local.n
push.l.v local.n
push.d 3
set.d.v 1
bt @again
exit.i)");
    // The body runs before the test, for n = 0, 1 and 2, so sum grows by 3 a step: 285, 288, 291.
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        double n = 0;
        do {
            Set(self, "sum", Real(R(self, "sum") + 1));
            n = n + 1;
        } while (n < 3);
    });
    return p;
}

// The layer's faces in a game that turns the layer on: the operators' layer modes, and a property stored
// on an object and read back through the property scope; the C++ callables do the same with the layer's
// conversions, comparisons and property operations.
Program Layer() {
    Program p{.name = "layer", .layer = true};
    p.objects = {{.name = "obj_layer", .events = {Create(0), Step(1)}}};
    p.instances = {{.object = 0, .id = 100070}};
    // The number after an operator picks its layer mode. "1" + 2 is the text "12" in mode 1 and 3
    // in mode 2. -1 shifted right by 0 as unsigned is 4294967295; 1 shifted left by 31 is the
    // int32 minimum; -0 mod 3 keeps its minus sign. "10" < 9 compares as numbers and is false, ""
    // is false, and "0x10" is 16.
    p.codes.push_back(R"(push.s "1"
push.d 2
add.d.s 1
pop.v.v self.cat
push.s "1"
push.d 2
add.d.s 2
pop.v.v self.sum
push.s " 4 "
neg.s.s 2
pop.v.v self.plus
push.d -1
push.d 0
shr.d.d 129
pop.v.v self.ushr
push.d 1
push.d 31
shl.d.d 1
pop.v.v self.shl
push.d -0
push.d 3
mod.d.d 1
pop.v.v self.negzero
push.s "10"
push.d 9
set.d.s 7
pop.v.b self.lt
push.s ""
conv.s.b 1
pop.v.b self.truthy
push.s "0x10"
conv.s.v 2
pop.v.v self.hex
push.d 0
pop.v.d self.acc
exit.i)");
    p.natives.push_back([](CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
        auto number = [](const RValue& v) {
            RValue n;
            // Set to unset first, so that JS_ToNumber writes into a result that holds nothing.
            n.kind = KIND_UNSET;
            JS_ToNumber(&n, &v);
            return n;
        };
        RValue one = Str("1"), two = Real(2), left, right, text;
        F_JS_ToPrimitive(&left, &one, KIND_REAL);
        F_JS_ToPrimitive(&right, &two, KIND_REAL);
        RValue lt, rt;
        lt.kind = rt.kind = KIND_UNSET;
        JS_ToString(&lt, &left);
        JS_ToString(&rt, &right);
        Set(self, "cat", Str(S(lt) + S(rt)));
        Set(self, "sum", Real(number(one).val + number(two).val));
        lt.Free();
        rt.Free();
        left.Free();
        right.Free();
        RValue spaced = Str(" 4 ");
        Set(self, "plus", number(spaced));
        RValue minusOne = Real(-1), u;
        JS_ToUint32(&u, &minusOne);
        Set(self, "ushr", u);
        // Shifted as unsigned and then cast, so the one bit lands in the sign bit and gives the
        // int32 minimum.
        Set(self, "shl", Real(static_cast<int32_t>(uint32_t{1} << 31)));
        // The sign of zero is part of the expected value: ValueText prints "real -0" for it.
        Set(self, "negzero", Real(-0.0));
        RValue ten = Str("10"), nine = Real(9), less;
        JS_RelationalCompare(&less, &ten, &nine, true);
        // A result that is not a real counts as false, so val is only read when it holds the
        // outcome.
        Set(self, "lt", Bool(less.Kind() == KIND_REAL && less.val != 0));
        RValue empty = Str("");
        Set(self, "truthy", Bool(JS_ToBoolean(&empty)));
        RValue hex = Str("0x10");
        Set(self, "hex", number(hex));
        Set(self, "acc", Real(0));
        for (RValue* v : {&one, &spaced, &ten, &empty, &hex}) v->Free();
    });
    // Step: o = {}; o.hp = 3 (the value sinks beneath a copy of o); acc += o.hp.
    p.codes.push_back(R"(call.i @@NewObject@@ 0
dup.v 0
push.d 3
conv.d.v
dup.v 0x111
pop.v.v property.hp
push.v property.hp
push.v self.acc
add.v.v 1
pop.v.v self.acc
exit.i)");
    // Makes a new object each step and adds its hp of 3 to acc, which the create event set to 0:
    // 3, 6, 9. The byte code duplicates the object reference because the property write and the
    // later read each use one up.
    p.natives.push_back([](CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
        RValue o = Call(self, other, "@@NewObject@@");
        const RValue three = Real(3);
        JS_Put(o.pObj, &three, "hp", false);
        RValue hp;
        hp.kind = KIND_UNSET;
        JS_Get(o.pObj, &hp, "hp");
        Set(self, "acc", Real(R(self, "acc") + hp.val));
    });
    return p;
}

// The state as text, for the message of a mismatch: each instance's place and variables, then the globals.
std::string ValueText(const RValue& v) {
    // 17 significant digits are enough to tell any two doubles apart, so values that differ in
    // their last bit also look different in the message.
    char text[96];
    switch (v.Kind()) {
        case KIND_REAL:
        case KIND_BOOL:
            std::snprintf(text, sizeof text, "%s %.17g", v.Kind() == KIND_REAL ? "real" : "bool", v.val);
            return text;
        case KIND_STRING:
            return "\"" + S(v) + "\"";
        default:
            return "kind " + std::to_string(v.Kind());
    }
}
// Gathers the variable list and the slots into one map sorted by id, so the text does not depend
// on the order in which variables were stored. Unset slots are left out; if an id is in both, the
// slot's value wins.
std::string VariablesText(const ZZObjectBase* o) {
    std::map<int32_t, std::string> byId;
    VariableListIterator it;
    o->variables->IteratorStart(&it);
    for (VariableListNode* n = it.current; n != nullptr; n = o->variables->IteratorNext(&it))
        byId[n->key.v32] = ValueText(n->value);
    for (int32_t i = 0; i < o->slotCount && o->slots != nullptr; ++i)
        if (o->slots[i].Kind() != KIND_UNSET) byId[VARIABLE_USER_BASE + i] = ValueText(o->slots[i]);
    std::string text;
    for (const auto& [id, value] : byId) text += " " + std::to_string(id) + "=" + value;
    return text;
}
// Has to be called while the game is loaded; with no current room it gives the globals only, and
// with no global object nothing for them.
std::string StateText() {
    std::string text;
    if (const CRoom* room = Room_Current(); room != nullptr) {
        for (const CInstance* p = room->m_active.first; p != nullptr; p = p->next) {
            char line[128];
            std::snprintf(line, sizeof line, "%d obj %d at %g,%g:", p->id, p->objectIndex, p->x, p->y);
            text += line + VariablesText(p) + "\n";
        }
    }
    if (g_pGlobal != nullptr) text += "global:" + VariablesText(g_pGlobal) + "\n";
    return text;
}

// The parameter is a function, not a Program, so a program is built inside its test and not while
// the test list is set up. The test boots it three times through Run, which leaves the state text
// in state_ for the test to pick up.
class Differential : public ::testing::TestWithParam<Program (*)()> {
  protected:
    void TearDown() override {
        // Run returns before its own Stop if the game fails to start, so the world is stopped here
        // as well. This comes before the link record and the callables that the game uses are
        // reset.
        world_.Stop();
        ZZError_SetReportHandler(nullptr);
        miniworld::g_Link = miniworld::Link{};
        for (Native& n : g_Natives) n = nullptr;
    }

    // Boots the program with the given compiled functions, runs 10 frames and gives the state hash (0 when
    // the game did not start); *runs gets the interpreter's runs.
    uint64_t Run(const Program& p, const ZZNameFunction* table, bool natives, uint64_t* runs) {
        AssetWriter w;
        if (p.layer) w.header().infoFlags |= 0x8000;
        // Scripts, objects and codes are added in list order, because their position becomes the
        // index the programs use to refer to each other.
        for (size_t i = 0; i < p.scripts.size(); ++i)
            w.AddScript({.name = p.scripts[i], .codeIndex = p.codeOfScript[i]});
        for (const assetwriter::Object& o : p.objects) w.AddObject(o);
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances = p.instances;
        w.AddRoom(room);
        for (size_t i = 0; i < p.codes.size(); ++i) w.AddCode({.name = "code" + std::to_string(i), .text = p.codes[i]});
        if (p.extension) {
            assetwriter::ExtensionFile inert{.fileName = "inert.ext", .kind = 4};
            inert.functions = {{.name = "inert", .id = 1, .externalName = "nothing"}};
            assetwriter::SetExtensionChunk(w, {assetwriter::ExtensionPackage{.name = "Inert", .files = {inert}}});
        }
        // Writes all 16 slots, not just the program's, so no callable of an earlier program or
        // boot remains. With natives false they are all empty, which makes the idle boot.
        for (size_t i = 0; i < g_Natives.size(); ++i)
            g_Natives[i] = natives && i < p.natives.size() ? p.natives[i] : nullptr;
        // The link record starts out blank, so function references from an earlier program are
        // gone, and it is complete before Boot.
        miniworld::g_Link = miniworld::Link{};
        miniworld::g_Link.functions = table;
        miniworld::g_Link.functionCount = kCodes;
        miniworld::g_Link.globalCount = 16;
        if (p.extension) miniworld::g_Link.functionRefs = g_FunctionRefs;
        g_Errors.clear();
        if (!world_.Boot()) return 0;
        ZZError_SetReportHandler(CollectError);
        if (!world_.Start(w.Build())) return 0;
        world_.Frames(10);
        // Hash and text are both taken while the game is still loaded; Stop comes after them.
        const uint64_t hash = miniworld::StateHashWithVariableLists();
        state_ = StateText();
        *runs = VM_ExecuteCount;
        world_.Stop();
        return hash;
    }

    miniworld::MiniWorld world_;
    // Overwritten by each Run that gets through its frames, so the test copies it before the next
    // one.
    std::string state_;
};

TEST_P(Differential, ByteCodeAndCompiledCodeLeaveTheSameState) {
    const Program p = GetParam()();
    ASSERT_EQ(p.codes.size(), p.natives.size());
    uint64_t byteCodeRuns = 0, nativeRuns = 0, idleRuns = 0;
    const uint64_t byteCode = Run(p, kByteCode.data(), false, &byteCodeRuns);
    EXPECT_EQ(g_Errors, std::vector<std::string>{}) << "byte code of " << p.name << "\n" << miniworld::g_Log;
    const std::string byteCodeState = state_;
    const uint64_t compiled = Run(p, kNatives.data(), true, &nativeRuns);
    EXPECT_EQ(g_Errors, std::vector<std::string>{}) << "C++ callables of " << p.name;
    const std::string compiledState = state_;
    // Uses the table with functions, so no byte code runs either: the trampolines find empty slots
    // and the state stays as the room made it.
    const uint64_t idle = Run(p, kNatives.data(), false, &idleRuns);
    // Run gives 0 for a game that did not start. Without this check, two failed boots would
    // compare as equal.
    ASSERT_NE(byteCode, 0u) << miniworld::g_Log;
    EXPECT_EQ(byteCode, compiled) << p.name << "\nbyte code:\n" << byteCodeState << "C++:\n" << compiledState;
    EXPECT_NE(byteCode, idle) << p.name << " changes nothing";
    // These two counts show that the boots took different paths: the interpreter ran in the first
    // and not at all in the second. Otherwise equal hashes could come from running the same code
    // twice.
    EXPECT_GT(byteCodeRuns, 0u);
    EXPECT_EQ(nativeRuns, 0u);
}

// A new program function runs only once it is listed here.
INSTANTIATE_TEST_SUITE_P(Programs, Differential,
                         ::testing::Values(Scopes, With, Calls, Creates, Numbers, Strings, Conversions, Bits,
                                           CompareAndLoop, Layer));

}  // namespace
