// Saved value records and number texts from outside: Deserialise must fail
// cleanly on any damage, and whatever it accepts must serialise back and
// convert to text. The script object layer's number text runs both ways: any
// 8 bytes as a double come back bit for bit through ToString and ToNumber
// (NaN and negative zero aside).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Javascript/Javascript_NumberText.h"
#include "Platform/MemoryManager.h"

namespace {

// Reads consume the fuzz input through pos_ while writes append to the separate out, so one object
// can serve Deserialise and then Serialise without the input being overwritten.
class Bytes : public IValueBuffer {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    void WriteInt32(int32_t v) override { out.append(reinterpret_cast<const char*>(&v), 4); }
    void WriteDouble(double v) override { out.append(reinterpret_cast<const char*>(&v), 8); }
    void WriteString(const char* text) override { out.append(text, std::strlen(text) + 1); }
    bool ReadInt32(int32_t* v) override { return Get(v, 4); }
    bool ReadDouble(double* v) override { return Get(v, 8); }
    // The pointer returned points into the input itself, so it is good only while that block
    // lives. With no zero byte in the rest, the result is null and pos_ stays put.
    const char* ReadString() override {
        const void* end = std::memchr(data_ + pos_, 0, size_ - pos_);
        if (!end) return nullptr;
        const char* text = reinterpret_cast<const char*>(data_ + pos_);
        pos_ = static_cast<const uint8_t*>(end) - data_ + 1;
        return text;
    }
    int64_t BytesRemaining() const override { return static_cast<int64_t>(size_ - pos_); }
    std::string out;

  private:
    // pos_ never passes size_, so the subtraction cannot wrap. A short read changes neither the
    // target nor the position.
    bool Get(void* p, size_t n) {
        if (size_ - pos_ < n) return false;
        std::memcpy(p, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

void IgnoreError(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZZError_SetReportHandler(IgnoreError);
    Bytes in(data, size);
    RValue v;
    if (v.Deserialise(&in)) {
        v.Serialise(&in);
        // Buffer, cursor and capacity go in by address so that AppendText can move to a larger
        // block; the free must therefore use buffer as it stands after the call.
        int capacity = 64;
        char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
        char* cursor = buffer;
        RValue::AppendText(&cursor, &buffer, &capacity, &v);
        MEM_FREE(buffer);
    }
    v.Free();

    // The copy supplies the ending zero that the raw input may lack.
    std::string text(reinterpret_cast<const char*>(data), size);
    volatile double d = JS_TextToNumber(text.c_str());
    (void)d;
    (void)UTF8_Length(text.c_str());

    if (size >= 8) {
        double x;
        std::memcpy(&x, data, 8);
        RValue number;
        number.kind = KIND_REAL;
        number.val = x;
        RValue shown;
        JS_ToString(&shown, &number);
        const double back = JS_TextToNumber(shown.GetString());
        shown.Free();
        // Comparing bytes rather than values makes even a last-bit difference abort.
        if (!std::isnan(x) && !(x == 0 && std::signbit(x)) && std::memcmp(&back, &x, 8) != 0) std::abort();
        char radix[NUMBER_TEXT_RADIX_BYTES];
        const double m = std::fabs(x);
        if (std::isfinite(m)) {
            // The radix runs from 2 to 36: a first byte of 40 gives 7. An x of -10.75 is split
            // into 10 and 0.75.
            NumberText_RadixInteger(std::floor(m), 2 + data[0] % 35, radix);
            NumberText_RadixFraction(m - std::floor(m), 2 + data[0] % 35, radix, m);
        }
    }
    return 0;
}
