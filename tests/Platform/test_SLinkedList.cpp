/*
 * Checks SLinkedList, whose nodes are linked both ways and carry pointers to values. Nodes belong
 * to the list, while Clear's mode decides what happens to the values. Counted tallies show the
 * disposals, and BytesInUse shows that no node stays behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Counted.h"
#include "Platform/SLinkedList.h"

namespace {

std::vector<int> Forward(const SLinkedList<Counted>& list) {
    std::vector<int> ids;
    for (auto* n = list.first; n != nullptr; n = n->next) ids.push_back(n->value->id);
    return ids;
}
std::vector<int> Backward(const SLinkedList<Counted>& list) {
    std::vector<int> ids;
    // Walks from last through the previous links but inserts at the front, so the result equals
    // Forward's whenever both directions agree.
    for (auto* n = list.last; n != nullptr; n = n->previous) ids.insert(ids.begin(), n->value->id);
    return ids;
}

TEST(SLinkedList, RemoveUnlinksTheFirstNodeHoldingTheValue) {
    int64_t start = MemoryManager::BytesInUse();
    {
        Counted a(1), b(2), c(3);
        SLinkedList<Counted> list;
        // b goes in twice on purpose: Add accepts a repeated pointer, and Remove must take only
        // the first of the two.
        for (Counted* v : {&a, &b, &c, &b}) list.Add(v);
        EXPECT_EQ(list.count, 4);
        EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3, 2}));

        // Table: value removed -> order left, read both ways.
        struct Step {
            Counted* value;
            bool found;
            std::vector<int> left;
        } steps[] = {
            {&b, true, {1, 3, 2}},  // first of two
            {&a, true, {3, 2}},     // head
            {&b, true, {3}},        // tail
            {&a, false, {3}},       // absent
            {&c, true, {}},         // last one
        };
        for (const Step& s : steps) {
            EXPECT_EQ(list.Remove(s.value), s.found);
            EXPECT_EQ(Forward(list), s.left);
            EXPECT_EQ(Backward(list), s.left);
            EXPECT_EQ(list.count, static_cast<int32_t>(s.left.size()));
        }
        EXPECT_EQ(list.first, nullptr);
        EXPECT_EQ(list.last, nullptr);
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), start);
}

TEST(SLinkedList, ClearFreesTheNodesAndDisposesByMode) {
    int64_t start = MemoryManager::BytesInUse();
    Counted::Reset();
    {
        SLinkedList<Counted> list;
        list.Add(new Counted(1));
        list.Add(new Counted(2));
        list.Clear(DISPOSE_DELETE);
        EXPECT_EQ(Counted::deleted, 2);
        // Values are disposed of from the first node to the last.
        EXPECT_EQ(Counted::order, (std::vector<int>{1, 2}));
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.first, nullptr);
        EXPECT_EQ(list.last, nullptr);

        list.Add(Counted::InBlock(3));
        list.Clear(DISPOSE_DESTRUCT_FREE);
        // The tally goes on from the two deleted above, so this one makes three.
        EXPECT_EQ(Counted::destroyed, 3);

        // This value lives on the stack, so only DISPOSE_KEEP may be used on it.
        Counted kept(4);
        list.Add(&kept);
        list.Clear(DISPOSE_KEEP);
        EXPECT_EQ(Counted::destroyed, 3);
        list.Add(&kept);  // left to the destructor, which frees the node only
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), start);
}

}  // namespace
