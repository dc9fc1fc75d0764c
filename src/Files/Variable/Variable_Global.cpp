/*
 * Supplies the getters and setters of the engine-wide built-in variables and registers them as one
 * ordered table. Getters fill an RValue from module state, the current room, input and graphics
 * calls or a pointer in g_sources; setters for numbers convert the value first and store only when
 * that succeeds. The pointers in g_sources are tested before use, so a missing source reads as a
 * default and drops writes. Variable_Global_Register has to run before these variables can be
 * found, and it also resets the module's own state. The working directory is filled in by a
 * separate call that takes effect once per registration.
 */
#include "Files/Variable/Variable_Global.h"

#include <sys/utsname.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace {

// A copy of the struct given at registration. The pointers in it are followed at each read or
// write, so what they point to must outlive the registered variables.
GlobalVariableSources g_sources;
bool g_captionOverride = false;
bool g_actionRelative = false;
// Set by the first Variable_InitWorkingDirectory, even when that call finds no folder, and cleared
// only by a new registration.
bool g_workingDirectoryKnown = false;
std::string g_workingDirectory;
// Filled at registration, so reading os_version does not query the system again.
int32_t g_osVersion = -1;

constexpr int32_t kArgumentSlots = 16;
constexpr int32_t kNoSurface = -17899859;  // 0xFEEEDEAD as a signed word
constexpr int32_t kNoInstance = -4;
constexpr int32_t kNoBackBufferWidth = 640;
constexpr int32_t kNoBackBufferHeight = 480;

// ------------------------------------------------------------ conversions

// Names the variable being written as the current built-in while a
// conversion runs, so a type error names the variable.
class NamedConversion {
  public:
    // Takes a copy of the current name as well as the pointer. saved_ may be the very record that
    // ZZSetCurrentFunctionName overwrites, and then the pointer alone could not bring the old name
    // back.
    explicit NamedConversion(const char* name) : saved_(g_pCurrentFunction) {
        if (saved_ != nullptr) {
            // Bounded to leave room for the terminator, so a name filling the whole field is still
            // copied as a valid text.
            const size_t n = strnlen(saved_->name, sizeof savedName_ - 1);
            std::memcpy(savedName_, saved_->name, n);
            savedName_[n] = '\0';
        }
        ZZSetCurrentFunctionName(name);
    }
    ~NamedConversion() {
        // The named stand-in record is shared: give it back its old name.
        if (saved_ != nullptr) ZZSetCurrentFunctionName(savedName_);
        // Done after the renaming, because the pointer must end up on the record that was current
        // at construction, whatever the renaming call selected.
        g_pCurrentFunction = saved_;
    }
    // A copy would restore the name and pointer a second time, possibly while another conversion
    // is being named.
    NamedConversion(const NamedConversion&) = delete;
    NamedConversion& operator=(const NamedConversion&) = delete;

  private:
    const BuiltinFunction* saved_;
    char savedName_[BuiltinFunction::kNameSize] = {};
};

// The assigned value as a number, through the real-argument coercion. A kind
// it refuses is its fatal error, named after the variable; when the error
// returns (a muted report, a game to return to) the result is false and the
// setter changes nothing, as the per-instance setters do.
bool Number(const RValue* value, const char* name, double* out) {
    switch (value->Kind()) {
        case KIND_REAL:
        case KIND_BOOL:
        case KIND_INT32:
        case KIND_INT64:
        case KIND_STRING:
        case KIND_OBJECT:
            *out = ZZGetReal(value, 0);
            return true;
        // The refused kind is still passed to ZZGetReal, purely for the error it raises. naming
        // lives until the end of this block, so the variable's name is in place during the report
        // and undone afterwards.
        default: {
            const NamedConversion naming(name);
            ZZGetReal(value, 0);
            return false;
        }
    }
}

// Nearest integer, halves to even; not finite: 0; beyond 32 bits: INT32_MIN,
// as the processor's conversion gives.
int32_t RoundHalfEven(double d) {
    // Infinities and NaN leave here, so the range test below deals only with finite numbers.
    if (!std::isfinite(d)) return 0;
    const double r = std::nearbyint(d);
    // Must come before the cast, since converting an out-of-range double to int32_t is undefined
    // in C++. For example 2.5 gives 2, 3.5 gives 4 and 3000000000 gives INT32_MIN.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

bool Rounded(const RValue* value, const char* name, int32_t* out) {
    double d = 0.0;
    if (!Number(value, name, &d)) return false;
    *out = RoundHalfEven(d);
    return true;
}

// The value is rounded before the comparison, so 0.5 becomes 0 and reads as off, while 0.6 becomes
// 1 and reads as on. Negative numbers are off.
bool AboveHalf(const RValue* value, const char* name, bool* out) {
    int32_t r = 0;
    if (!Rounded(value, name, &r)) return false;
    *out = r > 0.5;
    return true;
}

// Does not free what out held, so it is meant for results that are empty on entry.
void SetReal(RValue* out, double d) {
    out->val = d;
    out->flags = 0;
    out->kind = KIND_REAL;
}

void SetBool(RValue* out, bool b) { SetReal(out, b ? 1.0 : 0.0); }

// Text getters release what the result held before, as string results do.
void SetText(RValue* out, const char* text) { ZZSetString(out, text != nullptr ? text : ""); }

// A string value sharing record; the empty text for none.
void SetRecord(RValue* out, RefCountedString* record) {
    if (record == nullptr || record->text == nullptr) {
        SetText(out, "");
        return;
    }
    // The reference is taken before out is freed: if out already shares this record, freeing first
    // could drop the last reference and destroy it.
    record->IncRef();
    out->Free();
    out->pString = record;
    out->flags = 0;
    out->kind = KIND_STRING;
}

// A string value's record gains a reference; any other value becomes a new
// record holding its text form.
RefCountedString* RecordOf(const RValue* value) {
    // Either way the caller receives one reference of its own and must store or release it.
    if (value->Kind() == KIND_STRING && value->pString != nullptr) {
        value->pString->IncRef();
        return value->pString;
    }
    int capacity = 64;
    char* buffer = static_cast<char*>(MEM_ALLOC(capacity));
    buffer[0] = '\0';
    char* cursor = buffer;
    // Cursor, buffer and capacity are all passed by address so that a long text can move to a
    // larger block. The MEM_FREE below must therefore use buffer as it stands after the call.
    RValue::AppendText(&cursor, &buffer, &capacity, value);
    auto* record = new RefCountedString(buffer);
    MEM_FREE(buffer);
    return record;
}

// Takes the new reference before releasing the old one, so assigning a slot its own record does
// not destroy the text in between.
void StoreRecord(RefCountedString** slot, const RValue* value) {
    RefCountedString* record = RecordOf(value);
    RefCountedString::Release(*slot);
    *slot = record;
}

// Index of the backgrounds and views: 0 to 7; anything else (and the plain
// name) is 0.
int32_t Slot(int32_t index) { return index >= 0 && index < ROOM_BACKGROUND_COUNT ? index : 0; }

const char* TextOr(const char* text) { return text != nullptr ? text : ""; }

// ------------------------------------------------------------ arguments

bool ArgumentAvailable(int32_t n) { return g_pScriptArguments != nullptr && n >= 0 && n < g_ScriptArgumentCount; }

// ZZError can return when the report is muted, so callers still have to leave their function after
// this.
void ArgumentAccessError() { ZZError("illegal access of argument, argument is not provided to script"); }

bool GV_ArgumentRelative(CInstance*, int32_t, RValue* out) {
    SetBool(out, g_actionRelative);
    return true;
}

bool GV_Argument(CInstance*, int32_t index, RValue* out) {
    // Freed before the test, so the old content of out is gone on the error path too.
    out->Free();
    if (!ArgumentAvailable(index)) {
        ArgumentAccessError();
        return true;
    }
    *out = g_pScriptArguments[index];
    return true;
}

// The write never lands outside the running script's arguments: an argument
// it did not receive is the read's fatal error.
bool SV_Argument(CInstance*, int32_t index, RValue* value) {
    // An index outside 0 to 15 falls back to argument 0, which also covers a plain write without
    // an index. An index inside that range but beyond the passed count is an error: with 3
    // arguments, index 5 fails and index 20 writes argument 0.
    const int32_t n = index >= 0 && index < kArgumentSlots ? index : 0;
    if (!ArgumentAvailable(n)) {
        ArgumentAccessError();
        return false;
    }
    g_pScriptArguments[n] = *value;
    return true;
}

// N is fixed at compile time, giving each of argument0 to argument15 its own function. This is
// needed because a getter receives only the array index and not the id it was called for. A
// missing argument raises no error here, unlike the indexed form.
template <int N>
bool GV_ArgumentN(CInstance*, int32_t index, RValue* out) {
    out->Free();
    if (!ArgumentAvailable(N)) return true;
    // Without an index the whole value is copied, arrays included; with one, a single element of
    // the argument is read.
    if (index == ARRAY_INDEX_NONE) {
        *out = g_pScriptArguments[N];
        return true;
    }
    return ZZArrayGet(out, &g_pScriptArguments[N], index);
}

// An argument the script did not receive reads as undefined, so its write is
// dropped.
template <int N>
bool SV_ArgumentN(CInstance*, int32_t index, RValue* value) {
    if (!ArgumentAvailable(N)) return false;
    // Writes into the running script's argument itself, so later reads of argumentN and of
    // argument[N] see the change.
    ZZSetIndexed(&g_pScriptArguments[N], value, index);
    return true;
}

// Outside a script there is no argument block, and the count then reads 0 whatever
// g_ScriptArgumentCount still holds.
bool GV_ArgumentCount(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_pScriptArguments != nullptr ? g_ScriptArgumentCount : 0);
    return true;
}

// ------------------------------------------------------------ constants

bool GV_DebugMode(CInstance*, int32_t, RValue* out) {
    // The low bit is inverted: a set bit reads as 0 and a clear one as 1. Without a header flag
    // the bit counts as clear, so the variable reads 1.
    const uint8_t flag = g_sources.headerDebugFlag != nullptr ? *g_sources.headerDebugFlag : 0;
    SetBool(out, (flag & 1) == 0);
    return true;
}

bool GV_PointerInvalid(CInstance*, int32_t, RValue* out) {
    // All bits set, which keeps this value distinct from the null pointer, whose bits are all
    // zero.
    out->v64 = -1;
    out->flags = 0;
    out->kind = KIND_PTR;
    return true;
}

bool GV_PointerNull(CInstance*, int32_t, RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_PTR;
    return true;
}

bool GV_Undefined(CInstance*, int32_t, RValue* out) {
    // The payload is cleared as well as the kind, so no bits of an earlier value remain in out.
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_UNDEFINED;
    return true;
}

bool GV_Null(CInstance*, int32_t, RValue* out) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = KIND_NULL;
    return true;
}

// ------------------------------------------------------------ room requests

bool GV_Room(CInstance*, int32_t, RValue* out) {
    SetReal(out, Room_CurrentIndex());
    return true;
}

bool SV_Room(CInstance*, int32_t, RValue* value) {
    int32_t room = 0;
    if (!Rounded(value, "room", &room)) return false;
    // The setter does not touch the room index itself; it hands the request to the roomGoto hook.
    // Without a hook the write is dropped but still reported as done, while a value that cannot be
    // converted never gets this far.
    if (g_sources.roomGoto != nullptr) g_sources.roomGoto(room);
    return true;
}

bool GV_RoomFirst(CInstance*, int32_t, RValue* out) {
    SetReal(out, Room_First());
    return true;
}

bool GV_RoomLast(CInstance*, int32_t, RValue* out) {
    SetReal(out, Room_Last());
    return true;
}

bool GV_TransitionKind(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.transitionKind != nullptr ? *g_sources.transitionKind : 0);
    return true;
}

// The assigned value is never looked at: any write prints the message and puts the kind back to 0.
bool SV_TransitionKind(CInstance*, int32_t, RValue*) {
    g_pDebugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    if (g_sources.transitionKind != nullptr) *g_sources.transitionKind = 0;
    return true;
}

bool GV_Zero(CInstance*, int32_t, RValue* out) {
    SetReal(out, 0.0);
    return true;
}

// Lets a variable be assigned without effect. A null setter would instead mark it read-only and
// make the write return false.
bool SV_Ignore(CInstance*, int32_t, RValue*) { return true; }

// ------------------------------------------------------------ score, lives, health

bool GV_Score(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.score != nullptr ? *g_sources.score : 0.0);
    return true;
}

bool SV_Score(CInstance*, int32_t, RValue* value) {
    int32_t score = 0;
    if (!Rounded(value, "score", &score)) return false;
    // The score is stored as a whole number although it reads back as a real: assigning 10.6 gives
    // 11, and 10.5 gives 10 because halves go to the even neighbour.
    if (g_sources.score != nullptr) *g_sources.score = score;
    return true;
}

bool GV_Lives(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.lives != nullptr ? *g_sources.lives : 0);
    return true;
}

// Losing the last life runs "no more lives" once: only the write that takes
// lives from above 0 to below 1 does.
bool SV_Lives(CInstance*, int32_t, RValue* value) {
    int32_t lives = 0;
    if (!Rounded(value, "lives", &lives)) return false;
    if (g_sources.lives == nullptr) return true;
    // The old value is kept and the new one stored before the event runs, so handlers already see
    // the new count. Going from 1 to 0 fires, while 0 to -1 does not.
    const int32_t before = *g_sources.lives;
    *g_sources.lives = lives;
    if (before > 0 && lives < 1) PerformEventAll(EVENT_OTHER, OTHER_NO_MORE_LIVES);
    return true;
}

bool GV_Health(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.health != nullptr ? *g_sources.health : 0.0);
    return true;
}

bool SV_Health(CInstance*, int32_t, RValue* value) {
    double health = 0.0;
    if (!Number(value, "health", &health)) return false;
    if (g_sources.health == nullptr) return true;
    // Health is not rounded, unlike lives: 0.4 is still above zero and fires nothing, and a later
    // write of 0 does. As with lives, the new value is in place before the event runs.
    const double before = *g_sources.health;
    *g_sources.health = health;
    if (before > 0.0 && health <= 0.0) PerformEventAll(EVENT_OTHER, OTHER_NO_MORE_HEALTH);
    return true;
}

// ------------------------------------------------------------ game identity and folders

bool GV_GameId(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.gameId != nullptr ? *g_sources.gameId : 0u);
    return true;
}

// Used where a variable has to exist for games but has no value to offer, such as game_guid.
bool GV_EmptyText(CInstance*, int32_t, RValue* out) {
    SetText(out, "");
    return true;
}

bool GV_GameDisplayName(CInstance*, int32_t, RValue* out) {
    SetText(out, g_sources.displayName != nullptr ? g_sources.displayName->c_str() : "");
    return true;
}

bool GV_GameProjectName(CInstance*, int32_t, RValue* out) {
    SetText(out, Runner_GetProjectName());
    return true;
}

bool GV_GameSaveId(CInstance*, int32_t, RValue* out) {
    SetText(out, GetSavePrePend());
    return true;
}

bool GV_WorkingDirectory(CInstance*, int32_t, RValue* out) {
    // Empty until Variable_InitWorkingDirectory has found a folder; afterwards the text ends with
    // its separator.
    SetText(out, g_workingDirectory.c_str());
    return true;
}

bool GV_TempDirectory(CInstance*, int32_t, RValue* out) {
    SetText(out, File_GetTempDirectory());
    return true;
}

bool GV_ProgramDirectory(CInstance*, int32_t, RValue* out) {
    const std::string path = TextOr(GetModulePath());
    const size_t cut = path.find_last_of('/');
    // The folder is returned without its trailing '/', unlike working_directory: "/opt/game/run"
    // gives "/opt/game". A path without '/' gives the empty text. The temporary made by substr
    // lives until SetText has returned.
    SetText(out, cut == std::string::npos ? "" : path.substr(0, cut).c_str());
    return true;
}

// ------------------------------------------------------------ instances of the room

bool GV_InstanceCount(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    // Counts the active list as it is, so deactivated or waiting instances matter only as far as
    // they are in that list.
    SetReal(out, room != nullptr ? room->m_active.count : 0);
    return true;
}

// Counts along the list from its head, every instance included; a loop over
// instance_id[0 .. instance_count) steps once per read (InstanceList::At).
bool GV_InstanceId(CInstance*, int32_t index, RValue* out) {
    const CRoom* room = Room_Current();
    const CInstance* p = room != nullptr ? room->m_active.At(index) : nullptr;
    // An index with no instance behind it reads as -4, so a loop that runs past the end gets a
    // value that is no instance id.
    SetReal(out, p != nullptr ? p->id : kNoInstance);
    return true;
}

// ------------------------------------------------------------ the room

bool GV_RoomWidth(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    SetReal(out, room != nullptr ? room->m_width : 0);
    return true;
}

// Conversion comes before the room lookup here and in the other numeric room setters, so an
// unusable value is reported even when no room is current. Having no room is a silent false.
bool SV_RoomWidth(CInstance*, int32_t, RValue* value) {
    int32_t width = 0;
    if (!Rounded(value, "room_width", &width)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_width = width;
    return true;
}

bool GV_RoomHeight(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    SetReal(out, room != nullptr ? room->m_height : 0);
    return true;
}

bool SV_RoomHeight(CInstance*, int32_t, RValue* value) {
    int32_t height = 0;
    if (!Rounded(value, "room_height", &height)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_height = height;
    return true;
}

bool GV_RoomCaption(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    // A null caption, or no room at all, is turned into the empty text by SetText.
    SetText(out, room != nullptr ? room->m_pCaption : nullptr);
    return true;
}

bool SV_RoomCaption(CInstance*, int32_t, RValue* value) {
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    // The copy is made before the old caption is freed, and the room owns it from then on.
    // Assigning something other than a string is no error: it clears the caption, which then reads
    // as the empty text.
    char* caption = value->Kind() == KIND_STRING ? ZZStrDup(value->GetString()) : nullptr;
    MEM_FREE(room->m_pCaption);
    room->m_pCaption = caption;
    return true;
}

bool GV_RoomSpeed(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    SetReal(out, room != nullptr ? room->m_speed : 0);
    return true;
}

bool SV_RoomSpeed(CInstance*, int32_t, RValue* value) {
    int32_t speed = 0;
    if (!Rounded(value, "room_speed", &speed)) return false;
    // Tested after rounding, so 0.5 becomes 0 and is refused, while 0.6 becomes 1 and is accepted.
    // A refusal leaves the old speed, so m_speed cannot become zero or negative through this
    // setter.
    if (speed < 1) {
        Error_ReportNonFatal("Trying to set the room speed to a value <= 0.");
        return false;
    }
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_speed = speed;
    return true;
}

bool GV_RoomPersistent(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    // Without a room the test short-circuits and the flag reads as 0.
    SetBool(out, room != nullptr && room->m_persistent);
    return true;
}

bool SV_RoomPersistent(CInstance*, int32_t, RValue* value) {
    bool on = false;
    if (!AboveHalf(value, "room_persistent", &on)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_persistent = on;
    return true;
}

bool GV_BackgroundColour(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    // Read as unsigned so that a colour with its top bit set does not appear negative: a stored -1
    // reads as 4294967295.
    SetReal(out, room != nullptr ? static_cast<uint32_t>(room->m_colour) : 0u);
    return true;
}

bool SV_BackgroundColour(CInstance*, int32_t, RValue* value) {
    int32_t colour = 0;
    // Both spellings share this setter, so an error names background_color even when the game
    // wrote background_colour.
    if (!Rounded(value, "background_color", &colour)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_colour = colour;
    return true;
}

bool GV_BackgroundShowColour(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    SetBool(out, room != nullptr && room->m_showColour);
    return true;
}

bool SV_BackgroundShowColour(CInstance*, int32_t, RValue* value) {
    bool on = false;
    if (!AboveHalf(value, "background_showcolor", &on)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_showColour = on;
    return true;
}

// ------------------------------------------------------------ backgrounds and views [8]

// How one field of an indexed room record is read and written.
enum class Store { Real, Rounded, Bool };

// One accessor pair per field: Field is the member of Record, Array the
// room's array of records, Kind how a write converts, Name the variable.
template <typename Record, Record (CRoom::*Array)[ROOM_BACKGROUND_COUNT], auto Field, Store Kind, const char* Name>
struct IndexedField {
    // Reads cannot fail: without a room the result is 0, and an index outside the array falls back
    // to entry 0 through Slot. view_xview[9] therefore reads the same as view_xview[0].
    static bool Get(CInstance*, int32_t index, RValue* out) {
        const CRoom* room = Room_Current();
        if (room == nullptr) {
            SetReal(out, 0.0);
            return true;
        }
        const Record& r = (room->*Array)[Slot(index)];
        // Chosen at compile time, so each field's accessor contains just the branch for its own
        // kind.
        if constexpr (Kind == Store::Bool) {
            SetBool(out, r.*Field);
        } else {
            SetReal(out, static_cast<double>(r.*Field));
        }
        return true;
    }
    static bool Set(CInstance*, int32_t index, RValue* value) {
        using Member = std::remove_reference_t<decltype(std::declval<Record&>().*Field)>;
        // The converted value waits in a local of the field's own type and reaches the room only
        // at the end, so a refused conversion leaves the field unchanged.
        Member stored{};
        if constexpr (Kind == Store::Bool) {
            bool on = false;
            if (!AboveHalf(value, Name, &on)) return false;
            stored = on;
        } else if constexpr (Kind == Store::Rounded) {
            int32_t n = 0;
            if (!Rounded(value, Name, &n)) return false;
            // Rounded first and narrowed afterwards: 2.7 is stored as 3, where a direct cast from
            // double to an integer field would cut it to 2.
            stored = static_cast<Member>(n);
        } else {
            double d = 0.0;
            if (!Number(value, Name, &d)) return false;
            // Not rounded, but converted to the field's type, so a field narrower than double
            // keeps only that type's precision.
            stored = static_cast<Member>(d);
        }
        // Looked up only after the conversion has finished, so the pointer used for the store is
        // the room current at that moment.
        CRoom* room = Room_Current();
        if (room == nullptr) return false;
        (room->*Array)[Slot(index)].*Field = stored;
        return true;
    }
};

// Slot checks against the background count alone. If the views had fewer entries, an index it
// accepts could lie outside the view array.
static_assert(ROOM_VIEW_COUNT == ROOM_BACKGROUND_COUNT, "backgrounds and views share one index rule");

// These two aliases fix the record type and the room's array, leaving just the field, the
// conversion and the name to give per variable.
template <auto Field, Store Kind, const char* Name>
using BackgroundField = IndexedField<RoomBackground, &CRoom::m_backgrounds, Field, Kind, Name>;
template <auto Field, Store Kind, const char* Name>
using ViewField = IndexedField<RoomView, &CRoom::m_views, Field, Kind, Name>;

// The size of the background resource a room background shows; 0 when it
// does not exist.
bool BackgroundSize(int32_t index, int32_t* width, int32_t* height) {
    *width = *height = 0;
    const CRoom* room = Room_Current();
    if (room == nullptr || g_RoomHooks.backgroundSize == nullptr) return false;
    // The hook writes into locals, so a failed lookup cannot leave half a size in the caller's
    // variables, which stay at 0.
    int32_t w = 0, h = 0;
    if (!g_RoomHooks.backgroundSize(room->m_backgrounds[Slot(index)].index, &w, &h)) return false;
    *width = w;
    *height = h;
    return true;
}

bool GV_BackgroundWidth(CInstance*, int32_t index, RValue* out) {
    int32_t w, h;
    // The result can be ignored because BackgroundSize zeroes both outputs before it does anything
    // else; a missing background simply reads as 0.
    BackgroundSize(index, &w, &h);
    SetReal(out, w);
    return true;
}

bool GV_BackgroundHeight(CInstance*, int32_t index, RValue* out) {
    int32_t w, h;
    BackgroundSize(index, &w, &h);
    SetReal(out, h);
    return true;
}

bool GV_ViewEnabled(CInstance*, int32_t, RValue* out) {
    const CRoom* room = Room_Current();
    SetBool(out, room != nullptr && room->m_viewsEnabled);
    return true;
}

bool SV_ViewEnabled(CInstance*, int32_t, RValue* value) {
    bool on = false;
    if (!AboveHalf(value, "view_enabled", &on)) return false;
    CRoom* room = Room_Current();
    if (room == nullptr) return false;
    room->m_viewsEnabled = on;
    return true;
}

bool GV_ViewCurrent(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.viewCurrent != nullptr ? *g_sources.viewCurrent : 0);
    return true;
}

// ------------------------------------------------------------ mouse and keyboard

void MouseRoomPosition(double* x, double* y) {
    // The hook can turn the pointer position into room coordinates. Without it the raw position of
    // pointer 0 is used, with no view taken into account.
    if (g_sources.mouseRoomPosition != nullptr) {
        g_sources.mouseRoomPosition(0, x, y);
        return;
    }
    *x = IO_GetPointerX(0);
    *y = IO_GetPointerY(0);
}

bool GV_MouseX(CInstance*, int32_t, RValue* out) {
    double x = 0, y = 0;
    MouseRoomPosition(&x, &y);
    SetReal(out, x);
    return true;
}

bool GV_MouseY(CInstance*, int32_t, RValue* out) {
    double x = 0, y = 0;
    MouseRoomPosition(&x, &y);
    SetReal(out, y);
    return true;
}

bool GV_MouseButton(CInstance*, int32_t, RValue* out) {
    SetReal(out, IO_GetMouseButton(0));
    return true;
}

bool SV_MouseButton(CInstance*, int32_t, RValue* value) {
    int32_t n = 0;
    if (!Rounded(value, "mouse_button", &n)) return false;
    // Changes what the input module reports as the pressed button for device 0, so later reads of
    // mouse_button go through the same state.
    IO_SetMouseButton(n, 0);
    return true;
}

bool GV_MouseLastButton(CInstance*, int32_t, RValue* out) {
    SetReal(out, IO_GetLastMouseButton(0));
    return true;
}

bool SV_MouseLastButton(CInstance*, int32_t, RValue* value) {
    int32_t n = 0;
    if (!Rounded(value, "mouse_lastbutton", &n)) return false;
    IO_SetLastMouseButton(n, 0);
    return true;
}

bool GV_KeyboardKey(CInstance*, int32_t, RValue* out) {
    SetReal(out, IO_GetCurrentKey());
    return true;
}

bool SV_KeyboardKey(CInstance*, int32_t, RValue* value) {
    int32_t n = 0;
    if (!Rounded(value, "keyboard_key", &n)) return false;
    IO_SetCurrentKey(n);
    return true;
}

bool GV_KeyboardLastKey(CInstance*, int32_t, RValue* out) {
    SetReal(out, IO_GetLastKey());
    return true;
}

bool SV_KeyboardLastKey(CInstance*, int32_t, RValue* value) {
    int32_t n = 0;
    if (!Rounded(value, "keyboard_lastkey", &n)) return false;
    IO_SetLastKey(n);
    return true;
}

bool GV_KeyboardLastChar(CInstance*, int32_t, RValue* out) {
    // Eight zeroed bytes leave ample room: a UTF-8 character takes at most 4, and the terminator
    // goes where UTF8_PutChar left the cursor.
    char text[8] = {};
    char* cursor = text;
    UTF8_PutChar(&cursor, IO_GetLastChar());
    *cursor = '\0';
    SetText(out, text);
    return true;
}

// Only the first byte of the text counts, whatever character it begins.
bool SV_KeyboardLastChar(CInstance*, int32_t, RValue* value) {
    const char* text = value->Kind() == KIND_STRING ? value->GetString() : nullptr;
    if (text == nullptr) return true;
    // The cast keeps bytes from 128 to 255 positive, since plain char may be signed. "A" stores
    // 65, and an empty text stores 0 from its terminator. A value that is not a string was
    // accepted above without changing anything.
    IO_SetLastChar(static_cast<unsigned char>(text[0]));
    return true;
}

bool GV_KeyboardString(CInstance*, int32_t, RValue* out) {
    SetText(out, IO_GetKeyboardString());
    return true;
}

bool SV_KeyboardString(CInstance*, int32_t, RValue* value) {
    // A value that is not a string is passed on as null and not converted to text, unlike the
    // caption variables.
    IO_SetKeyboardString(value->Kind() == KIND_STRING ? value->GetString() : nullptr);
    return true;
}

// ------------------------------------------------------------ cursor, show flags, captions

bool GV_CursorSprite(CInstance*, int32_t, RValue* out) {
    // Without a source this reads -1, not 0, because 0 can be a valid sprite index.
    SetReal(out, g_sources.cursorSprite != nullptr ? *g_sources.cursorSprite : -1);
    return true;
}

bool SV_CursorSprite(CInstance*, int32_t, RValue* value) {
    int32_t sprite = 0;
    if (!Rounded(value, "cursor_sprite", &sprite)) return false;
    if (g_sources.cursorSprite != nullptr) *g_sources.cursorSprite = sprite;
    return true;
}

// One getter and setter pair per on/off flag, selected by a pointer to a member of g_sources. The
// member is itself a pointer, so it is followed at each access and may be null: reads then give 0
// and writes are converted but not kept.
template <bool* GlobalVariableSources::*Flag, const char* Name>
struct ShowFlag {
    static bool Get(CInstance*, int32_t, RValue* out) {
        bool* flag = g_sources.*Flag;
        SetBool(out, flag != nullptr && *flag);
        return true;
    }
    static bool Set(CInstance*, int32_t, RValue* value) {
        bool on = false;
        if (!AboveHalf(value, Name, &on)) return false;
        if (bool* flag = g_sources.*Flag) *flag = on;
        return true;
    }
};

// Shares the stored text by reference instead of copying it. A later write replaces the record in
// the slot and leaves the old one to whoever still holds it. Values of any kind are accepted,
// since RecordOf turns them into text.
template <RefCountedString** GlobalVariableSources::*Slot>
struct TextSlot {
    static bool Get(CInstance*, int32_t, RValue* out) {
        RefCountedString** slot = g_sources.*Slot;
        SetRecord(out, slot != nullptr ? *slot : nullptr);
        return true;
    }
    static bool Set(CInstance*, int32_t, RValue* value) {
        if (RefCountedString** slot = g_sources.*Slot) StoreRecord(slot, value);
        return true;
    }
};

// ------------------------------------------------------------ timing and date

bool GV_Fps(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_sources.fps != nullptr ? *g_sources.fps : 0);
    return true;
}

bool GV_FpsReal(CInstance*, int32_t, RValue* out) {
    // realFps is a function, unlike the fps counter above, so the figure is worked out or fetched
    // at each read.
    SetReal(out, g_sources.realFps != nullptr ? g_sources.realFps() : 0.0);
    return true;
}

bool GV_CurrentTime(CInstance*, int32_t, RValue* out) {
    SetReal(out, static_cast<double>(Timing_Time() / 1000));
    return true;
}

// Each call fetches the date anew, so two variables read one after the other can fall on different
// sides of a second or of midnight.
std::tm CurrentDate() {
    std::tm tm{};
    if (g_sources.currentDate != nullptr) {
        g_sources.currentDate(&tm);
    } else {
        const std::time_t now = std::time(nullptr);
        // The reentrant form fills the local tm and does not use the static buffer that localtime
        // shares.
        localtime_r(&now, &tm);
    }
    return tm;
}

// Offset corrects the fields that std::tm does not count from their calendar value. Years count
// from 1900, so 124 + 1900 gives 2024; months count from 0, so 0 + 1 gives January as 1.
template <int std::tm::*Field, int Offset>
bool GV_Date(CInstance*, int32_t, RValue* out) {
    SetReal(out, CurrentDate().*Field + Offset);
    return true;
}

// ------------------------------------------------------------ the event and errors

bool GV_EventType(CInstance*, int32_t, RValue* out) {
    // The event variables read g_CurrentEvent as it stands now, so their values belong to
    // whichever event is running when they are read.
    SetReal(out, g_CurrentEvent.type);
    return true;
}

bool GV_EventNumber(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_CurrentEvent.subtype);
    return true;
}

bool GV_EventObject(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_CurrentEvent.object);
    return true;
}

bool GV_EventAction(CInstance*, int32_t, RValue* out) {
    SetReal(out, Error_ActionNumber());
    return true;
}

bool GV_ErrorOccurred(CInstance*, int32_t, RValue* out) {
    SetBool(out, g_sources.errorOccurred != nullptr && *g_sources.errorOccurred);
    return true;
}

// No rounding here: 0.5 itself counts as true.
bool SV_ErrorOccurred(CInstance*, int32_t, RValue* value) {
    double d = 0.0;
    if (!Number(value, "error_occurred", &d)) return false;
    // Compared directly, unlike the AboveHalf setters, where 0.5 rounds to 0 and counts as off.
    const bool on = d >= 0.5;
    if (g_sources.errorOccurred != nullptr) *g_sources.errorOccurred = on;
    return true;
}

bool GV_ErrorLast(CInstance*, int32_t, RValue* out) {
    SetRecord(out, g_sources.lastError != nullptr ? *g_sources.lastError : nullptr);
    return true;
}

bool SV_ErrorLast(CInstance*, int32_t, RValue* value) {
    // The slot takes a reference of its own, so the text stays valid after the game's value has
    // gone.
    if (g_sources.lastError != nullptr) StoreRecord(g_sources.lastError, value);
    return true;
}

bool GV_ApplicationSurface(CInstance*, int32_t, RValue* out) {
    // With no function to ask, the result is a fixed negative number, so it cannot be mistaken for
    // surface 0.
    SetReal(out, g_sources.applicationSurface != nullptr ? g_sources.applicationSurface() : kNoSurface);
    return true;
}

// ------------------------------------------------------------ the platform

bool GV_MinusOne(CInstance*, int32_t, RValue* out) {
    SetReal(out, -1.0);
    return true;
}

bool GV_OsVersion(CInstance*, int32_t, RValue* out) {
    SetReal(out, g_osVersion);
    return true;
}

// The kernel release "major.minor...", as major * 65536 + minor; -1 when it
// cannot be read.
int32_t ReadOsVersion() {
    utsname name{};
    if (uname(&name) != 0) return -1;
    char* end = nullptr;
    const long major = std::strtol(name.release, &end, 10);
    // strtol leaves end at its start when it finds no digits, so both a missing major number and a
    // missing dot are caught here.
    if (end == name.release || *end != '.') return -1;
    const char* minorText = end + 1;
    const long minor = std::strtol(minorText, &end, 10);
    // The limits keep the packed result in a signed 32-bit value: 32767 * 65536 + 65535 is exactly
    // INT32_MAX. They also keep the minor number from spilling into the major part.
    if (end == minorText || major < 0 || major > 32767 || minor < 0 || minor > 65535) return -1;
    // A release of "5.15.0" gives 5 * 65536 + 15 = 327695; whatever follows the minor number is
    // ignored.
    return static_cast<int32_t>(major * 65536 + minor);
}

void BackBufferSize(int32_t* width, int32_t* height) {
    // The device state is read only when a device exists. Before that, browser_width and
    // browser_height report 640 and 480.
    if (GR_D3D_HasDevice()) {
        *width = GR_DeviceState().backWidth;
        *height = GR_DeviceState().backHeight;
    } else {
        *width = kNoBackBufferWidth;
        *height = kNoBackBufferHeight;
    }
}

bool GV_BrowserWidth(CInstance*, int32_t, RValue* out) {
    int32_t w, h;
    BackBufferSize(&w, &h);
    SetReal(out, w);
    return true;
}

bool GV_BrowserHeight(CInstance*, int32_t, RValue* out) {
    int32_t w, h;
    BackBufferSize(&w, &h);
    SetReal(out, h);
    return true;
}

// ------------------------------------------------------------ names for messages

constexpr char kBackgroundVisible[] = "background_visible";
// The names are separate arrays because a string literal cannot be a template argument, while an
// array with static storage can. Each must match the name in the variable's table entry, or type
// errors would name the wrong variable.
constexpr char kBackgroundForeground[] = "background_foreground";
constexpr char kBackgroundIndex[] = "background_index";
constexpr char kBackgroundX[] = "background_x";
constexpr char kBackgroundY[] = "background_y";
constexpr char kBackgroundHtiled[] = "background_htiled";
constexpr char kBackgroundVtiled[] = "background_vtiled";
constexpr char kBackgroundXscale[] = "background_xscale";
constexpr char kBackgroundYscale[] = "background_yscale";
constexpr char kBackgroundHspeed[] = "background_hspeed";
constexpr char kBackgroundVspeed[] = "background_vspeed";
constexpr char kBackgroundBlend[] = "background_blend";
constexpr char kBackgroundAlpha[] = "background_alpha";
constexpr char kViewVisible[] = "view_visible";
constexpr char kViewXview[] = "view_xview";
constexpr char kViewYview[] = "view_yview";
constexpr char kViewWview[] = "view_wview";
constexpr char kViewHview[] = "view_hview";
constexpr char kViewXport[] = "view_xport";
constexpr char kViewYport[] = "view_yport";
constexpr char kViewWport[] = "view_wport";
constexpr char kViewHport[] = "view_hport";
constexpr char kViewAngle[] = "view_angle";
constexpr char kViewHborder[] = "view_hborder";
constexpr char kViewVborder[] = "view_vborder";
constexpr char kViewHspeed[] = "view_hspeed";
constexpr char kViewVspeed[] = "view_vspeed";
constexpr char kViewObject[] = "view_object";
constexpr char kViewSurfaceId[] = "view_surface_id";
constexpr char kShowScore[] = "show_score";
constexpr char kShowLives[] = "show_lives";
constexpr char kShowHealth[] = "show_health";

using ShowScoreFlag = ShowFlag<&GlobalVariableSources::showScore, kShowScore>;

// Any write, even of false, marks the caption as the game's own.
bool SV_ShowScore(CInstance* self, int32_t index, RValue* value) {
    // A refused value returns here, so it neither changes the flag nor claims the caption.
    // show_lives and show_health use the plain setter and do not touch g_captionOverride.
    if (!ShowScoreFlag::Set(self, index, value)) return false;
    g_captionOverride = true;
    return true;
}

// One row of the table below. A null setter makes the variable read-only, because registration
// derives canSet from it.
struct Entry {
    const char* name;
    BuiltinGetter getter;
    BuiltinSetter setter;
};

// Builds a row from one set of template arguments, so the getter and the setter cannot end up on
// different fields. The name appears twice: as a template argument for error messages and as the
// parameter for lookup.
template <auto Field, Store Kind, const char* Name>
constexpr Entry Background(const char* name) {
    return {name, BackgroundField<Field, Kind, Name>::Get, BackgroundField<Field, Kind, Name>::Set};
}
template <auto Field, Store Kind, const char* Name>
constexpr Entry View(const char* name) {
    return {name, ViewField<Field, Kind, Name>::Get, ViewField<Field, Kind, Name>::Set};
}

// The order is the one compiled games were built against: a variable's id is
// its position in the table.
const Entry kEntries[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    {"argument0", GV_ArgumentN<0>, SV_ArgumentN<0>},
    {"argument1", GV_ArgumentN<1>, SV_ArgumentN<1>},
    {"argument2", GV_ArgumentN<2>, SV_ArgumentN<2>},
    {"argument3", GV_ArgumentN<3>, SV_ArgumentN<3>},
    {"argument4", GV_ArgumentN<4>, SV_ArgumentN<4>},
    {"argument5", GV_ArgumentN<5>, SV_ArgumentN<5>},
    {"argument6", GV_ArgumentN<6>, SV_ArgumentN<6>},
    {"argument7", GV_ArgumentN<7>, SV_ArgumentN<7>},
    {"argument8", GV_ArgumentN<8>, SV_ArgumentN<8>},
    {"argument9", GV_ArgumentN<9>, SV_ArgumentN<9>},
    {"argument10", GV_ArgumentN<10>, SV_ArgumentN<10>},
    {"argument11", GV_ArgumentN<11>, SV_ArgumentN<11>},
    {"argument12", GV_ArgumentN<12>, SV_ArgumentN<12>},
    {"argument13", GV_ArgumentN<13>, SV_ArgumentN<13>},
    {"argument14", GV_ArgumentN<14>, SV_ArgumentN<14>},
    {"argument15", GV_ArgumentN<15>, SV_ArgumentN<15>},
    {"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"pointer_invalid", GV_PointerInvalid, nullptr},
    {"pointer_null", GV_PointerNull, nullptr},
    {"undefined", GV_Undefined, nullptr},
    {"null", GV_Null, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_Zero, SV_Ignore},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_guid", GV_EmptyText, nullptr},
    {"game_display_name", GV_GameDisplayName, nullptr},
    {"game_project_name", GV_GameProjectName, nullptr},
    {"game_save_id", GV_GameSaveId, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomWidth, SV_RoomWidth},
    {"room_height", GV_RoomHeight, SV_RoomHeight},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColour, SV_BackgroundColour},
    {"background_showcolor", GV_BackgroundShowColour, SV_BackgroundShowColour},
    {"background_colour", GV_BackgroundColour, SV_BackgroundColour},
    {"background_showcolour", GV_BackgroundShowColour, SV_BackgroundShowColour},
    Background<&RoomBackground::visible, Store::Bool, kBackgroundVisible>("background_visible"),
    Background<&RoomBackground::foreground, Store::Bool, kBackgroundForeground>("background_foreground"),
    Background<&RoomBackground::index, Store::Rounded, kBackgroundIndex>("background_index"),
    Background<&RoomBackground::x, Store::Real, kBackgroundX>("background_x"),
    Background<&RoomBackground::y, Store::Real, kBackgroundY>("background_y"),
    {"background_width", GV_BackgroundWidth, nullptr},
    {"background_height", GV_BackgroundHeight, nullptr},
    Background<&RoomBackground::htiled, Store::Bool, kBackgroundHtiled>("background_htiled"),
    Background<&RoomBackground::vtiled, Store::Bool, kBackgroundVtiled>("background_vtiled"),
    Background<&RoomBackground::xscale, Store::Real, kBackgroundXscale>("background_xscale"),
    Background<&RoomBackground::yscale, Store::Real, kBackgroundYscale>("background_yscale"),
    Background<&RoomBackground::hspeed, Store::Real, kBackgroundHspeed>("background_hspeed"),
    Background<&RoomBackground::vspeed, Store::Real, kBackgroundVspeed>("background_vspeed"),
    Background<&RoomBackground::blend, Store::Rounded, kBackgroundBlend>("background_blend"),
    Background<&RoomBackground::alpha, Store::Real, kBackgroundAlpha>("background_alpha"),
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    View<&RoomView::visible, Store::Bool, kViewVisible>("view_visible"),
    View<&RoomView::xview, Store::Real, kViewXview>("view_xview"),
    View<&RoomView::yview, Store::Real, kViewYview>("view_yview"),
    View<&RoomView::wview, Store::Real, kViewWview>("view_wview"),
    View<&RoomView::hview, Store::Real, kViewHview>("view_hview"),
    View<&RoomView::xport, Store::Rounded, kViewXport>("view_xport"),
    View<&RoomView::yport, Store::Rounded, kViewYport>("view_yport"),
    View<&RoomView::wport, Store::Rounded, kViewWport>("view_wport"),
    View<&RoomView::hport, Store::Rounded, kViewHport>("view_hport"),
    View<&RoomView::angle, Store::Real, kViewAngle>("view_angle"),
    View<&RoomView::hborder, Store::Rounded, kViewHborder>("view_hborder"),
    View<&RoomView::vborder, Store::Rounded, kViewVborder>("view_vborder"),
    View<&RoomView::hspeed, Store::Rounded, kViewHspeed>("view_hspeed"),
    View<&RoomView::vspeed, Store::Rounded, kViewVspeed>("view_vspeed"),
    View<&RoomView::object, Store::Rounded, kViewObject>("view_object"),
    View<&RoomView::surfaceId, Store::Rounded, kViewSurfaceId>("view_surface_id"),
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", ShowScoreFlag::Get, SV_ShowScore},
    {"show_lives", ShowFlag<&GlobalVariableSources::showLives, kShowLives>::Get,
     ShowFlag<&GlobalVariableSources::showLives, kShowLives>::Set},
    {"show_health", ShowFlag<&GlobalVariableSources::showHealth, kShowHealth>::Get,
     ShowFlag<&GlobalVariableSources::showHealth, kShowHealth>::Set},
    {"caption_score", TextSlot<&GlobalVariableSources::captionScore>::Get,
     TextSlot<&GlobalVariableSources::captionScore>::Set},
    {"caption_lives", TextSlot<&GlobalVariableSources::captionLives>::Get,
     TextSlot<&GlobalVariableSources::captionLives>::Set},
    {"caption_health", TextSlot<&GlobalVariableSources::captionHealth>::Get,
     TextSlot<&GlobalVariableSources::captionHealth>::Set},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_Date<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", GV_Date<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", GV_Date<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", GV_Date<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", GV_Date<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", GV_Date<&std::tm::tm_min, 0>, nullptr},
    {"current_second", GV_Date<&std::tm::tm_sec, 0>, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"secure_mode", GV_Zero, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
    {"application_surface", GV_ApplicationSurface, nullptr},
    {"os_type", GV_Zero, nullptr},
    {"os_device", GV_MinusOne, nullptr},
    {"os_version", GV_OsVersion, nullptr},
    {"os_browser", GV_MinusOne, nullptr},
    {"browser_width", GV_BrowserWidth, nullptr},
    {"browser_height", GV_BrowserHeight, nullptr},
};

}  // namespace

void Variable_Global_Register(const GlobalVariableSources& sources) {
    g_sources = sources;
    // Module state is put back to its start, so nothing set by a game that ran earlier carries
    // over into the new registration.
    g_captionOverride = false;
    g_actionRelative = false;
    g_workingDirectoryKnown = false;
    // Cleared together with the known flag, so the next Variable_InitWorkingDirectory starts from
    // an empty text and is allowed to act again.
    g_workingDirectory.clear();
    g_osVersion = ReadOsVersion();
    // Each call appends to the shared table, so a row's id equals its position only if the table
    // was empty before: argument_relative is then 0, argument 1 and argument0 2. Registering
    // anything earlier, or inserting a row in the middle, shifts the ids that follow.
    for (const Entry& e : kEntries) Variable_BuiltIn_Add(e.name, e.getter, e.setter);
}

void Variable_InitWorkingDirectory(const char* dataFilePath) {
    if (g_workingDirectoryKnown) return;
    // Set before the path is examined, so a path without a folder also counts as the one attempt
    // and later calls change nothing.
    g_workingDirectoryKnown = true;
    const std::string path = TextOr(dataFilePath);
    size_t cut = path.find_last_of('/');
    // A backslash counts as a separator only when the path has no '/' at all, so in a mixed path
    // the last '/' decides.
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    // Without a separator, or with the only one at the very start, the working directory stays
    // empty and nothing is logged.
    if (cut == std::string::npos || cut == 0) return;
    // The + 1 keeps the separator, so a file name can be appended directly: "/games/a/data" gives
    // "/games/a/".
    g_workingDirectory = path.substr(0, cut + 1);
    const std::string rule(73, '#');
    g_pDebugConsole->Output("%s\n", rule.c_str());
    g_pDebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory.c_str());
    g_pDebugConsole->Output("%s\n", rule.c_str());
}

bool Variable_ActionRelative() { return g_actionRelative; }
// Changes what argument_relative reports from now on; games cannot assign that variable
// themselves, as its table entry has no setter.
void Variable_SetActionRelative(bool relative) { g_actionRelative = relative; }

bool Variable_CaptionOverride() { return g_captionOverride; }
// Can also take back the mark that a write to show_score left behind.
void Variable_SetCaptionOverride(bool on) { g_captionOverride = on; }
