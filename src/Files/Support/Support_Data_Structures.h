// Three-way comparison of script values shared by the containers and by the
// relational operators of compiled code, and the containers' epsilon.
//
// Thread: main thread only.
#pragma once

#include "Files/Code/Code_Value.h"

// The containers' comparison epsilon (ds_set_precision), 1e-8 at start.
extern double g_DsEpsilon;
// Stores |x|.
void SetDsEpsilon(double x);

// -1, 0 or 1 as a sorts before, equal to or after b. Reals compare at single
// precision: equal when epsilon > |float difference|. Compiled code passes
// Math_Epsilon, the containers g_DsEpsilon.
int CompareValues(const RValue* a, const RValue* b, double epsilon);

// ------------------------------------------------------- shared container rules
//
// Containers own copies of their elements (RValue::operator=) and release them
// with RValue::Free. Element storage is one MemoryManager block of RValues that
// grows zero-filled (zero bytes read as the real 0) and never shrinks while the
// container lives. Pointers that the operations return point into that storage
// and stay valid until the next operation that stores into, grows or clears the
// container.

// ds kind codes, as the index tables and the text forms number them.
enum DsKind : int32_t {
    DS_KIND_MAP = 1,
    DS_KIND_LIST = 2,
    DS_KIND_STACK = 3,
    DS_KIND_QUEUE = 4,
    DS_KIND_GRID = 5,
    DS_KIND_PRIORITY = 6,
};

// Most slots one storage block can hold (the memory manager keeps block sizes
// in 32 bits, with room for its header).
constexpr int64_t kDsMaxSlots = (INT32_MAX - 16) / static_cast<int64_t>(sizeof(RValue));

// Grows *values to at least slots (zero-filled growth); keeps the block when it
// is already large enough.
void DsStorage_Grow(RValue** values, int64_t slots);
// Releases every slot of the block (live or not) and frees it; *values becomes
// null.
void DsStorage_Free(RValue** values);

// The mark that a real element carries: DS_MARK_MAP, DS_MARK_LIST or 0. Marked
// means: low 16 bits of the kind word 0 and the word, unsigned, at least
// 0x40000000; bit 31 wins when both marks are set.
uint32_t DsNested_MarkOf(const RValue& element);

// --------------------------------------------------------- nested containers
//
// A list element or map value marked with DS_MARK_MAP / DS_MARK_LIST names,
// by its real, a map or list that its holder destroys when it is cleared or
// destroyed. Indices are reused, so the mark alone cannot tell whether the
// container now at that index is the one that was marked: the marking code
// also stores the nested container's identity tag in the element's flags word
// (DsNested_Mark), and a holder destroys only a container whose tag still
// matches. Copies of the element carry the tag, so every holder of a copy owns
// the same nested container, and the first to be cleared destroys it.

class CDS_Map;
class CDS_List;

// Seam to the ds index tables (the data-structure built-ins own them). Kinds
// are DS_KIND_MAP and DS_KIND_LIST.
class IDsNestedTables {
  public:
    virtual ~IDsNestedTables() = default;
    // The live map / list at index; null when the index lies outside the table
    // or its slot is empty.
    virtual CDS_Map* FindMap(int32_t index) = 0;
    virtual CDS_List* FindList(int32_t index) = 0;
    // Deletes the container at index through its destructor (which destroys its
    // own nested containers) after emptying the slot, so a holder reached again
    // through a cycle of marks finds the slot empty.
    virtual void DestroyMap(int32_t index) = 0;
    virtual void DestroyList(int32_t index) = 0;
};
// Null (the default) leaves every nested container alone.
void DsNested_SetTables(IDsNestedTables* tables);
IDsNestedTables* DsNested_Tables();

// A fresh identity tag for a new map or list: never 0, low 4 bits 0 so the
// flags word keeps its property and ownership bits clear.
uint32_t DsNested_NewTag();

// ORs mark (DS_MARK_MAP or DS_MARK_LIST) into the element's kind word and, when
// the element is a real naming a live container of that kind, stores that
// container's tag in its flags. For the marking built-ins and the JSON reader.
void DsNested_Mark(RValue* element, uint32_t mark);

// Destroys the container that a marked element names, when it is still the
// one that was marked and is not itself being cleared. Unmarked elements and
// stale or unknown indices are skipped.
void DsNested_Destroy(const RValue& element);

// ----------------------------------------------------------- error outputs

// Seams to the consoles until the error module installs them. The error
// console receives lines such as a grid's out-of-bounds write; the error report
// receives the containers' own non-fatal errors. Null restores the default,
// standard error.
using DsOutputFn = void (*)(const char* text);
void Ds_SetErrorConsole(DsOutputFn fn);
void Ds_SetErrorReport(DsOutputFn fn);
void Ds_ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Ds_ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
