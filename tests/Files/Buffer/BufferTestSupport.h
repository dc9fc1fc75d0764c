// Helpers of the buffer tests: value makers, byte views and a check that
// engine memory is given back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Digest.h"
#include "Files/Buffer/IBuffer.h"
#include "Platform/MemoryManager.h"

namespace buftest {

inline RValue Real(double d) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = d;
    return v;
}

inline RValue Str(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

inline std::vector<uint8_t> Bytes(const IBuffer& b, int32_t from = 0, int32_t count = -1) {
    if (count < 0) count = b.size - from;
    return std::vector<uint8_t>(b.data + from, b.data + from + count);
}

inline int32_t WriteReal(IBuffer& b, int32_t type, double d) {
    RValue v = Real(d);
    return b.Write(type, &v);
}

// Read result as (status, real); a string result reads as NaN.
struct ReadResult {
    int32_t status;
    double value;
    std::string text;
};
inline ReadResult ReadOne(IBuffer& b, int32_t type) {
    RValue out;
    ReadResult r{b.Read(type, &out), 0, ""};
    if (out.Kind() == KIND_STRING) {
        r.text = out.GetString();
        r.value = -12345;
    } else {
        r.value = out.val;
    }
    out.Free();
    return r;
}

class BufferTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CRC32_InitTable();
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    void TearDown() override {
        EXPECT_EQ(MemoryManager::BytesInUse(), bytesAtStart_) << "engine memory not given back";
    }
    int64_t bytesAtStart_ = 0;
};

}  // namespace buftest
