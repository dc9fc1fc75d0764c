// The save-buffer form of values, variable lists and globals on a binary
// buffer: the byte sink and source of RValue::Serialise and the variable-list
// and globals save routines, in the buffer's typed values (int32 = data type
// 6, double = 9, string = 11 through IBuffer::WriteString).
//
// The stream borrows the buffer; a text returned by ReadString lives until
// the next read. Reads fail rather than run past the bytes written (the
// buffer's used size). Main thread.
#pragma once

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"

class BufferValueStream : public IValueBuffer {
  public:
    explicit BufferValueStream(IBuffer* buffer) : buffer_(buffer) {}
    ~BufferValueStream() override;
    BufferValueStream(const BufferValueStream&) = delete;
    BufferValueStream& operator=(const BufferValueStream&) = delete;

    void WriteInt32(int32_t v) override;
    void WriteDouble(double v) override;
    void WriteString(const char* text) override;
    bool ReadInt32(int32_t* v) override;
    bool ReadDouble(double* v) override;
    const char* ReadString() override;
    int64_t BytesRemaining() const override;

  private:
    bool ReadNumber(int32_t dataType, double* out);
    IBuffer* buffer_;
    RValue text_;  // the last string read
};
