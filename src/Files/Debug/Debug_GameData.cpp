// The game-structure reply (command 2): every code object with its byte
// code, the object definitions with their events, the scripts, the names of
// the built-ins and the user variables, the string table, the rooms' and
// instances' creation code and the timelines, in that fixed order (the
// reply has no section directory). Byte code goes out as the handles of
// Debug_BodyHandle: a breakpoint is a handle plus an instruction's offset.
//
// Slots that hold nothing: a script sends code index -1 and "<null>"; a
// room or timeline "<null>" with no instances or moments. A code object
// without byte code (every compiled one) sends an empty block and handle 0.
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_Load.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {

// Each of these words opens its section of the reply, so a reader can check that it is still in
// step after the variable-length entries before it.
constexpr uint32_t kTagVersion = 0x5645525F;  // VER_
constexpr uint32_t kTagCode = 0x434F4445;     // CODE
constexpr uint32_t kTagObjects = 0x4F424A5F;  // OBJ_
constexpr uint32_t kTagScripts = 0x53435254;  // SCRT
constexpr uint32_t kTagNames = 0x46554E43;    // FUNC
constexpr uint32_t kTagRooms = 0x43434F44;    // CCOD
constexpr uint32_t kTagTimelines = 0x544D4C4E;  // TMLN
constexpr uint32_t kVersion = 4;
// Only the first 11 event rows of an object go out. No count of rows is written, so the reader has
// to use the same number, and a change here changes the layout.
constexpr int32_t kSentEventTypes = 11;
// The string table is walked to its first missing entry, never further.
constexpr int32_t kMaxStrings = 1 << 24;

// A count written as 0 and patched once the entries are out.
class PatchedCount {
  public:
    // The position is taken before the placeholder goes in, because the write moves it on by four
    // bytes.
    explicit PatchedCount(IBuffer* b) : buffer_(b), at_(b->seekPos) { Debug_WriteU32(b, 0); }
    // Goes back to the placeholder, overwrites it and returns to the end, so that the next section
    // is appended and not written over the entries. For the CODE section the header takes bytes 0
    // to 23 and the tag 24 to 27, so at_ is 28 and the entries start at 32. Without this call the
    // count stays 0.
    void Finish(uint32_t n) {
        const int32_t end = buffer_->seekPos;
        buffer_->Seek(buffer_seek_start, at_);
        Debug_WriteU32(buffer_, n);
        buffer_->Seek(buffer_seek_start, end);
    }

  private:
    IBuffer* buffer_;
    int32_t at_;
};

// A result of 0 means there is no byte code to set a breakpoint in. Debug_BodyHandle gives the
// same 0 for a null data pointer, so that case needs no test here.
uint64_t HandleOf(const CCode* code) {
    if (code == nullptr || code->byteCode == nullptr) return 0;
    return Debug_BodyHandle(code->byteCode->data);
}

const char* NameOf(const CCode* code) { return code != nullptr ? code->name : nullptr; }

// The code objects form a linked list whose length is known only after the walk, hence the patched
// count. Each entry is index, name and byte-code block.
void WriteCode(IBuffer* b) {
    Debug_WriteU32(b, kTagCode);
    PatchedCount count(b);
    uint32_t n = 0;
    for (const CCode* c = g_pFirstCode; c != nullptr; c = c->next, ++n) {
        Debug_WriteU32(b, static_cast<uint32_t>(c->index));
        Debug_WriteString(b, c->name);
        const VMBuffer* body = c->byteCode;
        if (body != nullptr && body->data != nullptr && body->length > 0) {
            Debug_WriteBlock(b, body->data, static_cast<uint32_t>(body->length));
        } else {
            Debug_WriteBlock(b, nullptr, 0);
        }
    }
    count.Finish(n);
}

void WriteEvent(IBuffer* b, const CEvent* e) {
    const CCode* code = e->m_pCode;
    Debug_WriteU32(b, static_cast<uint32_t>(e->m_codeIndex));
    Debug_WriteU64(b, HandleOf(code));
    // An event without a code object takes its name from its entry, if it has one. Otherwise the
    // name is null.
    const char* name = code != nullptr ? code->name : e->m_pEntry != nullptr ? e->m_pEntry->name : nullptr;
    Debug_WriteString(b, name);
}

// Empty object slots are skipped, so an object's place in the reply does not give its index. The
// index is therefore sent with it, and the count is patched to the objects really written.
void WriteObjects(IBuffer* b) {
    Debug_WriteU32(b, kTagObjects);
    PatchedCount count(b);
    uint32_t n = 0;
    const int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i) {
        const CObject* o = Object_Get(i);
        if (o == nullptr) continue;
        ++n;
        Debug_WriteU32(b, static_cast<uint32_t>(o->m_index));
        // Only the low three flag bits go out: flags of 0x2D are sent as 5.
        Debug_WriteU32(b, o->m_flags & 7u);
        Debug_WriteU32(b, static_cast<uint32_t>(o->m_spriteIndex));
        Debug_WriteU32(b, static_cast<uint32_t>(o->m_maskIndex));
        Debug_WriteU32(b, static_cast<uint32_t>(o->m_depth));
        Debug_WriteU32(b, static_cast<uint32_t>(o->m_parentIndex));
        Debug_WriteString(b, o->m_pName);
        for (int32_t type = 0; type < kSentEventTypes; ++type) {
            const CObjectEventRow& row = o->m_events[type];
            uint32_t e = 0;
            // The number of filled slots has to precede them, so the row is walked twice, and both
            // walks must use the same null test. A row of five slots with events in 0 and 3 sends
            // 2, then 0 and its event, then 3 and its event.
            for (int32_t s = 0; s < row.count; ++s) e += row.entries[s] != nullptr ? 1 : 0;
            Debug_WriteU32(b, e);
            for (int32_t s = 0; s < row.count; ++s) {
                if (row.entries[s] == nullptr) continue;
                Debug_WriteU32(b, static_cast<uint32_t>(s));
                WriteEvent(b, row.entries[s]);
            }
        }
    }
    count.Finish(n);
}

// Unlike the objects, empty script slots are sent too, so an entry's position is the script's
// index.
void WriteScripts(IBuffer* b) {
    Debug_WriteU32(b, kTagScripts);
    PatchedCount count(b);
    const int32_t scripts = Script_Count();
    for (int32_t i = 0; i < scripts; ++i) {
        const CScript* s = Script_Get(i);
        const int32_t codeIndex = s != nullptr ? s->m_codeIndex : -1;
        Debug_WriteU32(b, static_cast<uint32_t>(codeIndex));
        // The handle is present only when the code index is 0 or more, so a reader must look at
        // the index before it knows the entry's length. A null script has index -1 and is not
        // dereferenced here.
        if (codeIndex >= 0) Debug_WriteU64(b, HandleOf(s->GetCode()));
        Debug_WriteString(b, s != nullptr ? s->m_pName : nullptr);
    }
    count.Finish(static_cast<uint32_t>(scripts < 0 ? 0 : scripts));
}

// The user variables of one table: {s32 base + index, name} for every index
// below count that has a name.
void WriteVariableNames(IBuffer* b, int32_t scope, int32_t count, int32_t base) {
    PatchedCount patched(b);
    uint32_t n = 0;
    // Slot -1 yields the text the lookup gives for a variable it does not know. Names equal to it
    // are left out below. It is fetched once, on the first call, and the pointer is kept.
    static const char* const kUnknown = Code_Variable_Name(nullptr, VARSCOPE_GLOBAL, -1);
    for (int32_t i = 0; i < count; ++i) {
        const char* name = Code_Variable_Name(nullptr, scope, VARIABLE_USER_BASE + i);
        if (name == nullptr || std::strcmp(name, kUnknown) == 0) continue;
        // The lookup above uses VARIABLE_USER_BASE + i in both scopes, but the number sent depends
        // on base: the variable at i = 3 goes out as 3 for globals and as VARIABLE_USER_BASE + 3
        // for instances.
        Debug_WriteS32(b, base + i);
        Debug_WriteString(b, name);
        ++n;
    }
    patched.Finish(n);
}

// Writes the built-in functions, built-in variables, globals, instance variables, locals and
// strings one after another. Only the order tells them apart. The built-ins send no index, so
// their position is their number.
void WriteNames(IBuffer* b) {
    Debug_WriteU32(b, kTagNames);
    Debug_WriteU32(b, static_cast<uint32_t>(g_BuiltinFunctionCount));
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) {
        const char* name = nullptr;
        Code_Function_Get(i, &name, nullptr, nullptr, nullptr);
        Debug_WriteString(b, name);
    }
    const int32_t builtins = g_BuiltinVariableCount < 0 ? 0 : g_BuiltinVariableCount;
    Debug_WriteU32(b, static_cast<uint32_t>(builtins));
    for (int32_t i = 0; i < builtins; ++i) Debug_WriteString(b, Variable_BuiltIn_Name(i));
    const VMVariableCounts& counts = VM_VariableCounts();
    // Until the variable counts have been read, both user tables are sent empty.
    WriteVariableNames(b, VARSCOPE_GLOBAL, counts.read ? counts.globals : 0, 0);
    WriteVariableNames(b, VARSCOPE_INSTANCE, counts.read ? counts.instances : 0, VARIABLE_USER_BASE);
    // Local names belong to each script; the reply's table of them is empty.
    Debug_WriteU32(b, 0);
    Debug_WriteU64(b, 0);
    PatchedCount strings(b);
    uint32_t s = 0;
    // s is both the index and the count: with texts at 0, 1 and 2 and none at 3, the loop ends
    // with s at 3. The limit is tested first, so no index at or beyond it is looked up.
    for (const char* text; s < static_cast<uint32_t>(kMaxStrings) &&
                           (text = VM_StringText(static_cast<int32_t>(s))) != nullptr;
         ++s)
        Debug_WriteString(b, text);
    strings.Finish(s);
}

// Every room slot is sent, empty ones included, so the position is the room's index.
void WriteRooms(IBuffer* b) {
    Debug_WriteU32(b, kTagRooms);
    const int32_t rooms = Room_Count() < 0 ? 0 : Room_Count();
    Debug_WriteU32(b, static_cast<uint32_t>(rooms));
    for (int32_t r = 0; r < rooms; ++r) {
        const CRoom* room = Room_Get(r);
        Debug_WriteString(b, room != nullptr ? room->m_pName : nullptr);
        const CCode* creation = room != nullptr ? room->m_creationCode.get() : nullptr;
        if (creation != nullptr) {
            Debug_WriteU32(b, static_cast<uint32_t>(creation->index));
            Debug_WriteU64(b, HandleOf(creation));
        } else {
            // This index stands for no creation code, and no handle follows it, whereas a real
            // index is followed by one.
            Debug_WriteU32(b, 0xFFFFFFFFu);
        }
        PatchedCount instances(b);
        uint32_t k = 0;
        if (room != nullptr) {
            for (const RoomInstanceDef& def : room->m_definitionInstances) {
                // A definition with a negative id, or whose code is absent or has index -1, is
                // left out, so the count is patched to those written. The id is sent along to tie
                // the code to its instance.
                const CCode* code = def.id >= 0 ? Code_Get(def.code) : nullptr;
                if (code == nullptr || code->index == -1) continue;
                Debug_WriteU32(b, static_cast<uint32_t>(code->index));
                Debug_WriteU64(b, HandleOf(code));
                Debug_WriteString(b, NameOf(code));
                Debug_WriteU32(b, static_cast<uint32_t>(def.id));
                ++k;
            }
        }
        instances.Finish(k);
    }
}

void WriteTimelines(IBuffer* b) {
    Debug_WriteU32(b, kTagTimelines);
    const int32_t timelines = TimeLine_Count() < 0 ? 0 : TimeLine_Count();
    Debug_WriteU32(b, static_cast<uint32_t>(timelines));
    for (int32_t t = 0; t < timelines; ++t) {
        const CTimeLine* line = TimeLine_Get(t);
        Debug_WriteString(b, line != nullptr ? TimeLine_GetName(t) : nullptr);
        const int32_t moments = line != nullptr ? line->GetMomentCount() : 0;
        Debug_WriteU32(b, static_cast<uint32_t>(moments));
        for (int32_t m = 0; m < moments; ++m) {
            Debug_WriteU32(b, static_cast<uint32_t>(line->GetMomentTime(m)));
            const MomentEntry entry = line->GetMomentEntry(m);
            int32_t codeIndex = -1;
            const CCode* code = nullptr;
            // A moment entry is either a script reference or, when it is not one and not 0, the
            // address of a CEvent. The script test must come first, since the cast below is valid
            // only for the second kind.
            if (MomentIsScript(entry)) {
                if (const CScript* s = Script_Get(MomentScript(entry))) {
                    codeIndex = s->m_codeIndex;
                    code = s->GetCode();
                }
            } else if (entry != 0) {
                const auto* e = reinterpret_cast<const CEvent*>(entry);
                codeIndex = e->m_codeIndex;
                code = e->m_pCode;
            }
            // Here the handle follows even an index of -1, unlike in the script section, so every
            // moment has the same size.
            Debug_WriteU32(b, static_cast<uint32_t>(codeIndex));
            Debug_WriteU64(b, HandleOf(code));
        }
    }
}

}  // namespace

// Starts at the front of the buffer, so whatever an earlier reply left there is overwritten. The
// total length, header included, is known only at the end and is patched into the second word, at
// byte 4.
void Debug_WriteGameStructure(IBuffer* b) {
    b->Seek(buffer_seek_start, 0);
    Debug_WriteU32(b, DEBUG_MAGIC);
    Debug_WriteU32(b, 0);
    Debug_WriteU32(b, 2);
    Debug_WriteU32(b, kTagVersion);
    Debug_WriteU32(b, kVersion);
    Debug_WriteU32(b, 0);  // the operating-system type of this platform
    WriteCode(b);
    WriteObjects(b);
    WriteScripts(b);
    WriteNames(b);
    WriteRooms(b);
    WriteTimelines(b);
    const int32_t len = b->seekPos;
    b->Seek(buffer_seek_start, 4);
    Debug_WriteU32(b, static_cast<uint32_t>(len));
    // The position must end up behind the last byte, because Debug_SendGameStructure takes it as
    // the number of bytes to send.
    b->Seek(buffer_seek_start, len);
}

void Debug_SendGameStructure(zzSocket* connection, IBuffer* reply) {
    Debug_WriteGameStructure(reply);
    g_pDebugConsole->Output("Debug_SendGameStructure: packet size %d\n", reply->seekPos);
    Debug_SendBytes(connection, reply->GetData(), reply->seekPos);
}
