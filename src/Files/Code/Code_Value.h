// The script value RValue, its shared strings and copy-on-write arrays, element
// access by combined index, equality, hashing and the save-buffer form.
//
// Ownership: a value owns one reference to its string or array record, and the
// pointee of a KIND_PTR value only when RVF_OWNED is set. RValue has no
// destructor: whoever holds a value releases it with Free (slots, container
// cells and built-in results are plain 16-byte records that the engine copies
// bitwise where it only borrows them).
//
// Thread: main thread only; reference counts are plain integers.
#pragma once

#include <cstdint>

enum RValueKind : uint32_t {
    KIND_REAL = 0,
    KIND_STRING = 1,
    KIND_ARRAY = 2,
    KIND_PTR = 3,
    KIND_VEC3 = 4,
    KIND_UNDEFINED = 5,
    KIND_OBJECT = 6,
    KIND_INT32 = 7,
    KIND_VEC4 = 8,
    KIND_MATRIX = 9,
    KIND_INT64 = 10,
    KIND_ACCESSOR = 11,
    KIND_NULL = 12,
    KIND_BOOL = 13,
    KIND_ITERATOR = 14,
    KIND_UNSET = 0x00FFFFFF,
};

constexpr uint32_t KIND_MASK = 0x00FFFFFFu;
// Marks that the containers set in the high byte of a real element's kind word.
constexpr uint32_t DS_MARK_MAP = 0x80000000u;
constexpr uint32_t DS_MARK_LIST = 0x40000000u;

constexpr uint32_t PROP_ENUMERABLE = 0x1;
constexpr uint32_t PROP_CONFIGURABLE = 0x2;
constexpr uint32_t PROP_WRITABLE = 0x4;
constexpr uint32_t RVF_OWNED = 0x8;  // the KIND_PTR pointee belongs to the value

// Combined element index: row * ARRAY_ROW_STRIDE + column. ARRAY_INDEX_NONE
// names the whole value.
constexpr int32_t ARRAY_ROW_STRIDE = 32000;
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;

class ZZObjectBase;
struct RefCountedString;
struct RefCountedArray;
class IValueBuffer;

// Base of the objects that a KIND_PTR value may own; an owning value deletes
// its pointee through this destructor.
class RValuePointee {
  public:
    virtual ~RValuePointee() = default;
};

// Reals closer than this compare equal in value equality and in the relational
// operators of compiled scripts (default 1e-10). Written by math_set_epsilon;
// main thread.
extern double Math_Epsilon;

struct RValue {
    union {
        double val;  // KIND_REAL, KIND_BOOL
        int64_t v64;
        int32_t v32;
        void* ptr;
        RefCountedString* pString;
        RefCountedArray* pArray;
        ZZObjectBase* pObj;
        RValuePointee* pPointee;
    };
    uint32_t flags;
    uint32_t kind;  // low 24 bits RValueKind, high 8 bits container marks

    RValue() : v64(0), flags(0), kind(KIND_UNDEFINED) {}
    // Counted copy: the new value holds its own reference (rules of operator=).
    RValue(const RValue& other) : v64(0), flags(0), kind(KIND_UNDEFINED) { *this = other; }
    // Takes over other's reference and leaves other undefined.
    RValue(RValue&& other) noexcept : v64(other.v64), flags(other.flags), kind(other.kind) {
        other.v64 = 0;
        other.flags = 0;
        other.kind = KIND_UNDEFINED;
    }
    RValue& operator=(const RValue& src) {
        // Hot path: nothing to release here, nothing to count there.
        const uint32_t k = src.kind & KIND_MASK;
        if (((kind & KIND_MASK) - 1u) >= 3u && k < 32 && ((kPlainCopyKinds >> k) & 1u)) {
            v64 = src.v64;
            flags = src.flags;
            kind = src.kind;
            return *this;
        }
        return Assign(src);
    }
    RValue& operator=(RValue&& src) noexcept;

    uint32_t Kind() const { return kind & KIND_MASK; }

    // Releases what the value owns (kinds 1-3) and leaves it undefined, flags 0.
    void Free() {
        if (((kind & KIND_MASK) - 1u) < 3u) FreeOwned();
        v64 = 0;
        flags = 0;
        kind = KIND_UNDEFINED;
    }

    // Text of a KIND_STRING value; null for other kinds or a null record.
    const char* GetString() const;

    // |a - b| within the maths epsilon for reals; see Code_Value.cpp for kinds.
    static bool Equals(const RValue& a, const RValue& b);
    static int32_t Hash(const RValue& v);

    // Deep copy for copy-on-write; elements are copied as by operator= (shared
    // strings and nested arrays). Null gives null.
    static RefCountedArray* CopyArray(const RefCountedArray* array, RValue* owner);

    // The element read of compiled code. On an error reported through ZZError
    // that returns (muted or a game switch pending): a non-array gives the value
    // itself, an out-of-range index a static undefined value.
    const RValue* ReadElement(int32_t index);

    // Save-buffer form. Deserialise expects a fresh value (it does not release
    // old content) and returns false, leaving the value undefined, when the
    // record is damaged or truncated or nests deeper than kMaxNesting.
    void Serialise(IValueBuffer* buffer) const;
    bool Deserialise(IValueBuffer* buffer);
    static constexpr int kMaxNesting = 128;

    // Conversions and text form (Code_Convert.cpp); messages name the current
    // built-in.
    double ToReal() const;
    int64_t ToPointer() const;
    int64_t ToInt64() const;
    static void AppendText(char** cursor, char** buffer, int* capacity, const RValue* value);

    // Operator type error: "invalid type for %s lhs=%s, rhs=%s" (Code_Operators.cpp).
    static void OperatorTypeError(const char* operatorText, const RValue& lhs, const RValue& rhs);

  private:
    // Kinds whose copy is the payload, flags and kind word as they are.
    static constexpr uint32_t kPlainCopyKinds = 1u << KIND_REAL | 1u << KIND_OBJECT | 1u << KIND_INT32 |
                                                1u << KIND_INT64 | 1u << KIND_BOOL | 1u << KIND_ITERATOR;
    RValue& Assign(const RValue& src);
    void FreeOwned();
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

// A shared immutable text. Records are made with new; text lives in a
// memory-manager block. Whoever makes a record with the length constructor
// fills its text before the first TextCrc call and before sharing it; no one
// writes into the text afterwards, which is what lets the CRC be kept.
struct RefCountedString {
    char* text;  // NUL-terminated UTF-8, or null
    int32_t refCount;
    int32_t length;  // bytes without the NUL

    explicit RefCountedString(const char* source);
    // Uninitialised text of n bytes plus the NUL (set to 0).
    explicit RefCountedString(int32_t n);

    // CRC32_String of the text (0xFFFFFFFF for null text), worked out on the
    // first call and kept: map keys and variable names hash on every lookup.
    uint32_t TextCrc() const {
        if (!crcKnown) {
            crc = ComputeTextCrc();
            crcKnown = true;
        }
        return crc;
    }
    ~RefCountedString();
    RefCountedString(const RefCountedString&) = delete;
    RefCountedString& operator=(const RefCountedString&) = delete;

    void IncRef() { ++refCount; }
    void DecRef();
    static void Release(RefCountedString* record) {
        if (record) record->DecRef();
    }

  private:
    uint32_t ComputeTextCrc() const;
    mutable uint32_t crc = 0;
    mutable bool crcKnown = false;
};

struct ArrayRow {
    int32_t length;  // elements; 0 means no block
    RValue* values;
};

// Two-dimensional copy-on-write array; a memory-manager block, zero-filled.
struct RefCountedArray {
    int32_t refCount;
    int32_t rowCount;
    ArrayRow* rows;
    // The one value allowed to write in place even while shared; null for none.
    RValue* owner;
    // Cycle guard of the text form; 64 bits so the visit counter cannot wrap.
    int64_t visitMark;

    static RefCountedArray* Create(RValue* owner);
    // Releases every element, the rows and the record.
    static void Destroy(RefCountedArray* array);
};

// The last failed element access. Main thread.
struct ArrayAccessErrorRecord {
    bool outOfRange;
    bool targetMissing;
    int32_t row;
    int32_t column;
    int32_t rowCount;
    int32_t columnCount;  // -1 when the row did not exist
};
extern ArrayAccessErrorRecord ArrayAccessError;

// Byte sink and source of the save-buffer form. Writes follow the binary
// buffer's little-endian data types (int32 = type 6, double = type 9, string =
// NUL-terminated). Reads fail (false / null) rather than run past the end.
class IValueBuffer {
  public:
    virtual ~IValueBuffer() = default;
    virtual void WriteInt32(int32_t v) = 0;
    virtual void WriteDouble(double v) = 0;
    virtual void WriteString(const char* text) = 0;
    virtual bool ReadInt32(int32_t* v) = 0;
    virtual bool ReadDouble(double* v) = 0;
    // The text up to its NUL, valid until the next buffer operation; null when
    // no NUL lies within the remaining bytes.
    virtual const char* ReadString() = 0;
    virtual int64_t BytesRemaining() const = 0;
};

// ------------------------------------------------------------------ strings

// Frees value, then makes it a string holding a copy of text (null text: a
// record with null text). ZZCreateString skips the free, for empty values.
void ZZSetString(RValue* value, const char* text);
void ZZCreateString(RValue* value, const char* text);
// Frees value, then makes it a string that refers to record (one more
// reference); the record must exist.
void ZZSetStringFromRecord(RValue* value, RefCountedString* record);

// Memory-manager copies; null stays null.
char* ZZStrDup(const char* text);
char* ZZStrDupLen(const char* text, int32_t* length);
int32_t ZZStrNLen(const char* text, int32_t n);
// a followed by b in a new block; one null: a copy of the other; both: null.
char* ZZStrConcat(const char* a, const char* b);

// Memory for compiled code and built-ins (ZZAlloc does not zero).
void* ZZAlloc(int64_t size);
void* ZZRealloc(void* block, int64_t size);
void ZZFree(void* block);
void VM_Free(void* block);

// ------------------------------------------------------------------- arrays

// Copies the element (or the whole value for ARRAY_INDEX_NONE) into result;
// false, result real 0 and ArrayAccessError filled when out of range.
bool ZZArrayGet(RValue* result, RValue* value, int32_t index);
// Stores a copy of src at index of arrayValue's record, growing it; a negative
// row or column only fills ArrayAccessError.
void ZZArraySet(RValue* arrayValue, const RValue* src, int32_t index);
// Assignment into a variable slot, whole or by index. By index the slot
// writes in place only as its record's owner or sole holder; otherwise it
// copies the record first, so no other holder sees the write.
void ZZSetIndexed(RValue* slot, const RValue* src, int32_t index);
// The element that compiled code writes, after growth and copy-on-write. A
// negative row or column reports the index error and gives a scratch element
// (released on each use) so the write lands nowhere; never null.
RValue* ZZArrayElementForWrite(RValue* value, int32_t index);
