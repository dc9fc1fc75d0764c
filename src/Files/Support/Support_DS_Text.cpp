#include "Files/Support/Support_DS_Text.h"

#include <cstring>

#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

// ------------------------------------------------------------ stream form

int64_t BytesLeft(const CStream& s) {
    const int64_t left = s.GetSize() - s.GetPosition();
    return left > 0 ? left : 0;
}

// Whether the bytes left can hold `values` values at 4 bytes each.
bool Fits(const CStream& s, int64_t values) { return values >= 0 && values <= BytesLeft(s) / 4; }

void WriteValue(CStream* s, const RValue& v, int depth) {
    s->WriteInt32(static_cast<int32_t>(v.kind));
    switch (v.kind) {
        case KIND_REAL:
            s->WriteDouble(v.val);
            break;
        case KIND_STRING:
            s->WriteString(v.pString != nullptr ? v.pString->text : nullptr);
            break;
        case KIND_ARRAY: {
            const RefCountedArray* a = v.pArray;
            if (a == nullptr || depth >= RValue::kMaxNesting) {
                s->WriteInt32(0);
                break;
            }
            s->WriteInt32(a->rowCount);
            for (int32_t r = 0; r < a->rowCount; ++r) {
                const ArrayRow& row = a->rows[r];
                s->WriteInt32(row.length);
                for (int32_t c = 0; c < row.length; ++c) WriteValue(s, row.values[c], depth + 1);
            }
            break;
        }
        default:
            break;
    }
}

// Reads one value; with out null it only checks and skips it. out, when
// given, is a released value (payload, flags and kind are written whole).
// The same walk checks a text and then builds from it, so a text that passes
// the check builds without a fault.
bool ReadValue(CStream* s, bool legacy, int depth, RValue* out) {
    const auto kind = static_cast<uint32_t>(s->ReadInt32());
    if (legacy) {
        const double real = s->ReadDouble();
        char* text = nullptr;
        s->ReadString(&text);
        if (out != nullptr) {
            if ((kind & KIND_MASK) == KIND_STRING) {
                ZZCreateString(out, text != nullptr ? text : "");
            } else {
                out->kind = KIND_REAL;
                out->flags = 0;
                out->val = real;
            }
        }
        MEM_FREE(text);
        return true;
    }
    if (out != nullptr) {
        out->v64 = 0;
        out->flags = 0;
        // A string or array kind word that is not exactly 1 or 2 (high bits
        // set) keeps its null record, which every release and read allows.
        out->kind = kind;
    }
    switch (kind) {
        case KIND_REAL: {
            const double real = s->ReadDouble();
            if (out != nullptr) out->val = real;
            return true;
        }
        case KIND_STRING: {
            char* text = nullptr;
            s->ReadString(&text);
            if (out != nullptr) {
                out->kind = KIND_UNDEFINED;
                ZZCreateString(out, text != nullptr ? text : "");
            }
            MEM_FREE(text);
            return true;
        }
        case KIND_ARRAY: {
            if (depth >= RValue::kMaxNesting) return false;
            const int32_t rows = s->ReadInt32();
            if (!Fits(*s, rows)) return false;
            RefCountedArray* array = nullptr;
            if (out != nullptr) {
                // No owner: the value lives in container storage that moves
                // when it grows; as the only holder it writes in place anyway.
                array = RefCountedArray::Create(nullptr);
                out->pArray = array;
                if (rows > 0) {
                    array->rows = static_cast<ArrayRow*>(MEM_ALLOC_ZERO(int64_t{rows} * int64_t(sizeof(ArrayRow))));
                    array->rowCount = rows;
                }
            }
            for (int32_t r = 0; r < rows; ++r) {
                const int32_t length = s->ReadInt32();
                if (!Fits(*s, length)) return false;
                ArrayRow* row = array != nullptr ? &array->rows[r] : nullptr;
                if (row != nullptr && length > 0) {
                    row->values = static_cast<RValue*>(MEM_ALLOC_ZERO(int64_t{length} * int64_t(sizeof(RValue))));
                    row->length = length;
                }
                for (int32_t c = 0; c < length; ++c) {
                    if (!ReadValue(s, false, depth + 1, row != nullptr ? &row->values[c] : nullptr)) return false;
                }
            }
            return true;
        }
        default:
            return true;
    }
}

bool CheckValues(CStream* s, int64_t count, bool legacy) {
    for (int64_t i = 0; i < count; ++i) {
        if (!ReadValue(s, legacy, 0, nullptr)) return false;
    }
    return true;
}

// Reads count values into slots that hold nothing that needs releasing.
void ReadValues(CStream* s, RValue* slots, int64_t count, bool legacy) {
    for (int64_t i = 0; i < count; ++i) ReadValue(s, legacy, 0, &slots[i]);
}

// The text's bytes with the header read; false when the header differs.
bool OpenText(CStream* s, const char* text, int32_t header) {
    s->FromHex(text);
    return s->ReadInt32() == header;
}

char* Finish(CStream* s) {
    char* text = nullptr;
    s->ToHex(&text);
    return text;
}

// ---------------------------------------------------------------- map form

constexpr char kDigits[] = "0123456789ABCDEF";

bool IsStringField(const RValue& v) { return v.kind == KIND_STRING; }

const char* FieldText(const RValue& v) {
    return v.pString != nullptr && v.pString->text != nullptr ? v.pString->text : "";
}

char* WriteStringField(char* out, const char* text) {
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        *out++ = kDigits[*p >> 4];
        *out++ = kDigits[*p & 15];
    }
    return out;
}

// The payload as a 64-bit number, most significant byte first, stopping once
// the bytes still to write are all zero.
char* WriteRealField(char* out, uint64_t payload) {
    for (int b = 7; b >= 0; --b) {
        const uint64_t rest = b == 7 ? payload : payload & ((uint64_t{1} << (8 * (b + 1))) - 1);
        if (rest == 0) break;
        const auto byte = static_cast<unsigned>((payload >> (8 * b)) & 0xFF);
        *out++ = kDigits[byte >> 4];
        *out++ = kDigits[byte & 15];
    }
    return out;
}

// 0-15 for a hex digit of either case; any other character reads as 0.
unsigned DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 0;
}

bool EndsField(char c) { return c == ':' || c == ',' || c == '\0'; }

// Reads one field at *p into out (a released value) and leaves *p on the
// character that ended it. Digits go in pairs; a last unpaired digit is
// dropped, and a real takes its first 16 digits only, so the field never
// writes past its text or the real's 8 bytes. A string stops at a decoded
// zero byte.
void ReadField(const char** p, bool isString, RValue* out) {
    const char* start = *p;
    const char* end = start;
    while (!EndsField(*end)) ++end;
    *p = end;
    const int64_t pairs = (end - start) / 2;
    if (isString) {
        char* text = static_cast<char*>(MEM_ALLOC(pairs + 1));
        for (int64_t i = 0; i < pairs; ++i)
            text[i] = static_cast<char>(DigitValue(start[2 * i]) << 4 | DigitValue(start[2 * i + 1]));
        text[pairs] = '\0';
        ZZCreateString(out, text);
        MEM_FREE(text);
        return;
    }
    uint64_t payload = 0;
    for (int64_t i = 0; i < pairs && i < 8; ++i) {
        const uint64_t byte = DigitValue(start[2 * i]) << 4 | DigitValue(start[2 * i + 1]);
        payload |= byte << (8 * (7 - i));
    }
    out->kind = KIND_REAL;
    out->flags = 0;
    out->v64 = static_cast<int64_t>(payload);
}

}  // namespace

void DsWriteValue(CStream* stream, const RValue* value) { WriteValue(stream, *value, 0); }

bool DsReadValue(RValue* value, CStream* stream, bool legacy) {
    value->Free();
    return ReadValue(stream, legacy, 0, value);
}

// ------------------------------------------------------------------- stack

char* CDS_Stack::WriteText() const {
    CStream s;
    s.WriteInt32(DS_TEXT_STACK);
    s.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&s, &m_values[i]);
    return Finish(&s);
}

bool CDS_Stack::ReadText(const char* text, bool legacy) {
    CStream s;
    if (!OpenText(&s, text, DS_TEXT_STACK)) return false;
    const int32_t count = s.ReadInt32();
    if (!Fits(s, count)) return false;
    const int64_t values = s.GetPosition();
    if (!CheckValues(&s, count, legacy)) return false;
    s.SetPosition(values);
    Clear();
    if (count > 0) DsStorage_Grow(&m_values, count);
    m_count = count;
    m_capacity = count;
    ReadValues(&s, m_values, count, legacy);
    return true;
}

// ------------------------------------------------------------------- queue

char* CDS_Queue::WriteText() const {
    CStream s;
    s.WriteInt32(DS_TEXT_QUEUE);
    s.WriteInt32(m_end);
    s.WriteInt32(m_start);
    s.WriteInt32(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) DsWriteValue(&s, &m_values[i]);
    return Finish(&s);
}

bool CDS_Queue::ReadText(const char* text, bool legacy) {
    CStream s;
    if (!OpenText(&s, text, DS_TEXT_QUEUE)) return false;
    const int32_t end = s.ReadInt32();
    const int32_t start = s.ReadInt32();
    const int32_t slots = s.ReadInt32();
    if (!Fits(s, slots) || start < 0 || start > end || end > slots) return false;
    const int64_t values = s.GetPosition();
    if (!CheckValues(&s, slots, legacy)) return false;
    s.SetPosition(values);
    Clear();
    Reserve(slots);
    m_end = end;
    m_start = start;
    m_capacity = slots;
    for (int32_t i = 0; i < slots; ++i) ReadValue(&s, legacy, 0, &m_values[i]);
    return true;
}

// -------------------------------------------------------------------- list

char* CDS_List::WriteText() const {
    CStream s;
    s.WriteInt32(DS_TEXT_LIST);
    s.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&s, &m_values[i]);
    return Finish(&s);
}

bool CDS_List::ReadText(const char* text, bool legacy) {
    CStream s;
    if (!OpenText(&s, text, DS_TEXT_LIST)) return false;
    const int32_t count = s.ReadInt32();
    if (!Fits(s, count)) return false;
    const int64_t values = s.GetPosition();
    if (!CheckValues(&s, count, legacy)) return false;
    s.SetPosition(values);
    Clear();
    if (count > 0) DsStorage_Grow(&m_values, count);
    // Slots past the old count may still hold values left by a delete or a
    // set beyond the end of a cleared list.
    for (int32_t i = 0; i < count; ++i) m_values[i].Free();
    m_count = count;
    m_capacity = count;
    for (int32_t i = 0; i < count; ++i) ReadValue(&s, legacy, 0, &m_values[i]);
    return true;
}

// ----------------------------------------------------------- priority queue

char* CDS_Priority::WriteText() const {
    CStream s;
    s.WriteInt32(DS_TEXT_PRIORITY);
    s.WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&s, &m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) DsWriteValue(&s, &m_values[i]);
    return Finish(&s);
}

bool CDS_Priority::ReadText(const char* text, bool legacy) {
    CStream s;
    if (!OpenText(&s, text, DS_TEXT_PRIORITY)) return false;
    const int32_t count = s.ReadInt32();
    if (count < 0 || !Fits(s, int64_t{count} * 2)) return false;
    const int64_t values = s.GetPosition();
    if (!CheckValues(&s, int64_t{count} * 2, legacy)) return false;
    s.SetPosition(values);
    Clear();
    if (count > 0) {
        DsStorage_Grow(&m_priorities, count);
        DsStorage_Grow(&m_values, count);
    }
    m_count = count;
    m_priorityCapacity = count;
    m_valueCapacity = count;
    ReadValues(&s, m_priorities, count, legacy);
    ReadValues(&s, m_values, count, legacy);
    return true;
}

// -------------------------------------------------------------------- grid

char* CDS_Grid::WriteText() const {
    CStream s;
    s.WriteInt32(DS_TEXT_GRID);
    s.WriteInt32(m_width);
    s.WriteInt32(m_height);
    // A grid without rows may still have a vast width: no cells, no walk.
    const int32_t columns = m_height > 0 ? m_width : 0;
    for (int32_t x = 0; x < columns; ++x) {
        for (int32_t y = 0; y < m_height; ++y) DsWriteValue(&s, &m_cells[x + int64_t{y} * m_width]);
    }
    return Finish(&s);
}

bool CDS_Grid::ReadText(const char* text, bool legacy) {
    CStream s;
    if (!OpenText(&s, text, DS_TEXT_GRID)) return false;
    const int32_t width = s.ReadInt32();
    const int32_t height = s.ReadInt32();
    if (width < 0 || height < 0) return false;
    // A grid with no column or no row holds no cell, whatever its other size.
    const int64_t cells = int64_t{width} * height;
    if (!Fits(s, cells)) return false;
    const int64_t values = s.GetPosition();
    if (!CheckValues(&s, cells, legacy)) return false;
    s.SetPosition(values);
    if (!SetSize(width, height)) return false;
    const int32_t columns = m_height > 0 ? m_width : 0;
    for (int32_t x = 0; x < columns; ++x) {
        for (int32_t y = 0; y < m_height; ++y) ReadValue(&s, legacy, 0, &m_cells[x + int64_t{y} * m_width]);
    }
    return true;
}

// --------------------------------------------------------------------- map

char* CDS_Map::WriteText() const {
    // Measured first: 2 digits a string byte, at most 16 for any other field,
    // 4 characters of punctuation an entry, and the NUL.
    int64_t size = 1;
    for (Element* e = FirstElement(); e != nullptr; e = NextElement(e)) {
        const CDS_MapEntry& entry = *e->value;
        size += 4;
        size += IsStringField(entry.key) ? 2 * int64_t(std::strlen(FieldText(entry.key))) : 16;
        size += IsStringField(entry.value) ? 2 * int64_t(std::strlen(FieldText(entry.value))) : 16;
    }
    char* text = static_cast<char*>(MEM_ALLOC(size));
    char* out = text;
    for (Element* e = FirstElement(); e != nullptr; e = NextElement(e)) {
        const CDS_MapEntry& entry = *e->value;
        const bool keyString = IsStringField(entry.key);
        const bool valueString = IsStringField(entry.value);
        if (out != text) *out++ = ',';
        *out++ = kDigits[2 * int(valueString) + int(keyString)];
        *out++ = ':';
        out = keyString ? WriteStringField(out, FieldText(entry.key))
                        : WriteRealField(out, static_cast<uint64_t>(entry.key.v64));
        *out++ = ':';
        out = valueString ? WriteStringField(out, FieldText(entry.value))
                          : WriteRealField(out, static_cast<uint64_t>(entry.value.v64));
    }
    *out = '\0';
    return text;
}

bool CDS_Map::ReadText(const char* text) {
    RemoveAll();
    if (text == nullptr) return true;
    const char* p = text;
    while (*p != '\0') {
        const auto t = static_cast<unsigned char>(*p++);
        if (*p != '\0') ++p;  // the ':' after T
        RValue key;
        RValue value;
        ReadField(&p, (t & 1) != 0, &key);
        if (*p != '\0') ++p;  // the ':' after the key
        ReadField(&p, (t & 2) != 0, &value);
        Insert(&key, &value, KeyHash(&key));
        key.Free();
        value.Free();
        if (*p == '\0') break;
        ++p;  // the ','
    }
    return true;
}
