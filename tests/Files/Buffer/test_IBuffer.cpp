// Buffers of every type: typed writes and reads with their conversions,
// alignment and wrap laps, seeks past the ends, peek, poke, resize, range
// copies, block transfers, fill and the size-0 cases that must not loop.
#include <cmath>
#include <limits>

#include "BufferTestSupport.h"

using namespace buftest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes ints so that tables can mix numbers up to 255 and character literals without casts; the
// low 8 bits are kept.
std::vector<uint8_t> V(std::initializer_list<int> bytes) {
    std::vector<uint8_t> v;
    for (int b : bytes) v.push_back(static_cast<uint8_t>(b));
    return v;
}

}  // namespace

// ------------------------------------------------------------ the Part's cases

TEST_F(BufferTest, GrowBufferAlignsAndDoubles) {
    // The byte goes to 0, and the u32 skips to the next multiple of 4, leaving three zero bytes.
    // The buffer is then full at 8; the third write needs 12 bytes, so the size doubles to 16.
    Buffer_Standard b(8, buffer_grow, 4);
    EXPECT_EQ(WriteReal(b, buffer_u8, 7), 0);
    EXPECT_EQ(WriteReal(b, buffer_u32, 0x01020304), 0);
    EXPECT_EQ(Bytes(b), V({7, 0, 0, 0, 4, 3, 2, 1}));
    EXPECT_EQ(b.seekPos, 8);
    EXPECT_EQ(b.size, 8);
    EXPECT_EQ(WriteReal(b, buffer_u32, 9), 0);
    EXPECT_EQ(b.size, 16);
    EXPECT_EQ(b.seekPos, 12);
    EXPECT_EQ(Bytes(b, 8, 4), V({9, 0, 0, 0}));
    // Alignment holds for the address as well as for the offset, and growing must not lose it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 4, 0u);
}

TEST_F(BufferTest, WrapBufferKeepsAlignmentAcrossLaps) {
    Buffer_Standard b(6, buffer_wrap, 4);
    // The second u32 starts at 4, puts its low bytes at 4 and 5 and the other two at 0 and 1. The
    // wrap offset records what the lap adds to alignment: 6 mod 4 = 2. Position 2 plus offset 2 is
    // a multiple of 4, so the next value needs no padding.
    EXPECT_EQ(WriteReal(b, buffer_u32, 0x11111111), 0);
    EXPECT_EQ(WriteReal(b, buffer_u32, 0x04030201), 0);
    EXPECT_EQ(Bytes(b), V({3, 4, 0x11, 0x11, 1, 2}));
    EXPECT_EQ(b.seekPos, 2);
    EXPECT_EQ(b.wrapOffset, 2);
    // Stream position 8 is aligned: the next value starts at 2, not 4.
    EXPECT_EQ(WriteReal(b, buffer_u8, 0xAA), 0);
    EXPECT_EQ(b.data[2], 0xAA);
    EXPECT_EQ(b.seekPos, 3);
    // A byte written at the last position leaves the position at the end;
    // a wider value that ends there starts the next lap at 0.
    Buffer_Standard bytes(2, buffer_wrap, 1);
    EXPECT_EQ(WriteReal(bytes, buffer_u8, 1), 0);
    EXPECT_EQ(WriteReal(bytes, buffer_u8, 2), 0);
    // Position 2 equals the size and is not reduced yet. The next write takes the lap, stores at 0
    // and leaves position 1.
    EXPECT_EQ(bytes.seekPos, 2);
    EXPECT_EQ(WriteReal(bytes, buffer_u8, 3), 0);
    EXPECT_EQ(bytes.seekPos, 1);
    EXPECT_EQ(Bytes(bytes), V({3, 2}));
    bytes.Seek(buffer_seek_start, 0);
    EXPECT_EQ(WriteReal(bytes, buffer_u16, 0x0504), 0);
    EXPECT_EQ(bytes.seekPos, 0);
    // Reading back from the start follows the same laps.
    b.Seek(buffer_seek_start, 0);
    // Bytes 0 to 3 now hold 3, 4, 0xAA, 0x11, lowest first. The second read starts at 4 and, like
    // the write, finishes at the front.
    EXPECT_EQ(ReadOne(b, buffer_u32).value, double(0x11AA0403));
    const ReadResult second = ReadOne(b, buffer_u32);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.value, double(0x04030201));
    EXPECT_EQ(b.seekPos, 2);
}

TEST_F(BufferTest, FixedBufferRefusesPastItsEnd) {
    Buffer_Standard b(4, buffer_fixed, 1);
    EXPECT_EQ(WriteReal(b, buffer_u32, 1), 0);
    EXPECT_EQ(WriteReal(b, buffer_u8, 1), BUFFER_NO_ROOM);
    const ReadResult r = ReadOne(b, buffer_u8);
    // A failed read returns status -1 and also puts -3 into the value. A stored -3 looks the same
    // by value, so the status is what tells them apart.
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.value, -3.0);
    EXPECT_EQ(b.Seek(buffer_seek_end, 4), 0);
    EXPECT_EQ(ReadOne(b, buffer_u32).value, 1.0);
    // A value that would cross the end is refused whole.
    b.Seek(buffer_seek_start, 2);
    EXPECT_EQ(WriteReal(b, buffer_u32, 0xFFFFFFFF), BUFFER_NO_ROOM);
    // From position 2 the u32 would need bytes 2 to 5 of a 4-byte buffer. Nothing is stored, not
    // even the half that fits.
    EXPECT_EQ(Bytes(b), V({1, 0, 0, 0}));
    EXPECT_EQ(ReadOne(b, buffer_u32).value, -3.0);
}

TEST_F(BufferTest, HalfFloatIsRefusedButReadAdvances) {
    Buffer_Standard b(8, buffer_fixed, 1);
    // The two directions differ: a refused write leaves the position, while a refused read still
    // steps over the two bytes and gives 0.
    EXPECT_EQ(WriteReal(b, buffer_f16, 1), -1);
    EXPECT_EQ(b.seekPos, 0);
    const ReadResult r = ReadOne(b, buffer_f16);
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.value, 0.0);
    EXPECT_EQ(b.seekPos, 2);
    EXPECT_EQ(Buffer_DataTypeSize(buffer_f16), 2);
    // Strings and texts have no fixed size, so they report 0, the same answer as for numbers
    // outside the known types.
    EXPECT_EQ(Buffer_DataTypeSize(buffer_string), 0);
    EXPECT_EQ(Buffer_DataTypeSize(buffer_text), 0);
    EXPECT_EQ(Buffer_DataTypeSize(0), 0);
    EXPECT_EQ(Buffer_DataTypeSize(14), 0);
    EXPECT_EQ(WriteReal(b, 0, 1), -1);
    EXPECT_EQ(WriteReal(b, 14, 1), -1);
}

// Every numeric data type at the edges of its range, on every buffer type
// that takes them: the bytes stored and the value read back.
TEST_F(BufferTest, ConversionsAtTheEdgesOfEachType) {
    struct Case {
        int32_t type;
        double in;
        std::vector<uint8_t> bytes;
        double out;
    };
    // Integer types drop the fraction towards zero and keep the low bits: -0.9 gives 0, 256 gives
    // 0 in a u8, and -129 ends in 0x7F, so an s8 reads 127. A bool is 1 above 0.5, hence 0 for 0.5
    // itself and for -3. An f32 out of range becomes infinity, and a u64 holds the double's own
    // bits, 0x3FF8000000000000 for 1.5.
    const Case cases[] = {
        {buffer_u8, 5.5, V({5}), 5},
        {buffer_u8, -1, V({255}), 255},
        {buffer_u8, 256, V({0}), 0},
        {buffer_u8, 255.99, V({255}), 255},
        {buffer_u8, -0.9, V({0}), 0},
        {buffer_u8, kNaN, V({0}), 0},
        {buffer_s8, -1, V({255}), -1},
        {buffer_s8, 127, V({127}), 127},
        {buffer_s8, 128, V({128}), -128},
        {buffer_s8, -129, V({127}), 127},
        {buffer_u16, 65535, V({255, 255}), 65535},
        {buffer_u16, 65536, V({0, 0}), 0},
        {buffer_u16, -1, V({255, 255}), 65535},
        {buffer_s16, 32767, V({255, 127}), 32767},
        {buffer_s16, 32768, V({0, 128}), -32768},
        {buffer_s16, -32769, V({255, 127}), 32767},
        {buffer_u32, 3e9, V({0x00, 0x5E, 0xD0, 0xB2}), 3e9},
        {buffer_u32, -1, V({255, 255, 255, 255}), 4294967295.0},
        {buffer_u32, 4294967296.0, V({0, 0, 0, 0}), 0},
        {buffer_u32, 4294967297.5, V({1, 0, 0, 0}), 1},
        {buffer_u32, 1e20, V({0, 0, 0, 0}), 0},  // beyond int64: the minimum, low word 0
        {buffer_s32, 2147483647, V({255, 255, 255, 127}), 2147483647},
        {buffer_s32, -2147483648.9, V({0, 0, 0, 128}), -2147483648.0},
        {buffer_s32, 2147483648.0, V({0, 0, 0, 128}), -2147483648.0},  // out of range: the minimum
        {buffer_s32, kNaN, V({0, 0, 0, 128}), -2147483648.0},
        {buffer_s32, -7.9, V({0xF9, 255, 255, 255}), -7},
        {buffer_f32, 0.5, V({0, 0, 0, 0x3F}), 0.5},
        {buffer_f32, 0.1, V({0xCD, 0xCC, 0xCC, 0x3D}), double(0.1f)},
        {buffer_f32, 1e39, V({0, 0, 0x80, 0x7F}), INFINITY},
        {buffer_f32, -1e39, V({0, 0, 0x80, 0xFF}), -INFINITY},
        {buffer_f64, 1.0 / 3, V({0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0xD5, 0x3F}), 1.0 / 3},
        {buffer_f64, -2, V({0, 0, 0, 0, 0, 0, 0, 0xC0}), -2},
        {buffer_bool, 0.5, V({0}), 0},
        {buffer_bool, 0.6, V({1}), 1},
        {buffer_bool, 200, V({1}), 1},
        {buffer_bool, -3, V({0}), 0},
        {buffer_u64, 1.5, V({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), 1.5},
    };
    // The fast type is left out because it takes no data type but u8; it has its own test.
    for (int32_t bufferType : {buffer_fixed, buffer_grow, buffer_wrap, buffer_vbuffer}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "buffer type " << bufferType << " data type " << c.type << " in "
                                            << c.in);
            Buffer_Standard b(8, bufferType, 1);
            ASSERT_EQ(WriteReal(b, c.type, c.in), 0);
            // The modulus expresses the one difference between the types: after an 8-byte value a
            // wrap buffer is back at 0 (8 % 8), while the others stand at the end, 8 (8 % 9).
            EXPECT_EQ(b.seekPos, static_cast<int32_t>(c.bytes.size()) % (bufferType == buffer_wrap ? 8 : 9));
            EXPECT_EQ(Bytes(b, 0, static_cast<int32_t>(c.bytes.size())), c.bytes);
            b.Seek(buffer_seek_start, 0);
            const ReadResult r = ReadOne(b, c.type);
            EXPECT_EQ(r.status, 0);
            if (std::isinf(c.out))
                EXPECT_EQ(r.value, c.out);
            else
                EXPECT_DOUBLE_EQ(r.value, c.out);
            // Peek is given an offset of its own, so it works although the read before it has
            // moved the position.
            RValue peeked;
            b.Peek(0, c.type, &peeked);
            EXPECT_EQ(peeked.val, c.type == buffer_u64 ? 0.0 : r.value) << "peek gives 0 for u64";
            // A second, untouched buffer makes sure the bytes compared come from the poke and not
            // from the earlier write.
            Buffer_Standard poked(8, bufferType, 1);
            RValue in = Real(c.in);
            poked.Poke(0, c.type, &in);
            EXPECT_EQ(Bytes(poked, 0, static_cast<int32_t>(c.bytes.size())),
                      c.type == buffer_u64 ? std::vector<uint8_t>(8, 0) : c.bytes)
                << "poke does nothing for u64";
        }
    }
}

TEST_F(BufferTest, BoolReadsTheStoredByteAndU64KeepsPayloadBits) {
    Buffer_Standard b(16, buffer_fixed, 1);
    RValue seven = Real(7);
    b.Poke(0, buffer_u8, &seven);
    EXPECT_EQ(ReadOne(b, buffer_bool).value, 7.0) << "not reduced to 0/1";
    b.Seek(buffer_seek_start, 8);
    // The highest and lowest bits are set, further apart than the 53 significant bits of a double,
    // so a conversion through a double on the way would lose the lowest.
    EXPECT_EQ(b.WriteUInt64(0x8000000000000001ull), 0);
    b.Seek(buffer_seek_start, 8);
    RValue out;
    EXPECT_EQ(b.Read(buffer_u64, &out), 0);
    EXPECT_EQ(static_cast<uint64_t>(out.v64), 0x8000000000000001ull);
    // Reference payloads never become bytes.
    RValue text = Str("x");
    b.Seek(buffer_seek_start, 0);
    EXPECT_EQ(b.Write(buffer_u64, &text), -1);
    text.Free();
    // Integer kinds write their integer.
    RValue i;
    // The value is read from v32 because of its kind, without a detour through the real member: -2
    // becomes 0xFFFE, stored low byte first.
    i.kind = KIND_INT32;
    i.v32 = -2;
    b.Seek(buffer_seek_start, 0);
    EXPECT_EQ(b.Write(buffer_s16, &i), 0);
    EXPECT_EQ(Bytes(b, 0, 2), V({0xFE, 0xFF}));
}

TEST_F(BufferTest, StringsAndTexts) {
    Buffer_Standard b(16, buffer_grow, 1);
    b.usedSize = 0;  // a fresh grow buffer's high-water mark for this case
    RValue ab = Str("ab");
    // The string takes its terminator along, three bytes, and the text does not, two more. The
    // sixth byte is zero merely because nothing has been written there, which is why the used size
    // is 5.
    EXPECT_EQ(b.Write(buffer_string, &ab), 0);
    EXPECT_EQ(b.seekPos, 3);
    EXPECT_EQ(b.Write(buffer_text, &ab), 0);
    EXPECT_EQ(b.seekPos, 5);
    EXPECT_EQ(Bytes(b, 0, 6), V({'a', 'b', 0, 'a', 'b', 0}));
    EXPECT_EQ(b.usedSize, 5);
    RValue number = Real(1);
    EXPECT_EQ(b.Write(buffer_string, &number), -1);
    EXPECT_EQ(b.Write(buffer_text, &number), -1);
    // A value of string kind may still carry no string record; the write must fail instead of
    // following the null pointer.
    RValue nullRecord;
    nullRecord.kind = KIND_STRING;
    nullRecord.pString = nullptr;
    EXPECT_EQ(b.Write(buffer_string, &nullRecord), -1);

    b.Seek(buffer_seek_start, 3);
    // Text reads as a string: up to the next zero byte (here the used size)
    // and one byte more.
    ReadResult r = ReadOne(b, buffer_text);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "ab");
    // Two characters from 3 end at the used size, 5, and the step over the terminator is taken
    // although none was written there.
    EXPECT_EQ(b.seekPos, 6);
    b.Seek(buffer_seek_start, 0);
    r = ReadOne(b, buffer_string);
    EXPECT_EQ(r.text, "ab");
    EXPECT_EQ(b.seekPos, 3);
    // At or past the used size the text is empty.
    b.Seek(buffer_seek_start, 9);
    r = ReadOne(b, buffer_string);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text, "");
    // Even with nothing to read the position moves on by one byte, from 9 to 10, and the status is
    // success.
    EXPECT_EQ(b.seekPos, 10);
    // Peek and poke of texts: peek gives 0, poke stores.
    RValue peeked;
    b.Peek(0, buffer_string, &peeked);
    EXPECT_EQ(peeked.Kind(), KIND_REAL);
    EXPECT_EQ(peeked.val, 0.0);
    // Poking a text stores its terminator and raises the used size to the end of what was stored,
    // 10 + 3 = 13.
    b.Poke(10, buffer_string, &ab);
    EXPECT_EQ(Bytes(b, 10, 3), V({'a', 'b', 0}));
    EXPECT_EQ(b.usedSize, 13);
    ab.Free();

    // The scratch helpers; a null text is stored as the one-byte text 0x04.
    Buffer_Standard s(1, buffer_grow, 1);
    // Six bytes for the first text and two for the null one make 8, starting from a buffer of size
    // 1 that grows on the way.
    EXPECT_EQ(s.WriteString("hello"), 0);
    EXPECT_EQ(s.WriteString(nullptr), 0);
    EXPECT_EQ(s.seekPos, 8);
    EXPECT_EQ(Bytes(s, 6, 2), V({4, 0}));
    s.Seek(buffer_seek_start, 0);
    // The returned text belongs to the caller, who releases it with MEM_FREE. The scratch value is
    // undefined afterwards, so the buffer keeps no second hold on the same memory.
    char* hello = s.ReadString();
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello, "hello");
    MEM_FREE(hello);
    EXPECT_EQ(s.scratch.Kind(), KIND_UNDEFINED);
    s.Seek(buffer_seek_start, 100);
    EXPECT_EQ(s.ReadString(), nullptr);
}

TEST_F(BufferTest, PeekAndPokeNeverPassTheEnd) {
    Buffer_Standard fixed(4, buffer_fixed, 4);
    // A buffer made with a size counts as fully used from the start. Setting the mark to 0 makes
    // it visible whether a refused poke moves it.
    fixed.usedSize = 0;
    RValue v = Real(0x0A0B0C0D);
    RValue out;
    fixed.Peek(1, buffer_u32, &out);
    EXPECT_EQ(out.val, 0.0);
    // Offset 1 plus 4 bytes is one past the end, so the poke is dropped whole, like those at 4 and
    // -1.
    fixed.Poke(1, buffer_u32, &v);
    EXPECT_EQ(Bytes(fixed), V({0, 0, 0, 0}));
    fixed.Poke(4, buffer_u8, &v);
    fixed.Poke(-1, buffer_u8, &v);
    EXPECT_EQ(Bytes(fixed), V({0, 0, 0, 0}));
    EXPECT_EQ(fixed.usedSize, 0);
    // The value is cut to its low half, 0x0C0D, stored as 0x0D, 0x0C at offsets 1 and 2. The used
    // size becomes 3, and the position does not move.
    fixed.Poke(1, buffer_u16, &v);  // no alignment for peek and poke
    EXPECT_EQ(Bytes(fixed), V({0, 0x0D, 0x0C, 0}));
    EXPECT_EQ(fixed.usedSize, 3);
    EXPECT_EQ(fixed.seekPos, 0);
    fixed.Peek(-1, buffer_u8, &out);
    EXPECT_EQ(out.val, 0.0);
    fixed.Peek(1, buffer_u16, &out);
    EXPECT_EQ(out.val, double(0x0C0D));

    // A wrap buffer reduces the offset and wraps the bytes.
    Buffer_Standard wrap(4, buffer_wrap, 1);
    // Offset 7 is 3 in a buffer of 4, so the low byte lands at 3 and the others at 0, 1 and 2.
    // Offset 11 also reduces to 3 and reads the value back.
    wrap.Poke(7, buffer_u32, &v);
    EXPECT_EQ(Bytes(wrap), V({0x0C, 0x0B, 0x0A, 0x0D}));
    wrap.Peek(11, buffer_u32, &out);
    EXPECT_EQ(out.val, double(0x0A0B0C0D));
    wrap.Peek(1, buffer_u16, &out);
    EXPECT_EQ(out.val, double(0x0A0B));
}

TEST_F(BufferTest, SeeksFromEachBase) {
    struct Case {
        int32_t bufferType;
        int32_t start;
        int32_t base;
        int32_t offset;
        int32_t expected;
    };
    // Wrapping relative seeks end at the sum modulo the size: -13 gives 5 and 4 + 14 = 18 gives 0.
    // From the end the offset counts backwards and is held between 0 and the size, so 2 gives 4,
    // -2 gives 6 and 100 gives 0. A base that is none of the three leaves the position alone.
    const Case cases[] = {
        {buffer_fixed, 0, buffer_seek_relative, -1, 0},
        {buffer_wrap, 0, buffer_seek_relative, -1, 5},
        {buffer_wrap, 0, buffer_seek_relative, -13, 5},
        {buffer_wrap, 4, buffer_seek_relative, 14, 0},
        {buffer_fixed, 3, buffer_seek_relative, 100, 103},  // no upper bound
        {buffer_grow, 3, buffer_seek_relative, INT32_MAX, 3},  // would not fit: refused
        {buffer_fixed, 3, buffer_seek_start, -5, 0},
        {buffer_fixed, 3, buffer_seek_start, 50, 50},
        {buffer_wrap, 3, buffer_seek_start, 50, 50},  // reduced by the next access
        {buffer_fixed, 3, buffer_seek_end, 0, 6},
        {buffer_fixed, 3, buffer_seek_end, 2, 4},
        {buffer_fixed, 3, buffer_seek_end, -2, 6},
        {buffer_fixed, 3, buffer_seek_end, 100, 0},
        {buffer_fixed, 3, 3, 1, 3},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(6, c.bufferType, 4);
        // Set directly, because getting there with Seek could change the wrap offset as well.
        b.seekPos = c.start;
        EXPECT_EQ(b.Seek(c.base, c.offset), c.expected)
            << "type " << c.bufferType << " from " << c.start << " base " << c.base << " offset " << c.offset;
    }
    // A relative seek back across laps moves the wrap offset so that stream
    // alignment continues: size 6, alignment 4, one lap back adds 2.
    Buffer_Standard w(6, buffer_wrap, 4);
    w.Seek(buffer_seek_relative, -1);
    EXPECT_EQ(w.wrapOffset, 2);
    w.Seek(buffer_seek_relative, 7);  // two laps on: net one lap, 6 mod 4
    EXPECT_EQ(w.seekPos, 0);
    EXPECT_EQ(w.wrapOffset, 2);
    // From 0 this lands on 5 after 600000006 bytes of whole laps. That number is 2 modulo 4, which
    // takes the wrap offset from 2 back to 0.
    w.Seek(buffer_seek_relative, -600000001);  // 100000001 laps back, in one step
    EXPECT_EQ(w.seekPos, 5);
    EXPECT_EQ(w.wrapOffset, 0);
    // Seeks from start and end clear the wrap offset.
    w.Seek(buffer_seek_end, 0);
    EXPECT_EQ(w.wrapOffset, 0);
}

TEST_F(BufferTest, AccessesPastTheEnds) {
    // Fixed: reads and writes after a far seek fail, the position stays moved.
    Buffer_Standard fixed(8, buffer_fixed, 1);
    fixed.Seek(buffer_seek_start, 100);
    EXPECT_EQ(WriteReal(fixed, buffer_u8, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(ReadOne(fixed, buffer_u8).value, -3.0);
    EXPECT_EQ(fixed.seekPos, 100);
    // Grow: a write far past the end doubles until it fits.
    Buffer_Standard grow(8, buffer_grow, 1);
    grow.Seek(buffer_seek_start, 20);
    // Position 20 and one byte need 21, so the size goes 8, 16, 32, while the used size follows
    // the byte written.
    EXPECT_EQ(WriteReal(grow, buffer_u8, 1), 0);
    EXPECT_EQ(grow.size, 32);
    EXPECT_EQ(grow.usedSize, 21);
    EXPECT_EQ(ReadOne(grow, buffer_f64).value, 0.0);  // 21 + 8 <= 32: the grown bytes are zero
    // A u32 at 30 would end at 34, beyond 32. Reading never grows a buffer, whatever its type.
    grow.Seek(buffer_seek_start, 30);
    EXPECT_EQ(ReadOne(grow, buffer_u32).value, -3.0) << "reads behave as fixed";
    // Wrap: a far seek is reduced by laps at the next access (a seek near the
    // top of the 32-bit range must not take a lap at a time).
    Buffer_Standard wrap(6, buffer_wrap, 1);
    wrap.Seek(buffer_seek_start, INT32_MAX - 1);
    EXPECT_EQ(WriteReal(wrap, buffer_u8, 9), 0);
    EXPECT_EQ(wrap.data[(INT32_MAX - 1) % 6], 9);
    // Alignment at the top of the range does not overflow the position.
    Buffer_Standard big(8, buffer_grow, 1024);
    big.Seek(buffer_seek_start, INT32_MAX - 3);
    // Rounding 2147483644 up to a multiple of 1024 gives 2 to the power 31, one more than the
    // position can hold. The write must notice this before it tries to grow.
    EXPECT_EQ(WriteReal(big, buffer_u8, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(ReadOne(big, buffer_u8).value, -3.0);
    EXPECT_EQ(big.size, 8);
}

TEST_F(BufferTest, AlignmentIsAPowerOfTwoUpTo1024) {
    // Requests are rounded up to the next power of two and held between 1 and 1024: 3 becomes 4,
    // and 1000 becomes 1024.
    const std::pair<int32_t, int32_t> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {3, 4}, {64, 64}, {1000, 1024}, {5000, 1024}};
    for (auto [requested, expected] : cases) {
        Buffer_Standard b(10, buffer_fixed, requested);
        EXPECT_EQ(b.alignment, expected) << requested;
        // The extra bytes leave room to move the start of the data up to an aligned address inside
        // the block.
        EXPECT_EQ(b.allocatedSize, 10 + expected);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % expected, 0u);
        EXPECT_EQ(b.usedSize, 10);
    }
    // The default object is a grow buffer without storage, so code that takes GetData must expect
    // null.
    IBuffer empty;
    EXPECT_EQ(empty.size, 0);
    EXPECT_EQ(empty.type, buffer_grow);
    EXPECT_EQ(empty.usedSize, 0);
    EXPECT_EQ(empty.GetData(), nullptr);
}

// Growing from size 0 starts from the size needed.
TEST_F(BufferTest, GrowFromZero) {
    IBuffer empty;
    // Doubling 0 would stay 0, so the first growth takes the 8 bytes needed. The ninth byte then
    // doubles the size to 16.
    EXPECT_EQ(WriteReal(empty, buffer_f64, 2.5), 0);
    EXPECT_EQ(empty.size, 8);
    EXPECT_EQ(WriteReal(empty, buffer_u8, 1), 0);
    EXPECT_EQ(empty.size, 16);
    Buffer_Standard zero(0, buffer_grow, 4);
    RValue text = Str("four");
    EXPECT_EQ(zero.Write(buffer_string, &text), 0);
    EXPECT_EQ(zero.size, 5);
    text.Free();
    // A block write neither aligns nor doubles: it starts at 5 in spite of alignment 4 and makes
    // the size exactly 8.
    EXPECT_EQ(zero.WriteBlock("abc", 1, 3), 3);
    EXPECT_EQ(zero.size, 8);
}

// A wrap buffer can reach size 0 through a resize: nothing loops or divides.
TEST_F(BufferTest, SizeZeroNeverLoops) {
    for (int32_t bufferType : {buffer_fixed, buffer_wrap, buffer_vbuffer}) {
        Buffer_Standard b(6, bufferType, 4);
        // Reached by Resize because that keeps the type and alignment. From here on any reduction
        // modulo the size would divide by zero.
        b.Resize(0);
        EXPECT_EQ(b.size, 0);
        RValue v = Real(1), out;
        EXPECT_EQ(b.Write(buffer_u8, &v), BUFFER_NO_ROOM);
        EXPECT_EQ(b.Write(buffer_u32, &v), BUFFER_NO_ROOM);
        EXPECT_EQ(b.Read(buffer_u8, &out), -1);
        EXPECT_EQ(b.Read(buffer_string, &out), -1);
        b.Peek(3, buffer_u8, &out);
        b.Poke(3, buffer_u8, &v);
        b.Fill(0, -1, buffer_u8, &v, -1, true);
        // Relative seeks count laps on a wrap buffer, so they must test for size 0 before
        // dividing.
        b.Seek(buffer_seek_relative, -7);
        b.Seek(buffer_seek_relative, 7);
        EXPECT_EQ(b.WriteBlock("x", 1, 1), 0);
        char c;
        EXPECT_EQ(b.ReadBlock(&c, 1, 1), 0);
        RValue digest = Real(5);
        b.MD5(&digest, 0, -1);
        b.SHA1(&digest, 0, -1);
        EXPECT_EQ(digest.val, 5.0) << "a digest of an empty buffer leaves the value";
        Buffer_Standard other(4, buffer_wrap, 1);
        // An empty source leaves the other buffer alone. In the opposite direction the empty
        // buffer grows to 4, even one of fixed type.
        b.Copy(0, -1, &other, 0);
        other.Copy(0, -1, &b, 0);  // size 0 takes growth
        EXPECT_EQ(b.size, 4);
        out.Free();
    }
    EXPECT_EQ(Buffer_CopyWrapped(nullptr, 0, "a", 1, 0, 1, 0, true, false), -1);
    char dest[1];
    EXPECT_EQ(Buffer_CopyWrapped(dest, 0, "a", 1, 0, 1, 0, true, false), -1);
}

TEST_F(BufferTest, ResizeKeepsTheFirstBytes) {
    Buffer_Standard b(4, buffer_fixed, 8);
    // The block moves the position to 4, which is still inside after the resize to 6 and so is
    // kept. The resize to 2 puts it outside and sends it back to 0.
    b.WriteBlock("\x01\x02\x03\x04", 1, 4);
    b.Resize(6);
    EXPECT_EQ(Bytes(b), V({1, 2, 3, 4, 0, 0}));
    // Again the size plus the alignment, 6 + 8.
    EXPECT_EQ(b.allocatedSize, 14);
    EXPECT_EQ(b.seekPos, 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b.GetData()) % 8, 0u);
    b.Resize(2);
    EXPECT_EQ(Bytes(b), V({1, 2}));
    EXPECT_EQ(b.seekPos, 0) << "a position past the new end returns to 0";
    EXPECT_EQ(b.usedSize, 2);
    b.Resize(-3);
    EXPECT_EQ(b.size, 0);
    b.Resize(BUFFER_MAX_SIZE + 1);
    EXPECT_EQ(b.size, 0) << "a size the fields cannot hold is refused";

    // Memory that the buffer does not own is left to its owner, but a resize
    // makes storage the buffer owns.
    uint8_t outside[4] = {9, 8, 7, 6};
    {
        // The last argument says that the buffer does not own the memory. After one byte is read,
        // the u32 would end at 5, so the write has to move to new storage and leaves the caller's
        // array as it was.
        Buffer_Standard over(outside, 4, buffer_grow, 1, false);
        EXPECT_EQ(over.GetData(), outside);
        EXPECT_EQ(ReadOne(over, buffer_u8).value, 9.0);
        EXPECT_EQ(WriteReal(over, buffer_u32, 0x01010101), 0);  // grows past 4
        EXPECT_TRUE(over.ownsMemory);
        EXPECT_NE(over.GetData(), outside);
    }
    // Checked after the scope has ended, so the destructor is covered too.
    EXPECT_EQ(outside[0], 9);
}

// ------------------------------------------------------------ range copies

TEST_F(BufferTest, CopyBetweenBuffers) {
    struct Case {
        const char* what;
        int32_t destType;
        int32_t destSize;
        int32_t sourceOffset;
        int32_t count;
        int32_t destOffset;
        std::vector<uint8_t> expected;  // destination bytes after the copy
    };
    // The source holds 1 2 3 4 5 6.
    const Case cases[] = {
        {"plain", buffer_fixed, 6, 1, 3, 2, V({0, 0, 2, 3, 4, 0})},
        {"count cut to the destination", buffer_fixed, 4, 0, -1, 2, V({0, 0, 1, 2})},
        {"count cut to the source", buffer_fixed, 8, 4, 100, 0, V({5, 6, 0, 0, 0, 0, 0, 0})},
        {"negative offsets raised to 0", buffer_fixed, 4, -3, 2, -9, V({1, 2, 0, 0})},
        {"past the destination: nothing", buffer_fixed, 4, 0, 2, 4, V({0, 0, 0, 0})},
        {"grow to exactly the end", buffer_grow, 2, 0, 3, 4, V({0, 0, 0, 0, 1, 2, 3})},
        {"wrap destination", buffer_wrap, 4, 0, 6, 2, V({3, 4, 5, 6})},
        {"wrap destination offset reduced", buffer_wrap, 4, 0, 2, -1, V({2, 0, 0, 1})},
        {"size 0 takes growth", buffer_fixed, 0, 2, 2, 1, V({0, 3, 4})},
    };
    for (const Case& c : cases) {
        // Both buffers are made anew for each row, so no row sees the bytes of the one before.
        Buffer_Standard source(6, buffer_fixed, 1);
        source.WriteBlock("\x01\x02\x03\x04\x05\x06", 1, 6);
        Buffer_Standard dest(c.destSize, c.destType, 1);
        dest.usedSize = 0;
        source.Copy(c.sourceOffset, c.count, &dest, c.destOffset);
        EXPECT_EQ(Bytes(dest), c.expected) << c.what;
    }
    // A wrapping source continues at its start.
    Buffer_Standard wrapSource(4, buffer_wrap, 1);
    wrapSource.WriteBlock("\x01\x02\x03\x04", 1, 4);
    Buffer_Standard dest(6, buffer_fixed, 1);
    // Five bytes from offset 3 of a 4-byte source are 4, 1, 2, 3, 4: the count is not cut to the
    // source's size, and the last byte read is the first one again.
    wrapSource.Copy(3, 5, &dest, 0);
    EXPECT_EQ(Bytes(dest), V({4, 1, 2, 3, 4, 0}));
    wrapSource.Copy(-1, 2, &dest, 0);  // offset reduced into the source
    EXPECT_EQ(Bytes(dest, 0, 2), V({4, 1}));
    // Without a destination nothing happens.
    wrapSource.Copy(0, 1, nullptr, 0);
    // Used size follows the copy.
    Buffer_Standard fresh(8, buffer_fixed, 1);
    fresh.usedSize = 0;
    // The return value is the destination position after the last byte, 2 + 3 = 5, or -1 when
    // there is no source or it has no bytes.
    EXPECT_EQ(Buffer_CopyMemory(&fresh, "abc", 3, 0, -1, 2, false, false, false), 5);
    EXPECT_EQ(fresh.usedSize, 5);
    EXPECT_EQ(Buffer_CopyMemory(&fresh, "abc", 0, 0, -1, 2, false, false, false), -1);
    EXPECT_EQ(Buffer_CopyMemory(&fresh, nullptr, 3, 0, -1, 2, false, false, false), -1);
    // A copy of a grow buffer into itself survives the resize it causes.
    Buffer_Standard self(4, buffer_grow, 1);
    self.WriteBlock("wxyz", 1, 4);
    // The source bytes move when the buffer grows from 4 to 6, so a pointer taken before that
    // would be stale. The ranges also overlap: a plain forward copy would read bytes it had just
    // written and end in w, x, not y, z.
    self.Copy(0, 4, &self, 2);
    EXPECT_EQ(Bytes(self), V({'w', 'x', 'w', 'x', 'y', 'z'}));
}

TEST_F(BufferTest, CopyWrappedOverPlainBlocks) {
    uint8_t dest[5] = {};
    const uint8_t source[3] = {7, 8, 9};
    // Writing starts at 3 with 7 and 8, wraps to 0 for 9, and the source wraps for the fourth
    // byte, 7 again at 1. The result 2 is the next place to write.
    EXPECT_EQ(Buffer_CopyWrapped(dest, 5, source, 3, 0, 4, 3, true, true), 2);
    EXPECT_EQ(std::vector<uint8_t>(dest, dest + 5), V({9, 7, 0, 7, 8}));
    uint8_t plain[4] = {};
    EXPECT_EQ(Buffer_CopyWrapped(plain, 4, source, 3, 1, -1, 1, false, false), 3);
    EXPECT_EQ(std::vector<uint8_t>(plain, plain + 4), V({0, 8, 9, 0}));
    // Offset 4 is already the end of the destination, and without wrapping there is nothing to
    // copy, which is reported as -1.
    EXPECT_EQ(Buffer_CopyWrapped(plain, 4, source, 3, 0, 1, 4, false, false), -1);
}

TEST_F(BufferTest, ExtractRangeClamps) {
    Buffer_Standard b(4, buffer_fixed, 1);
    b.WriteBlock("abcd", 1, 4);
    // An offset past the end is pulled back to the last byte, not refused, so offset 9 with count
    // 5 gives the single byte d. A count of -1 or one too large runs to the end.
    const struct {
        int32_t offset, count;
        std::string expected;
    } cases[] = {{0, -1, "abcd"}, {-5, 2, "ab"}, {9, 5, "d"}, {1, 100, "bcd"}, {2, 0, ""}};
    for (const auto& c : cases) {
        uint8_t* block = nullptr;
        int32_t length = -1;
        b.ExtractRange(&block, &length, c.offset, c.count);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block), length), c.expected) << c.offset << "," << c.count;
        // The block is handed over to the caller, who releases it with MEM_FREE.
        MEM_FREE(block);
    }
}

// ------------------------------------------------------------ block transfers

TEST_F(BufferTest, BlockTransfers) {
    Buffer_Standard grow(2, buffer_grow, 8);
    // Position 1 in a buffer of alignment 8 would become 8 for a typed write; the block starts
    // right at 1 and ends at 6.
    grow.seekPos = 1;
    EXPECT_EQ(grow.WriteBlock("abcde", 1, 5), 5);
    EXPECT_EQ(grow.size, 6) << "grown exactly, no doubling";
    EXPECT_EQ(grow.seekPos, 6) << "no alignment";

    Buffer_Standard fixed(4, buffer_fixed, 1);
    fixed.seekPos = 2;
    // Unlike a typed value, a block is cut to the space left: two bytes of five are stored, and
    // the return value says so.
    EXPECT_EQ(fixed.WriteBlock("abcde", 1, 5), 2);
    EXPECT_EQ(fixed.seekPos, 4);
    EXPECT_EQ(fixed.WriteBlock("abcde", 1, 5), 0);
    EXPECT_EQ(fixed.WriteBlock(nullptr, 1, 5), 0);
    EXPECT_EQ(fixed.WriteBlock("ab", 0, 5), 0);
    // The product is 2 to the power 32, so the multiplication of size and count has to be done or
    // checked in more than 32 bits.
    EXPECT_EQ(fixed.WriteBlock("ab", 65536, 65536), 0) << "a total beyond 32 bits is refused";

    Buffer_Standard wrap(4, buffer_wrap, 1);
    wrap.usedSize = 0;
    wrap.seekPos = 6;
    // Two elements of two bytes return 4, since the result counts bytes and not elements. Position
    // 6 is reduced to 2 first, then w and x go to 2 and 3 and y and z to 0 and 1.
    EXPECT_EQ(wrap.WriteBlock("wxyz", 2, 2), 4);
    EXPECT_EQ(Bytes(wrap), V({'y', 'z', 'w', 'x'}));
    EXPECT_EQ(wrap.seekPos, 2);
    EXPECT_EQ(wrap.usedSize, 4);
    EXPECT_EQ(wrap.wrapOffset, 0) << "block transfers leave the wrap offset";

    char out[8] = {};
    wrap.seekPos = 3;
    // A wrapping read may be longer than the buffer: six bytes from 3 pass the end twice, and (3 +
    // 6) mod 4 = 1 is the position left.
    EXPECT_EQ(wrap.ReadBlock(out, 1, 6), 6);
    EXPECT_EQ(std::string(out, 6), "xyzwxy");
    EXPECT_EQ(wrap.seekPos, 1);

    grow.seekPos = 4;
    EXPECT_EQ(grow.ReadBlock(out, 1, 8), 2) << "grow buffers read as fixed";
    EXPECT_EQ(std::string(out, 2), "de");
    EXPECT_EQ(grow.seekPos, 6);
    EXPECT_EQ(grow.ReadBlock(out, 1, 1), 0);
    EXPECT_EQ(grow.size, 6);
}

// ------------------------------------------------------------ fill

TEST_F(BufferTest, FillRepeatsTheValueOnBoundaries) {
    struct Case {
        const char* what;
        int32_t bufferType, size, alignment, offset, count, dataType;
        double value;
        int32_t stride;
        bool zero;
        std::vector<uint8_t> expected;
    };
    // Buffers start filled with 0xEE so padding shows.
    const Case cases[] = {
        {"u8 on alignment 4", buffer_fixed, 16, 4, 0, 16, buffer_u8, 5, -1, true,
         V({5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0, 5, 0, 0, 0})},
        {"unaligned start pads first", buffer_fixed, 8, 4, 1, -1, buffer_u8, 5, -1, true,
         V({0xEE, 0, 0, 0, 5, 0, 0, 0})},
        {"a u32 does not fit the rest: zeroed", buffer_fixed, 6, 4, 0, -1, buffer_u32, 0x01020304, -1, true,
         V({4, 3, 2, 1, 0, 0})},
        {"count below one value", buffer_fixed, 4, 1, 0, 3, buffer_u32, 1, -1, true, V({0, 0, 0, 0xEE})},
        {"without zero padding", buffer_fixed, 8, 4, 0, -1, buffer_u16, 0x0102, -1, false,
         V({2, 1, 0xEE, 0xEE, 2, 1, 0xEE, 0xEE})},
        {"stride", buffer_fixed, 9, 1, 0, -1, buffer_u16, 0x0102, 3, true, V({2, 1, 0, 2, 1, 0, 2, 1, 0})},
        {"stride shorter than the value", buffer_fixed, 4, 1, 0, -1, buffer_u32, 0x01020304, 2, true,
         V({4, 3, 4, 3})},
        {"wrap offset reduced, count not cut", buffer_wrap, 4, 1, 6, 6, buffer_u8, 9, -1, true,
         V({9, 9, 9, 9})},
        {"offset past the end: nothing", buffer_fixed, 4, 1, 4, 1, buffer_u8, 9, -1, true,
         V({0xEE, 0xEE, 0xEE, 0xEE})},
        {"half float: nothing", buffer_fixed, 4, 1, 0, -1, buffer_f16, 9, -1, true, V({0xEE, 0xEE, 0xEE, 0xEE})},
        {"u64: nothing", buffer_fixed, 4, 1, 0, -1, buffer_u64, 9, -1, true, V({0xEE, 0xEE, 0xEE, 0xEE})},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(c.size, c.bufferType, c.alignment);
        std::memset(b.data, 0xEE, b.size);
        RValue v = Real(c.value);
        // Fill takes offset, count and stride itself, so the position plays no part in these rows.
        b.Fill(c.offset, c.count, c.dataType, &v, c.stride, c.zero);
        EXPECT_EQ(Bytes(b), c.expected) << c.what;
    }
    // Texts: 11 with its terminator, 13 without; a non-string does nothing.
    Buffer_Standard t(8, buffer_fixed, 1);
    t.usedSize = 0;
    RValue ab = Str("ab");
    // Seven bytes hold the three-byte string twice, and the seventh is zeroed. The eighth lies
    // outside the count, so the used size stops at 7.
    t.Fill(0, 7, buffer_string, &ab, -1, true);
    EXPECT_EQ(Bytes(t), V({'a', 'b', 0, 'a', 'b', 0, 0, 0}));
    EXPECT_EQ(t.usedSize, 7);
    t.Fill(0, -1, buffer_text, &ab, -1, true);
    EXPECT_EQ(Bytes(t), V({'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}));
    RValue empty = Str("");
    t.Fill(0, -1, buffer_text, &empty, -1, true);
    RValue number = Real(1);
    t.Fill(0, -1, buffer_string, &number, -1, true);
    EXPECT_EQ(Bytes(t), V({'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'}));
    ab.Free();
    empty.Free();
}

// ------------------------------------------------------------ fast buffers

TEST_F(BufferTest, FastBufferTakesOnlyUnsignedBytes) {
    // The requested alignment of 64 has no effect on the position: bytes are stored one after
    // another.
    Buffer_Fast f(2, buffer_fast, 64);
    EXPECT_EQ(WriteReal(f, buffer_s8, 1), BUFFER_FAST_WRONG_TYPE);
    EXPECT_EQ(WriteReal(f, buffer_u32, 1), BUFFER_FAST_WRONG_TYPE);
    // Just the low 8 bits are kept, so 257 is stored as 1 and -1 as 255.
    EXPECT_EQ(WriteReal(f, buffer_u8, 257), 0);
    EXPECT_EQ(f.seekPos, 1) << "no alignment";
    EXPECT_EQ(WriteReal(f, buffer_u8, -1), 0);
    EXPECT_EQ(WriteReal(f, buffer_u8, 3), BUFFER_NO_ROOM) << "no growth";
    EXPECT_EQ(f.size, 2);
    f.Seek(buffer_seek_start, 0);
    EXPECT_EQ(ReadOne(f, buffer_s8).status, BUFFER_FAST_WRONG_TYPE);
    EXPECT_EQ(ReadOne(f, buffer_u8).value, 1.0);
    EXPECT_EQ(ReadOne(f, buffer_u8).value, 255.0);
    const ReadResult past = ReadOne(f, buffer_u8);
    // The failure looks different from the standard buffer's: the status itself is BUFFER_NO_ROOM,
    // where that one gives -1, and the value is 0 instead of -3.
    EXPECT_EQ(past.status, BUFFER_NO_ROOM);
    EXPECT_EQ(past.value, 0.0);
    RValue v = Real(7), out;
    // Of the three pokes the first alone takes effect; the others are past the end or of the wrong
    // type and are dropped without a report.
    f.Poke(1, buffer_u8, &v);
    f.Poke(2, buffer_u8, &v);
    f.Poke(0, buffer_s8, &v);
    EXPECT_EQ(Bytes(f), V({1, 7}));
    f.Peek(1, buffer_u8, &out);
    EXPECT_EQ(out.val, 7.0);
    f.Peek(1, buffer_s8, &out);
    EXPECT_EQ(out.val, 0.0);
    f.Peek(2, buffer_u8, &out);
    EXPECT_EQ(out.val, 0.0);
    // The rest is the standard buffer's.
    Buffer_Standard dest(2, buffer_fixed, 1);
    f.Copy(0, -1, &dest, 0);
    EXPECT_EQ(Bytes(dest), V({1, 7}));
    // Deleted through the base.
    IBuffer* owned = new Buffer_Fast(4, buffer_fast, 1);
    // Deleting through IBuffer relies on its destructor being virtual, so that must stay so when
    // the base class is changed.
    delete owned;
}

TEST_F(BufferTest, VertexBufferBehavesAsFixed) {
    Buffer_Standard v(4, buffer_vbuffer, 1);
    // The u32 fills the buffer completely, so the further write, the read and the block all meet
    // the end; no growth or lap comes to their help.
    EXPECT_EQ(WriteReal(v, buffer_u32, 1), 0);
    EXPECT_EQ(WriteReal(v, buffer_u8, 1), BUFFER_NO_ROOM);
    EXPECT_EQ(v.size, 4);
    EXPECT_EQ(ReadOne(v, buffer_u8).value, -3.0);
    EXPECT_EQ(v.WriteBlock("ab", 1, 2), 0);
}
