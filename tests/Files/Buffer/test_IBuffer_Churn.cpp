// Random sequences of every buffer operation with arguments drawn around the
// edges (0, negative, the end, far past it, the top of the 32-bit range) on
// every buffer type: nothing crashes, loops or reaches outside the bytes
// (the sanitizer build checks that), and the record's invariants hold.
#include <random>

#include "BufferTestSupport.h"

using namespace buftest;

namespace {

// Draws one argument near a boundary of a buffer of size bytes. Seven of the ten outcomes are edge
// cases and three fall to the default. With size 10, case 3 gives 9, case 4 gives 10 to 29, and
// the default gives 0 to 17.
int32_t Edge(std::mt19937& rng, int32_t size) {
    switch (rng() % 10) {
        case 0: return 0;
        case 1: return -1 - static_cast<int32_t>(rng() % 20);
        case 2: return size;
        case 3: return size > 0 ? size - 1 : 0;
        case 4: return size + static_cast<int32_t>(rng() % 20);
        case 5: return INT32_MAX - static_cast<int32_t>(rng() % 8);
        case 6: return INT32_MIN + static_cast<int32_t>(rng() % 8);
        // The + 8 keeps the divisor above zero for an empty buffer and lets some draws land just
        // past the end.
        default: return static_cast<int32_t>(rng() % (size + 8));
    }
}

// An ASSERT that fails here returns from this helper only, so the caller has to test
// HasFatalFailure() to stop. seekPos gets a lower bound but no upper one.
void CheckInvariants(const IBuffer& b) {
    ASSERT_GE(b.size, 0);
    ASSERT_GE(b.usedSize, 0);
    ASSERT_LE(b.usedSize, b.size);
    ASSERT_GE(b.seekPos, 0);
    ASSERT_GE(b.wrapOffset, 0);
    ASSERT_LT(b.wrapOffset, b.alignment);
    if (b.data) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(b.data) % b.alignment, 0u);
    }
}

}  // namespace

TEST_F(BufferTest, RandomOperationsKeepTheRecordSound) {
    // The fixed seed lets a failing run repeat in the same build. Several calls below draw more
    // than one argument, and C++ leaves their evaluation order open, so another compiler may run a
    // different sequence.
    std::mt19937 rng(20261215);
    RValue text = Str("churn");
    for (int round = 0; round < 300; ++round) {
        const int32_t type = static_cast<int32_t>(rng() % 5);
        // Gives 1, 2, 4, 8 or 16.
        const int32_t alignment = 1 << (rng() % 5);
        const int32_t size = static_cast<int32_t>(rng() % 24);
        // The cast gives both branches of the conditional a common pointer type.
        IBuffer* b = type == buffer_fast ? static_cast<IBuffer*>(new Buffer_Fast(size, type, alignment))
                                         : new Buffer_Standard(size, type, alignment);
        // Partner for the copies in both directions. It lives for the whole round, so its state
        // builds up alongside that of b.
        Buffer_Standard other(static_cast<int32_t>(rng() % 8), static_cast<int32_t>(rng() % 3), 1);
        for (int op = 0; op < 200; ++op) {
            const int32_t dataType = static_cast<int32_t>(rng() % 15);
            // Dividing a signed draw by 7 gives mostly fractional values of either sign, up to
            // about 306 million in size.
            RValue number = Real(static_cast<double>(static_cast<int32_t>(rng())) / 7);
            // One value in four is the string whatever dataType says, so numeric types are handed
            // text as well.
            const RValue* value = rng() % 4 == 0 ? &text : &number;
            RValue out;
            // Taken before the operation, because Resize changes the size from one pass to the
            // next.
            const int32_t s = b->size;
            switch (rng() % 16) {
                case 0: b->Write(dataType, value); break;
                case 1: b->Read(dataType, &out); break;
                case 2: b->Seek(static_cast<int32_t>(rng() % 4), Edge(rng, s)); break;
                case 3: b->Peek(Edge(rng, s), dataType, &out); break;
                case 4: b->Poke(Edge(rng, s), dataType, value); break;
                // Sizes run from 0 to 39, with zero drawn far more often than the rest, so later
                // operations also meet an empty buffer.
                case 5: b->Resize(static_cast<int32_t>(rng() % 3 == 0 ? 0 : rng() % 40)); break;
                case 6: b->Copy(Edge(rng, s), Edge(rng, s), &other, Edge(rng, other.size)); break;
                case 7: other.Copy(Edge(rng, other.size), Edge(rng, other.size), b, Edge(rng, s)); break;
                case 8:
                    // The count is -1 in a third of the draws; the stride is -1 in half of them
                    // and otherwise 0 to 5, zero included.
                    b->Fill(Edge(rng, s), rng() % 3 ? Edge(rng, s) : -1, dataType, value,
                            rng() % 2 ? -1 : static_cast<int32_t>(rng() % 6), rng() % 2);
                    break;
                case 9: b->MD5(&out, Edge(rng, s), rng() % 3 ? static_cast<int32_t>(rng() % 64) : -1); break;
                case 10: b->SHA1(&out, Edge(rng, s), rng() % 3 ? static_cast<int32_t>(rng() % 64) : -1); break;
                case 11: b->Base64Encode(&out, Edge(rng, s), Edge(rng, s)); break;
                case 12: b->Base64Decode(rng() % 2 ? "AAEC/w==" : "QUJD", Edge(rng, s), Edge(rng, s)); break;
                case 13: {
                    uint8_t block[64] = {1, 2, 3};
                    // At most 63, so the transfer stays inside block. Edge() is not used here,
                    // since the call receives a bare pointer and the length must be true.
                    const int32_t n = static_cast<int32_t>(rng() % 64);
                    if (rng() % 2)
                        b->WriteBlock(block, 1, n);
                    else
                        b->ReadBlock(block, 1, n);
                    break;
                }
                case 14: {
                    char* t = b->ReadString();
                    MEM_FREE(t);
                    b->WriteString(rng() % 2 ? "x" : nullptr);
                    break;
                }
                default: {
                    // Starting from null and 0 keeps the check and the free well defined if the
                    // call leaves both untouched.
                    uint8_t* block = nullptr;
                    int32_t length = 0;
                    b->ExtractRange(&block, &length, Edge(rng, s), Edge(rng, s));
                    ASSERT_LE(length, b->size);
                    MEM_FREE(block);
                    break;
                }
            }
            // out is new in each pass, so whatever the operation left in it must be released
            // before the scope ends.
            out.Free();
            CheckInvariants(*b);
            CheckInvariants(other);
            // Leaves only the operation loop, so b is still deleted; the same test after the
            // delete then ends the rounds.
            if (HasFatalFailure()) break;
        }
        delete b;
        if (HasFatalFailure()) break;
    }
    text.Free();
}

// Long fills and copies into wrap buffers pass over laps that later bytes
// overwrite; the result must be the one a lap-by-lap run gives. The
// lap-by-lap run is a fill of the same stream into a long fixed buffer,
// folded onto the wrap buffer in stream order.
TEST_F(BufferTest, LongWrapFillsMatchTheLapByLapResult) {
    for (int32_t size : {1, 3, 5, 6, 8}) {
        for (int32_t alignment : {1, 2, 4, 8}) {
            for (int32_t stride : {-1, 3, 5}) {
                for (bool zero : {true, false}) {
                    for (int32_t count : {7, 40, 333}) {
                        // Starts the fill off the beginning where the size allows it, so laps do
                        // not line up with the count.
                        const int32_t o = size > 1 ? 1 : 0;
                        // The two bytes differ from each other and from 0xEE, so misplaced bytes
                        // show and 0xEE can mark bytes the fill never wrote.
                        RValue v = Real(0x0102);
                        Buffer_Standard linear(o + count, buffer_fixed, alignment);
                        std::memset(linear.data, 0xEE, linear.size);
                        linear.Fill(o, count, buffer_u16, &v, stride, zero);
                        Buffer_Standard expected(size, buffer_wrap, alignment);
                        std::memset(expected.data, 0xEE, size);
                        // Later stream bytes replace earlier ones. With size 3 and o = 1, i = 0,
                        // 1, 2, 3 land on 1, 2, 0, 1, so the fourth overwrites the first. Gaps
                        // still holding 0xEE are skipped and keep what an earlier lap left.
                        for (int32_t i = 0; i < count; ++i)
                            if (linear.data[o + i] != 0xEE) expected.data[(o + i) % size] = linear.data[o + i];

                        Buffer_Standard wrap(size, buffer_wrap, alignment);
                        std::memset(wrap.data, 0xEE, size);
                        wrap.Fill(o, count, buffer_u16, &v, stride, zero);
                        EXPECT_EQ(Bytes(wrap), Bytes(expected)) << "size " << size << " alignment " << alignment
                                                                << " stride " << stride << " zero " << zero
                                                                << " count " << count;
                    }
                }
            }
        }
    }
    // A count at the top of the range ends at once.
    Buffer_Standard wrap(6, buffer_wrap, 4);
    RValue v = Real(7);
    // That count is over 300 million times the buffer size, so stepping through each lap would
    // show up as a very slow test; only usedSize is checked.
    wrap.Fill(0, INT32_MAX, buffer_u8, &v, -1, true);
    EXPECT_EQ(wrap.usedSize, 6);
}

TEST_F(BufferTest, LongWrapCopiesMatchTheLapByLapResult) {
    for (int32_t sourceSize : {1, 4, 5}) {
        for (int32_t destSize : {1, 3, 4}) {
            for (int32_t count : {2, 9, 101}) {
                Buffer_Standard source(sourceSize, buffer_wrap, 1);
                for (int32_t i = 0; i < sourceSize; ++i) source.data[i] = static_cast<uint8_t>(i + 1);
                Buffer_Standard dest(destSize, buffer_wrap, 1);
                // Bytes the copy does not reach are expected to be 0, so this also relies on a new
                // buffer starting out zeroed.
                std::vector<uint8_t> expected(destSize, 0);
                const int32_t s = sourceSize > 1 ? 1 : 0, d = destSize > 1 ? 1 : 0;
                // Byte-by-byte model of the copy with both sides wrapping. For sourceSize 4,
                // destSize 3 and count 9, the source is 1 2 3 4, both starts are 1, and the result
                // is 2 4 1.
                for (int32_t i = 0; i < count; ++i) expected[(d + i) % destSize] = source.data[(s + i) % sourceSize];
                source.Copy(s, count, &dest, d);
                EXPECT_EQ(Bytes(dest), expected) << sourceSize << " " << destSize << " " << count;
                // Runs after the contents are compared, so its own writes cannot disturb that
                // check. The returned position must be wrapped: d = 1, count 9 and destSize 3 give
                // 10 % 3 = 1.
                const int32_t end = Buffer_CopyMemory(&dest, source.data, sourceSize, s, count, d, false, true, true);
                EXPECT_EQ(end, (d + count) % destSize);
            }
        }
    }
    Buffer_Standard source(3, buffer_wrap, 1), dest(2, buffer_wrap, 1);
    source.Copy(0, INT32_MAX, &dest, 0);  // ends at once
    EXPECT_EQ(dest.usedSize, 2);
}
