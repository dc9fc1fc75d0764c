// The sound, room, timing, timeline, information, resource and question
// actions.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Action_Internal.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

using namespace action;

namespace {

// ------------------------------------------------------------ sound

ACTION_BUILTIN(F_Sound) {
    (void)result, (void)self, (void)other;
    // With the loop argument left out, B reads it as false, so the sound plays once. Both sound
    // systems are handled inside Action_PlaySound.
    Action_PlaySound(I(argc, args, 0), B(argc, args, 1));
}
// Stops a sound in whichever system is active. The newer one takes the index directly. The older
// one needs the file name and handle from the CSound record, so an unknown index is reported there
// and nothing is stopped.
ACTION_BUILTIN(F_EndSound) {
    (void)result, (void)self, (void)other;
    const int32_t sound = I(argc, args, 0);
    if (Audio_IsNewSystem()) return Audio_StopSound(sound);
    CSound* s = Sound_Get(sound);
    if (s == nullptr) return Error_ReportNonFatal("Trying to stop non-existing sound.");
    Sound_Stop(s->fileName, s->GetSoundHandle());
}
// Takes the same two routes as F_EndSound, but an unknown index is simply answered with false and
// not reported, since asking about it is a valid question.
ACTION_BUILTIN(F_IfSound) {
    (void)self, (void)other;
    const int32_t sound = I(argc, args, 0);
    if (Audio_IsNewSystem()) return SetBool(result, Audio_IsPlaying(sound));
    CSound* s = Sound_Get(sound);
    SetBool(result, s != nullptr && Sound_IsPlaying(s->fileName, s->GetSoundHandle()));
}

// ------------------------------------------------------------ rooms

ACTION_BUILTIN(F_AnotherRoom) {
    (void)result, (void)self, (void)other;
    Command_RoomGoto(I(argc, args, 0));
}
// Turns a command without parameters into a built-in. The command is a template argument, so each
// table row gets its own plain function pointer, such as F_Command<Command_RoomRestart>.
template <void (*Command)()>
ACTION_BUILTIN(F_Command) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Command();
}
// With Room_First it answers whether a previous room exists, and with Room_Last whether a next one
// does. Standing in the first room, the first form gives 0. End is called at question time, so the
// comparison uses the room order of that moment.
template <int32_t (*End)()>
ACTION_BUILTIN(F_IfNotRoom) {
    (void)self, (void)other, (void)argc, (void)args;
    SetBool(result, Room_CurrentIndex() != End());
}

// ------------------------------------------------------------ timing

ACTION_BUILTIN(F_SetAlarm) {
    (void)result, (void)other;
    if (self == nullptr) return;
    int32_t steps = I(argc, args, 0);
    const int32_t alarm = I(argc, args, 1);
    const int32_t current = self->GetAlarm(alarm);
    // Relative adds only to an alarm that is at 0 or above. With 30 steps, an alarm at 10 becomes
    // 40, while one at -1 becomes 30 and not 29. The sum is done unsigned, so a huge value wraps
    // instead of being undefined signed overflow.
    if (Relative() && current >= 0) steps = static_cast<int32_t>(static_cast<uint32_t>(steps) + current);
    self->SetAlarm(alarm, steps);
}

ACTION_BUILTIN(F_Sleep) {
    (void)result, (void)self, (void)other;
    // A true second argument draws the room and closes the frame before the wait, so the pause
    // begins after the latest state has been drawn. A new frame is opened at once, because the
    // code that follows the action still runs inside one.
    if (B(argc, args, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // Microseconds, held to a range a wait can take (a day at most).
    const double us = D(argc, args, 0) * 1000.0;
    // 86400 seconds times 1,000,000 microseconds. The argument is in milliseconds, so 1500 becomes
    // 1,500,000 here.
    constexpr double kLongest = 86400.0e6;
    // The test us > 0 also fails for NaN, so NaN and negative times wait 0. The upper limit is
    // applied before llround, whose result is unspecified for a value that does not fit.
    Timing_Sleep(us > 0 ? static_cast<int64_t>(std::llround(us < kLongest ? us : kLongest)) : 0);
}

// ------------------------------------------------------------ timelines

ACTION_BUILTIN(F_SetTimeline) {
    (void)result, (void)other;
    if (self == nullptr) return;
    self->timelineIndex = I(argc, args, 0);
    self->timelinePosition = F(argc, args, 1);
    // Setting a timeline also starts it, whether or not it was paused before. The relative flag is
    // not read here, so the position is absolute.
    self->timelineRunning = true;
}
// One body for the position and the speed: the field is a pointer to member given as a template
// argument. Under the relative flag the value is added, so a speed of 1 with argument 0.5 becomes
// 1.5.
template <float CInstance::*Field>
ACTION_BUILTIN(F_SetTimelineValue) {
    (void)result, (void)other;
    if (self == nullptr) return;
    const float v = F(argc, args, 0);
    self->*Field = Relative() ? self->*Field + v : v;
}
ACTION_BUILTIN(F_TimelineSet) {
    (void)result, (void)other;
    if (self == nullptr) return;
    self->timelineIndex = I(argc, args, 0);
    self->timelinePosition = F(argc, args, 1);
    // The two options are read differently: 0 means running and any other number means paused,
    // while only exactly 1 turns looping on. If both are left out, the timeline runs without
    // looping.
    self->timelineRunning = I(argc, args, 2) == 0;
    self->timelineLoop = I(argc, args, 3) == 1;
}
// The three uses differ only in the flags. Start (true, false) goes on from the current position,
// pause (false, false) keeps it, and stop (false, true) goes back to 0, so a later start begins at
// the beginning.
template <bool Running, bool Rewind>
ACTION_BUILTIN(F_TimelineRun) {
    (void)result, (void)other, (void)argc, (void)args;
    if (self == nullptr) return;
    if (Rewind) self->timelinePosition = 0;
    self->timelineRunning = Running;
}

// ------------------------------------------------------------ information

// The argument's text with '#' as a line break: a memory-manager block the
// caller frees, never null.
char* MessageText(int32_t argc, RValue* args) {
    RValue none;
    char* text = GR_Text_FromValue(argc > 0 ? &args[0] : &none);
    String_HashToNewline(text);
    return text;
}

ACTION_BUILTIN(F_Message) {
    (void)result, (void)self, (void)other;
    char* text = MessageText(argc, args);
    ShowMessage(text);
    MEM_FREE(text);
    // Input is cleared after the message and not before it, so that what arrived while it was
    // showing is dropped too.
    IO_Clear();
}
ACTION_BUILTIN(F_ShowInfo) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    IO_Clear();
}
// show_video itself: the full-screen and main-window settings, the report
// of a missing file and the input cleared after.
ACTION_BUILTIN(F_ShowVideo) { CallNamed("show_video", result, self, other, argc, args); }

ACTION_BUILTIN(F_SaveGame) {
    (void)result, (void)self, (void)other;
    Game_Save(S(argc, args, 0));
}
ACTION_BUILTIN(F_LoadGame) {
    (void)result, (void)self, (void)other;
    Game_Load(S(argc, args, 0));
}

// ------------------------------------------------------------ resources

// Where the replacements look for a name: the save area, then the game
// folder; a path as given also counts.
bool FileFound(const char* file) {
    // The null test must stay first: S gives null when the argument is missing, and the three
    // lookups are then skipped. The search ends at the first place that has the file.
    return file != nullptr && (LoadSave_SaveFileExists(file) || LoadSave_BundleFileExists(file) || File_Exists(file));
}

// The resource and the file must both exist; each miss is reported.
bool CanReplace(bool exists, const char* file) {
    // The resource is tested before the file, so a call that fails on both counts gives one
    // report, not two.
    if (!exists) {
        Error_ReportNonFatal("Trying to replace non-existing resource.");
        return false;
    }
    if (!FileFound(file)) {
        Error_ReportNonFatal("File does not exist.");
        return false;
    }
    return true;
}

// The new image keeps the sprite's flags and origin.
ACTION_BUILTIN(F_ReplaceSprite) {
    (void)result, (void)self, (void)other;
    const int32_t index = I(argc, args, 0);
    const char* file = S(argc, args, 1);
    // This check must come before Sprite_Data, because the record is dereferenced below without a
    // null test. The sound and background versions depend on the same order.
    if (!CanReplace(Sprite_Exists(index), file)) return;
    const CSprite* s = Sprite_Data(index);
    Sprite_Replace(index, file, I(argc, args, 2), s->preciseCollision, s->transparent, s->smooth, s->preload,
                   s->xOrigin, s->yOrigin);
}
ACTION_BUILTIN(F_ReplaceSound) {
    (void)result, (void)self, (void)other;
    const int32_t index = I(argc, args, 0);
    const char* file = S(argc, args, 1);
    if (!CanReplace(Sound_Exists(index), file)) return;
    const CSound* s = Sound_Get(index);
    Sound_Replace(index, file, s->kind, s->preload);
}
ACTION_BUILTIN(F_ReplaceBackground) {
    (void)result, (void)self, (void)other;
    const int32_t index = I(argc, args, 0);
    const char* file = S(argc, args, 1);
    if (!CanReplace(Background_Exists(index), file)) return;
    const CBackground* b = Background_Data(index);
    Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

// ------------------------------------------------------------ questions

// Free: no solid instance there; empty: no instance at all.
ACTION_BUILTIN(F_IfEmpty) {
    (void)other;
    const float x = RelX(self, F(argc, args, 0)), y = RelY(self, F(argc, args, 1));
    // The positions are already absolute at this point. A nonzero third argument asks for no
    // instance at all, and 0 or a missing one only for no solid instance.
    SetBool(result, I(argc, args, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y));
}
// The third argument reads the other way round from F_IfEmpty's.
ACTION_BUILTIN(F_IfCollision) {
    (void)other;
    const float x = RelX(self, F(argc, args, 0)), y = RelY(self, F(argc, args, 1));
    // Nonzero asks about solid instances only, and 0 or a missing argument about any instance.
    // Each answer is the negation of the matching F_IfEmpty test, so a place holding one non-solid
    // instance collides with 0 but not with 1.
    SetBool(result, I(argc, args, 2) != 0 ? !Command_PlaceFree(self, x, y) : !Command_PlaceEmpty(self, x, y));
}
// Passes the value through with its own kind instead of reducing it to 0 or 1. Without arguments
// the result is left as it was.
ACTION_BUILTIN(F_If) {
    (void)self, (void)other;
    if (argc > 0) result = args[0];
}

ACTION_BUILTIN(F_IfNumber) {
    (void)self, (void)other;
    const int32_t n = Command_InstanceNumber(I(argc, args, 0));
    // The count is an integer but the limit stays a real, so a limit of 2.5 works: with 3
    // instances, code 2 (greater) is true, and code 0 (equal) cannot be.
    SetBool(result, Compare3(n, D(argc, args, 1), I(argc, args, 2)));
}
ACTION_BUILTIN(F_IfObject) {
    (void)other;
    const float x = RelX(self, F(argc, args, 1)), y = RelY(self, F(argc, args, 2));
    SetBool(result, Command_PlaceMeeting(self, I(argc, args, 0), x, y));
}
ACTION_BUILTIN(F_IfQuestion) {
    (void)self, (void)other;
    char* text = MessageText(argc, args);
    // The answer is held in a local so that the text can be freed and the input cleared before the
    // result is written.
    const bool yes = Dialog_Question("", text);
    MEM_FREE(text);
    IO_Clear();
    SetBool(result, yes);
}

// One chance in sides: a draw below 1001 of sides x 1000 (rounded and held
// to the int32 range, where larger reals have no defined conversion).
ACTION_BUILTIN(F_IfDice) {
    (void)self, (void)other;
    const double sides = D(argc, args, 0);
    // Written as a negation so that NaN also lands here. One side or fewer always succeeds.
    if (!(sides > 1)) return SetBool(result, true);
    const double scaled = sides * 1000.0;
    // 6 sides give a range of 6000 and 2.5 sides give 2500, so fractions of a side count. From
    // about 2,147,484 sides upward the range stays at 2147483647. The limit is tested before the
    // conversion, not after it.
    const int64_t range = scaled >= 2147483647.0 ? 2147483647 : std::llround(scaled);
    SetBool(result, Random_Int(static_cast<int32_t>(range)) < 1001);
}

// 1 left, 2 right, 3 middle: down or released this step; anything else: no
// button down.
ACTION_BUILTIN(F_IfMouse) {
    (void)self, (void)other;
    const int32_t button = I(argc, args, 0);
    // Counting a release as well as a held button lets a click that ends within the step still be
    // noticed.
    if (button >= 1 && button <= 3)
        return SetBool(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
    SetBool(result, IO_GetMouseButton(0) == 0);
}

// Measures the distance to the nearest multiple, above or below. With a snap of 16, 63.9995 is
// 0.0005 from 64 and counts as aligned, while 60 is 4 away and does not. A snap of 0, a negative
// one or NaN puts no condition on that axis.
bool Aligned(double v, double snap) { return !(snap > 0) || std::fabs(v - std::nearbyint(v / snap) * snap) < 0.001; }
ACTION_BUILTIN(F_IfAligned) {
    (void)other;
    if (self == nullptr) return SetBool(result, false);
    SetBool(result, Aligned(self->x, D(argc, args, 0)) && Aligned(self->y, D(argc, args, 1)));
}

// The script with self, other and copies of the five values.
ACTION_BUILTIN(F_ExecuteScript) {
    constexpr int32_t kValues = 5;
    RValue values[kValues];
    // args[0] is the script, so the values are shifted by one. With argc 3, values[0] and
    // values[1] are filled and the other three keep their default state.
    for (int32_t i = 0; i < kValues; ++i)
        if (i + 1 < argc) values[i] = args[i + 1];
    RValue local;
    // The return value goes to a local first, so a script that cannot be run leaves the caller's
    // result untouched. In that case the copied values are freed here before returning.
    if (!Script_Execute(I(argc, args, 0), self, other, kValues, &local, values)) {
        Error_ReportNonFatal("Trying to execute non-existing script.");
        for (RValue& v : values) v.Free();
        return;
    }
    // The old content is released before the script's value is moved in, so ownership passes to
    // result without another copy.
    result.Free();
    result = std::move(local);
}

ACTION_BUILTIN(F_Inherited) {
    (void)result, (void)argc, (void)args;
    // A copy of the global event state, so that the checks and the call below work with the same
    // object, type and subtype even if running the parent's event changes the global.
    const CurrentEventState running = g_CurrentEvent;
    if (self == nullptr || !Object_Exists(running.object)) return;
    // The parent is that of the object whose event is running, not that of the instance's own
    // object. An event already inherited from a parent can therefore go on to the grandparent
    // instead of repeating itself. An object without an existing parent does nothing.
    const int32_t parent = Object_Get(running.object)->m_parentIndex;
    if (Object_Exists(parent)) PerformEventForObject(self, other, parent, running.type, running.subtype);
}

ACTION_BUILTIN(F_IfVariable) {
    (void)self, (void)other;
    RValue none;
    // A missing operand is compared as a default RValue, so the kind check in Action_CompareValues
    // applies to it as well.
    SetBool(result, Action_CompareValues(argc > 0 ? args[0] : none, argc > 1 ? args[1] : none, I(argc, args, 2)));
}

// Each row gives the registered name, the function and its argument count. The count should cover
// the highest index the function reads, though the readers fall back to 0, false or null for an
// argument that is absent.
const Record kGame[] = {
    {"action_sound", F_Sound, 2},
    {"action_end_sound", F_EndSound, 1},
    {"action_if_sound", F_IfSound, 1},
    {"action_another_room", F_AnotherRoom, 1},
    {"action_current_room", F_Command<Command_RoomRestart>, 0},
    {"action_previous_room", F_Command<Command_RoomGotoPrevious>, 0},
    {"action_next_room", F_Command<Command_RoomGotoNext>, 0},
    {"action_if_previous_room", F_IfNotRoom<Room_First>, 0},
    {"action_if_next_room", F_IfNotRoom<Room_Last>, 0},
    {"action_set_alarm", F_SetAlarm, 2},
    {"action_sleep", F_Sleep, 2},
    {"action_set_timeline", F_SetTimeline, 2},
    {"action_set_timeline_position", F_SetTimelineValue<&CInstance::timelinePosition>, 1},
    {"action_set_timeline_speed", F_SetTimelineValue<&CInstance::timelineSpeed>, 1},
    {"action_timeline_set", F_TimelineSet, 4},
    {"action_timeline_start", F_TimelineRun<true, false>, 0},
    {"action_timeline_pause", F_TimelineRun<false, false>, 0},
    {"action_timeline_stop", F_TimelineRun<false, true>, 0},
    {"action_message", F_Message, 1},
    {"action_show_info", F_ShowInfo, 0},
    {"action_show_video", F_ShowVideo, 3},
    {"action_end_game", F_Command<Command_GameEnd>, 0},
    {"action_restart_game", F_Command<Command_GameRestart>, 0},
    {"action_save_game", F_SaveGame, 1},
    {"action_load_game", F_LoadGame, 1},
    {"action_replace_sprite", F_ReplaceSprite, 3},
    {"action_replace_sound", F_ReplaceSound, 2},
    {"action_replace_background", F_ReplaceBackground, 2},
    {"action_if_empty", F_IfEmpty, 3},
    {"action_if_collision", F_IfCollision, 3},
    {"action_if", F_If, 1},
    {"action_if_number", F_IfNumber, 3},
    {"action_if_object", F_IfObject, 3},
    {"action_if_question", F_IfQuestion, 1},
    {"action_if_dice", F_IfDice, 1},
    {"action_if_mouse", F_IfMouse, 1},
    {"action_if_aligned", F_IfAligned, 2},
    {"action_execute_script", F_ExecuteScript, 6},
    {"action_inherited", F_Inherited, 0},
    {"action_if_variable", F_IfVariable, 3},
};

}  // namespace

namespace action {
// Hands out a pointer to the static rows, which stay valid for the whole run. The count follows
// the array, so a new row needs no change here.
Table GameTable() { return {kGame, static_cast<int32_t>(std::size(kGame))}; }
}  // namespace action

// Plays by index in the newer system. In the older one it looks up the CSound first, and an
// unknown index is reported there and plays nothing.
void Action_PlaySound(int32_t sound, bool loop) {
    if (Audio_IsNewSystem()) {
        Audio_PlaySimpleSound(sound, 1.0f, loop ? 1 : 0);
        return;
    }
    CSound* s = Sound_Get(sound);
    if (s == nullptr) return Error_ReportNonFatal("Trying to play non-existing sound.");
    Sound_Play(s->fileName, s->GetSoundHandle(), loop);
}

// Reduces both values to one number d whose sign gives their order, then lets the code choose the
// test on it. Values of different kinds are not converted: the string "5" against the real 5 is
// reported and gives false for each code.
bool Action_CompareValues(const RValue& a, const RValue& b, int32_t code) {
    if (a.Kind() != b.Kind()) {
        Error_ReportNonFatal("Cannot compare arguments.");
        return false;
    }
    double d = 0;
    if (a.Kind() == KIND_STRING) {
        const RefCountedString *sa = a.pString, *sb = b.pString;
        // The same pointer covers a string shared by both values and also two null strings, which
        // count as equal.
        if (sa == sb) {
            d = 0;
        } else if (sa == nullptr || sb == nullptr || sa->text == nullptr || sb->text == nullptr) {
            // A missing text against another string has no real order. The 1 makes them unequal
            // and makes the first operand count as greater, whichever side is missing.
            d = 1;
        } else {
            // Only the sign matters: "apple" against "banana" is negative, so codes 1 and 3 are
            // true.
            d = std::strcmp(sa->text, sb->text);  // unsigned bytes
        }
    } else {
        // The difference is tested exactly, with no tolerance: 0.1 + 0.2 against 0.3 is not equal.
        // If it is NaN, each of the five tests below is false.
        d = a.ToReal() - b.ToReal();
    }
    // Codes 1 and 2 mean the same as in Compare3, but 3 and 4 are additional here; Compare3 would
    // treat them as equality.
    switch (code) {
        case 1:
            return d < 0;
        case 2:
            return d > 0;
        case 3:
            return d <= 0;
        case 4:
            return d >= 0;
        default:
            return d == 0;
    }
}
