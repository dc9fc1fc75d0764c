// The debugger's read commands over the running state, packets handed
// straight to the dispatcher in a booted world: arrays by handle with their
// row pages, script objects' property lists, watches built by the asset
// writer's assembler (fix-ups, the string table, the budget, refused
// offsets), the debug state while running and while paused at frame level,
// and surface and texture pixels on the recording device.
#include "DebuggerWorld.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Code/VM_Load.h"
#include "WatchEntry.h"

namespace {

using namespace debugtest;

// Boots small games put together by the asset writer, sends debugger packets to the dispatcher and
// reads the replies field by field. Plain builds the game for the in-process tests; Cursor walks a
// reply from byte 12, where its body starts, and a test ends by checking that the cursor stands on
// the reply's last byte, so an extra or absent field fails it. State is set up before the packet
// is served, because the reply shows the world as it is at that moment. The last test instead
// writes its expected answers to a JSON file and lets an outside client question a game stopped
// inside a script.
RValue Real(double x) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = x;
    return v;
}

// Builds a one-room game with one instance of each of two objects. Events name their code by
// index, so obj_a's create event runs the first body added, index 0, which stores 2 in
// global.lives; obj_b has no events. Tests that expect two listed instances rely on this room.
assetwriter::AssetWriter Plain() {
    assetwriter::AssetWriter w;
    w.header().projectName = "DebugState";
    w.byteCode().globals = {"score", "lives"};
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 0}}});
    w.AddObject({.name = "obj_b"});
    w.AddCode({.name = "obj_a_Create", .text = "push.d 2\npop.v.d global.lives\nexit.i"});
    w.AddRoom({.name = "rm", .instances = {{.x = 1, .y = 2, .object = 0}, {.x = 3, .y = 4, .object = 1}}});
    return w;
}

// Reads a reply front to back. The fields carry no tags, so one read of the wrong width shifts all
// that follow. It holds a reference to the reply, which must therefore outlive the cursor.
struct Cursor {
    const std::vector<uint8_t>& r;
    size_t at;
    template <typename T>
    T Take() {
        // The offset moves by exactly the size of T, so the caller's choice of type is what
        // defines the wire layout here.
        const T v = Get<T>(r, at);
        at += sizeof(T);
        return v;
    }
    uint32_t U32() { return Take<uint32_t>(); }
    // A real inside an array row is a kind word and then an eight-byte double, 12 bytes in all.
    // The kind must match exactly; unlike Value, no bits are masked off.
    double Real() {
        EXPECT_EQ(U32(), static_cast<uint32_t>(KIND_REAL));
        return Take<double>();
    }
    // The length word counts the closing zero: "ship" arrives as 5 and then five bytes, and comes
    // back as four characters. An empty text is therefore length 1, and a length of 0 fails the
    // check.
    std::string Text() {
        const uint32_t n = U32();
        std::string s(reinterpret_cast<const char*>(r.data() + at), n > 0 ? n - 1 : 0);
        EXPECT_TRUE(n > 0 && at + n <= r.size() && r[at + n - 1] == 0);
        at += n;
        return s;
    }
    // A value: its kind word and its payload as text (reals and strings).
    std::string Value() {
        // The top four bits of the kind word are dropped before the kind is compared.
        const uint32_t kind = U32() & 0x0FFFFFFF;
        // Reals and booleans both travel as a double, and to_string gives six decimals, which is
        // why the tests compare with texts such as "12.500000".
        if (kind == KIND_REAL || kind == KIND_BOOL) return std::to_string(Take<double>());
        // The quotes keep a string apart from a number with the same characters.
        if (kind == KIND_STRING) return "'" + Text() + "'";
        if (kind == KIND_ARRAY || kind == KIND_PTR || kind == KIND_OBJECT) return "ref" + std::to_string(Take<uint64_t>());
        if (kind == KIND_INT32) return std::to_string(Take<int32_t>());
        if (kind == KIND_INT64) return std::to_string(Take<int64_t>());
        // For other kinds no payload is read, so the cursor stays just behind the kind word.
        return "kind" + std::to_string(kind);
    }
};

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class StateCommands : public DebuggerWorld {};

// ---------------------------------------------------------------- arrays

TEST_F(StateCommands, ArrayPagesFollowTheirStartsAndHandlesOfGoneArraysHaveNoRows) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    RValue twelve, eight, gone;
    // Rows have unequal lengths, row % 3 + 1, so the reply must send a length for each row. Row 5
    // holds three values: 50, 51 and 52.
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col <= row % 3; ++col) {
            const RValue v = Real(row * 10 + col);
            // A two-dimensional cell is addressed by one flat index, row * ARRAY_ROW_STRIDE +
            // column.
            ZZArraySet(&twelve, &v, row * ARRAY_ROW_STRIDE + col);
        }
    for (int row = 0; row < 8; ++row) {
        const RValue v = Real(row);
        ZZArraySet(&eight, &v, row * ARRAY_ROW_STRIDE);
    }
    const RValue one = Real(1);
    ZZArraySet(&gone, &one, 0);
    // Handles are made while the arrays still exist; the one for gone is kept past its Free on
    // purpose, to ask for an array that is no longer there.
    const uint64_t h12 = VM_DebugHandle(KIND_ARRAY, twelve.pArray), h8 = VM_DebugHandle(KIND_ARRAY, eight.pArray);
    const uint64_t hGone = VM_DebugHandle(KIND_ARRAY, gone.pArray);
    gone.Free();
    // What is asked (handle and start row) and what must come back: the total rows, the first row
    // sent and the number of rows sent.
    struct Case {
        uint64_t handle;
        int32_t start;
        uint32_t rows, s, k;
    };
    // Start 5 of 12 rows sends rows 5 to 11, seven of them, and start 12 is past the end and sends
    // none. Start -1 sends all of the 8-row array but only the row count of the 12-row one. A
    // freed array, a made-up handle and a real handle without its upper half each answer zero
    // rows.
    const Case cases[] = {{h12, 5, 12, 5, 7}, {h12, -1, 12, 0, 0}, {h8, -1, 8, 0, 8}, {h12, 12, 12, 12, 0},
                          {hGone, -1, 0, 0, 0}, {0x123456789, 0, 0, 0, 0}, {h8 & 0xFFFFFFFF, -1, 0, 0, 0}};
    std::vector<uint8_t> request;
    Put<uint32_t>(&request, std::size(cases));
    for (const Case& c : cases) {
        Put<uint64_t>(&request, c.handle);
        Put<int32_t>(&request, c.start);
    }
    const std::vector<uint8_t> r = Serve(Packet(12, request));
    Cursor c{r, 12};
    // The word at byte 4 of a reply is its whole length, header included.
    EXPECT_EQ(Get<uint32_t>(r, 4), r.size());
    EXPECT_EQ(c.U32(), std::size(cases));
    for (const Case& k : cases) {
        EXPECT_EQ(c.Take<uint64_t>(), k.handle);
        EXPECT_EQ(c.U32(), k.rows) << k.handle;
        EXPECT_EQ(c.U32(), k.s);
        // The loop below reads as many rows as are expected, not as many as were sent, so a
        // difference has to stop the test here before the cursor loses its place.
        ASSERT_EQ(c.U32(), k.k);
        for (uint32_t row = k.s; row < k.s + k.k; ++row) {
            const bool big = k.handle == h12;
            const uint32_t length = big ? row % 3 + 1 : 1;
            ASSERT_EQ(c.U32(), length) << row;
            for (uint32_t col = 0; col < length; ++col) EXPECT_EQ(c.Real(), big ? row * 10.0 + col : row);
        }
    }
    EXPECT_EQ(c.at, r.size());
    // Only these two still hold arrays; gone was freed before the request.
    twelve.Free();
    eight.Free();
}

// ---------------------------------------------------------------- objects

TEST_F(StateCommands, AnObjectsOwnPropertiesAreListedAndAGoneOneIsAbsent) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    ZZObjectBase* object = AllocObject(0, KIND_UNSET);
    object->AddReal("hp", 12.5, 7);
    object->AddString("name", "ship", 7);
    ZZObjectBase* gone = AllocObject(0, KIND_UNSET);
    // Both handles are taken before the second object is freed, so hGone names an object that did
    // exist, unlike the 0 and 0xDEAD asked for beside it.
    const uint64_t h = VM_DebugHandle(KIND_OBJECT, object), hGone = VM_DebugHandle(KIND_OBJECT, gone);
    FreeObject(gone);
    std::vector<uint8_t> request;
    Put<uint32_t>(&request, 4);
    for (uint64_t ref : {h, hGone, uint64_t{0}, uint64_t{0xDEAD}}) Put<uint64_t>(&request, ref);
    const std::vector<uint8_t> r = Serve(Packet(8, request));
    Cursor c{r, 12};
    EXPECT_EQ(c.U32(), 4u);
    EXPECT_EQ(c.Take<uint64_t>(), h);
    // The word after the handle tells whether the object was found. Only a found one goes on with
    // a property count and the name and value pairs.
    ASSERT_EQ(c.U32(), 1u);
    // Gathered by name, so the test does not depend on the order in which properties are listed.
    std::map<std::string, std::string> properties;
    const uint32_t k = c.U32();
    for (uint32_t i = 0; i < k; ++i) {
        // The name is read in a statement of its own: in an assignment the right side is evaluated
        // first, so reading both in one line would take the value before the name.
        const std::string name = c.Text();
        properties[name] = c.Value();
    }
    EXPECT_EQ(properties["hp"], "12.500000");
    EXPECT_EQ(properties["name"], "'ship'");
    for (uint64_t ref : {hGone, uint64_t{0}, uint64_t{0xDEAD}}) {
        EXPECT_EQ(c.Take<uint64_t>(), ref);
        // An absent object is its handle and a 0, with nothing after it; the next handle follows
        // at once.
        EXPECT_EQ(c.U32(), 0u) << ref;
    }
    EXPECT_EQ(c.at, r.size());
    FreeObject(object);
}

// ---------------------------------------------------------------- watches

std::vector<uint8_t> WatchRequest(const std::vector<watchtest::Watch>& watches) {
    // The body is the number of watches and then each one encoded, back to back. The count is
    // written first, so it can promise more watches than the bytes hold, which the cut request
    // below makes use of.
    std::vector<uint8_t> request;
    Put<uint32_t>(&request, static_cast<uint32_t>(watches.size()));
    for (const watchtest::Watch& w : watches) watchtest::Encode(w, &request);
    return request;
}

TEST_F(StateCommands, WatchesRunOnTheScratchInstanceAndBadOnesAreUnableToEvaluate) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    using watchtest::FromText;
    // Watches 1, 3, 4 and 6 must give values and 2, 5 and 7 must be refused or stopped. Watch 3
    // multiplies the timer by 0, so its result is known whatever the time is. Watch 6 is 1 + 0 + 2
    // = 3, with self.x in the middle, and watch 5 jumps to itself for ever, so only the
    // instruction budget can end it.
    std::vector<watchtest::Watch> watches = {
        FromText(1, "push.v self.x\npush.d 1\nadd.d.v"),
        FromText(2, "call.i no_such_function 0"),
        FromText(3, "call.i get_timer 0\npush.d 0\nmul.d.v"),
        FromText(4, "push.s \"hello\"\nconv.s.v"),
        FromText(5, "loop:\nb @loop"),
        FromText(6, "push.d 1\npush.v self.x\nadd.v.d\npush.d 2\nadd.d.v"),
        FromText(7, "push.v self.x\nconv.v.i\npush.s \"a\"\nadd.s.i\nconv.i.v"),
    };
    // Bad places: a variable operand past the end, a string word before the
    // start and one past the end.
    watchtest::Watch past = FromText(8, "push.v self.x\npush.d 1\nadd.d.v");
    // Each bad watch starts as a well-formed one and has a single offset changed, so the refusal
    // can only come from that offset.
    past.variables[0].offsets[0] = static_cast<uint32_t>(past.code.size()) - 4;
    watchtest::Watch before = FromText(9, "push.s \"hello\"\nconv.s.v");
    before.stringRefs[0] = 2;
    watchtest::Watch after = FromText(10, "push.s \"hello\"\nconv.s.v");
    after.stringRefs[0] = static_cast<uint32_t>(after.code.size()) + 4;
    // Not whole instructions: a push.d cut after its word.
    watchtest::Watch cut = FromText(11, "push.d 1");
    // Eight bytes cannot hold the instruction word and its eight-byte double.
    cut.code.resize(8);
    // Copied into the list only now, after the changes above; later edits to the originals would
    // not reach the request.
    for (auto* w : {&past, &before, &after, &cut}) watches.push_back(*w);
    const std::vector<uint8_t> r = Serve(Packet(10, WatchRequest(watches)));
    Cursor c{r, 12};
    // Bad watches are answered too: eleven go in and eleven answers come out, each an id and a
    // value.
    ASSERT_EQ(c.U32(), watches.size());
    std::map<uint32_t, std::string> answers;
    for (size_t i = 0; i < watches.size(); ++i) {
        const uint32_t id = c.U32();
        answers[id] = c.Value();
    }
    EXPECT_EQ(c.at, r.size());
    const std::string unable = "'Unable to evaluate'";
    EXPECT_EQ(answers[1], "1.000000") << "the scratch instance is at (0, 0)";
    EXPECT_EQ(answers[2], unable);
    EXPECT_EQ(answers[3], "0.000000") << "a known function's id is put in";
    EXPECT_EQ(answers[4], "'hello'");
    EXPECT_EQ(answers[5], unable) << "past the budget";
    EXPECT_EQ(answers[6], "3.000000");
    EXPECT_EQ(answers[7], unable) << "a type error";
    for (uint32_t id : {8u, 9u, 10u, 11u}) EXPECT_EQ(answers[id], unable) << id;
    // The game goes on, and errors are not muted any more.
    EXPECT_FALSE(VM_ErrorsMuted);
    // The endless watch used up a budget, so this shows that the limit is lifted again and does
    // not carry over into the game's own code.
    EXPECT_EQ(VM_InstructionBudget, -1);
    EXPECT_EQ(VM_CurrentFrame, nullptr);
    // Real frames run after the watches, so that anything they left behind in the machine would
    // have a chance to show before the next packet.
    world_.Frames(2);
    EXPECT_EQ(Get<uint32_t>(Serve(Packet(15)), 12), 0xFFFFFFFFu);

    // A request cut inside its second watch answers the first alone.
    std::vector<uint8_t> two = WatchRequest({watches[0], watches[3]});
    // Three bytes short, the second watch can no longer be read whole, though the count word still
    // says 2.
    two.resize(two.size() - 3);
    const std::vector<uint8_t> half = Serve(Packet(10, two));
    Cursor h{half, 12};
    // First the number of answers, then the id of the only one; both happen to be 1.
    EXPECT_EQ(h.U32(), 1u);
    EXPECT_EQ(h.U32(), 1u);
    EXPECT_EQ(h.Value(), "1.000000");
    EXPECT_EQ(h.at, half.size());
}

// ---------------------------------------------------------------- debug state

TEST_F(StateCommands, TheRunningStateListsGlobalsCountsAndRoomInstances) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    ASSERT_NE(g_pGlobal, nullptr);
    ASSERT_GE(g_pGlobal->slotCount, 2);
    // Written straight into the slot after start-up, so it replaces whatever the create event left
    // there and the reply must show the present value.
    g_pGlobal->slots[1] = Real(3);
    g_DsLists.NewIndex();
    std::vector<uint8_t> request;
    // 0x7F sets the seven low flag bits; the request with 0 further down is its counterpart.
    Put<int32_t>(&request, 0x7F);
    const std::vector<uint8_t> r = Serve(Packet(11, request));
    Cursor c{r, 12};
    EXPECT_EQ(c.U32(), 0u) << "running";
    std::map<int32_t, std::string> globals;
    const uint32_t n = c.U32();
    for (uint32_t i = 0; i < n; ++i) {
        // The slot number comes before its value on the wire, so it is read first, in its own
        // statement.
        const auto slot = c.Take<int32_t>();
        globals[slot] = c.Value();
    }
    EXPECT_EQ(globals[1], "3.000000");
    EXPECT_EQ(c.U32(), static_cast<uint32_t>(g_DsLists.count));
    // The list count is the first four bytes of a 24-byte block; the other 20 are passed over.
    c.at += 20;
    std::vector<std::pair<uint32_t, uint32_t>> listed;
    const uint32_t m = c.U32();
    for (uint32_t i = 0; i < m; ++i) {
        // Read into a variable first, because the order in which two calls inside one argument
        // list run is not fixed, and id and object index could change places.
        const uint32_t id = c.U32();
        listed.emplace_back(id, c.U32());
    }
    // The expected pairs follow the room's active chain, and vectors are compared in order, so the
    // reply must keep the chain's order as well.
    std::vector<std::pair<uint32_t, uint32_t>> want;
    for (CInstance* i = Room_Current()->m_active.first; i != nullptr; i = i->next)
        want.emplace_back(i->id, i->objectIndex);
    EXPECT_EQ(listed, want);
    EXPECT_EQ(want.size(), 2u);
    EXPECT_EQ(c.at, r.size());
    // Flags clear: empty lists.
    std::vector<uint8_t> none;
    Put<int32_t>(&none, 0);
    const std::vector<uint8_t> q = Serve(Packet(11, none));
    // With no flags the blocks keep their places but are empty: 12 bytes of header, the state
    // word, a global count, the 24-byte block and an instance count, 48 bytes in all.
    EXPECT_EQ(q.size(), 12u + 4 + 4 + 24 + 4);
}

TEST_F(StateCommands, ThePausedStateAtFrameLevelHasNoFrameAndSendsEveryBlock) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    Serve(Packet(3));
    // Made before the state is asked for, so its id has to turn up in the surface list of both
    // replies.
    const int32_t surface = GR_Surface_Create(8, 8, -1);
    ASSERT_GE(surface, 0);
    Debug_CaptureConsoleText("line one\n");
    std::vector<uint8_t> request;
    Put<int32_t>(&request, 0x7F);
    // The same request is sent twice to tell what is handed over once from what is repeated.
    for (int round = 0; round < 2; ++round) {
        const std::vector<uint8_t> r = Serve(Packet(11, request));
        Cursor c{r, 12};
        EXPECT_EQ(c.U32(), 1u) << "paused";
        c.U32();  // memory
        // The two 64-bit fields that would place the running code: 0 and all ones mean that the
        // game stopped between events, not inside one.
        EXPECT_EQ(c.Take<uint64_t>(), 0u);
        EXPECT_EQ(c.Take<uint64_t>(), ~uint64_t{0}) << "no byte code runs";
        const uint32_t globals = c.U32();
        for (uint32_t i = 0; i < globals; ++i) {
            c.U32();
            c.Value();
        }
        // Console text is handed over once: the first reply carries the captured line and the
        // second no longer does.
        EXPECT_EQ(c.Text().find("line one") != std::string::npos, round == 0);
        c.at += 24;
        const uint32_t instances = c.U32();
        EXPECT_EQ(instances, 2u);
        // Each instance takes eight bytes, its id and its object index, so two of them skip 16.
        c.at += 8 * instances;
        // A fixed block of 35 words behind its own count. It has to be exactly 35, because the
        // next line steps over 140 bytes on that ground.
        ASSERT_EQ(c.U32(), 35u);
        c.at += 35 * 4;
        EXPECT_EQ(c.Take<int32_t>(), GR_Texture_Count());
        EXPECT_EQ(c.Take<int32_t>(), GR_Surface_GetApplicationSurface());
        // The list's length word sizes the vector, and the loop then fills it in wire order.
        std::vector<int32_t> ids(c.U32());
        for (int32_t& id : ids) id = c.Take<int32_t>();
        EXPECT_NE(std::find(ids.begin(), ids.end(), surface), ids.end());
        EXPECT_EQ(c.Text(), "") << "no pending error";
        EXPECT_EQ(c.at, r.size());
    }
    Serve(Packet(4));
}

// ---------------------------------------------------------------- pixels

TEST_F(StateCommands, SurfaceAndTexturePixelsReadBackAndMissingIdsAnswerMinusOne) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    const int32_t surface = GR_Surface_Create(4, 3, -1);
    ASSERT_GE(surface, 0);
    std::vector<uint32_t> drawn(12);
    // Each pixel gets its own opaque grey, from 0xFF000000 for the first to 0xFFBBBBBB for the
    // twelfth, so a swapped row or a shifted column would show.
    for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x111111);
    GR_Surface_WritePixels(surface, drawn.data(), 0, 0, 4, 3);
    // Four different colours; the last is half transparent, so the alpha byte must survive the
    // trip too.
    const uint32_t raw[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x80FFFFFFu};
    const int32_t texture = GR_Texture_CreateFromData(2, 2, raw, sizeof raw);
    ASSERT_GE(texture, 0);
    std::vector<uint8_t> request;
    Put<int32_t>(&request, 4);
    // The second word chooses what the id means, 0 a surface and 1 a texture. 9999 is asked for as
    // both.
    for (auto [id, what] : {std::pair<int32_t, uint32_t>{surface, 0}, {texture, 1}, {9999, 0}, {9999, 1}}) {
        Put<int32_t>(&request, id);
        Put<uint32_t>(&request, what);
    }
    const std::vector<uint8_t> r = Serve(Packet(18, request));
    Cursor c{r, 12};
    EXPECT_EQ(c.U32(), 4u);
    // An answer opens with a texture id and a surface id. A surface gives both, while a texture
    // asked for directly has -1 in the surface's place.
    EXPECT_EQ(c.Take<int32_t>(), GR_Surface_GetTexture(surface));
    EXPECT_EQ(c.Take<int32_t>(), surface);
    ASSERT_EQ(c.U32(), 4u);
    ASSERT_EQ(c.U32(), 3u);
    // The byte count of the pixels: 4 x 3 x 4 = 48 here, and 2 x 2 x 4 = 16 for the texture below.
    ASSERT_EQ(c.U32(), 48u);
    for (uint32_t want : drawn) EXPECT_EQ(c.U32(), want);
    EXPECT_EQ(c.Take<int32_t>(), texture);
    EXPECT_EQ(c.Take<int32_t>(), -1);
    ASSERT_EQ(c.U32(), 2u);
    ASSERT_EQ(c.U32(), 2u);
    ASSERT_EQ(c.U32(), 16u);
    for (uint32_t want : raw) EXPECT_EQ(c.U32(), want);
    // A missing id is answered by a single -1, with no sizes or pixels, so the two of them are
    // eight bytes and the reply ends there.
    EXPECT_EQ(c.Take<int32_t>(), -1);
    EXPECT_EQ(c.Take<int32_t>(), -1);
    EXPECT_EQ(c.at, r.size());
}

// ---------------------------------------------------------------- over 127.0.0.1

// obj_a's step event calls scr_a with one argument; the breakpoint is in the
// script, so the game stops inside a nested byte-code call.
constexpr char kStep[] = R"(.line 1
push.d 1
pop.v.d self.a
.line 2
push.d 7
conv.d.v
call:
call.i scr_a 1
popz.v
.line 3
exit.i)";
// The bp label stands between pushing 3 and storing it in self.c, so its offset lies inside the
// body and not at its start. The test takes the number from the assembled labels.
constexpr char kScript[] = R"(.line 1
push.d 3
bp:
pop.v.d self.c
.line 2
exit.i)";

// Code indices follow the order of the AddCode calls: 0 is the script, 1 the step event and 2 the
// create event. The script and event entries refer to these numbers, so the calls must not be
// reordered alone. The source texts have the two and one statements that the .line marks in the
// bodies count.
assetwriter::AssetWriter NestedGame() {
    assetwriter::AssetWriter w;
    w.header().projectName = "DebugNested";
    w.byteCode().globals = {"score", "lives"};
    w.byteCode().instances = {"a", "c"};
    w.AddScript({.name = "scr_a", .codeIndex = 0});
    w.AddObject({.name = "obj_a", .events = {{.type = 0, .subtype = 0, .codeIndex = 2}, {.type = 3, .subtype = 0, .codeIndex = 1}}});
    w.AddObject({.name = "obj_b"});
    w.AddRoom({.name = "rm", .speed = 60, .instances = {{.x = 5, .y = 6, .object = 0}, {.x = 3, .y = 4, .object = 1}}});
    w.AddCode({.name = "scr_a", .text = kScript, .source = "c = 3;\n"});
    w.AddCode({.name = "obj_a_Step", .text = kStep, .source = "a = 1;\nscr_a(7);\n"});
    w.AddCode({.name = "obj_a_Create", .text = "push.d 2\npop.v.d global.lives\nexit.i"});
    return w;
}

// Joins ids and answers into a JSON object with the ids as quoted keys. The answers go in
// unquoted, so they must be JSON already: 1 with [0, 6.0] becomes {"1": [0, 6.0]}.
std::string Reals(const std::vector<std::pair<uint32_t, std::string>>& answers) {
    std::string out = "{";
    for (size_t i = 0; i < answers.size(); ++i)
        out += (i ? ", \"" : "\"") + std::to_string(answers[i].first) + "\": " + answers[i].second;
    return out + "}";
}

// The Python client reads the held error once, the state inside the script
// (frame, locals, self's record, the call stack), watches on the paused self
// and on the scratch instance, and status twice while paused.
TEST_F(StateCommands, TheClientReadsAGamePausedInsideANestedCall) {
    ASSERT_TRUE(Start(NestedGame())) << miniworld::g_Log;
    // The expectations describe the first active instance as the paused self, so it must be the
    // obj_a one, the only object here with a step event.
    CInstance* self = Room_Current()->m_active.first;
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->objectIndex, 0);
    // The slot is found by its value, not assumed: the create event stored 2 in global.lives, and
    // the scan looks for a real equal to 2.0.
    int32_t globalSlot = -1;
    for (int32_t i = 0; g_pGlobal != nullptr && i < g_pGlobal->slotCount; ++i)
        if (g_pGlobal->slots[i].Kind() == KIND_REAL && g_pGlobal->slots[i].val == 2.0) globalSlot = i;
    ASSERT_GE(globalSlot, 0);
    std::string instances = "[";
    for (CInstance* i = Room_Current()->m_active.first; i != nullptr; i = i->next)
        instances += (instances.size() > 1 ? ", [" : "[") + std::to_string(i->id) + ", " + std::to_string(i->objectIndex) + "]";
    instances += "]";
    // The bodies are assembled a second time only for their labels, which give the byte offsets of
    // the breakpoint and of the call.
    const auto script = assetwriter::AssembleBody(kScript);
    const auto step = assetwriter::AssembleBody(kStep);
    const VMCodeEntry* entry = VM_GetCodeEntry(0);
    ASSERT_NE(entry, nullptr);
    using watchtest::FromText;
    const std::vector<watchtest::Watch> watches = {FromText(1, "push.v self.x\npush.d 1\nadd.d.v"),
                                                   FromText(2, "call.i no_such_function 0"),
                                                   FromText(3, "loop:\nb @loop")};
    std::string list = "[";
    for (const auto& w : watches) list += (list.size() > 1 ? ", " : "") + watchtest::Json(w);
    list += "]";
    const std::string unable = "[1, \"Unable to evaluate\"]";
    // The return address is the call's offset plus 8, just past that instruction. Watch 1 adds 1
    // to self.x, so it gives 6.0 on the paused instance at x = 5 and 1.0 on the scratch instance
    // at 0; the other two cannot be evaluated on either.
    const std::string spec = "{\"error\": \"boom: a test error\", \"step\": \"obj_a_Step\", \"script\": \"scr_a\", "
                             "\"scriptHandle\": " + std::to_string(Debug_BodyHandle(entry->body)) +
                             ", \"bp\": " + std::to_string(script.labels.at("bp")) +
                             ", \"returnPc\": " + std::to_string(step.labels.at("call") + 8) +
                             ", \"self\": " + std::to_string(self->id) + ", \"x\": 5, \"y\": 6" +
                             ", \"globalSlot\": " + std::to_string(globalSlot) + ", \"globalValue\": 2.0" +
                             ", \"instances\": " + instances + ", \"watches\": " + list +
                             ", \"pausedWant\": " + Reals({{1, "[0, 6.0]"}, {2, unable}, {3, unable}}) +
                             ", \"scratchWant\": " + Reals({{1, "[0, 1.0]"}, {2, unable}, {3, unable}}) + "}";
    {
        // The inner block closes the stream, so the file is complete before the client is started
        // and told to read it.
        std::ofstream out(dir_ + "/spec.json");
        out << spec;
    }
    StartClient({"state", LoginFile(), dir_ + "/spec.json"});
    bool held = false;
    const std::string out = FinishClient([&] {
        // Runs again and again while the client works. The error is held once, and only after a
        // debugger has connected, and each pass runs one frame so that the game moves on and
        // packets can be answered.
        if (!held && Debug_View().connected) {
            held = true;
            // What the error report does while a debugger is connected.
            Debug_HoldOnError("boom: a test error");
        }
        world_.Frames(1);
    });
    EXPECT_EQ(Failures(out), "") << out;
    // No reported failure is not enough, since a client that stopped early might report none; it
    // must also have printed its closing word.
    EXPECT_NE(out.find("done"), std::string::npos) << out;
    EXPECT_TRUE(held);
}

}  // namespace
