// The buffer built-ins as game code reaches them, over the program's
// start-up: buffer_fill on a buffer whose bytes were not zero.
#include <cstdio>
#include <string>

#include "Files/Buffer/IBuffer.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/IO/Win32/BootedSandbox.h"

using fntest::Call;
using fntest::CallReal;
using fntest::Real;

namespace {

class BufferBootTest : public BootedSandbox {
  protected:
    void SetUp() override {
        BootedSandbox::SetUp();
        Start();
    }
};

// The buffer's bytes as hex, read back with buffer_peek.
std::string Peeked(double buffer, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X",
                      static_cast<unsigned>(CallReal("buffer_peek", {Real(buffer), Real(i), Real(buffer_u8)})));
        out += hex;
    }
    return out;
}

// Each copy of the value starts on an alignment boundary and the bytes
// between copies become 0; bytes outside the range keep what they held (255
// here). The expected bytes are the rule worked out by hand for each row.
TEST_F(BufferBootTest, FillWritesAlignedCopiesWithZeroBytesBetween) {
    const struct {
        int alignment, type;
        double value;
        int offset, count;
        const char* bytes;
    } rows[] = {
        {4, buffer_u8, 7, 0, 16, "07000000070000000700000007000000"},
        {8, buffer_u16, 0x1234, 0, 16, "34120000000000003412000000000000"},
        {4, buffer_u32, 0x01020304, 0, 12, "040302010403020104030201FFFFFFFFFF"},
        {4, buffer_u8, 7, 2, 10, "FFFF00000700000007000000FFFFFFFF"},
        {1, buffer_u8, 9, 3, 4, "FFFFFF09090909FFFFFFFFFFFFFFFFFF"},
        {2, buffer_s8, -2, 1, 6, "FF00FE00FE00FEFFFFFFFFFFFFFFFFFF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        const int size = static_cast<int>(std::string(row.bytes).size() / 2);
        const double b = CallReal("buffer_create", {Real(size), Real(buffer_fixed), Real(row.alignment)});
        for (int i = 0; i < size; ++i) Call("buffer_poke", {Real(b), Real(i), Real(buffer_u8), Real(255)}).Free();
        EXPECT_EQ(
            CallReal("buffer_fill", {Real(b), Real(row.offset), Real(row.type), Real(row.value), Real(row.count)}), 0);
        EXPECT_EQ(Peeked(b, size), row.bytes);
        Call("buffer_delete", {Real(b)}).Free();
    }
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
