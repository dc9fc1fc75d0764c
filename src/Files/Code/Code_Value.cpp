/*
 * Implements the value cell: release, copy, move, comparison and hashing, plus counted strings,
 * two-level arrays and the save-buffer form. One int32 index carries both row and column of an
 * array element. Array records are shared by reference count, and the address in their owner field
 * decides which holder may write in place; another holder gets its own copy before ZZSetIndexed or
 * ZZArrayElementForWrite writes. Writes grow rows on demand with zero-filled cells, while reads
 * outside the array report or record an error. Deserialise reads back exactly the layout that
 * Serialise writes.
 */
#include "Files/Code/Code_Value.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Files/Base/Digest.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Platform/MemoryManager.h"

ArrayAccessErrorRecord ArrayAccessError = {false, false, 0, 0, 0, 0};

// Largest difference, itself included, at which Equals takes two reals as the same.
double Math_Epsilon = 1e-10;

namespace {

// Handed out by ReadElement after an index error that ZZError let through.
RValue g_readScratch;
// Receives writes at negative indices after the error was reported.
RValue g_writeScratch;

// An index of 2 * ARRAY_ROW_STRIDE + 5 is row 2, column 5. Division truncates toward zero, so -1
// gives row 0 and column -1: callers have to test both parts for being negative, not the row
// alone.
inline int32_t RowOf(int32_t index) { return index / ARRAY_ROW_STRIDE; }
inline int32_t ColumnOf(int32_t index) { return index % ARRAY_ROW_STRIDE; }

// Makes v the record's owner when the record has none.
inline void ClaimOwner(RValue* v) {
    if (v->pArray && v->pArray->owner == nullptr) v->pArray->owner = v;
}

// The callers pass a count above the current one. New rows are zero-filled, that is, null values
// and length 0, which GrowRow can extend. The block may move, so an ArrayRow reference has to be
// taken after this call.
void GrowRows(RefCountedArray* array, int32_t rowCount) {
    MEM_SETLENGTH(&array->rows, static_cast<int64_t>(rowCount) * sizeof(ArrayRow));
    array->rowCount = rowCount;
}

// Moves the row's elements but not the ArrayRow itself: element pointers go stale, the row
// reference stays good.
void GrowRow(ArrayRow* row, int32_t length) {
    MEM_SETLENGTH(&row->values, static_cast<int64_t>(length) * sizeof(RValue));
    row->length = length;
}

// Gives value its own record when it may not write in place: the writer is
// neither the owner nor the only holder.
void SeparateForWrite(RValue* value) {
    RefCountedArray* shared = value->pArray;
    // The owner writes in place however many others hold the record, so those holders see the
    // change. With two holders, the one that is not the owner gets a copy with count 1, and the
    // old record drops from 2 to 1.
    if (shared->owner == value || shared->refCount == 1) return;
    RefCountedArray* copy = RValue::CopyArray(shared, value);
    // No test for 0 is needed: the sole-holder case has already returned.
    --shared->refCount;
    value->pArray = copy;
}

// Records the failure without raising an error. A missing row gives columnCount -1: asking for row
// 5 of a 3-row array stores rowCount 3 and columnCount -1.
void FillAccessError(const RefCountedArray* array, int32_t row, int32_t column) {
    ArrayAccessError.outOfRange = true;
    ArrayAccessError.row = row;
    ArrayAccessError.column = column;
    ArrayAccessError.rowCount = array ? array->rowCount : 0;
    ArrayAccessError.columnCount = (array && row >= 0 && row < array->rowCount) ? array->rows[row].length : -1;
}

}  // namespace

// ------------------------------------------------------------------ values

void RValue::FreeOwned() {
    // The mask strips the marker bits of the kind word. The count or pointee is released, but kind
    // and payload are left as they were, so the cell must be reset or overwritten before it is
    // used again.
    switch (kind & KIND_MASK) {
        case KIND_STRING:
            RefCountedString::Release(pString);
            break;
        case KIND_ARRAY:
            if (RefCountedArray* array = pArray) {
                // The owner is this cell's address, which must not outlive its hold on the array.
                // The remaining holders then share an ownerless record, and the next one to call
                // ClaimOwner takes it.
                if (array->owner == this) array->owner = nullptr;
                if (--array->refCount <= 0) RefCountedArray::Destroy(array);
            }
            break;
        case KIND_PTR:
            if ((flags & RVF_OWNED) && pPointee) delete pPointee;
            break;
        default:
            break;
    }
}

RValue& RValue::Assign(const RValue& src) {
    if (this == &src) return *this;
    // src may live inside what this value releases (an element of its own
    // array): take the reference first.
    const uint32_t srcKind = src.kind;
    // The fields are saved as well as counted, since Free below may destroy the very cell that src
    // refers to, as when a value is assigned element 0 of its own array.
    const uint32_t srcFlags = src.flags;
    const int64_t srcPayload = src.v64;
    switch (srcKind & KIND_MASK) {
        case KIND_STRING:
            if (src.pString) src.pString->IncRef();
            break;
        case KIND_ARRAY:
            if (src.pArray) src.pArray->refCount++;
            break;
        default:
            break;
    }
    Free();
    flags = srcFlags;
    kind = srcKind;
    switch (srcKind & KIND_MASK) {
        case KIND_REAL:
        case KIND_INT64:
        case KIND_BOOL:
        case KIND_STRING:
        case KIND_OBJECT:
        case KIND_INT32:
        case KIND_ITERATOR:
            v64 = srcPayload;
            break;
        case KIND_ARRAY:
            v64 = srcPayload;
            // Takes the record just when it has no owner. Otherwise the earlier owner stays, and
            // this copy separates at its first indexed write.
            ClaimOwner(this);
            break;
        case KIND_PTR:
            // One owner: a copy borrows the pointee.
            v64 = srcPayload;
            // Without this both cells would delete the same pointee.
            flags &= ~RVF_OWNED;
            break;
        default:
            // The remaining kinds keep their kind word and flags but carry no payload.
            v64 = 0;
            break;
    }
    return *this;
}

RValue& RValue::operator=(RValue&& src) noexcept {
    if (this == &src) return *this;
    // Runs before src is read, so unlike in Assign, src must not live inside what this value
    // releases.
    Free();
    v64 = src.v64;
    flags = src.flags;
    kind = src.kind;
    // The reference moves along with its count unchanged, but the owner is an address and has to
    // follow the value to its new cell.
    if ((kind & KIND_MASK) == KIND_ARRAY && pArray && pArray->owner == &src) pArray->owner = this;
    src.v64 = 0;
    src.flags = 0;
    // Leaves the source with nothing to release, as its reference now belongs to this value.
    src.kind = KIND_UNDEFINED;
    return *this;
}

// The text is borrowed from the record and lasts no longer than it does. Null means no string, no
// record or a record with null text.
const char* RValue::GetString() const {
    if ((kind & KIND_MASK) != KIND_STRING || !pString) return nullptr;
    return pString->text;
}

bool RValue::Equals(const RValue& a, const RValue& b) {
    const uint32_t k = a.kind & KIND_MASK;
    // No conversion between kinds: real 1 and int32 1 are unequal.
    if (k != (b.kind & KIND_MASK)) return false;
    switch (k) {
        case KIND_REAL:
            // 0.1 + 0.2 equals 0.3 here, as they differ by about 6e-17. A NaN fails the
            // comparison, even against itself.
            return std::fabs(a.val - b.val) <= Math_Epsilon;
        case KIND_STRING: {
            if (a.pString == b.pString) return true;
            if (!a.pString || !b.pString) return false;
            const char* ta = a.pString->text ? a.pString->text : "";
            const char* tb = b.pString->text ? b.pString->text : "";
            return std::strcmp(ta, tb) == 0;
        }
        case KIND_UNDEFINED:
            return true;
        case KIND_ARRAY:
            if (a.pArray == b.pArray) return true;
            // Arrays compare by their row block, not by content: a copy with rows of its own is
            // unequal to its source, while two records that have no rows yet both hold null and
            // are equal.
            return a.pArray && b.pArray && a.pArray->rows == b.pArray->rows;
        case KIND_PTR:
        case KIND_OBJECT:
            return a.ptr == b.ptr;
        case KIND_INT32:
            return a.v32 == b.v32;
        case KIND_INT64:
            return a.v64 == b.v64;
        default:
            return false;
    }
}

int32_t RValue::Hash(const RValue& v) {
    switch (v.kind & KIND_MASK) {
        case KIND_REAL: {
            // Truncation toward zero; NaN and out-of-range reals give INT32_MIN,
            // as the hardware conversion does.
            const double t = std::trunc(v.val);
            // Written as a negated range test so that NaN, for which both comparisons are false,
            // lands here too. The cast below is defined just for values that fit: 3.9 gives 3,
            // -3.9 gives -3 and 3e9 gives INT32_MIN.
            if (!(t >= -2147483648.0 && t <= 2147483647.0)) return INT32_MIN;
            return static_cast<int32_t>(t);
        }
        case KIND_STRING:
            // A record with null text equals the empty text, so it hashes as
            // the empty text does (TextCrc gives both the same value).
            return v.pString ? static_cast<int32_t>(v.pString->TextCrc()) : 0;
        case KIND_ARRAY:
            // Uses the same row block that Equals compares, so equal arrays hash alike. The hash
            // changes when growth moves that block.
            return v.pArray ? static_cast<int32_t>(reinterpret_cast<uintptr_t>(v.pArray->rows)) : 0;
        case KIND_UNDEFINED:
            return 0;
        default:
            return v.v32;
    }
}

// ----------------------------------------------------------------- strings

RefCountedString::RefCountedString(const char* source) : refCount(1), length(0) { text = ZZStrDupLen(source, &length); }

// Writes just the terminator; the caller has to fill the length bytes before it. A negative n
// makes an empty text in a 1-byte block.
RefCountedString::RefCountedString(int32_t n) : refCount(1), length(n < 0 ? 0 : n) {
    text = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(length) + 1));
    text[length] = '\0';
}

RefCountedString::~RefCountedString() { MEM_FREE(text); }

uint32_t RefCountedString::ComputeTextCrc() const { return CRC32_String(text); }

void RefCountedString::DecRef() {
    if (--refCount <= 0) delete this;
}

// Overwrites the cell without releasing it, so it is meant for a cell that owns nothing;
// ZZSetString is the form for one in use. A null text still gets a record, with null text and
// length 0.
void ZZCreateString(RValue* value, const char* text) {
    value->flags = 0;
    value->kind = KIND_STRING;
    value->v64 = 0;
    value->pString = new (std::nothrow) RefCountedString(text);
}

void ZZSetString(RValue* value, const char* text) {
    // The old record goes before text is copied, so text must not point into it.
    value->Free();
    ZZCreateString(value, text);
}

void ZZSetStringFromRecord(RValue* value, RefCountedString* record) {
    // Counting up first keeps the record alive when value already holds it as its last reference:
    // the count goes from 1 to 2 and back to 1.
    record->IncRef();
    value->Free();
    value->flags = 0;
    value->kind = KIND_STRING;
    value->pString = record;
}

// The caller owns the copy. "abc" takes 4 bytes with its terminator and reports length 3; null
// gives null and length 0.
char* ZZStrDupLen(const char* text, int32_t* length) {
    if (!text) {
        if (length) *length = 0;
        return nullptr;
    }
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n) + 1));
    std::memcpy(copy, text, n + 1);
    if (length) *length = static_cast<int32_t>(n);
    return copy;
}

char* ZZStrDup(const char* text) { return ZZStrDupLen(text, nullptr); }

// Looks at no more than n bytes, so text needs no terminator within them; an n of 0 or less gives
// 0.
int32_t ZZStrNLen(const char* text, int32_t n) {
    int32_t i = 0;
    while (i < n && text[i] != '\0') ++i;
    return i;
}

// A null side counts as empty, but two nulls give null rather than an empty text. The result is a
// new block even when one side is null, so the caller can free it in each case.
char* ZZStrConcat(const char* a, const char* b) {
    if (!a) return ZZStrDup(b);
    if (!b) return ZZStrDup(a);
    const size_t na = std::strlen(a);
    const size_t nb = std::strlen(b);
    char* out = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(na + nb) + 1));
    std::memcpy(out, a, na);
    std::memcpy(out + na, b, nb + 1);
    return out;
}

void* ZZAlloc(int64_t size) { return MEM_ALLOC(size); }
void* ZZRealloc(void* block, int64_t size) { return MEM_REALLOC(block, size); }
void ZZFree(void* block) { MEM_FREE(block); }
void VM_Free(void* block) { MEM_FREE(block); }

// ------------------------------------------------------------------ arrays

RefCountedArray* RefCountedArray::Create(RValue* owner) {
    // No constructor runs; the zeroed block is already a valid empty array, with null rows and a
    // row count of 0.
    auto* array = static_cast<RefCountedArray*>(MEM_ALLOC_ZERO(sizeof(RefCountedArray)));
    array->refCount = 1;
    array->owner = owner;
    return array;
}

// Does not look at the count: the caller must have dropped the last reference. Elements are freed
// before their block, which releases nested arrays in turn.
void RefCountedArray::Destroy(RefCountedArray* array) {
    for (int32_t r = 0; r < array->rowCount; ++r) {
        ArrayRow& row = array->rows[r];
        for (int32_t c = 0; c < row.length; ++c) row.values[c].Free();
        MEM_FREE(row.values);
    }
    MEM_FREE(array->rows);
    // A debugger handle of the array names nothing from here on.
    VM_ForgetDebugThing(array);
    MEM_FREE(array);
}

RefCountedArray* RValue::CopyArray(const RefCountedArray* array, RValue* owner) {
    if (!array) return nullptr;
    // The copy starts with count 1, and that reference belongs to the caller.
    RefCountedArray* copy = RefCountedArray::Create(owner);
    if (array->rowCount > 0) {
        GrowRows(copy, array->rowCount);
        for (int32_t r = 0; r < array->rowCount; ++r) {
            const ArrayRow& from = array->rows[r];
            if (from.length == 0) continue;
            ArrayRow& to = copy->rows[r];
            GrowRow(&to, from.length);
            // Assigned one by one, because copying the bytes would duplicate string and array
            // pointers without counting them.
            for (int32_t c = 0; c < from.length; ++c) to.values[c] = from.values[c];
        }
    }
    return copy;
}

const RValue* RValue::ReadElement(int32_t index) {
    if ((kind & KIND_MASK) != KIND_ARRAY || !pArray) {
        ZZError("trying to index variable that is not an array");
        return this;
    }
    // Even a read claims an ownerless array, so a later write through this value happens in place.
    ClaimOwner(this);
    const int32_t row = RowOf(index);
    const int32_t column = ColumnOf(index);
    const RefCountedArray* array = pArray;
    // The row has to be checked first, as the column test below reads that row's length.
    if (row < 0 || row >= array->rowCount) {
        ZZError("first index out of bounds request %d maximum size is %d", row, array->rowCount);
        // Resets whatever the scratch value still holds before it is handed out.
        g_readScratch.Free();
        return &g_readScratch;
    }
    if (column < 0 || column >= array->rows[row].length) {
        ZZError("second index out of bounds request %d,%d maximum size is %d", row, column, array->rowCount);
        g_readScratch.Free();
        return &g_readScratch;
    }
    return &array->rows[row].values[column];
}

bool ZZArrayGet(RValue* result, RValue* value, int32_t index) {
    if ((value->kind & KIND_MASK) != KIND_ARRAY) {
        // ARRAY_INDEX_NONE asks for the variable itself, which is fine for a value that is not an
        // array. With a real index the error is raised, and if ZZError returns, the value itself
        // is the result.
        if (index != ARRAY_INDEX_NONE) ZZError("trying to index a variable which is not an array");
        *result = *value;
        return true;
    }
    ClaimOwner(value);
    if (index == ARRAY_INDEX_NONE) {
        *result = *value;
        return true;
    }
    const int32_t row = RowOf(index);
    const int32_t column = ColumnOf(index);
    const RefCountedArray* array = value->pArray;
    if (array && row >= 0 && row < array->rowCount && column >= 0 && column < array->rows[row].length) {
        *result = array->rows[row].values[column];
        return true;
    }
    // Unlike ReadElement this raises no error: the details go to ArrayAccessError, the result
    // becomes real 0, and false leaves the reaction to the caller.
    FillAccessError(array, row, column);
    result->Free();
    result->kind = KIND_REAL;
    result->val = 0.0;
    return false;
}

// Writes into the record whoever else holds it; ZZSetIndexed separates a shared one before it
// comes here.
void ZZArraySet(RValue* arrayValue, const RValue* src, int32_t index) {
    if ((arrayValue->kind & KIND_MASK) != KIND_ARRAY || !arrayValue->pArray) {
        arrayValue->Free();
        arrayValue->kind = KIND_ARRAY;
        arrayValue->pArray = RefCountedArray::Create(arrayValue);
    }
    RefCountedArray* array = arrayValue->pArray;
    const int32_t row = RowOf(index);
    const int32_t column = ColumnOf(index);
    // A negative row never grows the array. An index such as -1 has row 0, though, so an empty
    // array gains one empty row before the write is refused below.
    if (row >= array->rowCount) GrowRows(array, row + 1);
    if (row < 0 || column < 0) {
        FillAccessError(array, row, column);
        return;
    }
    ArrayRow& r = array->rows[row];
    // src may be an element of this row, which growth moves: hold it first.
    RValue held(*src);
    // Writing column 4 of a row of length 2 makes the length 5, and columns 2 and 3 become real 0.
    if (column >= r.length) GrowRow(&r, column + 1);
    RValue& element = r.values[column];
    element = held;
    held.Free();
    if ((element.kind & KIND_MASK) == KIND_ARRAY) ClaimOwner(&element);  // an ownerless record takes the element
}

void ZZSetIndexed(RValue* slot, const RValue* src, int32_t index) {
    if (index == ARRAY_INDEX_NONE) {
        // Claimed for the source before the copy; otherwise the assignment below would make slot
        // the owner of an ownerless array, and the source would be the one to separate on its next
        // write.
        if ((src->kind & KIND_MASK) == KIND_ARRAY) ClaimOwner(const_cast<RValue*>(src));
        *slot = *src;
        return;
    }
    if ((slot->kind & KIND_MASK) != KIND_ARRAY) {
        // A value that is not an array is discarded, not kept as element 0.
        slot->Free();
        slot->kind = KIND_ARRAY;
        slot->pArray = nullptr;
    }
    if (!slot->pArray) {
        slot->pArray = RefCountedArray::Create(slot);
    } else {
        // The rule of ZZArrayElementForWrite: a record without an owner may
        // still have other holders (its owner released it while they kept it),
        // so only the owner or the sole holder writes in place.
        SeparateForWrite(slot);
        // A sole holder passes SeparateForWrite without being the owner, so it is made the owner
        // here.
        ClaimOwner(slot);
    }
    ZZArraySet(slot, src, index);
}

RValue* ZZArrayElementForWrite(RValue* value, int32_t index) {
    const int32_t row = RowOf(index);
    const int32_t column = ColumnOf(index);
    if ((value->kind & KIND_MASK) != KIND_ARRAY || !value->pArray) {
        value->Free();
        value->kind = KIND_ARRAY;
        value->pArray = RefCountedArray::Create(value);
    } else {
        SeparateForWrite(value);
    }
    RefCountedArray* array = value->pArray;
    if (row >= array->rowCount) GrowRows(array, row + 1);
    // Here a negative index raises the error itself, and the caller still gets a cell it can write
    // to; what it stores there is dropped at the next such failure.
    if (row < 0) {
        ZZError("first index out of bounds request %d maximum size is %d", row, array->rowCount);
        g_writeScratch.Free();
        return &g_writeScratch;
    }
    ArrayRow& r = array->rows[row];
    if (column < 0) {
        ZZError("second index out of bounds request %d,%d maximum size is %d", row, column, array->rowCount);
        g_writeScratch.Free();
        return &g_writeScratch;
    }
    if (column >= r.length) GrowRow(&r, column + 1);
    // Good until the row grows again or the array is released, so it should be used at once.
    return &r.values[column];
}

// ------------------------------------------------------------ save buffer

void RValue::Serialise(IValueBuffer* buffer) const {
    // The whole kind word is written, marker bits included. An array follows with its row count,
    // then for each row a length and its elements in this same form: one row holding 1 and "a"
    // gives kind, 1, 2, kind, double, kind, text.
    buffer->WriteInt32(static_cast<int32_t>(kind));
    switch (kind & KIND_MASK) {
        case KIND_REAL:
            buffer->WriteDouble(val);
            break;
        case KIND_STRING: {
            const char* text = GetString();
            buffer->WriteString(text ? text : "");
            break;
        }
        case KIND_ARRAY:
            // A null record is written as an array of no rows: the reader
            // always takes a row count after the array kind.
            if (pArray == nullptr) buffer->WriteInt32(0);
            if (const RefCountedArray* array = pArray) {
                buffer->WriteInt32(array->rowCount);
                for (int32_t r = 0; r < array->rowCount; ++r) {
                    const ArrayRow& row = array->rows[r];
                    buffer->WriteInt32(row.length);
                    for (int32_t c = 0; c < row.length; ++c) row.values[c].Serialise(buffer);
                }
            }
            break;
        // The kind word is all that is stored for these; DeserialiseAt sets their payload to 0.
        default:
            break;
    }
}

namespace {

bool IsKnownKind(uint32_t k) { return k <= KIND_ITERATOR || k == KIND_UNSET; }

bool DeserialiseAt(RValue* value, IValueBuffer* buffer, int depth) {
    int32_t word = 0;
    // The depth is checked before anything is read, so nested arrays in a damaged buffer cannot
    // recurse without limit.
    if (depth > RValue::kMaxNesting || !buffer->ReadInt32(&word)) return false;
    const uint32_t kind = static_cast<uint32_t>(word);
    if (!IsKnownKind(kind & KIND_MASK)) return false;
    switch (kind & KIND_MASK) {
        case KIND_REAL: {
            double d = 0;
            if (!buffer->ReadDouble(&d)) return false;
            value->kind = kind;
            value->val = d;
            return true;
        }
        case KIND_STRING: {
            const char* text = buffer->ReadString();
            if (!text) return false;
            ZZCreateString(value, text);
            // ZZCreateString stored the plain string kind; this restores the marker bits of the
            // saved word.
            value->kind = kind;
            return true;
        }
        case KIND_ARRAY: {
            // Every row takes at least its 4-byte length and every element at
            // least its 4-byte kind word: counts beyond that are damage.
            int32_t rowCount = 0;
            // With 40 bytes left, a count above 10 is refused before memory is asked for.
            if (!buffer->ReadInt32(&rowCount) || rowCount < 0 || rowCount > buffer->BytesRemaining() / 4) return false;
            value->kind = kind;
            value->v64 = 0;
            // Attached to value before its rows are read, so that after a failure further in, the
            // Free in Deserialise releases everything built up to then.
            value->pArray = RefCountedArray::Create(value);
            if (rowCount > 0) GrowRows(value->pArray, rowCount);
            for (int32_t r = 0; r < rowCount; ++r) {
                int32_t length = 0;
                // Checked against what is left now, which shrinks with each row read.
                if (!buffer->ReadInt32(&length) || length < 0 || length > buffer->BytesRemaining() / 4) return false;
                ArrayRow& row = value->pArray->rows[r];
                if (length > 0) GrowRow(&row, length);
                for (int32_t c = 0; c < length; ++c) {
                    // Elements start as real 0 (zero-filled growth).
                    if (!DeserialiseAt(&row.values[c], buffer, depth + 1)) return false;
                }
            }
            return true;
        }
        default:
            value->kind = kind;
            value->v64 = 0;
            return true;
    }
}

}  // namespace

bool RValue::Deserialise(IValueBuffer* buffer) {
    // A fresh value: whatever it held is not ours to release.
    v64 = 0;
    // If the very first read fails, the Free below finds an undefined value and has nothing to
    // release.
    kind = KIND_UNDEFINED;
    if (DeserialiseAt(this, buffer, 0)) return true;
    Free();  // the partial record owns only what was read so far
    return false;
}
