// Typed elements of a saved game on a binary buffer, alignment 1,
// little-endian. Writes go through the buffer's typed write; reads through its
// typed read, but never past the bytes written (the buffer's used size): a
// read that would is refused and latches the stream's failure, so a loader
// can read a whole record and test once at its end.
//
// A null text travels as the one-byte text 0x04 and reads back as null.
// The stream borrows the buffer. Main thread.
#pragma once

#include <cstdint>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"

class SaveStream {
  public:
    explicit SaveStream(IBuffer* buffer) : buffer_(buffer) {}
    ~SaveStream() { text_.Free(); }
    SaveStream(const SaveStream&) = delete;
    SaveStream& operator=(const SaveStream&) = delete;

    void Write(int32_t dataType, double v) {
        RValue r;
        r.kind = KIND_REAL;
        r.val = v;
        buffer_->Write(dataType, &r);
    }
    void S32(int32_t v) { Write(buffer_s32, v); }
    void U32(uint32_t v) { Write(buffer_u32, v); }
    void S16(int32_t v) { Write(buffer_s16, v); }
    void F32(float v) { Write(buffer_f32, v); }
    void F64(double v) { Write(buffer_f64, v); }
    void Bool(bool v) { Write(buffer_s32, v ? 1 : 0); }
    void Text(const char* text) { buffer_->WriteString(text != nullptr ? text : kNullText); }

    // 0 once the stream failed.
    double Read(int32_t dataType) {
        if (failed_) return 0;
        RValue r;
        const int32_t before = buffer_->seekPos;
        if (buffer_->Read(dataType, &r) != BUFFER_OK || buffer_->seekPos > buffer_->usedSize ||
            buffer_->seekPos < before || r.Kind() != KIND_REAL) {
            r.Free();
            failed_ = true;
            return 0;
        }
        return r.val;
    }
    int32_t S32() { return static_cast<int32_t>(Read(buffer_s32)); }
    uint32_t U32() { return static_cast<uint32_t>(static_cast<int64_t>(Read(buffer_u32))); }
    int32_t S16() { return static_cast<int32_t>(Read(buffer_s16)); }
    float F32() { return static_cast<float>(Read(buffer_f32)); }
    double F64() { return Read(buffer_f64); }
    bool Bool() { return S32() != 0; }
    // Valid until the next text read; null for the null text or a failure.
    const char* Text() {
        text_.Free();
        if (failed_) return nullptr;
        if (buffer_->Read(buffer_string, &text_) != BUFFER_OK || text_.Kind() != KIND_STRING ||
            buffer_->seekPos > buffer_->usedSize) {
            failed_ = true;
            return nullptr;
        }
        const char* s = text_.GetString();
        if (s != nullptr && s[0] == kNullText[0] && s[1] == '\0') return nullptr;
        return s;
    }

    bool Failed() const { return failed_; }
    void Fail() { failed_ = true; }
    int64_t Remaining() const {
        const int64_t left = static_cast<int64_t>(buffer_->usedSize) - buffer_->seekPos;
        return left > 0 ? left : 0;
    }
    IBuffer* Buffer() const { return buffer_; }

    static constexpr const char kNullText[2] = {'\x04', '\0'};

  private:
    IBuffer* buffer_;
    RValue text_;
    bool failed_ = false;
};
