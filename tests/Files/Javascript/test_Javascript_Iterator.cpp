// The for-in walk through the intrinsics compiled code calls: its order
// against a Python model of the representation, its names against node's
// for-in, and objects changed while they are walked.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Javascript/Javascript_Iterator.h"
#include "JsWorld.h"
#include "support/NodeOracle.h"
#include "support/RunProgram.h"
#include "support/SourceTree.h"

using namespace jstest;

namespace {

class JsForIn : public JsWorld {};

// Every name a for-in over value lists, through the three intrinsics.
std::vector<std::string> ForIn(RValue value, const std::function<void(const std::string&)>& visit = nullptr) {
    std::vector<std::string> names;
    // For null and undefined no iterator comes back. The loop is then skipped, but the delete
    // intrinsic is still called with whatever was returned, as it is after a full walk.
    RValue it = CallByIndex("@@ForInIterator@@", {&value});
    while (it.Kind() == KIND_ITERATOR) {
        RValue name = CallByIndex("@@ForInIteratorGetNext@@", {&it});
        // The end of the walk is signalled by a value that is not a string.
        if (name.Kind() != KIND_STRING) break;
        names.emplace_back(name.GetString());
        name.Free();
        // The callback runs after the name has been copied and its string released, and before the
        // next step. It may therefore change the object being walked.
        if (visit) visit(names.back());
    }
    CallByIndex("@@ForInIteratorDelete@@", {&it});
    return names;
}

// ------------------------------------------------------ one description

struct Prop {
    std::string name;
    bool enumerable;
    std::optional<double> value;  // none: undefined
};
struct Level {
    std::vector<Prop> slots;  // instance-variable names
    // The number is the array index; the name inside the Prop stays empty, since the index serves
    // as the name.
    std::vector<std::pair<int32_t, Prop>> elements;
    std::vector<Prop> entries;  // in the order they are added
};

RValue ValueOf(const Prop& p) {
    RValue v = p.value ? Real(*p.value) : RValue();
    v.flags = p.enumerable ? PROP_ATTRIBUTES : PROP_HIDDEN;
    return v;
}

ZZObjectBase* Build(const Level& l, ZZObjectBase* prototype) {
    ZZObjectBase* o = JS_NewPlainObject();
    // The prototype is null for the last level, which ends the chain there.
    o->AddObject(JS_InternalName(JS_Internal::Prototype), prototype, 0);
    for (const Prop& p : l.slots) {
        const RValue v = ValueOf(p);
        EXPECT_EQ(JS_DefineOwnProperty(o, p.name.c_str(), &v, true), JS_DEFINE_DONE);
    }
    if (!l.elements.empty()) {
        int32_t count = 0;
        // The element object must reach the highest index given. For the indices 0, 2, 3 and 5 the
        // count is 6, and 1 and 4 stay holes that the walk has to pass over.
        for (const auto& [index, p] : l.elements) count = std::max(count, index + 1);
        ZZObjectBase* e = JS_NewElementObject(count, KIND_UNSET);  // the indices not given are holes
        for (const auto& [index, p] : l.elements) e->slots[index] = ValueOf(p);
        // The element object is stored straight into its reserved slot, without going through
        // property definition.
        o->slots[JS_SLOT_ELEMENTS] = Obj(e);
    }
    for (const Prop& p : l.entries) {
        const RValue v = ValueOf(p);
        EXPECT_EQ(JS_DefineOwnProperty(o, p.name.c_str(), &v, true), JS_DEFINE_DONE);
    }
    return o;
}

std::string JsonValue(const Prop& p) { return p.value ? std::to_string(*p.value) : "null"; }

std::string Describe(const std::vector<Level>& levels) {
    std::ostringstream j;
    // The text is the input of the Python model. A slot is written as index, name, enumerable and
    // value, an element as index, enumerable and value, and an entry as name, enumerable and
    // value. An undefined value becomes null.
    j << "{\"levels\": [";
    for (size_t k = 0; k < levels.size(); ++k) {
        const Level& l = levels[k];
        j << (k ? ", " : "") << "{\"slots\": [";
        for (size_t i = 0; i < l.slots.size(); ++i) {
            const Prop& p = l.slots[i];
            // The position in the table is written along with the name, so that the model can
            // order the slots by it. Each slot name has to be in kInstanceNames, because finding
            // it is what ends the search.
            int32_t index = 0;
            while (kInstanceNames[index] != p.name) ++index;
            j << (i ? ", " : "") << "[" << index << ", \"" << p.name << "\", " << (p.enumerable ? "true" : "false")
              << ", " << JsonValue(p) << "]";
        }
        j << "], \"elements\": [";
        for (size_t i = 0; i < l.elements.size(); ++i) {
            const auto& [index, p] = l.elements[i];
            j << (i ? ", " : "") << "[" << index << ", " << (p.enumerable ? "true" : "false") << ", " << JsonValue(p)
              << "]";
        }
        j << "], \"entries\": [";
        for (size_t i = 0; i < l.entries.size(); ++i) {
            const Prop& p = l.entries[i];
            j << (i ? ", " : "") << "[\"" << p.name << "\", " << (p.enumerable ? "true" : "false") << ", "
              << JsonValue(p) << "]";
        }
        j << "]}";
    }
    j << "]}";
    return j.str();
}

// The same objects in node: each level an object whose prototype is the next
// one's; internal names have no counterpart there.
std::string NodeObjects(const std::vector<Level>& levels) {
    std::ostringstream js;
    js << "const define = (o, k, v, e) => Object.defineProperty(o, k, "
          "{value: v, enumerable: e, writable: true, configurable: true});\n";
    // The levels are written from last to first, because each Object.create names the constant of
    // the next level, which must exist by then. With three levels the order is L2 from null, L1
    // from L2 and L0 from L1. Testing before decrementing lets the unsigned counter stop after 0.
    for (size_t k = levels.size(); k-- > 0;) {
        js << "const L" << k << " = Object.create(" << (k + 1 < levels.size() ? "L" + std::to_string(k + 1) : "null")
           << ");\n";
        auto add = [&](const std::string& name, const Prop& p) {
            if (name.rfind("[[", 0) == 0) return;
            js << "define(L" << k << ", '" << name << "', " << (p.value ? std::to_string(*p.value) : "undefined")
               << ", " << (p.enumerable ? "true" : "false") << ");\n";
        };
        for (const Prop& p : levels[k].slots) add(p.name, p);
        for (const auto& [index, p] : levels[k].elements) add(std::to_string(index), p);
        for (const Prop& p : levels[k].entries) add(p.name, p);
    }
    return js.str();
}

std::vector<Level> Description() {
    Level own;
    own.slots = {{"hp", true, 1}, {"tag", true, 2}, {"label", false, 3}};
    // Index 2 is enumerable but undefined and index 3 is hidden, so both differ from the holes at
    // 1 and 4, which hold nothing at all.
    own.elements = {{0, {"", true, 10}}, {2, {"", true, std::nullopt}}, {3, {"", false, 40}}, {5, {"", true, 60}}};
    // Enough names that buckets hold several, newest first.
    for (int i = 0; i < 150; ++i) own.entries.push_back({"n" + std::to_string(i), i % 7 != 3, 100.0 + i});
    own.entries.push_back({"[[Hidden]]", true, 1});
    own.entries.push_back({"alpha", true, 5});
    own.entries.push_back({"beta", true, 6});
    Level middle;
    middle.slots = {{"hp", true, 99}, {"mana", true, 4}};
    // These names repeat some of the first level's. alpha (5) and n5 (100 + 5 = 105) have equal
    // numbers and are listed twice; beta (7 against 6), n6 (0 against 106) and the slot hp (99
    // against 1) differ and are listed once.
    middle.entries = {{"alpha", true, 5}, {"beta", true, 7}, {"gamma", true, 8}, {"n5", true, 105}, {"n6", true, 0}};
    Level last;
    // gamma repeats the middle level's 8, so equal numbers also count between two prototypes.
    last.entries = {{"delta", true, 9}, {"gamma", true, 8}, {"hidden_here", false, 1}};
    return {own, middle, last};
}

TEST_F(JsForIn, TheOrderIsThePythonModelsAndTheNamesNodesButForEqualShadows) {
    const std::vector<Level> levels = Description();
    ZZObjectBase* prototype = nullptr;
    // Each object needs the next level as its prototype, so building starts at the end. After the
    // loop the variable holds the object of level 0, which is the one walked.
    for (size_t k = levels.size(); k-- > 0;) prototype = Build(levels[k], prototype);
    const std::vector<std::string> layer = ForIn(Obj(prototype));

    char path[] = "/tmp/quill-forin-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string json = Describe(levels);
    ASSERT_EQ(write(fd, json.data(), json.size()), static_cast<ssize_t>(json.size()));
    close(fd);
    std::istringstream model(CaptureOutput(support::Python() + " " + support::SourceDir() +
                                           "/tests/Files/Javascript/forin_model.py < " + path));
    // The command has finished and its output is captured, so the input file is no longer needed.
    unlink(path);
    std::vector<std::string> expected;
    for (std::string line; std::getline(model, line);) expected.push_back(line);
    // A model that did not run gives few lines or none; stopping here shows that more clearly than
    // a long difference of lists.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(layer, expected);

    if (!support::NodeAvailable()) GTEST_SKIP() << "node is not installed";
    const std::vector<std::string> node =
        support::NodeValues(NodeObjects(levels), {"(() => { const k = []; for (const n in L0) k.push(n); "
                                                  "return k.join(','); })()"});
    ASSERT_EQ(node.size(), 1u);
    std::set<std::string> nodeNames;
    // The leading string:" has 8 characters and the closing quote is one more, hence the 9. What
    // is left can be split at commas, since no name in the description contains one.
    std::istringstream list(node[0].substr(std::string("string:\"").size(), node[0].size() - 9));
    for (std::string n; std::getline(list, n, ',');) nodeNames.insert(n);
    // Only the sets are compared with node, because the order and the repeated names are the
    // layer's own.
    const std::set<std::string> layerNames(layer.begin(), layer.end());
    EXPECT_EQ(layerNames, nodeNames);
    // Listed twice: the names a prototype repeats with an equal number.
    std::vector<std::string> twice;
    std::vector<std::string> sorted = layer;
    // Sorting brings equal names together, so each neighbour that matches the one before it is a
    // repeat.
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) {
        if (sorted[i] == sorted[i - 1]) twice.push_back(sorted[i]);
    }
    EXPECT_EQ(twice, (std::vector<std::string>{"alpha", "gamma", "n5"}));
}

// ------------------------------------------------------ changes while walking

ZZObjectBase* Named(int32_t n) {
    ZZObjectBase* o = JS_NewPlainObject();
    for (int32_t i = 0; i < n; ++i) {
        const RValue v = Real(i);
        JS_Put(o, &v, ("k" + std::to_string(i)).c_str(), true);
    }
    return o;
}

void Remove(ZZObjectBase* o, const std::string& name) {
    RValue out;
    JS_Delete(o, &out, name.c_str(), true);
    // A deletion that was carried out gives 1, so a wrong name in a test case shows up here.
    EXPECT_EQ(out.val, 1.0) << name;
}

TEST_F(JsForIn, AnEntryDeletedAheadIsNotListedAndNoFreedEntryIsRead) {
    ZZObjectBase* o = Named(40);
    // A first walk records the order. Objects built the same way list their names in the same
    // order, so the positions in the cases below also hold for the fresh object of each case.
    const std::vector<std::string> order = ForIn(Obj(o));
    ASSERT_EQ(order.size(), 40u);

    struct Case {
        const char* what;
        size_t at;                    // delete while visiting order[at]
        std::vector<size_t> deleted;  // positions in order
    };
    const Case cases[] = {
        {"the next one", 0, {1}},
        {"several ahead, in one bucket and others", 3, {4, 5, 20, 39}},
        {"the one being visited", 7, {7}},
        {"every one", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZZObjectBase* walked = Named(40);
        std::set<std::string> gone;
        // An empty list of positions stands for deleting everything.
        const bool all = c.deleted.empty();
        const std::vector<std::string> seen = ForIn(Obj(walked), [&](const std::string& name) {
            // The changes are made once, during the visit of the chosen name; the other visits
            // leave the object alone.
            if (name != order[c.at]) return;
            if (all) {
                for (const std::string& n : order) Remove(walked, n);
            } else {
                for (size_t d : c.deleted) Remove(walked, order[d]);
            }
            // Freed entries are reused at once by names added behind the walk.
            for (int i = 0; i < 8; ++i) {
                const RValue v = Real(-1);
                JS_Put(walked, &v, ("late" + std::to_string(i)).c_str(), true);
            }
            for (size_t d : c.deleted) gone.insert(order[d]);
        });
        std::vector<std::string> expected;
        for (size_t i = 0; i < order.size(); ++i) {
            // Only names after the current position can drop out. Deleting position 7 while
            // visiting it therefore still expects all 40 names, the second case expects 36, and
            // deleting every one at position 0 expects just the first. The late names are not
            // expected in any case.
            if (i > c.at && (all || gone.count(order[i]) != 0)) continue;
            expected.push_back(order[i]);
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(JsForIn, NullAndUndefinedWalkNothingAndANumberWalksItsWrapper) {
    EXPECT_TRUE(ForIn(Null()).empty());
    EXPECT_TRUE(ForIn(RValue()).empty());
    RValue n = Real(5);
    RValue it = CallByIndex("@@ForInIterator@@", {&n});
    EXPECT_EQ(it.Kind(), KIND_ITERATOR);
    RValue name = CallByIndex("@@ForInIteratorGetNext@@", {&it});
    EXPECT_EQ(name.Kind(), KIND_UNDEFINED) << "the wrapper's entries are all internal";
    CallByIndex("@@ForInIteratorDelete@@", {&it});

    // An iterator that is not on top of the stack.
    g_Errors.clear();
    // A number in place of the iterator gives undefined and the first of the two expected
    // messages.
    name = CallByIndex("@@ForInIteratorGetNext@@", {&n});
    EXPECT_EQ(name.Kind(), KIND_UNDEFINED);
    RValue undefined;
    // Deleting undefined is silent, because that is what a loop over null or undefined ends with.
    // The number deleted next gives the second message.
    CallByIndex("@@ForInIteratorDelete@@", {&undefined});
    CallByIndex("@@ForInIteratorDelete@@", {&n});
    const std::string expected =
        "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point";
    EXPECT_EQ(g_Errors, (std::vector<std::string>{expected, expected}));
}

TEST_F(JsForIn, TheIteratorWithEveryPropertyAndInternalNamesListsThemAll) {
    ZZObjectBase* o = JS_NewPlainObject();
    const RValue hidden = WithFlags(Real(1), PROP_HIDDEN);
    JS_DefineOwnProperty(o, "quiet", &hidden, true);
    // With 0 as the second argument hidden properties are listed too, and includeInternal adds the
    // bracketed names. With 1, as further down, the hidden property is filtered out and the walk
    // ends at once.
    JS_PropertyIterator all(o, 0);
    all.includeInternal = true;
    std::set<std::string> names;
    RValue n;
    while (all.Next(&n)) names.insert(n.GetString());
    n.Free();
    EXPECT_EQ(names, (std::set<std::string>{"quiet", "[[Prototype]]", "[[Class]]", "[[Extensible]]",
                                            "[[GetOwnProperty]]", "[[Delete]]", "[[DefineOwnProperty]]"}));
    JS_PropertyIterator enumerable(o, 1);
    EXPECT_FALSE(enumerable.Next(&n));
}

}  // namespace
