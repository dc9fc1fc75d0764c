// The buffer built-ins called by name through the call bridge: the index
// table, the argument, index and type messages, the in-use count, the
// holds, the vertex-buffer seam, the group misuse that is fatal, the group
// options and the write allow list that "temprloc" extends.
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/FunctionTestSupport.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/Object/Object_Async.h"

using namespace fntest;

namespace {

// The list has static storage, so the captureless lambda set as the report sink can reach it.
// SetUp empties it, so a test does not see reports left by the one before.
std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}

// The sink appends each piece it is handed, so a message that arrives in several parts can still
// be found as one substring.
std::string& DebugText() {
    static std::string t;
    return t;
}

// Runs each test on an empty buffer table with the report and debug sinks redirected to the two
// lists above. Tests rely on this emptiness: they expect the first buffer they create to get index
// 0.
class BufferFunctionTest : public FunctionTest {
  protected:
    void SetUp() override {
        FunctionTest::SetUp();
        InitBufferFunctions();
        Reports().clear();
        DebugText().clear();
        Error_SetReportSink([](const char* text, bool) { Reports().push_back(text); });
        Console_SetDebugSink([](const char* text) { DebugText() += text; });
        // Read last, so that whatever the base setup and InitBufferFunctions allocated is already
        // part of the starting figure.
        bytesAtStart_ = MemoryManager::BytesInUse();
    }
    // Requests are dropped while the buffer table still stands, because a queued load holds its
    // buffer and gives the hold back when the request goes. The base teardown runs last, after
    // everything set up on top of it has been undone.
    void TearDown() override {
        Buffer_SetVertexBufferLookup(nullptr);
        AsyncRequests_Clear();
        Buffer_Shutdown();
        Whitelist_Clear(&g_WriteWhitelist);
        Console_SetDebugSink(nullptr);
        FunctionTest::TearDown();
    }
    // The one report since the last call ("" for none; a failure for more).
    static std::string TakeReport() {
        // More than one report fails the test at this point but does not stop it; the text
        // returned is then the latest one.
        EXPECT_LE(Reports().size(), 1u);
        std::string r = Reports().empty() ? "" : Reports().back();
        Reports().clear();
        return r;
    }
    // Works as TakeReport does, but on the separate list of fatal errors. A call that raises both
    // kinds needs both functions to be called, as in the test of a bad type for a vertex buffer.
    static std::string TakeFatal() {
        EXPECT_LE(Errors().size(), 1u);
        std::string r = Errors().empty() ? "" : Errors().back();
        Errors().clear();
        return r;
    }
};

double N(const char* name, std::initializer_list<RValue> args) { return CallReal(name, args); }

// Builds a real whose kind word carries an extra flag bit, so the kind no longer equals plain
// KIND_REAL although the number is unchanged. The checks table uses it to show that such an index
// is refused.
RValue Marked(double d) {
    RValue v = Real(d);
    v.kind |= DS_MARK_MAP;
    return v;
}

// ------------------------------------------------------------------- table

TEST_F(BufferFunctionTest, TheTableGrowsTo32ThenDoublesAndReusesTheLowestFreeSlot) {
    EXPECT_EQ(Buffer_Capacity(), 0);
    EXPECT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    EXPECT_EQ(Buffer_Capacity(), 32);
    EXPECT_EQ(N("buffer_delete", {Real(0)}), 0);
    EXPECT_EQ(Buffer_Get(0), nullptr);
    EXPECT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    // Slot 0 is taken again, so these 31 creates must fill slots 1 to 31 in order. The loop
    // asserts, since the indices used further down mean nothing once one of them is off.
    for (int i = 1; i < 32; ++i) ASSERT_EQ(N("buffer_create", {Real(4), Real(buffer_fixed), Real(1)}), i);
    EXPECT_EQ(Buffer_Capacity(), 32);
    // The 33rd live buffer doubles the table.
    EXPECT_EQ(N("buffer_create", {Real(4), Real(buffer_fixed), Real(1)}), 32);
    EXPECT_EQ(Buffer_Capacity(), 64);
    // Slots 9 and 3 are freed in that order, yet the next creates get 3 and then 9; handing out
    // the slot freed first would give 9 first. With both refilled, 0 to 32 are live and the
    // following create gets 33.
    N("buffer_delete", {Real(9)});
    N("buffer_delete", {Real(3)});
    EXPECT_EQ(N("buffer_create", {Real(4), Real(buffer_fast), Real(1)}), 3);
    EXPECT_EQ(N("buffer_create", {Real(4), Real(buffer_wrap), Real(1)}), 9);
    EXPECT_EQ(N("buffer_create", {Real(4), Real(buffer_vbuffer), Real(1)}), 33);
    // A fast buffer has a class of its own, while a wrap buffer is a Buffer_Standard told apart by
    // its type field. The dynamic_cast gives null if the object is of another class.
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(Buffer_Get(3)), nullptr);
    EXPECT_NE(dynamic_cast<Buffer_Standard*>(Buffer_Get(9)), nullptr);
    EXPECT_EQ(Buffer_Get(9)->type, buffer_wrap);
    EXPECT_EQ(Buffer_Get(-1), nullptr);
    // With a capacity of 64 the last slot is 63, so 64 is the first index past the end. Both ends
    // of the range must give null instead of reading outside the table.
    EXPECT_EQ(Buffer_Get(64), nullptr);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BufferFunctionTest, AnUnknownTypeIsFatalAndStoresNoBuffer) {
    for (double type : {5.0, -1.0}) {
        // The returned number itself is not compared. What matters is that no buffer can be found
        // under it, whatever it is.
        const double index = N("buffer_create", {Real(8), Real(type), Real(1)});
        EXPECT_EQ(TakeFatal(),
                  "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                  "buffer_vbuffer");
        EXPECT_EQ(Buffer_Get(static_cast<int32_t>(index)), nullptr);
    }
}

TEST_F(BufferFunctionTest, BufferFromMemoryIsFixedOverTheCallersBytes) {
    uint8_t bytes[4] = {1, 2, 3, 4};
    // The buffer keeps the caller's pointer and makes no copy, as the data check below shows. The
    // array must therefore stay alive until the buffer is deleted.
    const int32_t index = Buffer_CreateFromMemory(bytes, 4, false);
    IBuffer* b = Buffer_Get(index);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->data, bytes);
    EXPECT_EQ(b->type, buffer_fixed);
    // The lowest byte comes first: 1 + 2*256 + 3*65536 + 4*16777216 is 0x04030201.
    EXPECT_EQ(N("buffer_read", {Real(index), Real(buffer_u32)}), 0x04030201);
    Buffer_Delete(index);  // leaves the caller's bytes alone
    EXPECT_EQ(bytes[3], 4);
}

// ------------------------------------------------ argument and index checks

struct CheckCase {
    const char* name;
    // A function instead of ready-made values, so the arguments are built when the row runs, with
    // the fixture already set up, and not during static initialisation. Each call also yields a
    // fresh vector that can be handed over to Call.
    std::vector<RValue> (*args)();
    // An empty text means that the call must report nothing, because TakeReport returns "" when
    // the list is empty.
    const char* report;
    // The real the call must return. NAN is a marker here: it says that the result must read as an
    // empty text instead.
    double result;
};

// Buffer 0 is a fixed buffer of 8 bytes, buffer 1 a grow buffer of 4; 7 is
// no buffer.
const CheckCase kChecks[] = {
    {"buffer_create",
     [] {
         // Half a byte is more than zero but is refused like the negative size in the next row.
         return Steal({Real(0.5), Real(1), Real(1)});
     },
     "buffer_create: Illegal size", -1},
    {"buffer_create",
     [] {
         return Steal({Real(-3), Real(1), Real(1)});
     },
     "buffer_create: Illegal size", -1},
    {"buffer_create",
     [] {
         return Steal({Real(8), Real(1), Real(1025)});
     },
     "buffer_create: Illegal alignment size", -1},
    {"buffer_create",
     [] {
         return Steal({Real(8), Real(1), Real(0)});
     },
     "buffer_create: Illegal alignment size", -1},
    {"buffer_create",
     [] {
         // The type argument holds a usable number but is an Int32 and not a real. The check goes
         // by the kind of the value, not by whether it could be converted.
         return Steal({Real(8), Int32(1), Real(1)});
     },
     "buffer_create: Illegal argument type", -1},
    {"buffer_create",
     [] {
         return Steal({Real(8), Real(1)});
     },
     "buffer_create: Illegal argument count", -1},
    {"buffer_write",
     [] {
         return Steal({Real(0), Real(buffer_u8), Int64(3)});
     },
     "Wrong qsl type for buffer type", -1},
    {"buffer_write",
     [] {
         return Steal({Real(0), Real(buffer_u8), Str("3")});
     },
     "Wrong qsl type for buffer type", -1},
    {"buffer_write",
     [] {
         return Steal({Real(0), Real(buffer_string), Real(3)});
     },
     "Wrong qsl type for buffer type", -1},
    {"buffer_write",
     [] {
         // A bool is refused for buffer_string, though the numeric types accept one and store it
         // as 1 or 0.
         return Steal({Real(0), Real(buffer_string), Bool(true)});
     },
     "Wrong qsl type for buffer type", -1},
    // A real passes the check for text, and the write itself refuses it.
    {"buffer_write",
     [] {
         return Steal({Real(0), Real(buffer_text), Real(3)});
     },
     "", -1},
    {"buffer_write",
     [] {
         return Steal({Real(7), Real(buffer_u8), Real(3)});
     },
     "Illegal Buffer Index", -1},
    {"buffer_write",
     [] {
         // Index 0 does exist; the flag bit added by Marked is what makes the argument fail, so
         // the message speaks of the type and not of the index.
         return Steal({Marked(0), Real(buffer_u8), Real(3)});
     },
     "Illegal argument type", -1},
    {"buffer_read",
     [] {
         return Steal({Real(0), Int32(1)});
     },
     "Illegal argument type", 0},
    {"buffer_read", [] { return Steal({Real(0)}); }, "Illegal argument count", 0},
    {"buffer_tell", [] { return Steal({Real(7)}); }, "Illegal Buffer Index", -1},
    {"buffer_tell", [] { return Steal({Real(-1)}); }, "Illegal Buffer Index", -1},
    {"buffer_get_size", [] { return Steal({Bool(false)}); }, "Illegal argument type", -1},
    {"buffer_seek",
     [] {
         return Steal({Real(7), Real(0), Real(1)});
     },
     "Illegal Buffer Index", -1},
    {"buffer_copy",
     [] {
         return Steal({Real(0), Real(0), Real(4), Real(7), Real(0)});
     },
     "Illegal Source Buffer Index", 0},
    {"buffer_copy",
     [] {
         return Steal({Real(7), Real(0), Real(4), Real(1), Real(0)});
     },
     "Illegal Source Buffer Index", 0},
    {"buffer_copy",
     [] {
         return Steal({Real(1), Real(0), Real(4), Real(1), Real(0)});
     },
     "Source and Destination buffers can't be the same", 0},
    {"buffer_poke",
     [] {
         return Steal({Real(0), Real(0), Real(buffer_u8), Str("x")});
     },
     "Illegal argument type", 0},
    {"buffer_md5",
     [] {
         // The failing digest call gives an empty text and not a number, hence the NAN marker in
         // this row.
         return Steal({Real(7), Real(0), Real(4)});
     },
     "Illegal Buffer Index", NAN},
    {"buffer_base64_encode",
     [] {
         return Steal({Real(7), Real(0), Real(4)});
     },
     "Illegal Buffer Index", -1},
    {"buffer_base64_decode", [] { return Steal({Real(1)}); }, "Illegal argument type", -1},
    {"buffer_save",
     [] {
         return Steal({Real(0), Real(1)});
     },
     "Illegal argument type", 0},
    {"buffer_load", [] { return Steal({Str("no such file.bin")}); }, "Cannot load buffer file", -1},
    {"buffer_load", [] { return Steal({}); }, "Illegal argument count", -1},
    {"buffer_sizeof", [] { return Steal({Str("u8")}); }, "Illegal argument type", -1},
    {"buffer_sizeof", [] { return Steal({Real(buffer_f64)}); }, "", 8},
    {"buffer_sizeof", [] { return Steal({Real(buffer_string)}); }, "", 0},
    {"buffer_get_surface",
     [] {
         // The test installs no surface service, so surface 2 does not exist although the buffer
         // does.
         return Steal({Real(0), Real(2), Real(0), Real(0), Real(0)});
     },
     "Error in buffer_get_surface(): surface does not exist", -1},
    {"buffer_get_surface",
     [] {
         // Buffer 7 and surface 2 are both missing here and the report names the buffer, so the
         // buffer index is checked before the surface.
         return Steal({Real(7), Real(2), Real(0), Real(0), Real(0)});
     },
     "Error in buffer_get_surface(): Illegal Buffer Index", -1},
    {"buffer_set_surface",
     [] {
         return Steal({Real(0), Real(2)});
     },
     "Error in buffer_set_surface(): Illegal argument count", -1},
    {"buffer_set_surface",
     [] {
         return Steal({Real(0), Str("2"), Real(0), Real(0), Real(0)});
     },
     "Error in buffer_set_surface(): Illegal argument type", -1},
    {"buffer_create_from_vertex_buffer",
     [] {
         return Steal({Real(0), Real(1)});
     },
     "buffer_create_from_vertex_buffer: Illegal argument count", -1},
    {"buffer_create_from_vertex_buffer",
     [] {
         // This fixture sets no vertex-buffer lookup, so even index 0 names no vertex buffer.
         return Steal({Real(0), Real(1), Real(1)});
     },
     "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.", -1},
};

// Runs every row against the same two fresh buffers and checks the report, the kind and value of
// the result, and that no further buffer was left in the table.
TEST_F(BufferFunctionTest, ArgumentCountKindAndIndexChecksReportAndKeepTheInitialResult) {
    for (const CheckCase& c : kChecks) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.report);
        // Each row gets these two buffers anew and counts on indices 0 and 1, which are free
        // because the previous round deleted them at its end.
        ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_fixed), Real(1)}), 0);
        ASSERT_EQ(N("buffer_create", {Real(4), Real(buffer_grow), Real(1)}), 1);
        RValue r = Call(c.name, c.args());
        EXPECT_EQ(TakeReport(), c.report);
        // NaN compares unequal to everything, itself included, so the marker has to be tested with
        // isnan before any comparison of values.
        if (std::isnan(c.result)) {
            EXPECT_EQ(TextOf(r), "");
        } else {
            EXPECT_EQ(r.kind, static_cast<uint32_t>(KIND_REAL));
            EXPECT_EQ(r.val, c.result);
        }
        r.Free();
        // With 0 and 1 taken, 2 is the lowest free slot, so a buffer left behind by a failing
        // create would be found there.
        EXPECT_EQ(Buffer_Get(2), nullptr) << "a failed call kept a slot";
        Buffer_Delete(0);
        Buffer_Delete(1);
    }
}

TEST_F(BufferFunctionTest, BufferGetAddressGivesThePointerOrANullPointerValue) {
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_fixed), Real(16)}), 0);
    RValue p = Call("buffer_get_address", {Real(0)});
    EXPECT_EQ(p.kind, static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(p.ptr, Buffer_Get(0)->data);
    RValue bad = Call("buffer_get_address", {Real(3)});
    EXPECT_EQ(TakeReport(), "buffer_get_address: Illegal Buffer Index");
    // A failed lookup still returns a value of pointer kind, holding null, where the other
    // built-ins return a number. A caller has to test the pointer, not the kind.
    EXPECT_EQ(bad.kind, static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(bad.ptr, nullptr);
    Call("buffer_get_address", {Str("0")}).Free();
    EXPECT_EQ(TakeReport(), "buffer_get_address: Illegal argument type");
}

TEST_F(BufferFunctionTest, BoolsWriteAsOneAndZeroAndReadsPastAFixedEndGiveZero) {
    ASSERT_EQ(N("buffer_create", {Real(2), Real(buffer_fixed), Real(1)}), 0);
    EXPECT_EQ(N("buffer_write", {Real(0), Real(buffer_u8), Bool(true)}), 0);
    EXPECT_EQ(N("buffer_write", {Real(0), Real(buffer_u8), Bool(false)}), 0);
    EXPECT_EQ(Buffer_Get(0)->data[0], 1);
    EXPECT_EQ(Buffer_Get(0)->data[1], 0);
    // Both bytes are taken, so a third write finds no room. The failure is told by the result
    // alone: the single report taken at the end of the test belongs to the read.
    EXPECT_EQ(N("buffer_write", {Real(0), Real(buffer_u8), Real(9)}), BUFFER_NO_ROOM);
    N("buffer_seek", {Real(0), Real(buffer_seek_start), Real(0)});
    // Bytes 1 and 0, lowest first, make 1. The read also moves the position to 2, the end of the
    // buffer, so the next read has no byte left: it gives 0 and reports.
    EXPECT_EQ(N("buffer_read", {Real(0), Real(buffer_u16)}), 1);
    EXPECT_EQ(N("buffer_read", {Real(0), Real(buffer_u8)}), 0);
    EXPECT_EQ(TakeReport(), "Attempting to read from outside the buffer, returning 0");
}

TEST_F(BufferFunctionTest, StringsRoundTripThroughWriteReadPeekAndDigestsReachTheBuffer) {
    // One byte is too small for the text on purpose, so the write below has to grow the buffer.
    ASSERT_EQ(N("buffer_create", {Real(1), Real(buffer_grow), Real(1)}), 0);
    EXPECT_EQ(N("buffer_write", {Real(0), Real(buffer_string), Str("abc")}), 0);
    // Three letters and the terminating zero make 4. The stored zero is what lets the later read
    // find the end of the text.
    EXPECT_EQ(N("buffer_tell", {Real(0)}), 4);
    EXPECT_EQ(N("buffer_seek", {Real(0), Real(buffer_seek_start), Real(0)}), 0);
    EXPECT_EQ(CallText("buffer_read", {Real(0), Real(buffer_string)}), "abc");
    EXPECT_EQ(N("buffer_peek", {Real(0), Real(1), Real(buffer_u8)}), 'b');
    // Poking at offset 1 turns "abc" into "azc". The encode then covers exactly three bytes, which
    // give four characters with no padding.
    N("buffer_poke", {Real(0), Real(1), Real(buffer_u8), Real('z')});
    EXPECT_EQ(CallText("buffer_base64_encode", {Real(0), Real(0), Real(3)}), "YXpj");  // "azc"
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BufferFunctionTest, Base64DecodeMakesANewBufferAndTheExtFormWritesAtTheOffset) {
    // "AQID" stands for the three bytes 1, 2, 3, and the call returns the index of the buffer it
    // made for them.
    const double index = N("buffer_base64_decode", {Str("AQID")});
    ASSERT_EQ(index, 0);
    IBuffer* b = Buffer_Get(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, buffer_grow);
    EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + 3), (std::vector<uint8_t>{1, 2, 3}));
    // "CQ==" is the single byte 9. Written at offset 1 it replaces the 2 and leaves the 3 behind
    // it alone, so the bytes become 1, 9, 3.
    EXPECT_EQ(N("buffer_base64_decode_ext", {Real(0), Str("CQ=="), Real(1)}), 0);
    EXPECT_EQ(b->data[1], 9);
    EXPECT_EQ(b->data[2], 3);
}

// ------------------------------------------------------------- the copy

TEST_F(BufferFunctionTest, CopyAndFillWorkBetweenTableBuffers) {
    ASSERT_EQ(N("buffer_create", {Real(4), Real(buffer_fixed), Real(1)}), 0);
    ASSERT_EQ(N("buffer_create", {Real(1), Real(buffer_grow), Real(1)}), 1);
    EXPECT_EQ(N("buffer_fill", {Real(0), Real(0), Real(buffer_u8), Real(7), Real(4)}), 0);
    // The arguments are source, source offset, size, destination, destination offset. Two bytes
    // written at offset 3 end at 5, so the 1-byte grow buffer must grow to 5 bytes.
    EXPECT_EQ(N("buffer_copy", {Real(0), Real(1), Real(2), Real(1), Real(3)}), 0);
    IBuffer* dest = Buffer_Get(1);
    EXPECT_EQ(N("buffer_get_size", {Real(1)}), 5);
    EXPECT_EQ(dest->data[3], 7);
    EXPECT_EQ(dest->data[4], 7);
    EXPECT_TRUE(Reports().empty());
}

// A size below 1 leaves an empty buffer, never a negative size.
TEST_F(BufferFunctionTest, ResizeBelowOneLeavesAnEmptyBuffer) {
    // Besides plain zero and a negative number, the sizes include the lowest 32-bit integer and
    // NaN, which has no integer value at all.
    for (double size : {0.0, -5.0, -2147483648.0, static_cast<double>(NAN)}) {
        ASSERT_EQ(N("buffer_create", {Real(16), Real(buffer_grow), Real(1)}), 0);
        // Moves the position to the middle first, so that the tell below proves the resize pulled
        // it back to 0 and did not leave it beyond the end.
        N("buffer_seek", {Real(0), Real(buffer_seek_start), Real(8)});
        EXPECT_EQ(N("buffer_resize", {Real(0), Real(size)}), 0);
        EXPECT_EQ(N("buffer_get_size", {Real(0)}), 0) << size;
        EXPECT_EQ(N("buffer_tell", {Real(0)}), 0);
        // The empty grow buffer still takes writes.
        EXPECT_EQ(N("buffer_write", {Real(0), Real(buffer_u8), Real(5)}), 0);
        EXPECT_EQ(N("buffer_get_size", {Real(0)}), 1);
        // Frees slot 0 for the next round, whose create is asserted to return 0.
        Buffer_Delete(0);
    }
    EXPECT_TRUE(Reports().empty());
}

// ------------------------------------------------------ in use and holds

TEST_F(BufferFunctionTest, ABufferInUseCannotBeDeletedByScripts) {
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    BufferHold hold = Buffer_Hold(0);
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 1);
    // The result is 0 whether the buffer was deleted or refused; the report and the buffer still
    // being in the table are what tell the two apart.
    EXPECT_EQ(N("buffer_delete", {Real(0)}), 0);
    EXPECT_EQ(TakeReport(), "Cannot delete buffer, it's in use");
    EXPECT_NE(Buffer_Get(0), nullptr);
    Buffer_Release(&hold);
    // Release takes the hold by pointer and must leave it spent. Were the count lowered again it
    // would go from 0 to -1, and later holds would no longer protect the buffer from
    // buffer_delete.
    Buffer_Release(&hold);  // a second release changes nothing
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 0);
    N("buffer_delete", {Real(0)});
    EXPECT_EQ(Buffer_Get(0), nullptr);
    // A free slot and one outside the table: nothing, silently.
    N("buffer_delete", {Real(0)});
    N("buffer_delete", {Real(400)});
    EXPECT_TRUE(Reports().empty());
}

// Engine code deletes without consulting the count; the hold then resolves
// to nothing, even once a new buffer sits at the same index.
TEST_F(BufferFunctionTest, AHoldOutlivesAnEngineDeleteWithoutTouchingTheNextBuffer) {
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    BufferHold hold = Buffer_Hold(0);
    // The engine function, unlike the buffer_delete built-in, removes the buffer although its
    // in-use count is 1.
    Buffer_Delete(0);
    EXPECT_EQ(Buffer_Held(hold), nullptr);
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    // The new buffer has the same index as the old one, so a hold must identify its buffer by more
    // than the index.
    EXPECT_EQ(Buffer_Held(hold), nullptr);
    Buffer_Release(&hold);
    // Releasing the stale hold must not touch the newcomer; lowering its count would leave -1
    // here.
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 0);
    // No buffer sits at index 12. Taking a hold there is allowed: it resolves to nothing and can
    // be released like another.
    BufferHold none = Buffer_Hold(12);
    EXPECT_EQ(Buffer_Held(none), nullptr);
    Buffer_Release(&none);
}

TEST_F(BufferFunctionTest, ThePostedBufferIdentityChangesWhenTheSlotIsReused) {
    const AsyncBufferTable& table = Buffer_AsyncTable();
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    const AsyncIdentity first = table.identity(0);
    EXPECT_NE(first.object, nullptr);
    table.destroy(0);
    EXPECT_EQ(table.identity(0).object, nullptr);
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_grow), Real(1)}), 0);
    // The tag is compared and not the object pointer, because the allocator may place the new
    // buffer at the address the old one had.
    EXPECT_NE(table.identity(0).tag, first.tag);
}

// --------------------------------------------------------- vertex buffers

struct FakeVertexBuffer {
    std::vector<uint8_t> data;
    int32_t count;
    bool frozen;
    // Bytes per vertex. Zero means no vertex format, which the built-ins treat as an empty vertex
    // buffer even when the count is 4.
    int32_t stride;
};
std::vector<FakeVertexBuffer> g_VertexBuffers;

// Plays the engine's lookup: false means there is no such vertex buffer and leaves the output
// untouched. The data pointer is lent from g_VertexBuffers, so that list must not change while a
// built-in is using it.
bool FakeLookup(int32_t index, BufferVertexSource* out) {
    if (index < 0 || index >= static_cast<int32_t>(g_VertexBuffers.size())) return false;
    const FakeVertexBuffer& v = g_VertexBuffers[index];
    out->data = v.data.data();
    out->vertexCount = v.count;
    out->frozen = v.frozen;
    out->stride = v.stride;
    return true;
}

// Adds four known vertex buffers and the lookup that serves them to the buffer fixture. The base
// teardown takes the lookup out again.
class BufferVertexTest : public BufferFunctionTest {
  protected:
    void SetUp() override {
        BufferFunctionTest::SetUp();
        std::vector<uint8_t> bytes(32);
        // Each byte holds its own offset, so the values found in a copy show directly which part
        // of the source they came from.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
        // 0: four vertices of 8 bytes; 1: frozen; 2: empty; 3: no format.
        g_VertexBuffers = {{bytes, 4, false, 8}, {bytes, 4, true, 8}, {{}, 0, false, 8}, {bytes, 4, false, 0}};
        Buffer_SetVertexBufferLookup(FakeLookup);
    }
    void TearDown() override {
        g_VertexBuffers.clear();
        BufferFunctionTest::TearDown();
    }
    // Gives the whole content of a buffer, or an empty list if the index has none, so a missing
    // buffer fails the comparison instead of crashing the test.
    static std::vector<uint8_t> BytesOf(int32_t index) {
        IBuffer* b = Buffer_Get(index);
        return b ? std::vector<uint8_t>(b->data, b->data + b->size) : std::vector<uint8_t>{};
    }
    // The bytes from "from" up to but not including "to". As the source bytes equal their offsets,
    // Run(8, 24) is what vertices 1 and 2 hold.
    static std::vector<uint8_t> Run(uint8_t from, uint8_t to) {
        std::vector<uint8_t> v;
        for (int i = from; i < to; ++i) v.push_back(static_cast<uint8_t>(i));
        return v;
    }
};

TEST_F(BufferVertexTest, AWholeVertexBufferBecomesABufferOfItsBytes) {
    const double index = N("buffer_create_from_vertex_buffer", {Real(0), Real(buffer_fixed), Real(4)});
    ASSERT_EQ(index, 0);
    EXPECT_EQ(BytesOf(0), Run(0, 32));
    EXPECT_EQ(Buffer_Get(0)->alignment, 4);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BufferVertexTest, TheExtFormCutsTheCountToTheVerticesAfterTheStart) {
    // After the alignment come the start vertex and the count. From vertex 1 only 3 of the 4
    // vertices remain, so the 10 is cut to 3, and 3*8 = 24 bytes starting at offset 8 are copied.
    ASSERT_EQ(N("buffer_create_from_vertex_buffer_ext", {Real(0), Real(buffer_grow), Real(1), Real(1), Real(10)}), 0);
    EXPECT_EQ(BytesOf(0), Run(8, 32));
    // Vertex 2 starts at 2*8 = 16 and one vertex is 8 bytes, so bytes 16 to 23 are expected.
    ASSERT_EQ(N("buffer_create_from_vertex_buffer_ext", {Real(0), Real(buffer_grow), Real(1), Real(2), Real(1)}), 1);
    EXPECT_EQ(BytesOf(1), Run(16, 24));
}

TEST_F(BufferVertexTest, EachRefusalNamesItsBuiltIn) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* report;
    } cases[] = {
        {"buffer_create_from_vertex_buffer",
         {9, 1, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer",
         {1, 1, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {2, 1, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer",
         {3, 1, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {0, 1, 2000}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {1, 1, 1, 0, 1},
         "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer_ext",
         {0, 1, 0, 0, 1},
         "buffer_create_from_vertex_buffer_ext: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext",
         {0, 1, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext",
         {0, 1, 1, 4, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_create_from_vertex_buffer_ext",
         {0, 1, 1, -1, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {9, 0, 1, 0, 0},
         "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer",
         {1, 0, 1, 0, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer",
         {2, 0, 1, 0, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."},
        {"buffer_copy_from_vertex_buffer",
         {0, 0, -2, 0, 0},
         "buffer_copy_from_vertex_buffer: Specified number of verts invalid."},
        {"buffer_copy_from_vertex_buffer",
         {0, 7, 1, 0, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer",
         {0, 0, 1, 5, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        // The copy rows run with no buffer in the table, so their destination is missing as well.
        // That they report a vertex-buffer, count or start problem shows that those checks come
        // before the destination index.
        Call(c.name, std::move(args)).Free();
        EXPECT_EQ(TakeReport(), c.report) << c.name;
        // No row may leave a buffer behind: slot 0 is where the first one created would land.
        EXPECT_EQ(Buffer_Get(0), nullptr);
    }
}

TEST_F(BufferVertexTest, CopyingIntoAGrowBufferGrowsItAndAFixedOneCutsTheCopy) {
    ASSERT_EQ(N("buffer_create", {Real(2), Real(buffer_grow), Real(1)}), 0);
    ASSERT_EQ(N("buffer_create", {Real(12), Real(buffer_fixed), Real(1)}), 1);
    // The arguments are vertex buffer, start vertex, count, destination, offset. Two vertices are
    // 16 bytes; put at offset 2 they end at 18, so the 2-byte grow buffer grows to 18 and keeps
    // its first two zero bytes.
    RValue r = Call("buffer_copy_from_vertex_buffer", {Real(0), Real(1), Real(2), Real(0), Real(2)});
    EXPECT_EQ(r.Kind(), static_cast<uint32_t>(KIND_UNDEFINED));
    std::vector<uint8_t> expected{0, 0};
    for (uint8_t b : Run(8, 24)) expected.push_back(b);
    EXPECT_EQ(BytesOf(0), expected);
    // From vertex 3 the 9 is first cut to 1 vertex, bytes 24 to 31. At offset 8 a 12-byte fixed
    // buffer has room for 4 of those 8 bytes, so 24 to 27 arrive and the rest is dropped without a
    // report.
    Call("buffer_copy_from_vertex_buffer", {Real(0), Real(3), Real(9), Real(1), Real(8)}).Free();
    EXPECT_EQ(BytesOf(1), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 24, 25, 26, 27}));
    EXPECT_TRUE(Reports().empty());
}

// ------------------------------------------------- asynchronous groups

TEST_F(BufferFunctionTest, GroupMisuseIsFatal) {
    ASSERT_EQ(N("buffer_create", {Real(4), Real(buffer_grow), Real(1)}), 0);
    Call("buffer_async_group_end", {}).Free();
    EXPECT_EQ(TakeFatal(), "no matching buffer_group_begin");
    for (const char* name : {"a b", "a\tb", "a\rb", "a\nb", "a\\b", "a/b"}) {
        Call("buffer_async_group_begin", {Str(name)}).Free();
        EXPECT_EQ(TakeFatal(), "Group name should not contain whitespace or slash characters.") << name;
        // A refused name must not open a group, or the next begin would fail for a different
        // reason.
        EXPECT_FALSE(BufferAsync_GroupOpen());
    }
    Call("buffer_async_group_begin", {Str("g")}).Free();
    // The refused second begin leaves group "g" open, which is why the end below complains of
    // missing content and not of a missing begin.
    Call("buffer_async_group_begin", {Str("h")}).Free();
    EXPECT_EQ(TakeFatal(), "only one buffer group at a time");
    // Ending an empty group is fatal and starts no request, but it still closes the group, so a
    // new one can begin.
    EXPECT_EQ(N("buffer_async_group_end", {}), -1);
    EXPECT_EQ(TakeFatal(), "no content in group to save");
    EXPECT_FALSE(BufferAsync_GroupOpen());

    Call("buffer_async_group_begin", {Str("g")}).Free();
    // Inside a group -1 is the normal answer, since no request exists yet. The refused load on the
    // next line also gives -1, so only the fatal text and the pending count tell them apart.
    EXPECT_EQ(N("buffer_save_async", {Real(0), Str("a"), Real(0), Real(4)}), -1);
    EXPECT_EQ(N("buffer_load_async", {Real(0), Str("b"), Real(0), Real(-1)}), -1);
    EXPECT_EQ(TakeFatal(), "mixing async save and loads in the same group");
    // The save stays queued and the load was not added.
    EXPECT_EQ(BufferAsync_PendingCount(), 1);
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 0) << "the refused load held the buffer";
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BufferFunctionTest, InsideAGroupCallsWaitAndTheEndStartsOneRequest) {
    ASSERT_EQ(N("buffer_create", {Real(4), Real(buffer_grow), Real(1)}), 0);
    Call("buffer_async_group_begin", {Str("slot1")}).Free();
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(N("buffer_load_async", {Real(0), Str(name), Real(0), Real(-1)}), -1);
    EXPECT_EQ(AsyncRequests_Count(), 0);
    // Each waiting load holds its target buffer, so three loads into one buffer count three times
    // and a script cannot delete it meanwhile.
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 3);
    const double id = N("buffer_async_group_end", {});
    EXPECT_GE(id, 0);
    EXPECT_EQ(AsyncRequests_Count(), 1);
    // The lookup gives a general request, and the cast is right only because this id came from
    // ending a save/load group.
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(AsyncRequests_Find(static_cast<int32_t>(id)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->groupName), "slot1");
    EXPECT_EQ(r->groupFlag, 1);
    EXPECT_EQ(r->save, 0);
    // Items sit in the reverse order of the calls.
    EXPECT_EQ(std::string(r->items->fileName), "c");
    EXPECT_FALSE(BufferAsync_GroupOpen());
    EXPECT_EQ(BufferAsync_PendingCount(), 0);
    // Dropping the request unholds the buffer.
    AsyncRequests_Clear();
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 0);
}

// Index, offset and size are checked before anything is queued.
TEST_F(BufferFunctionTest, AsyncSaveAndLoadRefuseBadIndicesAndRanges) {
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_fixed), Real(1)}), 0);
    struct Case {
        const char* name;
        // A size of -1 is accepted for a load but refused for a save. The row with both numbers at
        // 2147483647 has a sum that does not fit 32 bits: wrapped, it would be -2 and would pass a
        // plain comparison with the buffer size.
        double index, offset, size;
        const char* report;
    } cases[] = {
        {"buffer_save_async", 3, 0, 4, "Illegal Buffer Index"},
        {"buffer_save_async", 0, -1, 4, "buffer_save_async: offset and size must lie inside the buffer"},
        {"buffer_save_async", 0, 4, 5, "buffer_save_async: offset and size must lie inside the buffer"},
        {"buffer_save_async", 0, 0, -1, "buffer_save_async: offset and size must lie inside the buffer"},
        {"buffer_save_async", 0, 2147483647.0, 2147483647.0,
         "buffer_save_async: offset and size must lie inside the buffer"},
        {"buffer_load_async", -1, 0, 4, "Illegal Buffer Index"},
        {"buffer_load_async", 0, -8, 4, "buffer_load_async: offset and size must lie inside the buffer"},
        {"buffer_load_async", 0, 9, -1, "buffer_load_async: offset and size must lie inside the buffer"},
        {"buffer_load_async", 0, 8, 2147483647.0, "buffer_load_async: offset and size must lie inside the buffer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(N(c.name, {Real(c.index), Str("f.bin"), Real(c.offset), Real(c.size)}), -1);
        EXPECT_EQ(TakeReport(), c.report) << c.name << " " << c.offset << " " << c.size;
    }
    // A refusal must leave no trace: nothing started, nothing waiting and no hold on the buffer.
    EXPECT_EQ(AsyncRequests_Count(), 0);
    EXPECT_EQ(BufferAsync_PendingCount(), 0);
    EXPECT_EQ(Buffer_Get(0)->inUseCount, 0);
    // The edges themselves are fine: the whole buffer, and a load at its end.
    EXPECT_GE(N("buffer_save_async", {Real(0), Str("f.bin"), Real(0), Real(8)}), 0);
    EXPECT_GE(N("buffer_load_async", {Real(0), Str("f.bin"), Real(8), Real(-1)}), 0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(BufferFunctionTest, GroupOptionsAnswerAsTheyAreKnown) {
    struct Case {
        const char* option;
        RValue (*value)();
        // Not a sign of success: savepadindex and saveslotsize answer 0 and yet their values are
        // stored, as the checks below the loop show.
        double result;
    } cases[] = {
        {"subtitle", [] { return Str("Saving"); }, 1},  {"slottitle", [] { return Str("Slot A"); }, 1},
        {"showdialog", [] { return Real(0); }, 1},      {"savepadindex", [] { return Real(2.9); }, 0},
        {"saveslotsize", [] { return Real(-7.5); }, 0}, {"nonsense", [] { return Real(1); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N("buffer_async_group_option", {Str(c.option), c.value()}), c.result) << c.option;
    const BufferAsyncOptions& o = BufferAsync_Options();
    EXPECT_STREQ(o.subtitle, "Saving");
    EXPECT_STREQ(o.slotTitle, "Slot A");
    EXPECT_EQ(o.showDialog, 0);
    // Fractions are dropped towards zero: 2.9 becomes 2, and -7.5 becomes -7 and not -8.
    EXPECT_EQ(o.savePadIndex, 2);
    EXPECT_EQ(o.saveSlotSize, -7);
    EXPECT_NE(DebugText().find("unknown option nonsense passed to F_BUFFER_Async_Group_Option\n"), std::string::npos);
    // An option name that is not a text does nothing.
    EXPECT_EQ(N("buffer_async_group_option", {Real(1), Str("x")}), 0);
    EXPECT_TRUE(Reports().empty());
}

// "temprloc" grants writing under a folder: canonicalised first, and on whole
// path components only.
TEST_F(BufferFunctionTest, TemprlocAddsACanonicalPrefixEntryToTheWriteList) {
    char templ[] = "/tmp/quill_temprloc_XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
    // array and not a string literal.
    ASSERT_NE(mkdtemp(templ), nullptr);
    // The temporary folder may itself be reached through a symbolic link. The paths tested below
    // must be in resolved form, or they would not match the canonical entry. The result is
    // allocated by realpath and has to be freed here.
    char* real = realpath(templ, nullptr);
    const std::string root = real;
    free(real);
    // The ".." cancels "a", so the entry becomes root/out. The test creates neither folder, so the
    // canonical form must be found without them existing.
    EXPECT_EQ(N("buffer_async_group_option", {Str("temprloc"), Str(root + "/a/../out/")}), 0);
    EXPECT_TRUE(Whitelist_Contains(g_WriteWhitelist, (root + "/out/x.sav").c_str()));
    EXPECT_TRUE(Whitelist_Contains(g_WriteWhitelist, (root + "/out/deep/y").c_str()));
    // "outside" begins with the letters of "out" but is another folder; comparing plain characters
    // would let it through.
    EXPECT_FALSE(Whitelist_Contains(g_WriteWhitelist, (root + "/outside/x.sav").c_str()));
    // Folder "a" appeared in the given path but was cancelled by the "..", so it gains no write
    // access.
    EXPECT_FALSE(Whitelist_Contains(g_WriteWhitelist, (root + "/a/x.sav").c_str()));
    // Backslashes separate folders as slashes do.
    EXPECT_EQ(N("buffer_async_group_option", {Str("temprloc"), Str(root + "\\second")}), 0);
    EXPECT_TRUE(Whitelist_Contains(g_WriteWhitelist, (root + "/second/z").c_str()));
    rmdir(root.c_str());
}

}  // namespace

namespace {

// One call raises two errors in turn: the table's fatal error for the unknown type, then the
// built-in's own report that it got no buffer. Both have to be taken, each from its own list.
TEST_F(BufferVertexTest, ABadTypeIsTheTablesFatalErrorAndNoBufferIsMade) {
    EXPECT_EQ(N("buffer_create_from_vertex_buffer", {Real(0), Real(7), Real(1)}), -1);
    EXPECT_EQ(TakeFatal(),
              "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
              "buffer_vbuffer");
    EXPECT_EQ(TakeReport(), "buffer_create_from_vertex_buffer: Error occurred created buffer");
    EXPECT_EQ(Buffer_Get(0), nullptr);
}

// One 2x1 surface, id 2, through the buffers' surface service.
uint32_t g_Pixels[2] = {0x11223344u, 0xAABBCCDDu};
bool FakeExists(int32_t id) { return id == 2; }
int32_t FakeWidth(int32_t) { return 2; }
int32_t FakeHeight(int32_t) { return 1; }
// Returns a fresh block from the engine's allocator and keeps no pointer to it, so it belongs to
// the caller. The copy is a fixed 8 bytes, so w and h must be at least the 2 by 1 of the fake
// surface.
uint32_t* FakeRead(int32_t, int32_t w, int32_t h) {
    auto* p = static_cast<uint32_t*>(MEM_ALLOC(4 * w * h));
    std::memcpy(p, g_Pixels, sizeof g_Pixels);
    return p;
}
// Ignores the given size and reads 8 bytes, so the caller must pass at least two pixels.
void FakeWrite(int32_t, const uint32_t* p, int32_t, int32_t) { std::memcpy(g_Pixels, p, sizeof g_Pixels); }

TEST_F(BufferFunctionTest, SurfacesExchangePixelsAndTheResultStaysMinusOne) {
    const BufferSurfaceService service{FakeExists, FakeWidth, FakeHeight, FakeRead, FakeWrite};
    Buffer_SetSurfaceService(&service);
    ASSERT_EQ(N("buffer_create", {Real(8), Real(buffer_fixed), Real(1)}), 0);
    // The result is -1 on success too, so the test judges the call by the bytes and by the absence
    // of reports.
    EXPECT_EQ(N("buffer_get_surface", {Real(0), Real(2), Real(0), Real(0), Real(0)}), -1);
    // Each pixel takes 4 bytes, so offset 4 holds the second one.
    EXPECT_EQ(N("buffer_peek", {Real(0), Real(4), Real(buffer_u32)}), 0xAABBCCDDu);
    // Changes the first pixel in the buffer alone; the write-back below must carry it into
    // g_Pixels.
    N("buffer_poke", {Real(0), Real(0), Real(buffer_u32), Real(0x01020304)});
    EXPECT_EQ(N("buffer_set_surface", {Real(0), Real(2), Real(0), Real(0), Real(0)}), -1);
    EXPECT_EQ(g_Pixels[0], 0x01020304u);
    EXPECT_TRUE(Reports().empty());
    N("buffer_set_surface", {Real(0), Real(3), Real(0), Real(0), Real(0)});
    EXPECT_EQ(TakeReport(), "Error in buffer_set_surface(): surface does not exist");
    // The service is a local of this test and was passed by address, so it is taken out before the
    // test returns.
    Buffer_SetSurfaceService(nullptr);
}

}  // namespace
