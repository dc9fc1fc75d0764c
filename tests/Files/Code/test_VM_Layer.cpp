// The interpreter's faces of the script object layer, in byte code assembled
// with the asset writer's assembler and run in a game whose header turns the
// layer on: the operators' layer modes checked against node (sloppy mode) on
// the same expressions, callv, pushenv of an object, the property, element
// and argument scopes, and a throw that unwinds nested byte-code calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Javascript/Javascript_ArrayLibrary.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_Object.h"
#include "Files/Javascript/Javascript_Property.h"
#include "Files/Javascript/JsByteCode.h"
#include "Platform/MemoryManager.h"

using namespace jstest;

namespace {

// --------------------------------------------------------------- node

// Runs script with node (a file run as a script is sloppy mode); its
// standard output split into lines.
std::vector<std::string> Node(const std::string& script) {
    // The name has to be a writable array, because mkstemps replaces the XXXXXX in place; popen
    // and unlink below then use the finished name.
    char path[] = "/tmp/vm_layer_XXXXXX.js";
    // The 3 is the length of the ".js" suffix that follows the XXXXXX, which mkstemps must keep.
    const int fd = mkstemps(path, 3);
    EXPECT_GE(fd, 0);
    if (fd < 0) return {};
    const ssize_t written = write(fd, script.data(), script.size());
    close(fd);
    EXPECT_EQ(written, static_cast<ssize_t>(script.size()));
    std::vector<std::string> lines;
    // Standard error is folded into the same pipe, so when node fails its own words are in lines
    // and the first of them can go into the message below. It also means that a warning from node
    // would add a line and upset the callers' count.
    FILE* pipe = popen(("node " + std::string(path) + " 2>&1").c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe != nullptr) {
        std::string line;
        // c is an int so that EOF stays distinct from a byte of value 255. A line is stored when
        // its newline arrives; text after the last newline would be dropped, which console.log
        // avoids by ending its output with one.
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        // pclose waits for node and returns its exit status, so a script that does not parse or
        // that throws outside describe fails here and not just in the comparison of lines.
        EXPECT_EQ(pclose(pipe), 0) << "node failed: " << (lines.empty() ? "" : lines[0]);
    }
    // The file goes after pclose, when node has finished with it.
    unlink(path);
    return lines;
}

// node's description of a value, one line: number|<String(v), -0 as -0>,
// string|<JSON>, boolean|true, or throw|<the error's name>.
constexpr const char* kDescribe =
    "function describe(f) {\n"
    "  var v;\n"
    "  try { v = f(); } catch (e) { return 'throw|' + e.name; }\n"
    "  if (typeof v === 'number') return 'number|' + (Object.is(v, -0) ? '-0' : String(v));\n"
    "  if (typeof v === 'string') return 'string|' + JSON.stringify(v);\n"
    "  return typeof v + '|' + String(v);\n"
    "}\n";

// Escapes just the quote and the backslash. JSON.stringify also escapes control characters, so a
// case compared through this must not give a string that holds a newline or a tab.
std::string Json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The same description of what a run left: the value, or the error it threw.
std::string Describe(const RValue& v, const std::string& thrown) {
    // The error text has the form "TypeError: message" and the part before the colon is what
    // node's e.name gives, so "TypeError: boom" becomes "throw|TypeError". Text without a colon is
    // kept whole, since find then returns npos. An error wins over any value the run left.
    if (!thrown.empty()) return "throw|" + thrown.substr(0, thrown.find(':'));
    switch (v.Kind()) {
        case KIND_REAL: {
            const double d = v.val;
            // NaN and the infinities are taken out first, because printf would spell them "nan"
            // and "inf". Zero needs its own line as well: -0 == 0 is true, so the sign bit is what
            // tells "-0" from "0".
            if (std::isnan(d)) return "number|NaN";
            if (std::isinf(d)) return d > 0 ? "number|Infinity" : "number|-Infinity";
            if (d == 0) return std::signbit(d) ? "number|-0" : "number|0";
            char text[64];
            // node's form for the values the table makes: integers in full,
            // short fractions in their shortest round trip.
            if (d == std::trunc(d) && std::fabs(d) < 1e21) {
                // JavaScript writes integers below 1e21 without an exponent, and so does this: -1
                // >>> 0 gives "4294967295". At most 21 digits and a sign come out, well inside the
                // buffer.
                std::snprintf(text, sizeof text, "%.0f", d);
                return std::string("number|") + text;
            }
            // Tries growing precision until the text reads back as the same double: 0.1 stops at
            // one digit, 1.5 at two. Seventeen digits are enough for any double, so the loop ends
            // with a text that round-trips.
            for (int digits = 1; digits <= 17; ++digits) {
                std::snprintf(text, sizeof text, "%.*g", digits, d);
                if (std::strtod(text, nullptr) == d) break;
            }
            return std::string("number|") + text;
        }
        case KIND_STRING:
            // A string value with a null pointer is described as the empty string, so
            // "string|\"\"" stands for both.
            return "string|" + Json(v.GetString() != nullptr ? v.GetString() : "");
        case KIND_BOOL:
            return std::string("boolean|") + (v.val != 0 ? "true" : "false");
        case KIND_UNDEFINED:
            return "undefined|undefined";
        default:
            // Objects and the other kinds get a text that node's describe cannot produce, so a
            // case that ends in such a value fails and shows its kind number.
            return "kind " + std::to_string(v.Kind());
    }
}

// --------------------------------------------------------------- world

// The host ("string") hands out operand i of the current table.
std::vector<RValue> g_Operands;

// The fixture of the tests below. A test fills g_Operands, starts a world with its scripts and
// bodies, and runs a body by number; the byte code fetches its operands through the host function
// "string", so one body can be run again on other values without assembling it anew.
class VMLayer : public JsByteCodeWorld {
  protected:
    void SetUp() override {
        JsByteCodeWorld::SetUp();
        g_Host = [](RValue& result, CInstance*, int32_t argc, RValue* args) {
            // A call without arguments gives -1, which the range check below turns away, and
            // result then stays as it was handed in.
            const int32_t i = argc > 0 ? ZZGetInt32(args, 0) : -1;
            if (i >= 0 && i < static_cast<int32_t>(g_Operands.size())) result = g_Operands[static_cast<size_t>(i)];
        };
    }
    // Gives back the table's references while the world is still up, then lets the base class take
    // it down. A test that has emptied the table itself loses nothing here, as the loop then has
    // no work.
    void TearDown() override {
        for (RValue& v : g_Operands) v.Free();
        g_Operands.clear();
        JsByteCodeWorld::TearDown();
    }
    // Runs body n; the value it left and what it threw with no handler ("" for
    // nothing), the handler-less report taken out of the errors.
    RValue RunThrowing(int32_t n, std::string* thrown, CInstance* self = nullptr) {
        // r is filled inside the captured call and returned even when something was thrown: with
        // no handler the run goes on after the throwing instruction, so the value it ends with
        // shows what that instruction left on the stack. The caller frees it.
        RValue r;
        *thrown = ErrorConsole([&] { r = Run(n, self); });
        return r;
    }
};

// Pushes operand i of the table as a variable value.
std::string Operand(int32_t i) { return "push.d " + std::to_string(i) + "\nconv.d.v\ncall.i string 1\n"; }

// A number operand pushed as a double slot.
std::string Double(const char* text) { return std::string("push.d ") + text + "\n"; }

// For a value that is not a real this gives a number that no test expects, so a wrong kind shows
// up as a plain mismatch instead of the val of some other kind being read as a number.
double RealOf(const RValue& v) { return v.Kind() == KIND_REAL ? v.val : -12345.0; }

// The probe's arguments in the order the byte code pushed them (argument 0
// of a call is the top of the stack).
std::vector<const RValue*> Pushed(const ProbeSeen& probe) {
    // The pointers lead into probe.arguments, so the result is good for as long as that probe
    // stays where it is; clearing g_Probes ends it. For a probe called after pushing hp, mana and
    // tag, the list gives hp at index 0, though the probe itself saw tag as argument 0.
    std::vector<const RValue*> out;
    for (auto it = probe.arguments.rbegin(); it != probe.arguments.rend(); ++it) out.push_back(&*it);
    return out;
}

// One expression: the byte code that computes it (ending in a variable value
// on top) and the JavaScript node evaluates in its place.
struct Case {
    // Must be a single expression, since the test places it after "return" in a function.
    const char* js;
    // Holds no return of its own; the test appends ret.v, so the result has to be a variable value
    // by then.
    std::string code;
};

// The type letters of an instruction name the top of the stack first: "'1' + 2" pushes the string,
// then the double, and is therefore add.d.s. The number behind an instruction picks its layer
// mode, or for set the comparison kind.
std::vector<Case> OperatorCases() {
    // Comparisons, logical not and conversions to boolean leave a boolean slot, which is why their
    // rows end in conv.b.v before the ret.v. The row "2 in 5" goes without, as it throws. Shifts
    // show how modes combine: 129 is 128 + 1, the layer's shift with the unsigned flag, so -1
    // gives 4294967295 where mode 1 would keep the sign. The shift count is taken modulo 32, so 1
    // << 33 is 2.
    return {
        // add: mode 1 is the addition operator, mode 2 numeric addition.
        {"'1' + 2", "push.s \"1\"\n" + Double("2") + "add.d.s 1\n"},
        {"(+'1') + (+2)", "push.s \"1\"\n" + Double("2") + "add.d.s 2\n"},
        {"(+'1') + (+'2')", "push.s \"1\"\npush.s \"2\"\nadd.s.s 7\n"},
        {"'a' + undefined", "push.s \"a\"\nadd.t9.s 1\n"},
        {"true + 1", "push.b true\n" + Double("1") + "add.d.b 1\n"},
        {"({}) + 'x'", "call.i @@NewObject@@ 0\npush.s \"x\"\nadd.s.v 1\n"},
        {"'' + 0.1", "push.s \"\"\n" + Double("0.1") + "add.d.s 1\n"},
        // the numeric operators
        {"'5' - 2", "push.s \"5\"\n" + Double("2") + "sub.d.s 1\n"},
        {"'3' * '4'", "push.s \"3\"\npush.s \"4\"\nmul.s.s 1\n"},
        {"1 / 0", Double("1") + Double("0") + "div.d.d 1\n"},
        {"-1 / 0", Double("-1") + Double("0") + "div.d.d 1\n"},
        {"0 / 0", Double("0") + Double("0") + "div.d.d 1\n"},
        {"'7' / '2'", "push.s \"7\"\npush.s \"2\"\ndiv.s.s 1\n"},
        {"5 % 0", Double("5") + Double("0") + "mod.d.d 1\n"},
        {"-0 % 3", Double("-0") + Double("3") + "mod.d.d 1\n"},
        {"5 % Infinity", Double("5") + Double("inf") + "mod.d.d 1\n"},
        {"Infinity % 2", Double("inf") + Double("2") + "mod.d.d 1\n"},
        {"-7 % 3", Double("-7") + Double("3") + "mod.d.d 1\n"},
        {"5.5 % '2'", Double("5.5") + "push.s \"2\"\nmod.s.d 1\n"},
        {"-'3'", "push.s \"3\"\nneg.s.s 1\n"},
        {"-(0)", Double("0") + "neg.d.d 1\n"},
        {"-NaN", Double("nan") + "neg.d.d 1\n"},
        {"+' 4 '", "push.s \" 4 \"\nneg.s.s 2\n"},
        {"+'x'", "push.s \"x\"\nneg.s.s 2\n"},
        // conv: bit 8 ToBoolean, bit 9 ToNumber
        {"Boolean('')", "push.s \"\"\nconv.s.b 1\nconv.b.v\n"},
        {"Boolean('0')", "push.s \"0\"\nconv.s.b 1\nconv.b.v\n"},
        {"Boolean(NaN)", Double("nan") + "conv.d.b 1\nconv.b.v\n"},
        {"Boolean({})", "call.i @@NewObject@@ 0\nconv.v.b 3\nconv.b.v\n"},
        {"Number('0x10')", "push.s \"0x10\"\nconv.s.v 2\n"},
        {"Number(' 12 ')", "push.s \" 12 \"\nconv.s.v 2\n"},
        {"Number('')", "push.s \"\"\nconv.s.v 2\n"},
        {"Number('1e3')", "push.s \"1e3\"\nconv.s.v 2\n"},
        {"Number('abc')", "push.s \"abc\"\nconv.s.v 2\n"},
        {"Number(true)", "push.b true\nconv.b.v 2\n"},
        // bitwise and shifts
        {"'6' & 3", "push.s \"6\"\n" + Double("3") + "and.d.s 1\n"},
        {"'5' | 8", "push.s \"5\"\n" + Double("8") + "or.d.s 1\n"},
        {"5 ^ 1", Double("5") + Double("1") + "xor.d.d 1\n"},
        {"1.9 | 0", Double("1.9") + Double("0") + "or.d.d 1\n"},
        {"-1.9 | 0", Double("-1.9") + Double("0") + "or.d.d 1\n"},
        {"2147483648 | 0", Double("2147483648") + Double("0") + "or.d.d 1\n"},
        {"4294967296 | 0", Double("4294967296") + Double("0") + "or.d.d 1\n"},
        {"NaN & -1", Double("nan") + Double("-1") + "and.d.d 1\n"},
        {"1 << 31", Double("1") + Double("31") + "shl.d.d 1\n"},
        {"1 << 33", Double("1") + Double("33") + "shl.d.d 1\n"},
        {"-8 >> 1", Double("-8") + Double("1") + "shr.d.d 1\n"},
        {"-1 >>> 0", Double("-1") + Double("0") + "shr.d.d 129\n"},
        {"-8 >>> 1", Double("-8") + Double("1") + "shr.d.d 129\n"},
        {"'16' >> '2'", "push.s \"16\"\npush.s \"2\"\nshr.s.s 1\n"},
        {"1 << -1", Double("1") + Double("-1") + "shl.d.d 1\n"},
        // not: 1 logical, 2 bitwise
        {"!''", "push.s \"\"\nnot.s.s 1\nconv.b.v\n"},
        {"!1", Double("1") + "not.d.d 1\nconv.b.v\n"},
        {"~'5'", "push.s \"5\"\nnot.s.s 2\n"},
        {"~1.5", Double("1.5") + "not.d.d 2\n"},
        {"~NaN", Double("nan") + "not.d.d 2\n"},
        // the comparisons of the layer
        {"NaN <= NaN", Double("nan") + Double("nan") + "set.d.d 9\nconv.b.v\n"},
        {"NaN >= NaN", Double("nan") + Double("nan") + "set.d.d 10\nconv.b.v\n"},
        {"'10' < '9'", "push.s \"10\"\npush.s \"9\"\nset.s.s 7\nconv.b.v\n"},
        {"'10' < 9", "push.s \"10\"\n" + Double("9") + "set.d.s 7\nconv.b.v\n"},
        {"'toString' in {}", "push.s \"toString\"\ncall.i @@NewObject@@ 0\nset.v.s 11\nconv.b.v\n"},
        {"'nothing' in {}", "push.s \"nothing\"\ncall.i @@NewObject@@ 0\nset.v.s 11\nconv.b.v\n"},
        {"2 in 5", Double("2") + Double("5") + "set.d.d 11\n"},
        {"1 == '1'", Double("1") + "push.s \"1\"\nset.s.d 12\nconv.b.v\n"},
        {"1 === '1'", Double("1") + "push.s \"1\"\nset.s.d 14\nconv.b.v\n"},
        {"1 !== '1'", Double("1") + "push.s \"1\"\nset.s.d 15\nconv.b.v\n"},
        {"undefined == undefined", "set.t9.t9 12\nconv.b.v\n"},
    };
}

}  // namespace

// Every operator case run as byte code gives what node gives for the same
// expression.
TEST_F(VMLayer, TheOperatorsLayerModesAgreeWithNode) {
    // A case's index ties three things together: its body number, its line in node's output and
    // its row here. The loop below keeps them in step by adding to the bodies and to the script in
    // the same pass.
    const std::vector<Case> cases = OperatorCases();
    std::vector<JsBody> bodies;
    std::string script = kDescribe;
    for (const Case& c : cases) {
        bodies.push_back({"case", c.code + "ret.v\n"});
        // The expression is wrapped in a function so that it is evaluated inside describe's try; a
        // throwing one such as 2 in 5 then yields a "throw|TypeError" line and the script goes on
        // to the next.
        script += "console.log(describe(function () { return " + std::string(c.js) + "; }));\n";
    }
    Start({}, bodies);
    const std::vector<std::string> expected = Node(script);
    // An assertion that stops the test, because the loop below indexes expected by the case number
    // and a short output would be read past its end.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        std::string thrown;
        RValue r = RunThrowing(static_cast<int32_t>(i), &thrown);
        EXPECT_EQ(Describe(r, thrown), expected[i]) << cases[i].js << "\n" << cases[i].code;
        EXPECT_EQ(Errors(), "") << cases[i].js;
        // An error of this case is dropped once it has been reported, so that it does not fail the
        // cases after it too.
        g_Errors.clear();
        r.Free();
    }
    // With every result freed, a string handle still alive here was kept by one of the operators.
    EXPECT_EQ(VM_LiveStringHandles(), 0);
}

// The comparison kinds over a table of numbers, strings, booleans, undefined,
// null and objects, every pair, against node.
TEST_F(VMLayer, TheComparisonTableAgreesWithNode) {
    // Pairs a JavaScript operator with the number that selects the same comparison in the set
    // instruction.
    struct Kind {
        // Serves both as text in node's script and as the name of the body.
        const char* op;
        int kind;
    };
    // The position in this array is the body number given to Run and also the place of the
    // function in the script's ops array.
    const Kind kinds[] = {{"==", 12}, {"!=", 13}, {"===", 14}, {"!==", 15}, {"<", 7}, {">", 8}, {"<=", 9}, {">=", 10}};
    std::vector<JsBody> bodies;
    for (const Kind& k : kinds)
        bodies.push_back({k.op, Operand(0) + Operand(1) + "set.v.v " + std::to_string(k.kind) + "\nconv.b.v\nret.v\n"});
    Start({}, bodies);

    // The operands: node names and the layer's values.
    const char* names[] = {"1",    "0",     "NaN",       "Infinity", "'1'", "'abc'", "''", "' 1 '",
                           "true", "false", "undefined", "null",     "o1",  "o2",    "o3"};
    // The names are the axis of the whole table: node's vals array is built from them, and the
    // array of values below has to follow the same order by hand.
    const int32_t count = static_cast<int32_t>(std::size(names));
    // o1 and o2 have the same content but are two objects, so that == between them has to go by
    // identity. o3 differs by its valueOf, which makes comparisons such as o3 == 1 and o3 <= 1
    // true.
    ZZObjectBase* o1 = JS_NewPlainObject();
    ZZObjectBase* o2 = JS_NewPlainObject();
    ZZObjectBase* o3 = JS_NewPlainObject();
    // Gives the objects the prototype that the {} literals in node's script have, so that
    // conversions can find the inherited methods.
    for (ZZObjectBase* o : {o1, o2, o3}) o->AddObject("[[Prototype]]", g_JSLibrary.objectPrototype, 0);
    // o3.valueOf gives 1.
    o3->AddObject("valueOf",
                  JS_CreateCppFunction(
                      [](RValue& result, CInstance*, CInstance*, int32_t, RValue*) { result = Real(1); }, 0, false),
                  PROP_HIDDEN);
    // Made in place (a list of values would be copied, each copy holding a reference of its own), and freed at
    // the end.
    RValue values[] = {Real(1),    Real(0), Real(NAN),  Real(INFINITY), Str("1"),
                       Str("abc"), Str(""), Str(" 1 "), Bool(true),     Bool(false),
                       RValue{},   Null(),  Obj(o1),    Obj(o2),        Obj(o3)};
    // Catches a name added without its value, or the other way round. It cannot see a wrong order,
    // which would show as mismatches in the table.
    ASSERT_EQ(std::size(values), static_cast<size_t>(count));

    std::string script = "var o1 = {}, o2 = {}, o3 = {valueOf: function () { return 1; }};\n";
    script += "var vals = [";
    for (int32_t i = 0; i < count; ++i) script += std::string(i ? ", " : "") + names[i];
    script += "];\nvar ops = [";
    for (const Kind& k : kinds)
        script += std::string(&k == kinds ? "" : ", ") + "function (a, b) { return a " + k.op + " b; }";
    // The nesting of operator, left operand and right operand has to be that of the loops below,
    // which walk the output with the single counter at. With 15 operands the line of NaN < 1
    // (operator 4, left 2, right 0) is 4 * 225 + 2 * 15 + 0 = 930.
    script +=
        "];\nops.forEach(function (f) { vals.forEach(function (a) { vals.forEach(function (b) {\n"
        "  console.log(String(f(a, b))); }); }); });\n";
    const std::vector<std::string> expected = Node(script);
    // 8 operators over 15 * 15 pairs make 1800 lines. A different count would shift the lines or
    // run past the end, so the test stops here.
    ASSERT_EQ(expected.size(), std::size(kinds) * count * count);

    size_t at = 0;
    for (size_t k = 0; k < std::size(kinds); ++k) {
        for (int32_t a = 0; a < count; ++a) {
            // at moves on with b, in the inner loop alone, so it counts through the three loops
            // without being reset.
            for (int32_t b = 0; b < count; ++b, ++at) {
                // Releases the copies of the pair before. The values array holds references of its
                // own, so its entries can be handed out again for the next pair.
                for (RValue& v : g_Operands) v.Free();
                g_Operands.clear();
                g_Operands.push_back(values[static_cast<size_t>(a)]);
                g_Operands.push_back(values[static_cast<size_t>(b)]);
                std::string thrown;
                RValue r = RunThrowing(static_cast<int32_t>(k), &thrown);
                // This script prints the bare boolean and does not go through node's describe, so
                // a boolean result is written the same way. Anything else gets Describe's tagged
                // text, which cannot equal "true" or "false" and so fails with a readable message.
                const std::string got =
                    thrown.empty() && r.Kind() == KIND_BOOL ? (r.val != 0 ? "true" : "false") : Describe(r, thrown);
                EXPECT_EQ(got, expected[at]) << names[a] << " " << kinds[k].op << " " << names[b];
                r.Free();
            }
        }
    }
    // Frees the originals. The copies of the last pair are still in g_Operands and are released by
    // TearDown.
    for (RValue& v : values) v.Free();
    EXPECT_EQ(Errors(), "");
}

// An unset operand throws the face's ReferenceError and the instruction
// leaves no result: the sentinel beneath the operands is what the run ends
// with.
TEST_F(VMLayer, UnsetOperandsThrowReferenceErrorsAndLeaveNoResult) {
    // One row of the table: the code that must throw and the exact message expected.
    struct Unset {
        std::string code;  // the operator over an unset left (or only) operand and a right double
        // The text behind the error's class name. It is compared in full, so the differences in
        // wording between the operators are part of what is checked.
        const char* message;
    };
    // This instruction leaves an unset value on the stack, which the layer's operators treat as a
    // variable that was not found.
    const std::string unset = "pushv.v -14\n";
    // The place of the unset value decides the wording: pushed first it is the left operand and
    // the message says "before", pushed after the double it is the right one and the message says
    // "after". The type letters swap with it, as add.d.v has the double on top and add.v.d the
    // unset value. The last row has no unset operand; it checks the TypeError of "in" on a number.
    const std::vector<Unset> rows = {
        {unset + Double("1") + "add.d.v 1\n", "could not find variable before '+' operator"},
        {Double("1") + unset + "add.v.d 1\n", "could not find variable after '+' operator"},
        {unset + Double("1") + "add.d.v 2\n", "could not find variable before '+'"},
        {unset + Double("1") + "sub.d.v 1\n", "could not find variable before '-'"},
        {Double("1") + unset + "sub.v.d 1\n", "could not find variable after '-'"},
        {unset + Double("1") + "mul.d.v 1\n", "could not find lhs variable on multiply"},
        {unset + Double("1") + "div.d.v 1\n", "could not find lhs variable on div"},
        {Double("1") + unset + "mod.v.d 1\n", "could not find lhs variable on mod"},
        {unset + "neg.v.v 1\n", "could not find lhs variable in unary-"},
        {unset + "neg.v.v 2\n", "could not find lhs variable in unary - #2"},
        {unset + "not.v.v 1\n", "could not find lhs variable in logical not"},
        {unset + "not.v.v 2\n", "could not find lhs variable in binary not"},
        {unset + "conv.v.b 1\n", "could not find lhs variable on conv"},
        {unset + "conv.v.v 2\n", "could not find lhs variable on conv"},
        {unset + Double("1") + "and.d.v 1\n", "could not find variable before '&'"},
        {Double("1") + unset + "or.v.d 1\n", "could not find variable after '|'"},
        {unset + Double("1") + "xor.d.v 1\n", "could not find variable before '^'"},
        {unset + Double("1") + "shl.d.v 1\n", "could not find variable before '<<'"},
        {Double("1") + unset + "shr.v.d 1\n", "could not find variable after '>>'"},
        {unset + Double("1") + "set.d.v 11\n", "could not find variable before 'in'"},
        {unset + Double("1") + "set.d.v 12\n", "could not find variable before comparison"},
        {Double("1") + unset + "set.v.d 13\n", "could not find variable after comparison"},
        {unset + Double("1") + "set.d.v 14\n", "could not find variable before '==='"},
        {Double("1") + unset + "set.v.d 15\n", "could not find variable after '!=='"},
        {unset + Double("1") + "set.d.v 7\n", "could not find variable before comparison"},
        {"push.s \"a\"\n" + Double("5") + "set.d.s 11\n", "right-hand side of in operator must be an object"},
    };
    std::vector<JsBody> bodies;
    // The 77 pushed first is the sentinel. After the uncaught throw the body goes on to ret.v,
    // which returns the top of the stack: 77 if the operator took its operands and left nothing,
    // but the 1 of a forgotten operand or a result if it did not.
    for (const Unset& u : rows) bodies.push_back({"unset", Double("77") + "conv.d.v\n" + u.code + "ret.v\n"});
    Start({}, bodies);
    for (size_t i = 0; i < rows.size(); ++i) {
        std::string thrown;
        RValue r = RunThrowing(static_cast<int32_t>(i), &thrown);
        const std::string message = rows[i].message;
        // rfind with position 0 can match just at the start, so this tests whether the message
        // begins with "right-hand". That is the one row whose error is a TypeError.
        const bool reference = message.rfind("right-hand", 0) != 0;
        EXPECT_EQ(thrown, std::string(reference ? "ReferenceError: " : "TypeError: ") + rows[i].message)
            << rows[i].code;
        EXPECT_EQ(RealOf(r), 77.0) << "no result above the sentinel: " << rows[i].code;
        r.Free();
    }
    // The string operand of the last row must have been released although its instruction threw.
    EXPECT_EQ(VM_LiveStringHandles(), 0);
}

// A conversion that runs code which throws passes its exception on: the
// handler gets that error, not a second one of the operator's, and no code
// after the operator runs.
TEST_F(VMLayer, AnExceptionInsideAConversionReachesTheHandlerAsItIs) {
    // Places the raising object as the left operand, as the single operand, in an ordering
    // comparison, and as the right operand of a string addition, so that conversions on both sides
    // and with different preferred methods are covered.
    const std::vector<std::string> operators = {Operand(0) + Double("1") + "sub.d.v 1\n", Operand(0) + "neg.v.v 2\n",
                                                Operand(0) + Double("1") + "set.d.v 7\n",
                                                "push.s \"x\"\n" + Operand(0) + "add.v.s 1\n"};
    // Registers the label catch of the same body as the handler: {catch} stands for the label's
    // position in the code. The call leaves a result, which the popz.v removes so that the
    // operator starts on a clean stack.
    const std::string tryHook = "push.d -1\nconv.d.v\npush.d {catch}\nconv.d.v\ncall.i @@try_hook@@ 2\npopz.v\n";
    std::vector<JsBody> bodies;
    // Two ways lead out of the body. If the operator returned, the probe would be recorded and 5
    // returned; if the throw reaches the handler, execution continues at catch with the error on
    // the stack. The two handler calls there have their results dropped, so ret.v returns the
    // error object itself.
    for (const std::string& op : operators)
        bodies.push_back({"raises", tryHook + op + "call.i show_debug_message 0\npopz.v\n" + Double("5") +
                                        "conv.d.v\nret.v\ncatch:\n"
                                        "call.i @@finish_catch@@ 0\npopz.v\ncall.i @@try_unhook@@ 0\npopz.v\nret.v\n"});
    Start({}, bodies);
    // Operand 0: an object whose valueOf and toString throw TypeError "boom".
    ZZObjectBase* raising = JS_NewPlainObject();
    // Both methods raise the same error, because which of them a conversion tries first depends on
    // the operator.
    for (const char* name : {"valueOf", "toString"}) {
        raising->AddObject(
            name,
            JS_CreateCppFunction([](RValue&, CInstance*, CInstance*, int32_t, RValue*) { JS_ThrowTypeError("boom"); },
                                 0, false),
            PROP_HIDDEN);
    }
    g_Operands = {Obj(raising)};
    for (size_t i = 0; i < operators.size(); ++i) {
        // The probe list is shared by all runs, so it is emptied to make the check below speak of
        // this operator alone.
        g_Probes.clear();
        RValue r = Run(static_cast<int32_t>(i));
        // The exception was handled inside the body, so nothing may have been reported as
        // uncaught.
        EXPECT_EQ(Errors(), "") << operators[i];
        EXPECT_TRUE(g_Probes.empty()) << "code after the operator ran: " << operators[i];
        // Stops the test on another kind, since the next lines read r.pObj.
        ASSERT_EQ(r.Kind(), static_cast<uint32_t>(KIND_OBJECT)) << operators[i];
        // The message tells whose error arrived: "boom" comes from the object's method, while an
        // error raised by the operator on top of it would carry other words.
        RValue message = Read(r.pObj, "message");
        EXPECT_STREQ(message.GetString(), "boom") << operators[i];
        message.Free();
    }
}

// ---------------------------------------------------------------- callv

namespace {

// What the native function saw.
struct NativeSeen {
    // Counts the calls, so that a function called twice is noticed as well as one not called.
    int calls = 0;
    // The this object of the latest call, resolved from the self pointer by JS_SelfObject.
    ZZObjectBase* self = nullptr;
    std::vector<double> args;
};
// Outlives a single test, so a test that uses it resets it before its run.
NativeSeen g_Native;
void RecordingNative(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args) {
    ++g_Native.calls;
    g_Native.self = JS_SelfObject(self);
    g_Native.args.clear();
    for (int32_t i = 0; i < argc; ++i) g_Native.args.push_back(RealOf(args[i]));
    result = Real(42);
}
// Counts calls of NeverCalled, whose address a script stores in an object below; the count must
// stay 0.
int g_Refused = 0;
void NeverCalled(RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++g_Refused; }

}  // namespace

// The three bodies differ in the function value alone, and each is matched by position with the
// error expected of it.
TEST_F(VMLayer, CallvOfAValueThatIsNoFunctionThrowsAndDropsOnlyTheFunctionValue) {
    // arg 1, this (operand 0), then the function: unset, a number, a plain
    // object. Only the function value goes: the this value is dropped by the
    // code, and the argument is what the run ends with.
    auto body = [](const std::string& function) {
        // Pushes the argument, the this value and the function, the order callv expects. After the
        // refused call the popz.v removes the this value and ret.v returns the argument, 1. Had
        // callv dropped the this value too, the popz.v would have taken the argument and the run
        // could not end with 1.
        return Double("1") + "conv.d.v\n" + Operand(0) + function + "callv.v 1\npopz.v\nret.v\n";
    };
    Start({}, {{"unset", body("pushv.v -14\n")},
               {"number", body(Double("3") + "conv.d.v\n")},
               {"object", body("call.i @@NewObject@@ 0\n")}});
    g_Operands = {Obj(JS_NewPlainObject())};
    const char* expected[] = {"ReferenceError: Invalid callv target", "TypeError: Invalid callv target #2",
                              "TypeError: Invalid callv target #1"};
    // The index serves as body number and as position in expected, so the two lists have to stay
    // in the same order.
    for (int32_t i = 0; i < 3; ++i) {
        std::string thrown;
        RValue r = RunThrowing(i, &thrown);
        EXPECT_EQ(thrown, expected[i]);
        EXPECT_EQ(RealOf(r), 1.0) << "the argument stays; the this value stayed for the popz";
        r.Free();
    }
    EXPECT_EQ(Errors(), "");
}

// Follows one call from callv into byte code and back: the this object must become self, the
// argument must be found in the argument scope, and one value must replace everything pushed for
// the call.
TEST_F(VMLayer, CallvRunsAScriptFunctionAsAByteCodeCallWithTheThisObjectAsSelf) {
    // Script 0: return this.hp + arguments[0] (argument scope, level 0, index 0).
    const std::string argument0 = ".word 0xC005FFF3 0xA0000000\n";
    // Script n is named by the number 100000 + n, which @@script_ref@@ turns into a function
    // value, so 100000 is scr_method. The caller lays 99 beneath the call as a sentinel, then
    // pushes 5, the this object and the function. The result goes to the probe, the probe's own
    // result is popped, and ret.v must find the 99 again.
    Start({{"scr_method",
            "call.i @@This@@ 0\npush.v property.hp\n" + argument0 + "add.v.v 1\nret.v\n",
            {"arguments", "x"},
            1}},
          {{"caller", Double("99") + "conv.d.v\n" + Double("5") + "conv.d.v\n" + Operand(0) +
                          "push.d 100000\nconv.d.v\ncall.i @@script_ref@@ 1\ncallv.v 1\n"
                          "call.i show_debug_message 1\npopz.v\nret.v\n"}});
    // The script adds this object's hp to its argument, so 10 + 5 = 15 comes out only if both the
    // self and the argument arrived.
    ZZObjectBase* self = JS_NewPlainObject();
    self->AddReal("hp", 10, PROP_ATTRIBUTES);
    g_Operands = {Obj(self)};
    // Taken after the this object was made, so the difference at the end counts just what the run
    // created.
    const int32_t before = ObjectTable.count;
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 1u);
    ASSERT_EQ(g_Probes[0].arguments.size(), 1u);
    EXPECT_EQ(RealOf(g_Probes[0].arguments[0]), 15.0) << "this.hp + 5";
    EXPECT_EQ(RealOf(r), 99.0) << "function, this and argument gave way to one value";
    // The frame of the call and that of the caller must both have been left.
    EXPECT_EQ(VM_CurrentFrame, nullptr);
    // The call's own locals object went with it (the function object, its
    // companions and the Arguments object stay for the collector).
    EXPECT_LE(ObjectTable.count - before, 8);
}

// Body 0 calls a proper native function object; body 1 calls a plain object that holds a function
// pointer stored by ordinary byte code. The first must run, the second must be refused like any
// object that is no function.
TEST_F(VMLayer, CallvCallsANativeWithTheThisObjectAndRefusesAPointerAScriptStored) {
    // Operand 0 the this object, 1 a native function object, 2 a plain
    // object; body 1 stores a pointer (operand 3) under its "[[Call_Cpp]]"
    // by its own assignment, then calls it.
    Start({}, {{"native", Double("99") + "conv.d.v\n" + Double("7") + "conv.d.v\n" + Operand(0) + Operand(1) +
                              "callv.v 1\ncall.i show_debug_message 1\npopz.v\nret.v\n"},
               {"forged", Operand(3) + "push.s \"[[Call_Cpp]]\"\nconv.s.v\n" + Operand(2) + "pop.v.v indexed.hp\n" +
                              Operand(0) + Operand(2) + "callv.v 0\nret.v\n"}});
    ZZObjectBase* self = JS_NewPlainObject();
    ZZObjectBase* forged = JS_NewPlainObject();
    // Built by hand as a raw pointer value holding a real function's address, so that a callv that
    // accepted it would run NeverCalled and be counted.
    RValue pointer;
    pointer.kind = KIND_PTR;
    pointer.ptr = reinterpret_cast<void*>(&NeverCalled);
    // The positions are the numbers given to Operand in the bodies: 0 the this object, 1 the
    // native function, 2 the plain object, 3 the pointer.
    g_Operands = {Obj(self), Obj(JS_CreateCppFunction(&RecordingNative, 1, false)), Obj(forged), pointer};
    // Drops what an earlier test may have recorded.
    g_Native = NativeSeen{};
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(g_Native.calls, 1);
    // The native gets the this value of the call as its self, not the self of the calling body.
    EXPECT_EQ(g_Native.self, self);
    EXPECT_EQ(g_Native.args, std::vector<double>{7.0});
    ASSERT_EQ(g_Probes.size(), 1u);
    EXPECT_EQ(RealOf(g_Probes[0].arguments[0]), 42.0);
    // The 99 beneath the call is untouched, so function, this and argument were taken and one
    // result was put in their place.
    EXPECT_EQ(RealOf(r), 99.0);

    g_Refused = 0;
    std::string thrown;
    r = RunThrowing(1, &thrown);
    // Shows that the refusal is tested for the right reason. If the assignment had stored nothing,
    // callv would refuse the object as it does an empty one, and the check of the message would
    // pass without proving anything.
    const VariableListNode* stored = JS_FindInternal(forged, JS_Internal::CallCpp);
    ASSERT_NE(stored, nullptr) << "the assignment stored the pointer";
    EXPECT_EQ(stored->value.Kind(), static_cast<uint32_t>(KIND_PTR));
    // The same message as for a plain object without a pointer, so the stored value made no
    // difference to callv.
    EXPECT_EQ(thrown, "TypeError: Invalid callv target #1");
    EXPECT_EQ(g_Refused, 0);
    r.Free();
}

// ------------------------------------------------------------ pushenv

TEST_F(VMLayer, PushenvOfAnObjectRunsTheBodyWithItAsSelfAndPopenvRestoresSelfAndOther) {
    // with (obj) { probe(@@This@@()) }  then probe(@@This@@()) outside.
    Start({}, {{"with", Operand(0) + ".word 0xBA800000\n"
                                     "body:\ncall.i @@This@@ 0\ncall.i show_debug_message 1\npopz.v\n"
                                     "popenv @body\n"
                                     "call.i @@This@@ 0\ncall.i show_debug_message 1\npopz.v\n"
                                     "push.d 1\nconv.d.v\nret.v\n"}});
    // Two different objects are needed: target is what the with body must see as this, and outside
    // is the self of the run, which must be back after popenv.
    ZZObjectBase* target = JS_NewPlainObject();
    ZZObjectBase* outside = JS_NewPlainObject();
    g_Operands = {Obj(target)};
    // Runs the body with outside as self, so that the second probe has a known object to compare
    // with.
    RValue r = Run(0, JS_AsSelf(outside));
    EXPECT_EQ(Errors(), "");
    // One probe from inside the block and one from behind it. A third would mean that popenv
    // repeated the body, though a single object was given.
    ASSERT_EQ(g_Probes.size(), 2u);
    EXPECT_EQ(g_Probes[0].arguments[0].pObj, target);
    EXPECT_EQ(g_Probes[1].arguments[0].pObj, outside);
    // The value pushed after the block, so the stack was level when popenv was done.
    EXPECT_EQ(RealOf(r), 1.0);
}

// ------------------------------------------------------------- scopes

namespace {

// Gathers the self of each getter call in order; the test clears it and the setter's list before
// its run.
std::vector<ZZObjectBase*> g_GetterSelves;
std::vector<double> g_SetterValues;
// Answers 33, a value that no object in the test stores as data, so reading 33 proves that the
// getter was called.
void Getter(RValue& result, CInstance* self, CInstance*, int32_t, RValue*) {
    g_GetterSelves.push_back(JS_SelfObject(self));
    result = Real(33);
}
// Notes the value being stored, or -1 for a call that brought no argument.
void Setter(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    g_SetterValues.push_back(argc > 0 ? RealOf(args[0]) : -1);
}

}  // namespace

// One body does the whole sequence and reports through three probes: the first reads, the values
// after the stores, and the results of the deletes. A read takes the object from the stack and
// leaves the value; a store expects the value beneath the object; the pop.v.t8 form takes the
// object and leaves the result of the delete.
TEST_F(VMLayer, PropertyReadsWalkThePrototypeAndCallGettersAndWritesHonourSettersAndAttributes) {
    // probe(o.hp, o.mana, o.tag); own.mana = 4 (its setter); o.hp = 11; frozen.tag = 1;
    // o.label = 2 (not writable); probe(delete o.hp, delete o.label).
    Start({},
          {{"props", Operand(0) + "push.v property.hp\n" + Operand(0) + "push.v property.mana\n" + Operand(0) +
                         "push.v property.tag\ncall.i show_debug_message 3\npopz.v\n" + Double("4") + "conv.d.v\n" +
                         Operand(2) + "pop.v.v property.mana\n" + Double("11") + "conv.d.v\n" + Operand(0) +
                         "pop.v.v property.hp\n" + Double("1") + "conv.d.v\n" + Operand(1) + "pop.v.v property.tag\n" +
                         Double("2") + "conv.d.v\n" + Operand(0) + "pop.v.v property.label\n" + Operand(0) +
                         "push.v property.hp\n" + Operand(0) + "push.v property.label\n" +
                         "call.i show_debug_message 2\npopz.v\n" + Operand(0) + "pop.v.t8 property.label\n" +
                         Operand(0) + "pop.v.t8 property.hp\n" + Double("5") + "conv.d.v\npop.v.t8 property.hp\n" +
                         "call.i show_debug_message 3\npopz.v\n"
                         "push.d 1\nconv.d.v\nret.v\n"}});
    // The accessor sits on the prototype, so that reading o.mana has to walk one step up to find
    // it.
    ZZObjectBase* prototype = JS_NewPlainObject();
    prototype->AddObject("mana", JS_CreateNativeAccessor(&Getter, &Setter), PROP_CONFIGURABLE | PROP_ENUMERABLE);
    ZZObjectBase* o = JS_NewPlainObject();
    o->AddObject("[[Prototype]]", prototype, 0);
    o->AddReal("hp", 10, PROP_ATTRIBUTES);
    o->AddReal("label", 3, PROP_ENUMERABLE);  // neither writable nor configurable
    // With [[Extensible]] false, the store of tag must not add a property.
    ZZObjectBase* frozen = JS_NewPlainObject();
    frozen->AddBool("[[Extensible]]", false, 0);
    // An object whose own mana is an accessor: the store calls its setter.
    ZZObjectBase* own = JS_NewPlainObject();
    own->AddObject("mana", JS_CreateNativeAccessor(&Getter, &Setter), PROP_CONFIGURABLE | PROP_ENUMERABLE);
    // Position 0 is o, 1 the object that takes no new properties, 2 the one with its own accessor,
    // as the body's Operand calls number them.
    g_Operands = {Obj(o), Obj(frozen), Obj(own)};
    g_GetterSelves.clear();
    g_SetterValues.clear();
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 3u);
    // Puts the arguments back in the order of the reads, so that reads[0] is hp, reads[1] mana and
    // reads[2] tag.
    const std::vector<const RValue*> reads = Pushed(g_Probes[0]);
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(RealOf(*reads[0]), 10.0);
    EXPECT_EQ(RealOf(*reads[1]), 33.0) << "the prototype's getter";
    // tag exists neither on o nor on its prototype, and a missing property reads as undefined.
    EXPECT_EQ(reads[2]->Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    // Guards the index into the list on the next line.
    ASSERT_FALSE(g_GetterSelves.empty());
    EXPECT_EQ(g_GetterSelves[0], prototype) << "the read calls it on the object that holds the accessor";
    // Exactly one setter call, with the stored 4. The stores to hp, tag and label involve no
    // accessor and must not add to the list.
    EXPECT_EQ(g_SetterValues, std::vector<double>{4.0});
    JS_PropertyName mana("mana");
    // Looks at the place itself instead of reading the property, which would call the getter and
    // hide whether the 4 had overwritten the accessor.
    const RValue* accessor = JS_OwnPlace(own, mana);
    ASSERT_NE(accessor, nullptr);
    EXPECT_TRUE(JS_IsAccessorDescriptor(*accessor)) << "the accessor stays";
    // hp was writable and changed from 10 to 11, while label kept its 3; neither store reported an
    // error.
    const std::vector<const RValue*> after = Pushed(g_Probes[1]);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(RealOf(*after[0]), 11.0);
    EXPECT_EQ(RealOf(*after[1]), 3.0) << "a store on a non-writable property is dropped";
    EXPECT_EQ(KindRead(frozen, "tag"), static_cast<uint32_t>(KIND_UNSET))
        << "a new property on a non-extensible object";
    // In the order of the code: delete o.label, delete o.hp, then a delete on the number 5.
    const std::vector<const RValue*> deletes = Pushed(g_Probes[2]);
    ASSERT_EQ(deletes.size(), 3u);
    EXPECT_EQ(deletes[0]->Kind(), static_cast<uint32_t>(KIND_BOOL));
    EXPECT_EQ(deletes[0]->val, 0.0) << "label is not configurable";
    EXPECT_EQ(deletes[1]->val, 1.0);
    EXPECT_EQ(RealOf(*deletes[2]), 0.0) << "delete on a number: real 0";
    // The 11 stored earlier is gone, so the true that the delete gave was matched by a real
    // removal.
    EXPECT_EQ(KindRead(o, "hp"), static_cast<uint32_t>(KIND_UNSET));
    EXPECT_EQ(RealOf(r), 1.0);
}

// Runs the same indexed instructions on both kinds of object: the array must keep its length in
// step with its elements, the plain object must use the key as a property name.
TEST_F(VMLayer, ElementScopeWorksOnAnArrayAndOnAPlainObject) {
    // a[1]; a[4] = 9; a["length"]; o["k"] = 3; o["k"]; delete o["k"]; o["k"].
    auto key = [](const char* k) { return std::string("push.s \"") + k + "\"\nconv.s.v\n"; };
    // Pushes a numeric index as a variable value, the form the indexed instructions take from the
    // stack.
    auto index = [](int i) { return "push.d " + std::to_string(i) + "\nconv.d.v\n"; };
    // A read takes the key and the object above it; a store has the value beneath both. The name
    // hp in the instructions plays no part, as the key comes from the stack: with index 1 the
    // first read gives a[1]. The four reads and the delete leave five values, which stay on the
    // stack until the one probe takes them together.
    Start({}, {{"elements", index(1) + Operand(0) + "push.v indexed.hp\n" + Double("9") + "conv.d.v\n" + index(4) +
                                Operand(0) + "pop.v.v indexed.hp\n" + key("length") + Operand(0) +
                                "push.v indexed.hp\n" + Double("3") + "conv.d.v\n" + key("k") + Operand(1) +
                                "pop.v.v indexed.hp\n" + key("k") + Operand(1) + "push.v indexed.hp\n" + key("k") +
                                Operand(1) + "pop.v.t8 indexed.hp\n" + key("k") + Operand(1) + "push.v indexed.hp\n" +
                                "call.i show_debug_message 5\npopz.v\npush.d 1\nconv.d.v\nret.v\n"}});
    RValue made;
    // Makes an array of length 3, whose elements the loop below sets to 5, 6 and 7.
    JS_CreateArray(made, nullptr, nullptr, 3, nullptr);
    ZZObjectBase* array = made.pObj;
    for (int32_t i = 0; i < 3; ++i) {
        const RValue element = Real(5 + i);
        JS_Elements_SetAt(JS_ElementsOf(array), i, &element);
    }
    ZZObjectBase* plain = JS_NewPlainObject();
    g_Operands = {Obj(array), Obj(plain)};
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 1u);
    const std::vector<const RValue*> seen = Pushed(g_Probes[0]);
    ASSERT_EQ(seen.size(), 5u);
    // Index 1 of 5, 6, 7.
    EXPECT_EQ(RealOf(*seen[0]), 6.0);
    // Read through JS_NumberOf because RealOf accepts the real kind alone, and the kind in which
    // the length is kept is not what this test is about. The start value -1 cannot pass for a
    // length.
    double length = -1;
    EXPECT_TRUE(JS_NumberOf(*seen[1], &length)) << seen[1]->Kind();
    EXPECT_EQ(length, 5.0) << "length after a[4] = 9";
    EXPECT_EQ(RealOf(*seen[2]), 3.0);
    // The delete of the existing key answers true, and the read after it finds nothing.
    EXPECT_EQ(seen[3]->Kind(), static_cast<uint32_t>(KIND_BOOL));
    EXPECT_EQ(seen[3]->val, 1.0);
    EXPECT_EQ(seen[4]->Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    // Reads the stored element from outside the byte code, by its index written as a property
    // name.
    EXPECT_EQ(RealRead(array, "4"), 9.0);
    EXPECT_EQ(RealOf(r), 1.0);
}

// The calls nest as caller, scr_outer with 10, scr_middle with 20 and scr_inner with 30, so the
// value read at a level tells which call's arguments were reached.
TEST_F(VMLayer, ArgumentScopeReadsTheArgumentsOfCallsOneAndTwoLevelsOut) {
    // Each level makes the next one's function inside itself (its scope the
    // level's locals) and calls it with one argument; the innermost probes
    // arguments[0] of its own call, one level out and two levels out, and
    // writes its own argument before reading it again.
    auto argumentWord = [](int level, int index) {
        char text[64];
        // The operand carries the level in the bits from 8 up and the index in the low eight, so
        // the index has to stay below 256. Level 2 with index 0 gives 0xA0000200.
        std::snprintf(text, sizeof text, ".word 0xC005FFF3 0x%08X\n", 0xA0000000u | (level << 8) | index);
        return std::string(text);
    };
    auto popArgumentWord = [](int level, int index) {
        char text[64];
        // Uses the same operand layout as the read with the instruction word of a store. Level 5
        // with index 2 gives 0xA0000502.
        std::snprintf(text, sizeof text, ".word 0x4555FFF3 0x%08X\n", 0xA0000000u | (level << 8) | index);
        return std::string(text);
    };
    auto callNext = [](int script, int argument) {
        // Pushes the argument, the current this and the function of the given script, then calls
        // it and returns its result unchanged. This is how the innermost value travels back to the
        // caller.
        return Double(std::to_string(argument).c_str()) + "conv.d.v\ncall.i @@This@@ 0\npush.d " +
               std::to_string(100000 + script) + "\nconv.d.v\ncall.i @@script_ref@@ 1\ncallv.v 1\nret.v\n";
    };
    // scr_inner leaves four reads on the stack, stores 31 in its own argument, reads that again
    // and probes all five values. The scripts' positions matter, because callNext finds the next
    // one as 100000 plus its index.
    Start({{"scr_outer", callNext(1, 20), {"arguments", "x"}, 1},
           {"scr_middle", callNext(2, 30), {"arguments", "x"}, 1},
           {"scr_inner",
            argumentWord(0, 0) + argumentWord(1, 0) + argumentWord(2, 0) + argumentWord(3, 0) + Double("31") +
                "conv.d.v\n" + popArgumentWord(0, 0) + argumentWord(0, 0) + "call.i show_debug_message 5\nret.v\n",
            {"arguments", "x"},
            1}},
          {{"caller", Double("10") + "conv.d.v\n" + Operand(0) +
                          "push.d 100000\nconv.d.v\ncall.i @@script_ref@@ 1\ncallv.v 1\nret.v\n"},
           // A write five levels out finds no locals object there.
           {"too_far", Double("1") + "conv.d.v\n" + popArgumentWord(5, 2) + Double("2") + "conv.d.v\nret.v\n"}});
    g_Operands = {Obj(JS_NewPlainObject())};
    // Body 1 comes first, so that its expected error can be checked and cleared before the run
    // that must report none. The message names the index before the level: '2 / 5'.
    RValue far = Run(1);
    EXPECT_EQ(Errors(), "Unable to find any instance for argument scope '2 / 5'\n");
    // The store took its value off the stack although it found no place for it; otherwise the 1
    // would still lie beneath the 2, and nothing stops the body from going on after the report.
    EXPECT_EQ(RealOf(far), 2.0) << "the value was taken and nothing stored";
    g_Errors.clear();
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 1u);
    const std::vector<const RValue*> seen = Pushed(g_Probes[0]);
    ASSERT_EQ(seen.size(), 5u);
    // Read before the store of 31, so it is still the 30 that scr_middle passed.
    EXPECT_EQ(RealOf(*seen[0]), 30.0) << "its own argument";
    EXPECT_EQ(RealOf(*seen[1]), 20.0) << "one level out";
    EXPECT_EQ(RealOf(*seen[2]), 10.0) << "two levels out";
    EXPECT_EQ(seen[3]->Kind(), static_cast<uint32_t>(KIND_UNDEFINED))
        << "the body's locals hold no Arguments object: nothing found";
    EXPECT_EQ(RealOf(*seen[4]), 31.0) << "written and read back";
    EXPECT_EQ(RealOf(r), 1.0) << "the probe's count comes back through every call";
}

// ---------------------------------------------------------- exceptions

TEST_F(VMLayer, AThrowInANestedByteCodeCallUnwindsToTheHandlersFrameReleasingTheCallsBetween) {
    // body: try { scr_a(held) } catch (e) { probe(e) }; scr_a calls scr_b
    // with held again; scr_b throws 5.
    const std::string tryHook = "push.d -1\nconv.d.v\npush.d {catch}\nconv.d.v\ncall.i @@try_hook@@ 2\npopz.v\n";
    // When the handler is entered, the stack holds the thrown 5 on top, then the slot of scr_a's
    // result, then the 88 from the start. The catch code hands the 5 to the probe, pops the slot
    // and the results of the two handler calls, and ret.v returns the 88. The code after the throw
    // in scr_b, which would return 6, must not run.
    Start({{"scr_a", Operand(0) + "call.i scr_b 1\nret.v\n", {"arguments", "x"}, 1},
           {"scr_b",
            Double("5") + "conv.d.v\ncall.i @@throw@@ 1\npopz.v\n" + Double("6") + "conv.d.v\nret.v\n",
            {"arguments", "x"},
            1}},
          {{"catcher", Double("88") + "conv.d.v\n" + tryHook + Operand(0) +
                           "call.i scr_a 1\nret.v\n"
                           "catch:\n"
                           "call.i show_debug_message 1\npopz.v\n"
                           "popz.v\n"  // scr_a's result slot
                           "call.i @@finish_catch@@ 0\npopz.v\n"
                           "call.i @@try_unhook@@ 0\npopz.v\n"
                           "ret.v\n"}});
    // Keeps one reference in the test itself and puts a second in the table, so the string
    // outlives the table and its count can be looked at in the end.
    RValue held = Str("held");
    g_Operands.push_back(held);
    // The later comparison is an exact one: neither the calls nor the throw may leave an object
    // behind.
    const int32_t before = ObjectTable.count;
    RValue r = Run(0);
    EXPECT_EQ(Errors(), "");
    ASSERT_EQ(g_Probes.size(), 1u);
    ASSERT_EQ(g_Probes[0].arguments.size(), 1u);
    EXPECT_EQ(RealOf(g_Probes[0].arguments[0]), 5.0) << "the thrown value on top of the handler's stack";
    EXPECT_EQ(RealOf(r), 88.0) << "the handler's frame goes on with its own stack beneath";
    EXPECT_FALSE(JS_PendingException.unwinding);
    EXPECT_EQ(ObjectTable.count, before) << "the locals of both calls went";
    // Gives up the table's reference now and not in TearDown, so that held is the sole owner the
    // check below expects. A count above 1 would be an argument that the unwinding failed to
    // release. TearDown then finds the table empty.
    for (RValue& v : g_Operands) v.Free();
    g_Operands.clear();
    EXPECT_EQ(held.pString->refCount, 1) << "the arguments of both calls were released";
    held.Free();
    EXPECT_EQ(VM_LiveStringHandles(), 0);
}

TEST_F(VMLayer, ACallsTryEntryGoesWithItsRecord) {
    // scr_hook registers a try entry and returns without removing it; the
    // throw after the call finds no handler in any run.
    Start({{"scr_hook",
            "push.d -1\nconv.d.v\npush.d {catch}\nconv.d.v\ncall.i @@try_hook@@ 2\npopz.v\n" + Double("1") +
                "conv.d.v\nret.v\ncatch:\n" + Double("66") + "conv.d.v\nret.v\n",
            {"arguments", "x"},
            0}},
          {{"thrower", "call.i scr_hook 0\npopz.v\n" + Double("4") + "conv.d.v\ncall.i @@throw@@ 1\npopz.v\n" +
                           Double("9") + "conv.d.v\nret.v\n"}});
    std::string thrown;
    // RunThrowing takes the uncaught report out of the errors, so the count must be the same after
    // both runs.
    const int32_t before = static_cast<int32_t>(g_Errors.size());
    RValue warm = RunThrowing(0, &thrown);  // the first run makes what every run shares
    warm.Free();
    // The baseline comes after the warm run, since memory that is made once and kept would
    // otherwise look like a loss of the second run.
    const int64_t bytes = MemoryManager::BytesInUse();
    RValue r = RunThrowing(0, &thrown);
    // The thrown value is the number 4, which has no error name or message, so the report uses
    // this fixed text.
    EXPECT_EQ(thrown, "(a thrown value that is no error object)") << "the throw was not caught";
    EXPECT_EQ(static_cast<int32_t>(g_Errors.size()), before) << Errors();
    // After the uncaught throw the body goes on and returns 9. A result of 66 would mean that
    // execution had jumped to the catch code of scr_hook, whose call was already over.
    EXPECT_EQ(RealOf(r), 9.0) << "no stale catch position of the finished call ran";
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes) << "the try entry was freed with its call record";
    // The uncaught throw must not leave the unwinding state set, or a later call would be taken
    // for one being unwound.
    EXPECT_FALSE(JS_PendingException.unwinding);
}
