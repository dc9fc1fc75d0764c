/*
 * Writes a running game into a buffer as four sections (header, global variables, room copies,
 * virtual keys) and brings one back. A load is queued first and applied at the start of the next
 * step, before the event passes. It reads and checks the first three sections into a Loaded record
 * and checks the start of the fourth before the apply functions touch the running game. The room
 * record further down nests the instance records, which are read and written through the same
 * buffer position. Writer and reader hold no field names, so the order and type of the elements on
 * both sides must change together.
 */
#include "Files/Run/Run_SaveGame.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/Buffer_ValueStream.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kPhysicsRefused = "ERROR: game_save unavailable for rooms using physics";
// Smallest sizes of the repeated records, in bytes: what a count read from a
// saved game is checked against before anything is sized from it.
constexpr int64_t kMinInstanceBytes = 63 * 4;
// A tile is fourteen elements of four bytes, 56 in all. Adding an element to the tile record in
// CRoom::Serialise changes this figure too.
constexpr int64_t kTileBytes = 14 * 4;
constexpr int64_t kVirtualKeyBytes = 2 * 2 + 10 * 4;

// The load queue. A pending load is named by its buffer index and the
// buffer's identity, and looked up again when it applies, so a buffer the
// game deleted (or whose index now names another buffer) is never read.
struct LoadQueue {
    // While this is false the other members mean nothing; a default LoadQueue stands for an empty
    // queue.
    bool pending = false;
    bool fromFile = false;  // the buffer is ours, made by Game_Load
    int32_t index = -1;
    // Taken when the load is queued and compared when it applies. A matching index alone does not
    // prove that it is the same buffer.
    uint64_t serial = 0;
};
// There is one slot, so at most one load waits. Game_Load and Game_LoadBuffer fill it,
// Game_ApplyQueuedLoad empties it.
LoadQueue g_queue;

// The virtual-key section's reads and writes over the save stream.
class KeyStream final : public IOValueBuffer {
  public:
    // Borrows the stream, which must outlive this object.
    explicit KeyStream(SaveStream* s) : s_(s) {}
    void Write(int32_t type, int32_t value) override { s_->Write(type, value); }
    // On a failed read *value is left as it was and false is returned, so the caller must test the
    // result before using the value.
    bool Read(int32_t type, int32_t* value) override {
        const double v = s_->Read(type);
        if (s_->Failed()) return false;
        *value = static_cast<int32_t>(v);
        return true;
    }

  private:
    SaveStream* s_;
};

// Looks at the kept copies of persistent rooms as well as the current room, since a save writes
// them all. One physics room anywhere refuses the save.
bool AnyPhysicsRoom() {
    for (int32_t i = 0;; ++i) {
        // The table holds one slot per room index at most.
        if (i >= Room_Count()) break;
        const CRoom* copy = Room_RunningCopy(i);
        // Either sign is enough: the room's own setting, or a world that exists at this moment.
        if (copy != nullptr && (copy->m_physicsWorld || copy->m_pPhysicsWorld != nullptr)) return true;
    }
    return false;
}

// The running-copy table keeps one slot per room index.
int32_t RunningCopySlots() { return Room_Count(); }

// A caption that is not set gives null rather than an empty text.
const char* CaptionText(const RefCountedString* s) { return s != nullptr ? s->text : nullptr; }

// The old string is released before the new one is made, so text must not point into the string
// that *slot holds. A null text leaves the slot null.
void SetCaption(RefCountedString** slot, const char* text) {
    RefCountedString::Release(*slot);
    *slot = text ? new RefCountedString(text) : nullptr;
}

// ------------------------------------------------------------- sections

void SaveHeader(SaveStream& s) {
    // The version goes first so that ReadHeader can refuse another format before it interprets a
    // single further element.
    s.S32(SAVE_GAME_VERSION);
    // The game header's id, its 32 bits as they are.
    s.S32(static_cast<int32_t>(g_Game.gameId));
    // The loader demands that this room exists and that its slot in the rooms section holds a
    // copy.
    s.S32(Room_CurrentIndex());
    // A room change still pending at the save is kept. After the load it ends the step after its
    // first pass, and Run_Frame then carries it out.
    s.S32(New_Room);
    s.S32(g_Run.transitionKind);
    // The buffer's s32 rule: truncated, and a score beyond int32 gives its
    // minimum (no undefined cast).
    s.Write(buffer_s32, g_Run.score);
    s.Bool(g_Run.showScore);
    s.Bool(Variable_CaptionOverride());
    s.Text(CaptionText(g_Run.captionScore));
    s.S32(g_Run.lives);
    s.Bool(g_Run.showLives);
    s.Text(CaptionText(g_Run.captionLives));
    s.F64(g_Run.health);
    s.Bool(g_Run.showHealth);
    s.Text(CaptionText(g_Run.captionHealth));
    s.S32(g_Run.cursorSprite);
    // The running counter is 64 bits wide, its element 32; ReadHeader reads it back with the same
    // width.
    s.S32(static_cast<int32_t>(g_Run.stepCounter));
    s.Bool(g_Run.drawEventEnabled);
}

// Writes the slot count, the two id counters, then one presence flag per room index with the room
// record behind each true flag. With three rooms of which only room 1 has a copy, that is 3, the
// counters, false, true, the record of room 1, false.
void SaveRooms(SaveStream& s) {
    const int32_t n = RunningCopySlots();
    s.S32(n);
    s.S32(Room_InstanceIdCounter());
    s.S32(Room_TileIdCounter());
    for (int32_t i = 0; i < n; ++i) {
        CRoom* copy = Room_RunningCopy(i);
        s.Bool(copy != nullptr);
        if (copy != nullptr) copy->Serialise(s.Buffer());
    }
}

// Everything a load reads, held until the whole saved game has been checked.
struct Loaded {
    // Header.
    int32_t gameId = 0, room = -1, newRoom = -1, transitionKind = 0;
    // The score is whole here although g_Run.score is a double, because its element is an s32: a
    // score of 12.7 comes back as 12.
    int32_t score = 0, lives = 0, cursorSprite = -1, stepCounter = 0;
    bool showScore = false, captionOverride = false, showLives = false, showHealth = false, drawEvents = true;
    // A null pointer means that there was no caption, which an empty string could not tell apart
    // from an empty caption.
    std::unique_ptr<std::string> captionScore, captionLives, captionHealth;
    double health = 0;
    // Globals.
    int32_t globalCount = 0;
    // Owned here until ApplyGlobals moves them out; what is not moved is freed by the destructor.
    std::vector<RValue> globals;
    std::vector<uint8_t> arrayFlags;
    // Rooms.
    int32_t instanceCounter = 0, tileCounter = 0;
    // Indexed by room, null where the room has no saved copy. The rooms are owned here until
    // ApplyRooms hands them over.
    std::vector<CRoom*> copies;
    // Where the virtual-key section starts.
    int32_t keysAt = 0;

    Loaded() = default;
    // A copy would share the room pointers, and both destructors would delete them.
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;
    // Cleans up after a refusal at any point of the read as well as after a finished load. Empty
    // room slots need no test, since deleting null does nothing.
    ~Loaded() {
        for (RValue& v : globals) v.Free();
        for (CRoom* c : copies) delete c;
    }
};

// Makes a copy of its own, so the caption no longer depends on the stream's text once later
// elements are read.
std::unique_ptr<std::string> TakeText(const char* text) {
    return text != nullptr ? std::make_unique<std::string>(text) : nullptr;
}

// Accepts the named negative requests and the index of an existing room. So -1 and -200 pass,
// while a number that is neither would later send Run_GotoRoom to a room that is not there.
bool RoomRequestValid(int32_t request) {
    return request == ROOM_REQUEST_NONE || request == ROOM_REQUEST_END_GAME || request == ROOM_REQUEST_RESTART ||
           request == ROOM_REQUEST_LOAD_GAME || request == ROOM_REQUEST_ABORT || Room_Exists(request);
}

// Reads the header into out; the reason for a refusal in *why.
bool ReadHeader(SaveStream& s, Loaded* out, std::string* why) {
    // Only a failure on this very first element is reported as an empty saved game; a later one is
    // a header cut short.
    const int32_t version = s.S32();
    if (s.Failed()) {
        *why = "the saved game is empty";
        return false;
    }
    if (version != SAVE_GAME_VERSION) {
        *why = "format version " + std::to_string(version) + " is not 851";
        return false;
    }
    // From here the reads follow SaveHeader element by element. The single Failed test after the
    // last one covers the whole run, so no value is judged before it.
    out->gameId = s.S32();
    out->room = s.S32();
    out->newRoom = s.S32();
    out->transitionKind = s.S32();
    out->score = s.S32();
    out->showScore = s.Bool();
    out->captionOverride = s.Bool();
    out->captionScore = TakeText(s.Text());
    out->lives = s.S32();
    out->showLives = s.Bool();
    out->captionLives = TakeText(s.Text());
    out->health = s.F64();
    out->showHealth = s.Bool();
    out->captionHealth = TakeText(s.Text());
    out->cursorSprite = s.S32();
    out->stepCounter = s.S32();
    out->drawEvents = s.Bool();
    if (s.Failed()) {
        *why = "the header is cut short";
        return false;
    }
    // Tested against the rooms of the running game. ReadRooms tests afterwards that the saved game
    // also holds a copy of this room.
    if (!Room_Exists(out->room)) {
        *why = "room " + std::to_string(out->room) + " does not exist";
        return false;
    }
    if (!RoomRequestValid(out->newRoom)) {
        *why = "the room request " + std::to_string(out->newRoom) + " names no room";
        return false;
    }
    return true;
}

// The section is a count and its values, then a count and its array flags. Values and plain
// elements come through two streams that share the buffer's position, so they may alternate but
// must stay in this order.
bool ReadGlobals(SaveStream& s, Loaded* out, std::string* why) {
    BufferValueStream values(s.Buffer());
    const int32_t n = s.S32();
    // Every value takes at least its four-byte kind word, every flag four.
    if (s.Failed() || n < 0 || n > s.Remaining() / 4) {
        *why = "the global variable count is damaged";
        return false;
    }
    out->globalCount = n;
    // The count has passed the size check by now, so a damaged one cannot ask for a huge
    // allocation. With 200 bytes left, for example, a count above 50 is already refused.
    out->globals.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        RValue v;
        if (!v.Deserialise(&values)) {
            *why = "global variable " + std::to_string(i) + " is damaged";
            return false;
        }
        // Moved, so that the record becomes the one owner and frees the value if a later section
        // is refused.
        out->globals.push_back(std::move(v));
    }
    const int32_t flags = s.S32();
    // Besides the bytes left, the flag count is held to the size limit of the table it will fill.
    if (s.Failed() || flags < 0 || flags > s.Remaining() / 4 || flags > kArrayFlagCount) {
        *why = "the array flag table is damaged";
        return false;
    }
    out->arrayFlags.resize(size_t(flags));
    for (int32_t i = 0; i < flags; ++i) out->arrayFlags[size_t(i)] = s.Bool() ? 1 : 0;
    if (s.Failed()) {
        *why = "the array flag table is cut short";
        return false;
    }
    return true;
}

// Runs after ReadHeader, whose room number it uses at the end. The saved game may have fewer slots
// than the running game has rooms, but not more.
bool ReadRooms(SaveStream& s, Loaded* out, std::string* why) {
    const int32_t n = s.S32();
    out->instanceCounter = s.S32();
    out->tileCounter = s.S32();
    if (s.Failed() || n < 0 || n > Room_Count() || n > s.Remaining() / 4) {
        *why = "the room slot count is damaged";
        return false;
    }
    // All slots start null, so the destructor can run over them whichever slot the read stops at.
    out->copies.assign(size_t(n), nullptr);
    for (int32_t i = 0; i < n; ++i) {
        const bool present = s.Bool();
        if (s.Failed()) {
            *why = "the room slots are cut short";
            return false;
        }
        if (!present) continue;
        auto* room = new CRoom();
        // Stored before it is read: if Deserialise fails, the half-filled room is already owned by
        // the record and goes with it.
        out->copies[size_t(i)] = room;
        // False keeps the loaded instances out of the object lists, the id map and the layers,
        // which still belong to the running game. ApplyRooms registers those of the current room
        // once the old ones are gone.
        if (!room->Deserialise(s.Buffer(), false)) {
            *why = "the saved copy of room " + std::to_string(i) + " is damaged";
            return false;
        }
    }
    // The slot count is tested first, as it guards the index into copies. A saved current room
    // without a copy would leave nothing to run.
    if (out->room >= n || out->copies[size_t(out->room)] == nullptr) {
        *why = "the current room " + std::to_string(out->room) + " has no saved copy";
        return false;
    }
    return true;
}

// Checks the marker, the count and the length of the section but keeps none of its records.
// IO_LoadVirtualKeys reads them from the buffer itself, starting again at keysAt.
bool CheckKeys(SaveStream& s, Loaded* out, std::string* why) {
    out->keysAt = s.Buffer()->seekPos;
    const int32_t marker = s.S32();
    const int32_t count = s.S32();
    if (s.Failed() || marker != SAVE_GAME_VERSION) {
        *why = "the virtual key section is damaged";
        return false;
    }
    // Multiplied in 64 bits: a count of 100000000 needs 4400000000 bytes, which an int32 cannot
    // hold. A count of 3 needs 132 bytes.
    if (count > 0 && int64_t{count} * kVirtualKeyBytes > s.Remaining()) {
        *why = "the virtual key section is cut short";
        return false;
    }
    return true;
}

// Has no way to fail, like the two apply functions after it: whatever can refuse a load must be
// tested in the read functions.
void ApplyHeader(Loaded& in) {
    // The saved game's id replaces the running game's (game_id reads it).
    g_Game.gameId = static_cast<uint32_t>(in.gameId);
    New_Room = in.newRoom;
    g_Run.transitionKind = in.transitionKind;
    g_Run.score = in.score;
    g_Run.showScore = in.showScore;
    Variable_SetCaptionOverride(in.captionOverride);
    SetCaption(&g_Run.captionScore, in.captionScore ? in.captionScore->c_str() : nullptr);
    g_Run.lives = in.lives;
    g_Run.showLives = in.showLives;
    SetCaption(&g_Run.captionLives, in.captionLives ? in.captionLives->c_str() : nullptr);
    g_Run.health = in.health;
    g_Run.showHealth = in.showHealth;
    SetCaption(&g_Run.captionHealth, in.captionHealth ? in.captionHealth->c_str() : nullptr);
    g_Run.cursorSprite = in.cursorSprite;
    g_Run.stepCounter = in.stepCounter;
    g_Run.drawEventEnabled = in.drawEvents;
}

void ApplyGlobals(Loaded& in) {
    // Without a global object the count is 0, and the loop below moves nothing.
    const int32_t running = g_pGlobal != nullptr ? g_pGlobal->slotCount : 0;
    // A different number of globals is reported, yet the load goes on with the slots that both
    // sides have.
    if (in.globalCount != running) Error_ReportNonFatal("Save game format has changed");
    // Stops at the smaller count. With 12 saved and 10 running, slots 0 to 9 are replaced and the
    // last two saved values are freed with the record. With 8 saved, slots 8 and 9 keep their
    // running values.
    for (int32_t i = 0; i < in.globalCount && i < running; ++i) {
        g_pGlobal->slots[i] = std::move(in.globals[size_t(i)]);
    }
    Variable_ResizeArrayFlags(0);
    Variable_ResizeArrayFlags(static_cast<int32_t>(in.arrayFlags.size()));
    for (size_t i = 0; i < in.arrayFlags.size(); ++i)
        Variable_SetArrayFlag(static_cast<int32_t>(i), in.arrayFlags[i] != 0);
}

// The room's layer list stays as it is: a load does not rebuild it (the
// saved copies carry no definition layers). The old instances leave their
// layers as they are deleted, and the loaded current room's instances join
// them, an instance without a layer id the first layer.
void ApplyRooms(Loaded& in) {
    // Empties both instance lists of the room being left, active and deactivated, while it is
    // still the current one.
    if (CRoom* current = Room_Current(); current != nullptr) {
        current->DeleteAllInstances();
        current->DeleteAllDeactivated();
    }
    // The old copies go first: their instances (a kept room's deactivated
    // ones among them) leave the id map as they are deleted, so what the map
    // still holds afterwards belongs to no room.
    Room_ReplaceRunningCopies(std::move(in.copies), in.room);
    // The rooms now belong to the running-copy table. A moved-from vector is not guaranteed to be
    // empty, and any pointer left in it would be deleted by the destructor of Loaded.
    in.copies.clear();
    Instance_DeleteAll();
    Object_ClearInstanceLists();
    // The loaded instances keep their saved ids, so the counters must go back to their saved
    // values along with them for new ids to follow on.
    Room_SetInstanceIdCounter(in.instanceCounter);
    Room_SetTileIdCounter(in.tileCounter);
    CRoom* current = Room_Current();
    if (current == nullptr) return;
    // The current copy's instances join their objects and the id map; the
    // kept copies' stay outside until their room is entered.
    InstanceObjectModel* model = Instance_ObjectModel();
    // ReadRooms left these instances unregistered, so this loop does what Deserialise would have
    // done with registerInstances set. Without it they would be missing from their objects' lists
    // and from lookups by id.
    for (CInstance* p = current->m_active.first; p != nullptr; p = p->next) {
        if (model != nullptr && p->object != nullptr && !p->deactivated) model->AddInstance(p->object, p);
        if (p->id >= 0 && !Instance_InIdMap(p)) Instance_EnterIdMap(p);
        Layer_AttachInstance(p);
    }
    // Deactivated instances can still be found by id and have a layer, but they stay out of their
    // objects' lists.
    for (CInstance* p = current->m_deactivated.first; p != nullptr; p = p->next) {
        if (p->id >= 0 && !Instance_InIdMap(p)) Instance_EnterIdMap(p);
        Layer_AttachInstance(p);
    }
    // Comes last because the views it works from are those of the room just loaded.
    GR_SetScreenSizeFromViews();
}

}  // namespace

// ------------------------------------------------------------ room record

void CRoom::Serialise(IBuffer* buffer) {
    // This stream and the one that each instance makes for itself write to the same buffer, one
    // after the other, which is what lets the records nest.
    SaveStream s(buffer);
    s.Text(m_pCaption);
    s.S32(m_width);
    s.S32(m_height);
    s.S32(m_speed);
    s.Bool(m_persistent);
    s.U32(static_cast<uint32_t>(m_colour));
    s.Bool(m_showColour);
    s.Text(m_pCreationCodeName);
    // No count is written for backgrounds or views. Both sides walk the room's own arrays, so a
    // change in their length changes the format.
    for (const RoomBackground& b : m_backgrounds) {
        s.Bool(b.visible);
        s.Bool(b.foreground);
        s.S32(b.index);
        s.F32(b.x);
        s.F32(b.y);
        s.Bool(b.htiled);
        s.Bool(b.vtiled);
        s.F32(b.hspeed);
        s.F32(b.vspeed);
        s.F32(b.xscale);
        s.F32(b.yscale);
        s.S32(b.blend);
        s.F32(b.alpha);
    }
    s.Bool(m_viewsEnabled);
    for (const RoomView& v : m_views) {
        s.Bool(v.visible);
        // The view rectangle is held as floats but saved as whole numbers, cut toward zero: 10.75
        // is saved as 10 and -3.5 as -3. A loaded view therefore starts on whole coordinates.
        s.S32(static_cast<int32_t>(std::trunc(v.xview)));
        s.S32(static_cast<int32_t>(std::trunc(v.yview)));
        s.S32(static_cast<int32_t>(std::trunc(v.wview)));
        s.S32(static_cast<int32_t>(std::trunc(v.hview)));
        s.S32(v.xport);
        s.S32(v.yport);
        s.S32(v.wport);
        s.S32(v.hport);
        s.F32(v.angle);
        s.S32(v.hborder);
        s.S32(v.vborder);
        s.S32(v.hspeed);
        s.S32(v.vspeed);
        s.S32(v.object);
        s.S32(v.surfaceId);
    }
    s.S32(static_cast<int32_t>(m_tiles.size()));
    for (const RoomTile& t : m_tiles) {
        s.F32(t.x);
        s.F32(t.y);
        s.S32(t.background);
        s.S32(t.left);
        s.S32(t.top);
        s.S32(t.width);
        s.S32(t.height);
        s.F32(t.depth);
        s.S32(t.id);
        s.F32(t.xscale);
        s.F32(t.yscale);
        s.S32(t.blend);
        s.F32(t.alpha);
        s.Bool(t.visible);
    }
    // The reader takes exactly this many records, so count must agree with the nodes linked from
    // first; otherwise everything after the list is read out of place.
    s.S32(m_active.count);
    for (CInstance* p = m_active.first; p != nullptr; p = p->next) p->Serialise(buffer);
    s.S32(m_deactivated.count);
    for (CInstance* p = m_deactivated.first; p != nullptr; p = p->next) p->Serialise(buffer);
}

// Meant for a newly made room: the tiles are cleared first, but the instance lists are added to as
// they stand. After false the room is partly filled and good for nothing but deletion, as
// ReadRooms does through its record.
bool CRoom::Deserialise(IBuffer* buffer, bool registerInstances) {
    SaveStream s(buffer);
    // The room owns its texts, so the old one is freed and the new one duplicated; a null text
    // gives a null member.
    auto ownText = [](char** slot, const char* text) {
        MEM_FREE(*slot);
        *slot = text != nullptr ? ZZStrDup(text) : nullptr;
    };
    ownText(&m_pCaption, s.Text());
    m_width = s.S32();
    m_height = s.S32();
    m_speed = s.S32();
    m_persistent = s.Bool();
    m_colour = static_cast<int32_t>(s.U32());
    m_showColour = s.Bool();
    ownText(&m_pCreationCodeName, s.Text());
    for (RoomBackground& b : m_backgrounds) {
        b.visible = s.Bool();
        b.foreground = s.Bool();
        b.index = s.S32();
        b.x = s.F32();
        b.y = s.F32();
        b.htiled = s.Bool();
        b.vtiled = s.Bool();
        b.hspeed = s.F32();
        b.vspeed = s.F32();
        b.xscale = s.F32();
        b.yscale = s.F32();
        b.blend = s.S32();
        b.alpha = s.F32();
    }
    m_viewsEnabled = s.Bool();
    for (RoomView& v : m_views) {
        v.visible = s.Bool();
        v.xview = static_cast<float>(s.S32());
        v.yview = static_cast<float>(s.S32());
        v.wview = static_cast<float>(s.S32());
        v.hview = static_cast<float>(s.S32());
        v.xport = s.S32();
        v.yport = s.S32();
        v.wport = s.S32();
        v.hport = s.S32();
        v.angle = s.F32();
        v.hborder = s.S32();
        v.vborder = s.S32();
        v.hspeed = s.S32();
        v.vspeed = s.S32();
        v.object = s.S32();
        v.surfaceId = s.S32();
    }
    const int32_t tiles = s.S32();
    // With 1000 bytes left at most 17 tiles of 56 bytes fit, so a count of 18 is refused before
    // memory is reserved for it.
    if (s.Failed() || tiles < 0 || tiles > s.Remaining() / kTileBytes) return false;
    m_tiles.clear();
    m_tiles.reserve(size_t(tiles));
    for (int32_t i = 0; i < tiles; ++i) {
        RoomTile t;
        t.x = s.F32();
        t.y = s.F32();
        t.background = s.S32();
        t.left = s.S32();
        t.top = s.S32();
        t.width = s.S32();
        t.height = s.S32();
        t.depth = s.F32();
        t.id = s.S32();
        t.xscale = s.F32();
        t.yscale = s.F32();
        t.blend = s.S32();
        t.alpha = s.F32();
        t.visible = s.Bool();
        // The saved id stands; the id counter is restored by the caller.
        m_tiles.push_back(t);
    }
    // Index of the last tile, -1 when there are none.
    m_lastTile = tiles - 1;
    if (s.Failed()) return false;
    InstanceObjectModel* model = Instance_ObjectModel();
    // The instance lists, active (inserted by depth) then deactivated.
    for (int32_t list = 0; list < 2; ++list) {
        const int32_t count = s.S32();
        // An instance takes 252 bytes or more, so 1000 bytes left allow a count of 3 at most. The
        // variables behind the fixed elements only make a record longer.
        if (s.Failed() || count < 0 || count > s.Remaining() / kMinInstanceBytes) return false;
        for (int32_t i = 0; i < count; ++i) {
            // The id of 0 and the object of -1 are placeholders which the saved record replaces.
            auto* p = new CInstance(0.0f, 0.0f, 0, -1, false);
            const bool ok = p->Deserialise(buffer, registerInstances);
            // An instance of no object could never run: the object must exist.
            if (!ok || model == nullptr || p->object == nullptr) {
                // It is in neither list of the room yet, so nobody else would delete it. Those
                // read before it are already linked and stay with the room.
                delete p;
                return false;
            }
            if (list == 0) {
                // The depth used here is the saved one, since CInstance::Deserialise sets
                // sortDepth from it before returning.
                m_active.InsertByDepth(p);
            } else {
                // Appending keeps the deactivated instances in the order in which they were saved.
                m_deactivated.AppendTail(p);
            }
            if (registerInstances) {
                Instance_EnterIdMap(p);
                Layer_AttachInstance(p);
            }
        }
    }
    return true;
}

// --------------------------------------------------------------- saving

bool Game_SaveSections(IBuffer* buffer) {
    // Tested before the first element is written, so a refused save leaves the buffer as it was.
    if (AnyPhysicsRoom()) {
        Error_ReportNonFatal(kPhysicsRefused);
        return false;
    }
    // Nothing here seeks, so the saved game begins at the position the buffer has on entry.
    // Game_LoadSections likewise reads from the current position.
    SaveStream s(buffer);
    SaveHeader(s);
    BufferValueStream values(buffer);
    Variable_SaveGlobals(&values);
    SaveRooms(s);
    KeyStream keys(&s);
    IO_SaveVirtualKeys(&keys);
    return true;
}

bool Game_Save(const char* name) {
    // Testing here as well means that a refusal is reported once and no buffer is made for it.
    if (AnyPhysicsRoom()) {
        Error_ReportNonFatal(kPhysicsRefused);
        return false;
    }
    IBuffer buffer(131072, buffer_grow, 1);
    if (!Game_SaveSections(&buffer)) return false;
    // The buffer is new and written from its start, so seekPos is the length of the saved game;
    // the allocated size may be larger.
    if (!LoadSave_WriteFile(name, buffer.GetData(), buffer.seekPos)) {
        g_pDebugConsole->Output("WARNING: Game save failed, %s could not be written\n", name != nullptr ? name : "");
        return false;
    }
    return true;
}

// False covers both a missing buffer and a refusal because of physics; the second is also reported
// as an error.
bool Game_SaveBuffer(int32_t index) {
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return false;
    return Game_SaveSections(buffer);
}

// --------------------------------------------------------------- loading

bool Game_LoadSections(IBuffer* buffer) {
    Loaded in;
    std::string why;
    SaveStream s(buffer);
    // Each section begins where the one before it ended, so the chain must stop at the first
    // refusal. That is also why the reason describes the section that really failed.
    bool ok =
        ReadHeader(s, &in, &why) && ReadGlobals(s, &in, &why) && ReadRooms(s, &in, &why) && CheckKeys(s, &in, &why);
    if (!ok) {
        g_pDebugConsole->Output("WARNING: Game load failed, %s; nothing was loaded\n", why.c_str());
        return false;
    }
    ApplyHeader(in);
    ApplyGlobals(in);
    ApplyRooms(in);
    // CheckKeys has moved past the marker and the count, and IO_LoadVirtualKeys expects to read
    // the section from its marker.
    buffer->seekPos = in.keysAt;
    SaveStream keyStream(buffer);
    KeyStream keys(&keyStream);
    IO_LoadVirtualKeys(&keys);
    return true;
}

// Deletes the buffer only when Game_Load made it; one queued by Game_LoadBuffer belongs to the
// game and is merely forgotten. With nothing queued the call just resets an empty slot.
void Game_ClearQueuedLoad() {
    // Only the very buffer queued: its index may name another one by now.
    if (g_queue.pending && g_queue.fromFile && Buffer_Get(g_queue.index) != nullptr &&
        Buffer_Identity(g_queue.index).serial == g_queue.serial) {
        Buffer_Delete(g_queue.index);
    }
    g_queue = LoadQueue{};
}

// The file is read at once, but its contents are checked and applied by the next step. Writing to
// the file in between no longer affects this load.
void Game_Load(const char* name) {
    if (name == nullptr) {
        g_pDebugConsole->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    // A waiting file load keeps its place, while a waiting buffer load is replaced further down.
    if (g_queue.pending && g_queue.fromFile) {
        g_pDebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return;
    }
    char path[4096] = "";
    // A file in the save area hides one of the same name in the bundle. If neither exists, path
    // stays empty and no read is tried.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_SavePath(path, sizeof path, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_BundlePath(path, sizeof path, name);
    }
    int32_t length = 0;
    uint8_t* bytes = path[0] != '\0' ? LoadSave_ReadFile(path, &length) : nullptr;
    if (bytes == nullptr) {
        g_pDebugConsole->Output("WARNING: Game load failed, %s not found\n", path);
        return;
    }
    const int32_t index = Buffer_CreateFromMemory(bytes, length, true);
    // Any file load would have returned above, so this can only drop a waiting buffer load. It
    // comes after the read, so a missing file leaves that load in place.
    Game_ClearQueuedLoad();
    g_queue.pending = true;
    g_queue.fromFile = true;
    g_queue.index = index;
    g_queue.serial = Buffer_Identity(index).serial;
}

// True means that the load is queued, not that the buffer holds a valid saved game. The bytes are
// read when the load applies, so changes made to the buffer before then count. A second call
// replaces the first.
bool Game_LoadBuffer(int32_t index) {
    if (g_queue.pending && g_queue.fromFile) {
        g_pDebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Get(index) == nullptr) {
        g_pDebugConsole->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    g_queue.pending = true;
    g_queue.fromFile = false;
    g_queue.index = index;
    g_queue.serial = Buffer_Identity(index).serial;
    return true;
}

// DoAStep calls this ahead of its event passes, so ApplyRooms does not delete instances that a
// pass is still walking.
bool Game_ApplyQueuedLoad() {
    if (!g_queue.pending) return false;
    const LoadQueue q = g_queue;
    // Emptied before the load runs, so a load that fails is not tried again on the next step.
    g_queue = LoadQueue{};
    IBuffer* buffer = Buffer_Get(q.index);
    // If buffer 5 was queued, deleted and its index given to another buffer, Buffer_Get succeeds
    // but the serial differs, and the load is dropped.
    if (buffer == nullptr || Buffer_Identity(q.index).serial != q.serial) {
        g_pDebugConsole->Output("WARNING: Game load failed, buffer %d no longer exists\n", q.index);
        return false;
    }
    const bool ok = Game_LoadSections(buffer);
    // The buffer of a file load has served its purpose whether or not the load succeeded; a buffer
    // of the game's own is left to the game.
    if (q.fromFile) Buffer_Delete(q.index);
    return ok;
}

// ------------------------------------------------------------- built-ins

namespace {
// The outcome of the save does not reach the calling script; a failure shows only in the reported
// error or the console.
void F_GameSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = KIND_UNDEFINED;
    Game_Save(ZZGetString(args, 0));
}
void F_GameLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = KIND_UNDEFINED;
    Game_Load(ZZGetString(args, 0));
}
void F_GameSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = KIND_BOOL;
    result.val = Game_SaveBuffer(ZZGetInt32(args, 0)) ? 1.0 : 0.0;
}
// Gives 1 when the load was queued. A saved game that is refused later, when it applies, is
// reported on the console alone.
void F_GameLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) {
    result.kind = KIND_BOOL;
    result.val = Game_LoadBuffer(ZZGetInt32(args, 0)) ? 1.0 : 0.0;
}
}  // namespace

void Function_SaveGame_Register() {
    // A load queued by an earlier run in this process never reaches this one.
    Game_ClearQueuedLoad();
    Code_Function_Replace("game_load", F_GameLoad);
    Code_Function_Replace("game_save", F_GameSave);
    Code_Function_Replace("game_save_buffer", F_GameSaveBuffer);
    Code_Function_Replace("game_load_buffer", F_GameLoadBuffer);
}
