// Shared fixture of the container tests: value makers, an in-memory stand-in
// for the ds index tables, captured error output, and a check that engine
// memory is given back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Code/ValueTestSupport.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Data_Structures.h"

namespace dstest {

using valuetest::Int32;
using valuetest::Int64;
using valuetest::Real;
using valuetest::Str;

// Lists and maps by index, taking the lowest free slot like the real tables.
class FakeTables : public IDsNestedTables {
  public:
    // Slots already emptied are skipped. Maps go before lists, and each removal is still noted in
    // destroyed.
    ~FakeTables() override {
        for (size_t i = 0; i < maps.size(); ++i) DestroyMap(static_cast<int32_t>(i));
        for (size_t i = 0; i < lists.size(); ++i) DestroyList(static_cast<int32_t>(i));
    }
    // The table owns the new container; callers hold only its index.
    int32_t NewList() { return Place(lists, new CDS_List()); }
    int32_t NewMap() { return Place(maps, new CDS_Map()); }

    // A negative index, one past the end and an emptied slot all give null, and the destroy
    // methods rely on that to do nothing.
    CDS_Map* FindMap(int32_t i) override { return i >= 0 && i < Size(maps) ? maps[i] : nullptr; }
    CDS_List* FindList(int32_t i) override { return i >= 0 && i < Size(lists) ? lists[i] : nullptr; }
    void DestroyMap(int32_t i) override {
        CDS_Map* m = FindMap(i);
        if (!m) return;
        // The slot is emptied and the entry noted before the delete. Should the container's
        // destructor come back to this index, it finds null instead of deleting twice, and a
        // parent is listed ahead of what it takes down with it.
        maps[i] = nullptr;
        destroyed.push_back("map " + std::to_string(i));
        delete m;
    }
    void DestroyList(int32_t i) override {
        CDS_List* l = FindList(i);
        if (!l) return;
        lists[i] = nullptr;
        destroyed.push_back("list " + std::to_string(i));
        delete l;
    }

    std::vector<CDS_List*> lists;
    std::vector<CDS_Map*> maps;
    std::vector<std::string> destroyed;

  private:
    template <typename T>
    static int32_t Size(const std::vector<T*>& v) {
        return static_cast<int32_t>(v.size());
    }
    template <typename T>
    static int32_t Place(std::vector<T*>& v, T* c) {
        // With slots 0 to 2 in use and slot 1 destroyed, the next container gets index 1 and the
        // one after it index 3. A stale index can thus name a new container.
        for (size_t i = 0; i < v.size(); ++i) {
            if (!v[i]) {
                v[i] = c;
                return static_cast<int32_t>(i);
            }
        }
        v.push_back(c);
        return Size(v) - 1;
    }
};

// A function-local static, because the report hooks are lambdas without captures and can reach
// only such shared storage. It outlives a test, so SetUp clears it.
inline std::vector<std::string>& Reports() {
    static std::vector<std::string> lines;
    return lines;
}
inline std::vector<std::string>& ConsoleLines() {
    static std::vector<std::string> lines;
    return lines;
}

// A real carrying a nested mark, tagged as the marking built-ins tag it.
inline RValue Marked(double index, uint32_t mark) {
    RValue v = Real(index);
    DsNested_Mark(&v, mark);
    return v;
}

// The prefix keeps the string 5 apart from the number 5, and a null pointer reads differently from
// an undefined value.
inline std::string TextOf(const RValue* v) {
    if (!v) return "null";
    if (v->Kind() == KIND_STRING) return std::string("s:") + (v->GetString() ? v->GetString() : "");
    if (v->Kind() == KIND_UNDEFINED) return "undefined";
    if (v->Kind() == KIND_REAL) return valuetest::Text(*v);
    return "kind" + std::to_string(v->Kind());
}

class DsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CRC32_InitTable();
        Reports().clear();
        ConsoleLines().clear();
        Ds_SetErrorReport([](const char* t) { Reports().push_back(t); });
        Ds_SetErrorConsole([](const char* t) { ConsoleLines().push_back(t); });
        SetDsEpsilon(1e-8);
        // Taken last, so that memory used by the setup itself does not count against the test.
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        // The tables are often locals of the test body and already gone by now, so the pointer to
        // them must not stay behind.
        DsNested_SetTables(nullptr);
        Ds_SetErrorReport(nullptr);
        Ds_SetErrorConsole(nullptr);
        SetDsEpsilon(1e-8);
        // Members of a derived fixture are still alive here; engine memory they hold counts as not
        // given back unless the test releases it first.
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
    }
    int64_t bytesAtStart_ = 0;
};

}  // namespace dstest
