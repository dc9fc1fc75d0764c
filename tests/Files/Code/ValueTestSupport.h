// Shared fixture of the value tests: records run-time errors instead of ending
// the process, makes values, and checks that engine memory is given back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Digest.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

namespace valuetest {

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

// ZZError as it behaves when a game to return to is pending: it reports and
// returns, so the operation's fallback path runs.
inline void RecordError(const char* text) { Errors().push_back(text); }

inline RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}
inline RValue Int32(int32_t i) {
    RValue v;
    v.kind = KIND_INT32;
    v.v32 = i;
    return v;
}
inline RValue Int64(int64_t i) {
    RValue v;
    v.kind = KIND_INT64;
    v.v64 = i;
    return v;
}
inline RValue Bool(bool b) {
    RValue v;
    v.kind = KIND_BOOL;
    v.val = b ? 1.0 : 0.0;
    return v;
}
inline RValue Str(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}
inline RValue OfKind(uint32_t kind) {
    RValue v;
    v.kind = kind;
    return v;
}

// The value's text form as a std::string.
inline std::string Text(const RValue& v) {
    int capacity = 16;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    buffer[0] = '\0';
    char* cursor = buffer;
    RValue::AppendText(&cursor, &buffer, &capacity, &v);
    std::string s(buffer);
    MEM_FREE(buffer);
    return s;
}

class ValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CRC32_InitTable();
        Errors().clear();
        ZZError_SetReportHandler(RecordError);
        ZZSetCurrentFunctionName("test_builtin");
        g_ZZErrorMuted = false;
        g_ExecutionError = false;
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        ZZError_SetReportHandler(nullptr);
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
    }
    int64_t bytesAtStart_ = 0;
};

// Byte buffer in the binary buffer's little-endian layout, for the save form.
class MemoryValueBuffer : public IValueBuffer {
  public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    void WriteInt32(int32_t v) override { Put(&v, 4); }
    void WriteDouble(double v) override { Put(&v, 8); }
    void WriteString(const char* text) override { Put(text, std::strlen(text) + 1); }
    bool ReadInt32(int32_t* v) override { return Get(v, 4); }
    bool ReadDouble(double* v) override { return Get(v, 8); }
    const char* ReadString() override {
        const void* end = std::memchr(bytes.data() + pos, 0, bytes.size() - pos);
        if (!end) return nullptr;
        const char* text = reinterpret_cast<const char*>(bytes.data() + pos);
        pos = static_cast<const uint8_t*>(end) - bytes.data() + 1;
        return text;
    }
    int64_t BytesRemaining() const override { return static_cast<int64_t>(bytes.size() - pos); }

  private:
    void Put(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    bool Get(void* p, size_t n) {
        if (bytes.size() - pos < n) return false;
        std::memcpy(p, bytes.data() + pos, n);
        pos += n;
        return true;
    }
};

}  // namespace valuetest
