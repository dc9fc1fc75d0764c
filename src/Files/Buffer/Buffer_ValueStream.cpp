#include "Files/Buffer/Buffer_ValueStream.h"

BufferValueStream::~BufferValueStream() { text_.Free(); }

void BufferValueStream::WriteInt32(int32_t v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    buffer_->Write(buffer_s32, &r);
}

void BufferValueStream::WriteDouble(double v) {
    RValue r;
    r.kind = KIND_REAL;
    r.val = v;
    buffer_->Write(buffer_f64, &r);
}

void BufferValueStream::WriteString(const char* text) { buffer_->WriteString(text); }

bool BufferValueStream::ReadNumber(int32_t dataType, double* out) {
    // A value must lie wholly within the bytes written, not merely within the
    // allocation (a grow buffer's doubled tail holds no record).
    RValue r;
    const int32_t before = buffer_->seekPos;
    if (buffer_->Read(dataType, &r) != BUFFER_OK || buffer_->seekPos > buffer_->usedSize ||
        buffer_->seekPos < before) {
        r.Free();
        return false;
    }
    *out = r.val;
    return true;
}

bool BufferValueStream::ReadInt32(int32_t* v) {
    double d = 0;
    if (!ReadNumber(buffer_s32, &d)) return false;
    *v = static_cast<int32_t>(d);
    return true;
}

bool BufferValueStream::ReadDouble(double* v) { return ReadNumber(buffer_f64, v); }

const char* BufferValueStream::ReadString() {
    text_.Free();
    if (buffer_->Read(buffer_string, &text_) != BUFFER_OK || text_.Kind() != KIND_STRING) return nullptr;
    // The read stops one byte past its terminator; past the bytes written
    // means no terminator was found.
    if (buffer_->seekPos > buffer_->usedSize) return nullptr;
    return text_.GetString();
}

int64_t BufferValueStream::BytesRemaining() const {
    const int64_t left = static_cast<int64_t>(buffer_->usedSize) - buffer_->seekPos;
    return left > 0 ? left : 0;
}
