// The debugger's paging read commands in a booted world, packets handed
// straight to the dispatcher: data-structure pages of every kind with their
// starts, grid columns, and buffer chunks (the last chunk, an empty buffer,
// the request's own buffer, a request that ends early).
#include "DebuggerWorld.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"

namespace {

using namespace debugtest;

RValue Real(double x) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = x;
    return v;
}

// A game without byte code: the tests fill the containers and buffers directly. Its one instance
// is the one whose fields the record test sets.
assetwriter::AssetWriter Plain() {
    assetwriter::AssetWriter w;
    w.header().projectName = "DebugPages";
    w.AddObject({.name = "obj_a"});
    w.AddRoom({.name = "rm", .instances = {{.x = 1, .y = 1, .object = 0}}});
    return w;
}

// Places a container built in C++ into a fresh slot of its table. The returned index is what a
// request then names it by.
template <typename T>
int32_t Make(DsIndexTable<T>& table, T* container) {
    const int32_t index = table.NewIndex();
    table.objects[index] = container;
    return index;
}

// Reads a reply's DebugValues of reals.
struct Cursor {
    // A reference, so the reply has to outlive the cursor; at is the byte offset of the next read.
    const std::vector<uint8_t>& r;
    size_t at;
    uint32_t U32() {
        const uint32_t v = Get<uint32_t>(r, at);
        at += 4;
        return v;
    }
    // A real takes 12 bytes, the kind word and a double. A wrong kind is only recorded and the
    // cursor moves on all the same, so the reads after it may be out of step.
    double Real() {
        EXPECT_EQ(U32(), static_cast<uint32_t>(KIND_REAL));
        const double v = Get<double>(r, at);
        at += 8;
        return v;
    }
};

class ReadCommands : public DebuggerWorld {};

TEST_F(ReadCommands, ListPagesFollowTheirStarts) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    auto* thirty = new CDS_List();
    // The cast lets the address of a temporary be taken. It lives until the end of the statement,
    // so the pointer is good for this call only.
    for (int i = 0; i < 30; ++i) thirty->Add(&static_cast<const RValue&>(Real(i)));
    auto* sixty = new CDS_List();
    for (int i = 0; i < 60; ++i) sixty->Add(&static_cast<const RValue&>(Real(100 + i)));
    const int32_t a = Make(g_DsLists, thirty), b = Make(g_DsLists, sixty);
    struct Case {
        int32_t index, start;
        uint32_t echo, total, count;
        double first;
    };
    // The 30 entries are sent whole for start -1, the 60 only as a total. Start 40 leaves 60 - 40
    // = 20 entries, the first being 100 + 40 = 140. Start 70 lies past the end: it is echoed as it
    // came, with no entries.
    const Case cases[] = {{a, -1, 0, 30, 30, 0}, {b, -1, 0, 60, 0, 0}, {b, 40, 40, 60, 20, 140}, {b, 70, 70, 60, 0, 0}};
    std::vector<uint8_t> request;
    // The four cases and the missing list below. Each item is three words: kind (0 for a list),
    // index and start.
    Put<uint32_t>(&request, 5);
    for (const Case& c : cases) {
        Put<uint32_t>(&request, 0);
        Put<uint32_t>(&request, static_cast<uint32_t>(c.index));
        Put<int32_t>(&request, c.start);
    }
    Put<uint32_t>(&request, 0);
    Put<uint32_t>(&request, 999);  // no such list
    Put<int32_t>(&request, 0);
    const std::vector<uint8_t> r = Serve(Packet(13, request));
    ASSERT_GE(r.size(), 16u);
    EXPECT_EQ(Get<uint32_t>(r, 4), r.size());
    Cursor c{r, 12};
    EXPECT_EQ(c.U32(), 5u);
    for (const Case& k : cases) {
        EXPECT_EQ(c.U32(), 0u);
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(k.index));
        EXPECT_EQ(c.U32(), k.echo);
        EXPECT_EQ(c.U32(), k.total);
        // Fatal, since a wrong count would send the reads below past the page or the end of the
        // reply.
        ASSERT_EQ(c.U32(), k.count);
        for (uint32_t i = 0; i < k.count; ++i) EXPECT_EQ(c.Real(), k.first + i);
    }
    EXPECT_EQ(c.U32(), 0u);
    EXPECT_EQ(c.U32(), 999u);
    EXPECT_EQ(c.U32(), 0u);
    // For a missing list the total is -1 and neither a count nor entries follow.
    EXPECT_EQ(c.U32(), 0xFFFFFFFFu);
    // The cursor ends exactly at the reply's end, so no item wrote more than was read.
    EXPECT_EQ(c.at, r.size());
}

TEST_F(ReadCommands, StacksQueuesPrioritiesMapsAndGridsPageInTheirOrders) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    auto* stack = new CDS_Stack();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    auto* map = new CDS_Map();
    // The stack gets 0 to 4, the queue 10 to 14 and the priority queue 20 to 24 with priorities 0,
    // 0.5, 1, 1.5 and 2, so a value read from the wrong container shows at once.
    for (int i = 0; i < 5; ++i) {
        stack->Push(&static_cast<const RValue&>(Real(i)));
        queue->Enqueue(&static_cast<const RValue&>(Real(10 + i)));
        priority->Add(&static_cast<const RValue&>(Real(20 + i)), &static_cast<const RValue&>(Real(i * 0.5)));
    }
    queue->Dequeue();  // the head moves on: 11 .. 14 remain
    map->Add(&static_cast<const RValue&>(Real(1)), &static_cast<const RValue&>(Real(2)));
    auto* square = new CDS_Grid(20, 20);
    auto* tall = new CDS_Grid(20, 21);
    square->SetCell(3, 4, &static_cast<const RValue&>(Real(7)));
    const int32_t s = Make(g_DsStacks, stack), q = Make(g_DsQueues, queue), p = Make(g_DsPriorities, priority);
    const int32_t m = Make(g_DsMaps, map), g1 = Make(g_DsGrids, square), g2 = Make(g_DsGrids, tall);
    std::vector<uint8_t> request;
    // Kind, index and start for each item. The same square grid is asked for twice, whole and from
    // column 3, and kind 9 does not exist.
    const int32_t items[][3] = {{2, s, 1}, {3, q, 1}, {4, p, 3}, {1, m, -1}, {5, g1, -1}, {5, g2, -1}, {5, g1, 3}, {9, 0, 0}};
    Put<uint32_t>(&request, 8);
    for (const auto& it : items)
        for (int32_t w : it) Put<int32_t>(&request, w);
    const std::vector<uint8_t> r = Serve(Packet(13, request));
    Cursor c{r, 12};
    // Each known item's answer starts with 12 bytes that echo its kind, index and start; the jumps
    // below pass over them to the total or, for a grid, the width.
    EXPECT_EQ(c.U32(), 8u);
    // Stack: from one below the top, going down.
    c.at += 12;
    EXPECT_EQ(c.U32(), 5u);
    ASSERT_EQ(c.U32(), 4u);
    // The top is 4, and start 1 skips it, so four of the five values follow.
    for (double want : {3.0, 2.0, 1.0, 0.0}) EXPECT_EQ(c.Real(), want);
    // Queue: one after the head.
    c.at += 12;
    EXPECT_EQ(c.U32(), 4u);
    ASSERT_EQ(c.U32(), 3u);
    // The total counts what is left after the dequeue, and start 1 is taken from the new head 11,
    // so the page begins at 12.
    for (double want : {12.0, 13.0, 14.0}) EXPECT_EQ(c.Real(), want);
    // Priority: storage order from 3, each value with its priority.
    c.at += 12;
    EXPECT_EQ(c.U32(), 5u);
    ASSERT_EQ(c.U32(), 2u);
    for (int i = 3; i < 5; ++i) {
        // The value is a full one with its kind word, but its priority follows as a bare double of
        // 8 bytes: 1.5 and then 2.
        c.Real();
        EXPECT_EQ(Get<double>(r, c.at), 0.5 * i) << i;
        c.at += 8;
    }
    // Map: one pair.
    c.at += 12;
    EXPECT_EQ(c.U32(), 1u);
    ASSERT_EQ(c.U32(), 1u);
    EXPECT_EQ(c.Real(), 1.0);
    EXPECT_EQ(c.Real(), 2.0);
    // Grids: 400 cells send all 20 columns, 420 none, a start one column.
    c.at += 12;
    EXPECT_EQ(c.U32(), 20u);
    EXPECT_EQ(c.U32(), 20u);
    ASSERT_EQ(c.U32(), 20u);
    // Cells go out column by column, so cell (3, 4) of a grid 20 high is number 3 * 20 + 4 = 64.
    for (int cell = 0; cell < 400; ++cell) EXPECT_EQ(c.Real(), cell == 3 * 20 + 4 ? 7.0 : 0.0) << cell;
    c.at += 12;
    EXPECT_EQ(c.U32(), 20u);
    EXPECT_EQ(c.U32(), 21u);
    // A grid 20 by 21 has 420 cells: its width and height are sent, but no columns.
    EXPECT_EQ(c.U32(), 0u);
    c.at += 12;
    EXPECT_EQ(c.U32(), 20u);
    EXPECT_EQ(c.U32(), 20u);
    ASSERT_EQ(c.U32(), 1u);
    // The column at x = 3 alone, so the set cell is found by its y.
    for (int y = 0; y < 20; ++y) EXPECT_EQ(c.Real(), y == 4 ? 7.0 : 0.0);
    // An unknown kind: its echo alone.
    EXPECT_EQ(c.U32(), 9u);
    c.at += 8;
    EXPECT_EQ(c.at, r.size());
}

TEST_F(ReadCommands, BufferChunksAndTheRequestsOwnBuffer) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    const int32_t big = Buffer_Create(2500, buffer_fixed, 1);
    const int32_t empty = Buffer_Create(0, buffer_grow, 1);
    IBuffer* b = Buffer_Get(big);
    ASSERT_NE(b, nullptr);
    for (int i = 0; i < 2500; ++i) b->GetData()[i] = static_cast<uint8_t>(i * 7);
    // Set so that the reply can show it; the second read of the buffer still gives 17, so reading
    // a chunk does not move the position.
    b->seekPos = 17;
    // The request's own buffer takes the lowest free slot.
    int32_t own = 0;
    while (Buffer_Get(own) != nullptr) ++own;
    std::vector<uint8_t> request;
    Put<int32_t>(&request, 5);
    for (auto [index, chunk] : {std::pair{big, 3u}, {empty, 0u}, {own, 0u}, {big, 9u}, {12345, 0u}}) {
        Put<int32_t>(&request, index);
        Put<uint32_t>(&request, chunk);
    }
    const std::vector<uint8_t> r = Serve(Packet(16, request));
    Cursor c{r, 12};
    EXPECT_EQ(c.U32(), 5u);
    for (int round = 0; round < 2; ++round) {  // chunk 3, then chunk 9 read as the last one
        // The empty buffer and the request's own one stand between the two reads of the big
        // buffer, so they are checked at the start of the second round.
        if (round == 1) {
            EXPECT_EQ(c.U32(), static_cast<uint32_t>(empty));
            EXPECT_EQ(c.U32(), 0u);  // size
            c.at += 8;
            EXPECT_EQ(c.U32(), 0u);  // seek
            EXPECT_EQ(c.U32(), 0u);  // O
            EXPECT_EQ(c.U32(), 0u);  // L
            EXPECT_EQ(c.U32(), static_cast<uint32_t>(own));
            // The buffer that holds the request is answered as one that does not exist: its index
            // and -1.
            EXPECT_EQ(c.U32(), 0xFFFFFFFFu);
        }
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(big));
        EXPECT_EQ(c.U32(), 2500u);
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(buffer_fixed));
        EXPECT_EQ(c.U32(), 1u);
        EXPECT_EQ(c.U32(), 17u);
        // Both chunk numbers give the tail of the buffer: it starts at 2048 and is 2500 - 2048 =
        // 452 bytes long.
        EXPECT_EQ(c.U32(), 2048u);
        ASSERT_EQ(c.U32(), 452u);
        for (int i = 0; i < 452; ++i) EXPECT_EQ(r[c.at + i], static_cast<uint8_t>((2048 + i) * 7));
        c.at += 452;
    }
    EXPECT_EQ(c.U32(), 12345u);
    EXPECT_EQ(c.U32(), 0xFFFFFFFFu);
    EXPECT_EQ(c.at, r.size());
    // A request that ends inside its second pair answers the first alone.
    std::vector<uint8_t> cut;
    Put<int32_t>(&cut, 2);
    Put<int32_t>(&cut, 12345);
    Put<uint32_t>(&cut, 0);
    Put<int32_t>(&cut, big);
    const std::vector<uint8_t> short_ = Serve(Packet(16, cut));
    // Header 12, count 4, then index and -1 for the missing buffer. The count is that of the pairs
    // answered, 1, not the 2 asked for.
    ASSERT_EQ(short_.size(), 24u);
    EXPECT_EQ(Get<uint32_t>(short_, 12), 1u);
}

// The record's fields in their order and widths: each is set to a value of
// its own first; the bounding box is recomputed when dirty.
TEST_F(ReadCommands, TheInstanceRecordIsTheInstancesOwnFields) {
    assetwriter::AssetWriter w = Plain();
    w.byteCode().instances = {"hp", "mana"};
    ASSERT_TRUE(Start(w)) << miniworld::g_Log;
    ASSERT_NE(Room_Current(), nullptr);
    // The room's only instance.
    CInstance* inst = Room_Current()->m_active.first;
    ASSERT_NE(inst, nullptr);
    ASSERT_EQ(Instance_Find(inst->id), inst);
    // The values can be held exactly in a float, so they can be compared for equality below.
    inst->x = 11.5f;
    inst->y = -3.25f;
    inst->direction = 45;
    inst->friction = 0.5f;
    inst->gravity = 0.25f;
    inst->gravityDirection = 180;
    // These three do not fit each other as one motion, and the record has to give each as it is
    // stored, not worked out from the others.
    inst->hspeed = 2;
    inst->vspeed = -1;
    inst->speed = 3;
    inst->xprevious = 9;
    inst->yprevious = 8;
    inst->imageAlpha = 0.75f;
    inst->imageAngle = 30;
    inst->imageBlend = 0x123456;
    inst->imageIndex = 2.5f;
    inst->imageSpeed = 0.5f;
    inst->imageXScale = 2;
    inst->imageYScale = 3;
    // One alarm differs from the rest, so a shift in their order would show.
    for (int a = 0; a < 12; ++a) inst->alarm[a] = a == 4 ? 77 : -1;
    inst->pathPosition = 0.125f;
    inst->pathEndAction = 2;
    inst->xstart = 1;
    inst->ystart = 2;
    inst->persistent = true;
    inst->depth = -10;
    inst->visible = true;
    inst->solid = true;
    inst->timelineIndex = 5;
    inst->timelineRunning = true;
    inst->timelineSpeed = 1.5f;
    inst->timelinePosition = 6;
    inst->timelineLoop = true;
    inst->bboxDirty = true;
    // A data-file game keeps instance variables by name, not in slots: the
    // slot list is empty then.
    ASSERT_EQ(inst->slotCount, 0);
    std::vector<uint8_t> request;
    Put<uint32_t>(&request, 3);
    // A live instance, then two ids that find none.
    Put<int32_t>(&request, inst->id);
    Put<int32_t>(&request, -1);
    Put<int32_t>(&request, 999999);
    const std::vector<uint8_t> r = Serve(Packet(7, request));
    EXPECT_FALSE(inst->bboxDirty);
    // The record starts at 24: header 12, count 4, then the id asked for and a word that is 1 when
    // the instance was found.
    const size_t at = 12 + 4 + 8;
    ASSERT_GE(r.size(), at + 316 + 4);
    EXPECT_EQ(Get<uint32_t>(r, 12), 3u);
    EXPECT_EQ(Get<uint32_t>(r, 16), static_cast<uint32_t>(inst->id));
    EXPECT_EQ(Get<uint32_t>(r, 20), 1u);
    // Both read at an offset within the record, one as a float and one as a word.
    const auto F = [&](size_t o) { return Get<float>(r, at + o); };
    const auto U = [&](size_t o) { return Get<uint32_t>(r, at + o); };
    EXPECT_EQ(U(0), static_cast<uint32_t>(inst->id));
    EXPECT_EQ(U(4), 0u);
    // Eleven floats in a row from offset 8, the last at 48; the sprite index follows at 52.
    const float floats[] = {11.5f, -3.25f, 45, 0.5f, 0.25f, 180, 2, -1, 3, 9, 8};
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(F(8 + 4 * i), floats[i]) << i;
    EXPECT_EQ(U(52), static_cast<uint32_t>(inst->spriteIndex));
    EXPECT_EQ(F(56), 0.75f);
    EXPECT_EQ(F(60), 30.0f);
    EXPECT_EQ(U(64), 0x123456u);
    EXPECT_EQ(F(68), 2.5f);
    EXPECT_EQ(U(72), static_cast<uint32_t>(inst->GetImageNumber()));
    EXPECT_EQ(F(76), 0.5f);
    EXPECT_EQ(F(80), 2.0f);
    EXPECT_EQ(F(84), 3.0f);
    // The alarms fill offsets 88 to 135, so alarm 4 lies at 104.
    for (size_t a = 0; a < 12; ++a) EXPECT_EQ(U(88 + 4 * a), a == 4 ? 77u : 0xFFFFFFFFu) << a;
    EXPECT_EQ(U(136), static_cast<uint32_t>(inst->pathIndex));
    EXPECT_EQ(F(140), 0.125f);
    EXPECT_EQ(U(148), 2u);
    EXPECT_EQ(F(164), 1.0f);
    EXPECT_EQ(F(168), 2.0f);
    EXPECT_EQ(U(172), 1u);
    EXPECT_EQ(F(176), -10.0f);
    EXPECT_EQ(U(180), 1u);
    EXPECT_EQ(U(188), 1u);
    // Compared with the instance's own box, which the request has just recomputed.
    EXPECT_EQ(static_cast<int32_t>(U(192)), inst->bboxTop);
    EXPECT_EQ(static_cast<int32_t>(U(204)), inst->bboxRight);
    for (size_t o = 208; o < 224; o += 4) EXPECT_EQ(F(o), 0.0f) << "no sprite: " << o;
    for (size_t o = 224; o < 296; o += 4) EXPECT_EQ(U(o), 0u) << "no body: " << o;
    EXPECT_EQ(U(296), 5u);
    EXPECT_EQ(U(300), 1u);
    EXPECT_EQ(F(304), 1.5f);
    EXPECT_EQ(F(308), 6.0f);
    EXPECT_EQ(U(312), 1u);
    // The empty slot list is a single zero word at 316, so the record is 320 bytes long in all.
    EXPECT_EQ(U(316), 0u);
    const size_t after = at + 320;
    // An id that finds no instance takes 8 bytes, the id and 0, with no record behind it.
    EXPECT_EQ(Get<uint32_t>(r, after), 0xFFFFFFFFu);
    EXPECT_EQ(Get<uint32_t>(r, after + 4), 0u);
    EXPECT_EQ(Get<uint32_t>(r, after + 8), 999999u);
    EXPECT_EQ(Get<uint32_t>(r, after + 12), 0u);
    EXPECT_EQ(after + 16, r.size());
}

// A slot list names its set slots from its base; unwanted, it is u32 0.
TEST_F(ReadCommands, ASlotListNamesItsSetSlotsFromItsBase) {
    RValue slots[3];
    slots[0].kind = KIND_UNSET;
    slots[1] = Real(42);
    // The upper bits are no part of the kind, so this slot counts as unset too.
    slots[2].kind = KIND_UNSET | 0x20000000;
    Buffer_Standard b(0, buffer_grow, 1);
    Debug_WriteSlots(&b, true, 100000, slots, 3);
    Debug_WriteSlots(&b, false, 100000, slots, 3);
    const std::vector<uint8_t> r(b.GetData(), b.GetData() + b.seekPos);
    // The wanted list takes a count, a slot number and a 12-byte real; the unwanted one adds a
    // single word, though a slot is set.
    ASSERT_EQ(r.size(), 4u + 4u + 12u + 4u);
    EXPECT_EQ(Get<uint32_t>(r, 0), 1u);
    // Slot 1 is named by the base plus its place in the array.
    EXPECT_EQ(Get<int32_t>(r, 4), 100001);
    EXPECT_EQ(Get<uint32_t>(r, 8), static_cast<uint32_t>(KIND_REAL));
    EXPECT_EQ(Get<double>(r, 12), 42.0);
    EXPECT_EQ(Get<uint32_t>(r, 20), 0u);
}

// Set value: each kind at a valid and an invalid position answers 1 or 0,
// and the container then holds the new value (a text one with its own
// reference); the key of a map entry and a priority stay.
TEST_F(ReadCommands, SetValueStoresAtValidPositionsOnly) {
    ASSERT_TRUE(Start(Plain())) << miniworld::g_Log;
    auto* list = new CDS_List();
    auto* map = new CDS_Map();
    auto* stack = new CDS_Stack();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    auto* grid = new CDS_Grid(3, 2);
    for (int i = 0; i < 3; ++i) {
        const RValue v = Real(i), p = Real(10 * i);
        list->Add(&v);
        stack->Push(&v);
        queue->Enqueue(&v);
        priority->Add(&v, &p);
    }
    const RValue key = Real(5), old = Real(6);
    map->Add(&key, &old);
    // Ordered by the kind numbers of the command, 0 for a list to 5 for a grid, so that
    // indices[c.kind] finds the right container.
    const int32_t indices[6] = {Make(g_DsLists, list),   Make(g_DsMaps, map),       Make(g_DsStacks, stack),
                                Make(g_DsQueues, queue), Make(g_DsPriorities, priority), Make(g_DsGrids, grid)};
    // Sends five words, the last being 1 for a text and 0 for a real, then the value itself: a
    // length that counts the terminating zero and the characters, or a double. Returns the reply's
    // answer word.
    const auto set = [&](uint32_t kind, int32_t index, int32_t position, int32_t row, const char* text, double real) {
        std::vector<uint8_t> request;
        for (uint32_t w : {kind, static_cast<uint32_t>(index), static_cast<uint32_t>(position),
                           static_cast<uint32_t>(row), text != nullptr ? 1u : 0u})
            Put<uint32_t>(&request, w);
        if (text != nullptr) {
            Put<uint32_t>(&request, static_cast<uint32_t>(std::strlen(text) + 1));
            request.insert(request.end(), text, text + std::strlen(text) + 1);
        } else {
            Put<double>(&request, real);
        }
        const std::vector<uint8_t> r = Serve(Packet(17, request));
        // Not fatal, because a fatal check cannot be used in a lambda that returns a value.
        EXPECT_EQ(r.size(), 16u);
        return Get<uint32_t>(r, 12);
    };
    struct Case {
        uint32_t kind;
        int32_t good, bad, row;
    };
    // With three entries each, position 3 is one past the end. The map has one pair, so 1 is
    // already outside it, and the grid, 3 wide and 2 high, takes column 2 in row 1 but not column
    // 3.
    const Case cases[] = {{0, 2, 3, 0}, {1, 0, 1, 0}, {2, 0, 3, 0}, {3, 1, -1, 0}, {4, 2, 3, 0}, {5, 2, 3, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.kind, indices[c.kind], c.good, c.row, nullptr, 99.0), 1u) << c.kind;
        EXPECT_EQ(set(c.kind, indices[c.kind], c.bad, c.row, nullptr, 99.0), 0u) << c.kind;
        EXPECT_EQ(set(c.kind, 12345, 0, 0, nullptr, 99.0), 0u) << c.kind;
    }
    EXPECT_EQ(set(5, indices[5], 0, 2, nullptr, 1.0), 0u) << "row outside the grid";
    EXPECT_EQ(set(7, 0, 0, 0, nullptr, 1.0), 0u) << "no such kind";
    EXPECT_EQ(list->GetValue(2)->val, 99.0);
    // Found by its old key, so only the value was replaced.
    EXPECT_EQ(map->FindEntry(&key)->value.val, 99.0);
    // Position 0 of a stack is its top, while a queue's positions count from its head.
    EXPECT_EQ(stack->Top()->val, 99.0);
    EXPECT_EQ(queue->Slot(queue->Start() + 1)->val, 99.0);
    EXPECT_EQ(priority->ValueAt(2)->val, 99.0);
    // The third entry was added with priority 10 * 2, and setting its value leaves that alone.
    EXPECT_EQ(priority->PriorityAt(2)->val, 20.0);
    EXPECT_EQ(grid->Cell(2, 1)->val, 99.0);
    // A text value, then a real over it: the text's reference goes with it.
    EXPECT_EQ(set(0, indices[0], 0, 0, "hello", 0), 1u);
    ASSERT_EQ(list->GetValue(0)->Kind(), static_cast<uint32_t>(KIND_STRING));
    EXPECT_STREQ(list->GetValue(0)->GetString(), "hello");
    // The list holds the only reference, so the command kept none for itself.
    EXPECT_EQ(list->GetValue(0)->pString->refCount, 1);
    EXPECT_EQ(set(0, indices[0], 0, 0, nullptr, 4.0), 1u);
    EXPECT_EQ(list->GetValue(0)->Kind(), static_cast<uint32_t>(KIND_REAL));
}

}  // namespace
