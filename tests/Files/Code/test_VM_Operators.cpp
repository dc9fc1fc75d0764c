// The interpreter's operators against an independent Python model of their typed faces (vm_operators_model.py
// beside this file): every operator over every pair of operand forms, and the edge cases of their rules. Each
// case runs twice: through its handler on a prepared value stack (the new top, the result slot's bytes and
// kind, the error texts) and as an assembled body in a booted game, whose result the body stores into
// globals. The model's maths epsilon cases go through math_set_epsilon.
#include <json-c/json.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ByteCodeSupport.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecInternal.h"
#include "Files/Code/VM_ExecRun.h"
#include "Platform/MemoryManager.h"

using assetwriter::AssetWriter;
using bytecode::ByteCodeTest;

namespace {

// The operator cases pass through here in two model runs: the first, with zero payloads, gives the
// shape from which the bodies are assembled, and the second, with the real payloads of a live
// array and object, gives the results to compare. A comparison returns a text that is empty on a
// match, so the first difference found is what a failure prints. Error reports arrive through this
// list, which is shared state: each route clears it after its operands are in place and just
// before the operator runs, and then compares the whole list, order and count included.
std::vector<std::string> g_Errors;
void CollectError(const char* text) { g_Errors.emplace_back(text); }

// ----------------------------------------------------------------------------------------- the model's JSON

struct Json {
    // A view that owns nothing: the tree belongs to the pointer RunModel returns, so no Json may
    // be used after that pointer is gone.
    explicit Json(json_object* o) : o(o) {}
    json_object* o;
    // True also for a key whose value is JSON null, which is why a missing text is told by IsNull
    // and not by Has.
    bool Has(const char* key) const { return json_object_object_get_ex(o, key, nullptr); }
    // An absent key gives a view of null. Str on such a view would build a std::string from a null
    // pointer, so optional keys are tested with Has or IsNull first.
    Json operator[](const char* key) const {
        json_object* v = nullptr;
        json_object_object_get_ex(o, key, &v);
        return Json(v);
    }
    Json operator[](size_t i) const { return Json(json_object_array_get_idx(o, i)); }
    size_t Size() const { return json_object_array_length(o); }
    bool IsNull() const { return o == nullptr || json_object_is_type(o, json_type_null); }
    std::string Str() const { return json_object_get_string(o); }
    // Takes an integer written as a JSON number or as decimal text; text that is no number makes
    // std::stoll throw.
    int64_t Int() const {
        return json_object_is_type(o, json_type_string) ? std::stoll(Str()) : json_object_get_int64(o);
    }
    // Parses the full unsigned 64-bit range, with or without a leading 0x, so "0x3ff0000000000000"
    // gives the bits of the double 1.0.
    uint64_t Hex() const { return std::stoull(Str(), nullptr, 16); }
};

// The model's cases for the payloads of the array and the object the test's variables hold.
std::unique_ptr<json_object, decltype(&json_object_put)> RunModel(uint64_t array, uint64_t object) {
    const std::string fixture = bytecode::TempFile("operators-fixture.json");
    char text[128];
    // The payloads travel as hexadecimal strings, not as JSON numbers. The # flag adds 0x to
    // nonzero values, while the zeros of the shape run come out as plain "0".
    std::snprintf(text, sizeof text, "{\"array\": \"%#" PRIx64 "\", \"object\": \"%#" PRIx64 "\"}", array, object);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the model opens the file.
    std::ofstream(fixture) << text;
    const std::string out = CaptureOutput(support::Python() + " " + support::SourceDir() +
                                          "/tests/Files/Code/vm_operators_model.py " + fixture);
    std::remove(fixture.c_str());
    // Output that is not JSON parses to null, which the test asserts on before it makes a view.
    // The deleter drops the reference to the root and with it the whole tree.
    return {json_tokener_parse(out.c_str()), json_object_put};
}

double BitsToDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Writes the bytes in memory order, so on a little-endian machine the int32 1 reads "01000000" and
// not "00000001".
std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

std::string Describe(const Json& c) {
    std::string s = c["what"].Str() + ": " + c["op"].Str();
    char word[32];
    std::snprintf(word, sizeof word, " word %08" PRIx64, c["word"].Int());
    s += word;
    // A case with one operand has no left side. Each operand is printed as the model's own JSON,
    // so a failure can be matched to the case that produced it.
    for (const char* side : {"left", "right"}) {
        if (c.Has(side)) s += std::string(" ") + side + "=" + json_object_to_json_string(c[side].o);
    }
    return s;
}

// ---------------------------------------------------------------------------------------------- the fixture

constexpr const char* kGlobals[] = {"l", "r", "res", "lo", "hi", "sentinel"};
// A whole number that a double holds exactly, so the returned value can be compared with plain
// inequality.
constexpr double kSentinel = 424242.0;

// Both routes build their operands from the same array_ and object_, whose payloads the model has
// been given, so a result that carries a reference can be compared bit for bit.
class OperatorModelTest : public ByteCodeTest {
  protected:
    void SetUp() override {
        ByteCodeTest::SetUp();
        g_Errors.clear();
    }
    void TearDown() override {
        array_.Free();
        // Later reports no longer reach g_Errors, including those made while the base class tears
        // down.
        ZZError_SetReportHandler(nullptr);
        ByteCodeTest::TearDown();
    }

    // The operand as a value the stack or a variable holds.
    RValue MakeValue(const Json& o) {
        RValue v;
        const uint32_t kind = static_cast<uint32_t>(o["kind"].Int());
        if (o.Has("ref")) {
            if (o["ref"].Str() == "array") return array_;  // a counted copy
            // The object goes in as a plain pointer, unlike the array above, whose copy adds a
            // reference that the receiver of the value has to give back.
            v.kind = KIND_OBJECT;
            v.pObj = object_;
            return v;
        }
        if (kind == KIND_STRING) {
            ZZCreateString(&v, o["text"].IsNull() ? nullptr : o["text"].Str().c_str());
            return v;
        }
        // The payload is set as raw bits whatever the kind, so a negative zero or a particular NaN
        // arrives unchanged.
        v.v64 = static_cast<int64_t>(o["bits"].Hex());
        v.kind = kind;
        return v;
    }

    // Pushes the operand below top on a prepared stack.
    uint8_t* Push(VMFrame* frame, uint8_t* top, const Json& o) {
        const uint32_t type = static_cast<uint32_t>(o["type"].Int());
        // The stack grows downwards: top drops by the slot's size first and the value is written
        // at the new top. With an int32 on the left and a double on the right, top falls by 4 and
        // then by 8, which leaves the right operand on top.
        switch (type) {
            case OPTYPE_DOUBLE:
            case OPTYPE_INT64: {
                top -= 8;
                const uint64_t bits = type == OPTYPE_DOUBLE ? o["bits"].Hex() : static_cast<uint64_t>(o["value"].Int());
                vm::PutRaw<uint64_t>(frame, top, bits);
                return top;
            }
            case OPTYPE_FLOAT:
                top -= 4;
                vm::PutRaw<uint32_t>(frame, top, static_cast<uint32_t>(o["bits"].Hex()));
                return top;
            case OPTYPE_INT32:
            case OPTYPE_BOOL:
                top -= 4;
                vm::PutRaw<int32_t>(frame, top, static_cast<int32_t>(o["value"].Int()));
                return top;
            case OPTYPE_STRING:
                top -= 4;
                // A null text is pushed as a record without a string, which differs from an empty
                // string. No pointer to a new string is kept here, so the record on the stack is
                // what holds it.
                vm::PutStringRecord(frame, top,
                                    o["text"].IsNull() ? nullptr : new RefCountedString(o["text"].Str().c_str()));
                return top;
            case OPTYPE_VARIABLE:
                top -= 16;
                vm::PutValue(frame, top, MakeValue(o));
                return top;
            default:
                return top;
        }
    }

    // Sets the epsilon through the builtin that game code calls. The function returns void because
    // ASSERT_TRUE needs that, and a failed assertion leaves this function but not its caller.
    static void SetEpsilon(double e) {
        int32_t id = -1;
        ASSERT_TRUE(Code_Function_Find("math_set_epsilon", &id));
        RValue arg;
        arg.kind = KIND_REAL;
        arg.val = e;
        RValue* args[] = {&arg};
        RValue result;
        ZZCallBuiltin(nullptr, nullptr, &result, 1, id, args);
        result.Free();
    }

    // Compares the slot at at with the model's result; "" when it matches.
    static std::string CompareSlot(const Json& want, VMFrame* frame, uint8_t* at) {
        // The size picks the comparison: 16 bytes are a whole value, a string is a 4-byte handle,
        // and other sizes are raw bytes. The handle's number means nothing to the model, so the
        // text behind it is compared, with a null string counting as empty.
        const int64_t size = want["size"].Int();
        if (size == 16) {
            if (!vm::IsValue(frame, at)) return "the result is no value";
            const RValue v = vm::LoadValue(at);
            return CompareValue(want, v);
        }
        if (want.Has("string")) {
            if (!vm::IsString(frame, at)) return "the result is no string";
            const RefCountedString* s = VM_StringFromHandle(vm::Load<uint32_t>(at));
            const std::string text = s != nullptr && s->text != nullptr ? s->text : "";
            return text == want["string"].Str() ? "" : "string \"" + text + "\"";
        }
        // Nothing was left to compare here; RunPrepared has already checked how far the top moved.
        if (size == 0) return "";
        return CompareBytes(want, at);
    }
    static std::string CompareValue(const Json& want, const RValue& v) {
        if (v.Kind() != static_cast<uint32_t>(want["kind"].Int())) return "kind " + std::to_string(v.Kind());
        if (want.Has("text")) {
            const char* text = v.GetString();
            const std::string t = text != nullptr ? text : "";
            return t == want["text"].Str() ? "" : "text \"" + t + "\"";
        }
        // Any NaN passes where the model expects one. Other payloads are compared by bits below,
        // so 0.0 and -0.0 count as different although == would call them equal.
        if (want.Has("nan")) return std::isnan(v.val) ? "" : "not NaN";
        return static_cast<uint64_t>(v.v64) == want["bits"].Hex()
                   ? ""
                   : "payload " + Hex(reinterpret_cast<const uint8_t*>(&v.v64), 8);
    }
    // Only sizes 4 and 8 make sense for a NaN, read as a float or a double; other results are
    // matched as hex text in memory order.
    static std::string CompareBytes(const Json& want, const uint8_t* at) {
        const int64_t size = want["size"].Int();
        if (want.Has("nan")) {
            const bool nan = size == 8 ? std::isnan(vm::Load<double>(at)) : std::isnan(vm::Load<float>(at));
            return nan ? "" : "not NaN: " + Hex(at, static_cast<size_t>(size));
        }
        const std::string got = Hex(at, static_cast<size_t>(size));
        return got == want["bytes"].Str() ? "" : "bytes " + got;
    }

    // One case on a prepared stack: "" when the handler did what the model says.
    std::string RunPrepared(const Json& c) {
        const Json want = c["result"];
        VMFrame frame{};
        frame.stackSize = 4096;
        frame.stackBlock = static_cast<uint8_t*>(MEM_ALLOC(frame.stackSize));
        // There is one tag for each 4 bytes of stack, 1024 here. The tags start at zero because
        // they describe what the words hold, while the block itself can stay uninitialised.
        frame.stackTags = static_cast<uint8_t*>(MEM_ALLOC_ZERO(frame.stackSize / 4));
        // The top 32 bytes are kept for the call record, and operands are pushed below it.
        frame.callRecord = frame.stackBlock + frame.stackSize - 32;
        frame.name = "model";
        uint8_t* top = frame.callRecord;
        if (c.Has("left")) top = Push(&frame, top, c["left"]);
        top = Push(&frame, top, c["right"]);
        if (c.Has("epsilon")) SetEpsilon(BitsToDouble(c["epsilon"].Hex()));
        g_Errors.clear();
        const uint32_t word = static_cast<uint32_t>(c["word"].Int());
        // Measured from the block's end, as the handler may replace the block. An int32 and a
        // double lie 32 + 12 = 44 bytes from the end; if an 8-byte result replaces them, the new
        // top is at 40, and the move is 44 - 40 = 4.
        const int64_t topBack = frame.stackBlock + frame.stackSize - top;
        uint8_t* after = vm::HandlerFor(VM_Slot(word))(word, top, nullptr, &frame);
        // The epsilon is global to the engine, so it goes back to its default before anything can
        // return, or later cases would compare with the wrong tolerance.
        if (c.Has("epsilon")) SetEpsilon(1e-10);
        std::string problem = ErrorsMatch(want, {});
        if (problem.empty()) {
            if (want.Has("fault")) {
                // After a fault there is no result to look at, so the abort flag and the error
                // texts decide the case.
                if (!frame.aborted) problem = "the run goes on after the fault";
            } else {
                // The block may have grown: distances from its end stay.
                const int64_t got = topBack - (frame.stackBlock + frame.stackSize - after);
                if (got != want["delta"].Int()) {
                    problem = "the top moved " + std::to_string(got) + " bytes";
                } else {
                    problem = CompareSlot(want, &frame, after);
                }
            }
        }
        // The slots give up their references while the block and its tags still exist; the
        // reference count checked after each case depends on it. The block is then freed through
        // the frame, because growth may have changed the pointer.
        vm::ReleaseBlock(&frame);
        MEM_FREE(frame.stackBlock);
        MEM_FREE(frame.stackTags);
        return problem;
    }

    // The errors reported since the last clear against the model's (after those a body's pushes report).
    static std::string ErrorsMatch(const Json& want, const std::vector<std::string>& before) {
        // The expected order is the reports of the pushes, then the operator's errors, then the
        // fault text, which comes last because it ends the run.
        std::vector<std::string> expected = before;
        const Json errors = want["errors"];
        for (size_t i = 0; i < errors.Size(); ++i) expected.push_back(errors[i].Str());
        if (want.Has("fault")) expected.push_back(want["fault"].Str());
        if (g_Errors == expected) return "";
        std::string text = "errors [";
        for (const std::string& e : g_Errors) text += "\"" + e + "\" ";
        text += "], the model's [";
        for (const std::string& e : expected) text += "\"" + e + "\" ";
        return text + "]";
    }

    // ------------------------------------------------------------------------------- the assembled route

    static std::string PushText(const Json& o, const char* global) {
        const uint32_t type = static_cast<uint32_t>(o["type"].Int());
        char text[160];
        switch (type) {
            case OPTYPE_DOUBLE:
            case OPTYPE_INT64: {
                const uint64_t bits = type == OPTYPE_DOUBLE ? o["bits"].Hex() : static_cast<uint64_t>(o["value"].Int());
                // An 8-byte constant follows its instruction word as low half, then high half: 1.0
                // becomes 0x00000000 0x3ff00000. Writing bits rather than decimal text avoids any
                // rounding.
                std::snprintf(text, sizeof text, ".word 0x%08x 0x%08x 0x%08x\n", 0xC0000000u | (type << 16),
                              static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32));
                return text;
            }
            case OPTYPE_FLOAT:
            case OPTYPE_INT32:
            case OPTYPE_BOOL: {
                const uint32_t bits = type == OPTYPE_FLOAT ? static_cast<uint32_t>(o["bits"].Hex())
                                                           : static_cast<uint32_t>(o["value"].Int());
                std::snprintf(text, sizeof text, ".word 0x%08x 0x%08x\n", 0xC0000000u | (type << 16), bits);
                return text;
            }
            case OPTYPE_STRING:
                // An index past the string table pushes a missing text.
                return o["text"].IsNull() ? "push.s 99999\n" : "push.s \"" + o["text"].Str() + "\"\n";
            case OPTYPE_VARIABLE:
                // A variable operand is named, never written out, so the body does not depend on
                // payloads. This is what lets bodies built from the shape run serve the second
                // run; RunAssembled fills the global before the body starts.
                return std::string("push.g.v global.") + global + "\n";
            default:
                return "";
        }
    }
    static const char* Suffix(uint32_t type) {
        static const char* const kSuffixes[16] = {".d",  ".f",  ".i",   ".l",   ".b",   ".v",   ".s",   ".t7",
                                                  ".t8", ".t9", ".t10", ".t11", ".t12", ".t13", ".t14", ".e"};
        return kSuffixes[type & 15];
    }
    // The body of a case: the sentinel, the operands, the instruction, and its result stored into globals.
    static std::string Body(const Json& c) {
        // The sentinel lies under everything else. An instruction that takes too much or leaves
        // something behind makes ret.v return another value.
        std::string text = "push.g.v global.sentinel\n";
        // The call's own result is popped again, so the stack holds just the sentinel when the
        // operands are pushed.
        if (c.Has("epsilon")) {
            char line[128];
            std::snprintf(line, sizeof line,
                          ".word 0xC0000000 0x%08x 0x%08x\nconv.d.v\ncall.i math_set_epsilon 1\npopz.v\n",
                          static_cast<uint32_t>(c["epsilon"].Hex()), static_cast<uint32_t>(c["epsilon"].Hex() >> 32));
            text += line;
        }
        if (c.Has("left")) text += PushText(c["left"], "l");
        text += PushText(c["right"], "r");
        const uint32_t word = static_cast<uint32_t>(c["word"].Int());
        char line[128];
        std::snprintf(line, sizeof line, ".word 0x%08x\n", word);
        text += line;
        const Json want = c["result"];
        // A faulting instruction ends the run, so no stores follow it.
        if (!want.Has("fault")) {
            const int64_t size = want["size"].Int();
            if (size == 16) {
                text += "pop.v.v global.res\n";
            } else if (want.Has("string")) {
                text += "pop.v.s global.res\n";
            } else if (size >= 4) {
                // An 8-byte result is popped as two int32 halves. The top is the lowest address,
                // so on a little-endian machine the first pop takes the low half.
                text += "pop.v.i global.lo\n";
                if (size == 8) text += "pop.v.i global.hi\n";
            }
        }
        return text + "ret.v\n";
    }

    // Indexes by slot number, without VARIABLE_USER_BASE. The name must be one the test has
    // registered, since the map's operator[] would quietly add an unknown name as slot 0.
    RValue* Global(const char* name) { return &g_pGlobal->slots[globalSlot_[name]]; }
    // The assignment takes a reference of its own, so v is freed afterwards; a temporary passed in
    // thus leaves exactly one reference, held by the slot.
    void SetGlobal(const char* name, RValue v) {
        RValue* slot = Global(name);
        slot->Free();
        *slot = v;
        v.Free();
    }

    std::string RunAssembled(const Json& c, int32_t codeIndex) {
        const Json want = c["result"];
        std::vector<std::string> before;
        for (const char* side : {"left", "right"}) {
            // Operands of other types are constants inside the body and need no global.
            if (!c.Has(side) || c[side]["type"].Int() != OPTYPE_VARIABLE) continue;
            const char* global = side[0] == 'l' ? "l" : "r";
            SetGlobal(global, MakeValue(c[side]));
            // Reading an unset global reports an error of its own at the push, before the operator
            // runs. These texts are gathered left then right, the order in which the body pushes.
            if (Global(global)->Kind() == KIND_UNSET) {
                char text[128];
                std::snprintf(text, sizeof text, "global variable %s(%d, %d) not set before reading it.", global,
                              VARIABLE_USER_BASE + globalSlot_[global], ARRAY_INDEX_NONE);
                before.push_back(text);
            }
        }
        RValue sentinel;
        sentinel.kind = KIND_REAL;
        sentinel.val = kSentinel;
        SetGlobal("sentinel", sentinel);
        // Emptied so that a result left by an earlier case cannot pass for this one's.
        for (const char* g : {"res", "lo", "hi"}) SetGlobal(g, RValue{});
        CCode* code = Code_NewByteCodeObject(codeIndex);
        if (code == nullptr) return "no byte code for the case";
        g_Errors.clear();
        RValue result;
        // Starts as unset, so a body that returns nothing fails the sentinel check.
        result.kind = KIND_UNSET;
        VM_Execute(code, nullptr, nullptr, &result, nullptr);
        delete code;
        // The body changed the engine's global epsilon, and that outlives the run.
        if (c.Has("epsilon")) SetEpsilon(1e-10);
        std::string problem = ErrorsMatch(want, before);
        if (problem.empty() && !want.Has("fault")) {
            if (result.Kind() != KIND_REAL || result.val != kSentinel) {
                problem = "the stack is not balanced: the sentinel is not on top";
            } else if (want["size"].Int() == 16 || want.Has("string")) {
                Json v = want;
                if (want.Has("string")) {
                    const char* text = Global("res")->GetString();
                    const std::string t = text != nullptr ? text : "";
                    if (Global("res")->Kind() != KIND_STRING || t != want["string"].Str())
                        problem = "string \"" + t + "\"";
                } else {
                    problem = CompareValue(v, *Global("res"));
                }
            } else if (want["size"].Int() > 0) {
                uint8_t bytes[8];
                // A double holds any int32 exactly, so both halves survive the trip through the
                // globals. For 1.0 lo is 0 and hi is 1072693248 (0x3ff00000), which rebuild the
                // bytes "000000000000f03f".
                const int32_t lo = static_cast<int32_t>(Global("lo")->val);
                const int32_t hi = want["size"].Int() == 8 ? static_cast<int32_t>(Global("hi")->val) : 0;
                std::memcpy(bytes, &lo, 4);
                std::memcpy(bytes + 4, &hi, 4);
                problem = CompareBytes(want, bytes);
            }
        }
        result.Free();
        // Drops the operands' references, so the test's count of the array is back at its baseline
        // before it is checked.
        for (const char* g : {"l", "r"}) SetGlobal(g, RValue{});
        return problem;
    }

    RValue array_;
    ZZObjectBase* object_ = nullptr;
    std::map<std::string, int32_t> globalSlot_;
};

TEST_F(OperatorModelTest, EveryOperatorOverEveryPairOfFormsAsTheModelSays) {
    // The cases' shape does not depend on the payloads: a first run gives the bodies.
    auto shape = RunModel(0, 0);
    ASSERT_NE(shape.get(), nullptr) << "the model gave no JSON";
    const Json shapeCases = Json(shape.get())["cases"];
    const size_t n = shapeCases.Size();
    // Guards against a model that yields few or no cases, which would let the loops below pass
    // without testing much.
    ASSERT_GT(n, 5000u);

    AssetWriter w;
    w.byteCode().globals.assign(std::begin(kGlobals), std::end(kGlobals));
    w.AddRoom(miniworld::EmptyRoom());
    // Case i gets code index i, and RunAssembled later finds its body by that same number.
    for (size_t i = 0; i < n; ++i) w.AddCode({.name = "case" + std::to_string(i), .text = Body(shapeCases[i])});
    for (int32_t i = 0; i < miniworld::kCodeSlots; ++i) miniworld::g_Link.byteCode.push_back(i);
    miniworld::g_Link.globalCount = static_cast<int32_t>(std::size(kGlobals));
    ASSERT_TRUE(world_.Start(w.Build())) << miniworld::g_Log;
    // Installed after the start, so reports made while the game boots are not collected.
    ZZError_SetReportHandler(CollectError);
    // The slot of each name is asked of the running game rather than taken from the order of
    // kGlobals. The size check below catches a name that turns up twice.
    for (int32_t slot = 0; slot < static_cast<int32_t>(std::size(kGlobals)); ++slot) {
        const char* name = Code_Variable_GetName("", VARSCOPE_GLOBAL, VARIABLE_USER_BASE + slot);
        ASSERT_NE(name, nullptr);
        globalSlot_[name] = slot;
    }
    ASSERT_EQ(globalSlot_.size(), std::size(kGlobals));

    RValue element;
    element.kind = KIND_REAL;
    ZZArraySet(&array_, &element, 0);
    RValue objectValue;
    object_ = ZZNewObjectValue(&objectValue);
    // The array and the object have to exist by now, since their addresses are the payloads the
    // model puts into its expected results.
    auto model = RunModel(static_cast<uint64_t>(array_.v64), reinterpret_cast<uintptr_t>(object_));
    ASSERT_NE(model.get(), nullptr);
    const Json cases = Json(model.get())["cases"];
    ASSERT_EQ(cases.Size(), n);

    const int32_t arrayRefs = array_.pArray->refCount;
    int failures = 0;
    // A broad break stops after about forty failures instead of printing thousands; the last case
    // may add one more through its second route.
    for (size_t i = 0; i < n && failures < 40; ++i) {
        const Json c = cases[i];
        for (int route = 0; route < (c.Has("stackOnly") ? 1 : 2); ++route) {
            const std::string problem = route == 0 ? RunPrepared(c) : RunAssembled(c, static_cast<int32_t>(i));
            if (!problem.empty()) {
                ADD_FAILURE() << (route == 0 ? "prepared stack, " : "assembled body, ") << Describe(c) << ": "
                              << problem;
                ++failures;
            }
        }
        // Checked after each case, so a lost or extra reference is pinned to the case that caused
        // it.
        EXPECT_EQ(array_.pArray->refCount, arrayRefs) << Describe(c);
    }
    // The globals may still hold strings or references from the last case, so they are emptied
    // before the final counts. The one reference then left to the array is array_ itself.
    for (const char* g : kGlobals) SetGlobal(g, RValue{});
    EXPECT_EQ(VM_LiveStringHandles(), 0);
    EXPECT_EQ(array_.pArray->refCount, 1);
    EXPECT_EQ(Math_Epsilon, 1e-10);
}

}  // namespace
