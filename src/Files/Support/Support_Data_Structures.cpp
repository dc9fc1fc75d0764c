/*
 * Holds what the containers share: the ordering of script values, the value arrays, the ownership
 * of nested containers and the error outputs. Ownership works by a mark in the element's kind plus
 * a tag in its flags: DsNested_Mark copies the tag of the container at the named index, and
 * DsNested_Destroy acts only while the two tags still agree. Both reach the containers through the
 * installed tables, so DsNested_SetTables must run before elements are marked, or they get no tag.
 */
#include "Files/Support/Support_Data_Structures.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

double g_DsEpsilon = 1e-8;

void SetDsEpsilon(double x) { g_DsEpsilon = std::fabs(x); }

namespace {

// Truncation toward zero; out-of-range and NaN give the type's minimum, as the
// hardware conversion does.
inline int64_t TruncToInt64(double d) {
    const double t = std::trunc(d);
    // Written as a negated range test so that NaN fails it too. The upper bound is 2^63 itself,
    // which int64 cannot hold, hence the strict comparison.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(t);
}

inline int32_t TruncToInt32(double d) {
    const double t = std::trunc(d);
    // 2147483647 is exact as a double, so here the upper bound is included; 2147483647.9 has
    // already been cut down to it.
    if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(t);
}

// A single-precision difference against the epsilon; a NaN difference is 1.
inline int ByDifference(double difference, double epsilon) {
    const float d = static_cast<float>(difference);
    if (epsilon > std::fabs(static_cast<double>(d))) return 0;
    return d < 0 ? -1 : 1;
}

template <typename T>
inline int ByOrder(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

inline bool IsRealLike(uint32_t k) { return k == KIND_REAL || k == KIND_BOOL; }

}  // namespace

// Gives -1, 0 or 1 by the kinds of both sides. The epsilon counts only between reals or bools, and
// between a real and an int32; other pairs compare exactly.
int CompareValues(const RValue* a, const RValue* b, double epsilon) {
    const uint32_t ka = a->kind & KIND_MASK;
    const uint32_t kb = b->kind & KIND_MASK;

    // Both sides are rounded to float before subtracting, so 16777217 and 16777216 come out equal.
    if (IsRealLike(ka) && IsRealLike(kb))
        return ByDifference(static_cast<double>(static_cast<float>(a->val)) - static_cast<float>(b->val), epsilon);
    if (ka == KIND_REAL && kb == KIND_INT32)
        return ByDifference(a->val - static_cast<double>(static_cast<float>(b->v32)), epsilon);
    if (ka == KIND_INT32 && kb == KIND_REAL)
        return ByDifference(static_cast<double>(static_cast<float>(a->v32)) - b->val, epsilon);
    // The real loses its fraction first: 2.9 against the int64 2 gives 0.
    if (ka == KIND_REAL && kb == KIND_INT64) return ByOrder(TruncToInt64(a->val), b->v64);
    if (ka == KIND_INT64 && kb == KIND_REAL) return ByOrder(a->v64, TruncToInt64(b->val));
    if (ka == KIND_BOOL && kb == KIND_INT32) return ByOrder(TruncToInt32(a->val), b->v32);
    if (ka == KIND_INT32 && kb == KIND_BOOL) return ByOrder(a->v32, TruncToInt32(b->val));
    if (ka == KIND_BOOL && kb == KIND_INT64) return ByOrder(TruncToInt64(a->val), b->v64);
    if (ka == KIND_INT64 && kb == KIND_BOOL) return ByOrder(a->v64, TruncToInt64(b->val));
    if ((ka == KIND_INT32 || ka == KIND_INT64) && (kb == KIND_INT32 || kb == KIND_INT64)) {
        const int64_t x = ka == KIND_INT32 ? a->v32 : a->v64;
        const int64_t y = kb == KIND_INT32 ? b->v32 : b->v64;
        return ByOrder(x, y);
    }
    if (ka == KIND_STRING && kb == KIND_STRING) {
        if (!a->pString || !b->pString) return 1;
        const char* ta = a->pString->text ? a->pString->text : "";
        const char* tb = b->pString->text ? b->pString->text : "";
        const int c = std::strcmp(ta, tb);  // compares as unsigned bytes
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ka == KIND_PTR && kb == KIND_PTR) {
        const auto pa = reinterpret_cast<uintptr_t>(a->ptr);
        const auto pb = reinterpret_cast<uintptr_t>(b->ptr);
        if (pa == pb) return 0;
        // Pointers rank in reverse: the lower address counts as the greater value.
        return pa < pb ? 1 : -1;
    }
    if (ka == KIND_UNDEFINED && kb == KIND_UNDEFINED) return 0;
    // Kinds with no rule above: a real on the left comes first, any other left side gives 1. A
    // string and an undefined value thus give 1 in either order, which tells them apart but does
    // not rank them.
    return ka == KIND_REAL ? -1 : 1;
}

// ------------------------------------------------------------------ storage

void DsStorage_Grow(RValue** values, int64_t slots) {
    MEM_SETLENGTH(values, slots * static_cast<int64_t>(sizeof(RValue)));
}

// Takes the slot count from the block's size, not from the container's count, so values left in
// slots past the count are released as well.
void DsStorage_Free(RValue** values) {
    if (*values == nullptr) return;
    const int64_t slots = MemoryManager::BlockSize(*values) / static_cast<int64_t>(sizeof(RValue));
    for (int64_t i = 0; i < slots; ++i) (*values)[i].Free();
    MEM_FREE(*values);
    *values = nullptr;
}

// A mark counts only on a real, whose low 16 kind bits are all 0; a marked string gives 0. With
// both mark bits set, the map wins.
uint32_t DsNested_MarkOf(const RValue& element) {
    if ((element.kind & 0xFFFFu) != 0 || element.kind < DS_MARK_LIST) return 0;
    return (element.kind & DS_MARK_MAP) ? DS_MARK_MAP : DS_MARK_LIST;
}

// -------------------------------------------------------- nested containers

namespace {

IDsNestedTables* g_nestedTables = nullptr;
uint32_t g_lastTag = 0;

// The nested index: the real truncated; reals outside int32 name no slot.
bool NestedIndex(const RValue& element, int32_t* index) {
    const double t = std::trunc(element.val);
    // NaN fails this test as well. 3.7 names slot 3, and -0.5 truncates to zero and names slot 0.
    if (!(t >= 0.0 && t <= 2147483647.0)) return false;
    *index = static_cast<int32_t>(t);
    return true;
}

}  // namespace

void DsNested_SetTables(IDsNestedTables* tables) { g_nestedTables = tables; }
IDsNestedTables* DsNested_Tables() { return g_nestedTables; }

// Tags run 0x10, 0x20 and so on, with the low four bits clear. After 0xFFFFFFF0 the sum wraps to
// 0, which is skipped because flags of 0 stand for no claim.
uint32_t DsNested_NewTag() {
    g_lastTag += 0x10u;
    if (g_lastTag == 0) g_lastTag = 0x10u;
    return g_lastTag;
}

void DsNested_Mark(RValue* element, uint32_t mark) {
    // The mark is set whatever follows; the tag is added only for a real that names a live
    // container, and otherwise the flags stay as they were.
    element->kind |= mark;
    if (g_nestedTables == nullptr || (element->kind & KIND_MASK) != KIND_REAL) return;
    int32_t index;
    if (!NestedIndex(*element, &index)) return;
    if (DsNested_MarkOf(*element) == DS_MARK_MAP) {
        if (CDS_Map* map = g_nestedTables->FindMap(index)) element->flags = map->NestedTag();
    } else if (CDS_List* list = g_nestedTables->FindList(index)) {
        element->flags = list->NestedTag();
    }
}

void DsNested_Destroy(const RValue& element) {
    const uint32_t mark = DsNested_MarkOf(element);
    if (mark == 0 || g_nestedTables == nullptr) return;
    int32_t index;
    if (!NestedIndex(element, &index)) return;
    if (mark == DS_MARK_MAP) {
        CDS_Map* map = g_nestedTables->FindMap(index);
        // The tag guards against reused indices: if map 3 with tag 0x20 is gone and a new map 3
        // has tag 0x50, an old element still holding 0x20 leaves it alone. The clearing test stops
        // a map that contains itself from being deleted in the middle of its own Clear.
        if (map != nullptr && map->NestedTag() == element.flags && !map->IsClearing())
            g_nestedTables->DestroyMap(index);
    } else {
        CDS_List* list = g_nestedTables->FindList(index);
        if (list != nullptr && list->NestedTag() == element.flags && !list->IsClearing())
            g_nestedTables->DestroyList(index);
    }
}

// ------------------------------------------------------------ error outputs

namespace {

DsOutputFn g_errorConsole = nullptr;
DsOutputFn g_errorReport = nullptr;

// Text beyond 1023 characters is cut off. The buffer is on the stack, so an output function must
// copy what it wants to keep.
void Emit(DsOutputFn fn, const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    if (fn != nullptr) {
        fn(text);
    } else {
        std::fputs(text, stderr);
    }
}

}  // namespace

void Ds_SetErrorConsole(DsOutputFn fn) { g_errorConsole = fn; }
void Ds_SetErrorReport(DsOutputFn fn) { g_errorReport = fn; }

void Ds_ConsolePrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(g_errorConsole, format, args);
    va_end(args);
}

void Ds_ReportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(g_errorReport, format, args);
    va_end(args);
}
