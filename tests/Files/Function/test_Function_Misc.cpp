// The miscellaneous built-ins in a game booted by the program's start-up:
// their registration at the "Misc.." step, events performed and inherited,
// variables by name against the slots compiled code reads, alarms, debug
// output and the overlay flag word, the program's priority (read back as
// the nice value of a child process), the clipboard and the window values on
// the test window back end.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "FunctionTestSupport.h"
#include "Platform/Window/test/WindowFake.h"
#include "Top/Quillon.h"
#include "support/MiniWorld.h"
#include "support/OutputCapture.h"

namespace {

using fntest::Real;
using fntest::Str;

// Each event appends its name and a semicolon, so one string comparison checks which events ran,
// how often and in what order. It is a global because the event lambdas capture nothing and cannot
// reach the fixture.
std::string g_Trace;
CInstance* g_Self = nullptr;  // the instance of obj_child

// The built-in called with self (and other) as compiled code calls it; the
// arguments are released afterwards.
RValue CallAs(CInstance* self, const char* name, std::vector<RValue> args) {
    // The pointers refer to the elements of args, which must not grow or shrink until the call is
    // over. The arguments are freed here, while the result passes to the caller, who has to free
    // it.
    std::vector<RValue*> pointers;
    for (RValue& a : args) pointers.push_back(&a);
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), fntest::IdOf(name), pointers.data());
    for (RValue& a : args) a.Free();
    return result;
}
// The same with a braced list, whose values are taken over (fntest::Steal).
RValue CallAs(CInstance* self, const char* name, std::initializer_list<RValue> args) {
    return CallAs(self, name, fntest::Steal(args));
}
double RealAs(CInstance* self, const char* name, std::initializer_list<RValue> args) {
    RValue r = CallAs(self, name, args);
    // -12345 stands for a result that is not a real, so a wrong kind fails the caller's comparison
    // instead of val being read from another kind of value. val is read before the Free.
    const double d = r.Kind() == KIND_REAL ? r.val : -12345;
    r.Free();
    return d;
}

using support::OutputCapture;

// The ids start at -1 and are filled in when the game starts with this list as its variable
// references. An id minus VARIABLE_USER_BASE is then the variable's index in a slots array, global
// or instance.
ZZLinkReference g_Score{"score2", -1}, g_Hp{"hp", -1};
// The null pointer ends the list.
ZZLinkReference* g_Variables[] = {&g_Score, &g_Hp, nullptr};

// obj_parent: create (code 0) and user event 3 (other 13, code 1).
// obj_child (parent obj_parent): create (code 2) runs event_inherited, user
// event 3 (code 3) its own.
class MiscBoot : public ::testing::Test {
  protected:
    // The code table and the link data must be complete before world_.Start, because the child's
    // create event already runs during the start: it sets g_Self and writes the first trace.
    void SetUp() override {
        g_Trace.clear();
        g_Self = nullptr;
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Code[0] = [](CInstance*, CInstance*) { g_Trace += "parent create;"; };
        miniworld::g_Code[1] = [](CInstance*, CInstance*) { g_Trace += "parent user 3;"; };
        miniworld::g_Code[2] = [](CInstance* self, CInstance*) {
            g_Self = self;
            g_Trace += "child create;";
            CallAs(self, "event_inherited", {}).Free();
        };
        miniworld::g_Code[3] = [](CInstance* self, CInstance*) {
            g_Trace += "child user 3;";
            CallAs(self, "event_inherited", {}).Free();
        };
        miniworld::g_Link = miniworld::Link{};
        // Both counts cover both names, so score2 and hp each have a slot in the global and in the
        // instance storage. A test can therefore find hp set on the instance and unset as a
        // global.
        miniworld::g_Link.globalCount = 2;
        miniworld::g_Link.instanceSlotCount = 2;
        miniworld::g_Link.variableRefs = g_Variables;
        assetwriter::AssetWriter w;
        // The parent is added first and so becomes object 0, the number event_perform_object is
        // given later. User events start at subtype 10 of event type 7, which makes user event 3
        // subtype 13.
        const int32_t parent = w.AddObject(
            {.name = "obj_parent",
             .events = {{.type = 0, .subtype = 0, .codeIndex = 0}, {.type = 7, .subtype = 13, .codeIndex = 1}}});
        const int32_t child = w.AddObject(
            {.name = "obj_child",
             .parent = parent,
             .events = {{.type = 0, .subtype = 0, .codeIndex = 2}, {.type = 7, .subtype = 13, .codeIndex = 3}}});
        // Only the child is placed in the room. The parent's code can therefore run only by
        // inheritance or when it is asked for by object.
        assetwriter::Room room = miniworld::EmptyRoom();
        room.instances.push_back({.object = child});
        w.AddRoom(room);
        ASSERT_TRUE(world_.Start(w)) << miniworld::g_Log;
        ASSERT_NE(g_Self, nullptr);
        WindowFake_SetErrorDialogAnswer(0);  // the user goes on after a report
    }
    miniworld::MiniWorld world_;
    // Capturing begins when the fixture is built, before SetUp, so the start-up's output lands in
    // it too. Tests that look for a particular message first call Take to drop what came before.
    OutputCapture output_;
};

TEST_F(MiscBoot, TheFamilyRegistersAtTheMiscStepInItsOrder) {
    const char* kFirst[] = {"event_perform",   "event_user",      "event_perform_object",
                            "event_inherited", "external_define", "external_define0"};
    const char* kAroundDates[] = {"variable_local_exists", "date_current_datetime"};
    const char* kLast[] = {"date_get_timezone",  "alarm_set",          "alarm_get",
                           "show_debug_message", "show_debug_overlay", "set_program_priority",
                           "clipboard_has_text", "clipboard_get_text", "clipboard_set_text",
                           "window_handle",      "window_device",      "set_application_title"};
    // Ids are handed out in order of registration, so neighbouring ids prove the order. The head
    // of the family is counted up from event_perform and the tail back from its last id: of the 12
    // names in kLast, the first must sit at last - 11. An entry added or lost in between moves the
    // tail and ds_set_precision.
    const int32_t first = fntest::IdOf("event_perform");
    for (size_t i = 0; i < std::size(kFirst); ++i) EXPECT_EQ(fntest::IdOf(kFirst[i]), first + static_cast<int32_t>(i));
    EXPECT_EQ(fntest::IdOf(kAroundDates[1]), fntest::IdOf(kAroundDates[0]) + 1);
    const int32_t last = first + FUNCTION_MISC_COUNT - 1;
    for (size_t i = 0; i < std::size(kLast); ++i)
        EXPECT_EQ(fntest::IdOf(kLast[i]), last - static_cast<int32_t>(std::size(kLast) - 1 - i)) << kLast[i];
    // The ds family follows at its "DS.." step.
    EXPECT_EQ(fntest::IdOf("ds_set_precision"), last + 1);
    // Starts at -2, which neither check expects, so a lookup that writes nothing cannot pass by
    // accident.
    int32_t argCount = -2;
    Code_Function_Get(fntest::IdOf("external_call8"), nullptr, nullptr, &argCount, nullptr);
    EXPECT_EQ(argCount, 9);
    Code_Function_Get(fntest::IdOf("external_define"), nullptr, nullptr, &argCount, nullptr);
    EXPECT_EQ(argCount, -1);
}

TEST_F(MiscBoot, EventsArePerformedAndInherited) {
    // The child's create ran the parent's through event_inherited.
    EXPECT_EQ(g_Trace, "child create;parent create;");
    g_Trace.clear();
    // User event 3 and event type 7 with subtype 13 are the same event, so this call and
    // event_perform below must leave the same trace: the child's code, then the parent's through
    // event_inherited.
    CallAs(g_Self, "event_user", {Real(3)}).Free();
    EXPECT_EQ(g_Trace, "child user 3;parent user 3;");
    g_Trace.clear();
    CallAs(g_Self, "event_perform", {Real(7), Real(13)}).Free();
    EXPECT_EQ(g_Trace, "child user 3;parent user 3;");
    g_Trace.clear();
    // The arguments are object 0, event type 0 and subtype 0: the parent's create event runs on
    // the child's instance, and the child's own create is not involved.
    CallAs(g_Self, "event_perform_object", {Real(0), Real(0), Real(0)}).Free();
    EXPECT_EQ(g_Trace, "parent create;");
    // Outside any event there is nothing to inherit.
    g_Trace.clear();
    CallAs(g_Self, "event_inherited", {}).Free();
    EXPECT_EQ(g_Trace, "");
}

TEST_F(MiscBoot, VariablesByNameAreTheSlotsCompiledCodeReads) {
    ASSERT_GE(g_Score.id, VARIABLE_USER_BASE);
    ASSERT_GE(g_Hp.id, VARIABLE_USER_BASE);
    CallAs(g_Self, "variable_global_set", {Str("score2"), Real(7)}).Free();
    // The agreement is tested both ways: a value set by name must show up in the slot, and one
    // written straight into the slot must come back by name. A copy kept beside the slots would
    // fail one of the two.
    EXPECT_EQ(g_pGlobal->slots[g_Score.id - VARIABLE_USER_BASE].val, 7.0);
    g_pGlobal->slots[g_Score.id - VARIABLE_USER_BASE].val = 8.0;
    EXPECT_EQ(RealAs(g_Self, "variable_global_get", {Str("score2")}), 8.0);
    CallAs(g_Self, "variable_local_set", {Str("hp"), Real(3)}).Free();
    EXPECT_EQ(g_Self->slots[g_Hp.id - VARIABLE_USER_BASE].val, 3.0);
    EXPECT_EQ(RealAs(g_Self, "variable_local_get", {Str("hp")}), 3.0);
    EXPECT_EQ(RealAs(g_Self, "variable_global_exists", {Str("score2")}), 1.0);
    EXPECT_EQ(RealAs(g_Self, "variable_local_exists", {Str("hp")}), 1.0);
    EXPECT_EQ(RealAs(g_Self, "variable_global_exists", {Str("hp")}), 0.0);  // its global slot is unset
    EXPECT_EQ(RealAs(g_Self, "variable_local_exists", {Str("never_named")}), 0.0);
    EXPECT_EQ(RealAs(g_Self, "variable_local_exists", {Str("x")}), 1.0);  // a built-in variable
    // Elements, one- and two-dimensional; the built-ins' own variables too.
    CallAs(g_Self, "variable_local_array_set", {Str("hp"), Real(2), Real(11)}).Free();
    // Element 2 and the element at row 1, column 4 are different places in one array, so the value
    // 11 written just before must survive this write. hp held the plain number 3 until the first
    // of them.
    CallAs(g_Self, "variable_local_array2_set", {Str("hp"), Real(1), Real(4), Real(12)}).Free();
    EXPECT_EQ(RealAs(g_Self, "variable_local_array_get", {Str("hp"), Real(2)}), 11.0);
    EXPECT_EQ(RealAs(g_Self, "variable_local_array2_get", {Str("hp"), Real(1), Real(4)}), 12.0);
    CallAs(g_Self, "variable_local_set", {Str("x"), Real(64)}).Free();
    // x is a built-in variable kept in the instance's own float field and not in a slot, so
    // setting it by name has to reach that field.
    EXPECT_EQ(g_Self->x, 64.0f);
}

TEST_F(MiscBoot, AnArrayIndexOf32000IsReportedAndChangesNothing) {
    // One stored element gives the refused calls something to damage; the checks at the end want
    // it still to be one row of length 1.
    CallAs(g_Self, "variable_global_array_set", {Str("score2"), Real(0), Real(5)}).Free();
    output_.Take();
    struct Refused {
        const char* name;
        std::vector<RValue> args;
    };
    // The list tries the limit as a single index, as a row and as a column, for reading and for
    // writing, plus 40000 well past it. It is not const because the loop moves the arguments out
    // of each entry.
    Refused kRefused[] = {
        {"variable_global_array_get", fntest::Steal({Str("score2"), Real(32000)})},
        {"variable_global_array2_get", fntest::Steal({Str("score2"), Real(0), Real(32000)})},
        {"variable_global_array_set", fntest::Steal({Str("score2"), Real(32000), Real(9)})},
        {"variable_global_array2_set", fntest::Steal({Str("score2"), Real(32000), Real(0), Real(9)})},
        {"variable_local_array_set", fntest::Steal({Str("hp"), Real(40000), Real(9)})},
    };
    for (Refused& r : kRefused) {
        SCOPED_TRACE(r.name);
        CallAs(g_Self, r.name, std::move(r.args)).Free();
        EXPECT_NE(output_.Take().find("Array index >= 32000"), std::string::npos);
    }
    const RValue& score = g_pGlobal->slots[g_Score.id - VARIABLE_USER_BASE];
    ASSERT_EQ(score.Kind(), static_cast<uint32_t>(KIND_ARRAY));
    EXPECT_EQ(score.pArray->rowCount, 1);
    EXPECT_EQ(score.pArray->rows[0].length, 1);
    // hp was never written in this test, so the refused write must not even have turned it into an
    // empty array.
    EXPECT_EQ(g_Self->slots[g_Hp.id - VARIABLE_USER_BASE].Kind(), static_cast<uint32_t>(KIND_UNSET));
}

TEST_F(MiscBoot, AlarmsAndDebugOutput) {
    CallAs(g_Self, "alarm_set", {Real(3), Real(20)}).Free();
    // There is no alarm 12: setting it must have no effect, and reading it gives -1, as does the
    // negative index below.
    CallAs(g_Self, "alarm_set", {Real(12), Real(5)}).Free();
    EXPECT_EQ(RealAs(g_Self, "alarm_get", {Real(3)}), 20.0);
    EXPECT_EQ(RealAs(g_Self, "alarm_get", {Real(12)}), -1.0);
    EXPECT_EQ(RealAs(g_Self, "alarm_get", {Real(-1)}), -1.0);
    // show_debug_message writes what string() makes of the value, and a line end.
    std::vector<RValue> values = fntest::Steal({Real(5), Real(2.5), Str("hello"), fntest::Array({1, 2.5})});
    for (const RValue& v : values) {
        SCOPED_TRACE(v.Kind());
        output_.Take();
        // CallAs frees the arguments it gets, so each call is handed a fresh RValue made from v.
        // The values themselves are needed twice per round and are freed once, after the loop.
        CallAs(g_Self, "show_debug_message", {RValue(v)}).Free();
        const std::string shown = output_.Take();
        RValue text = CallAs(g_Self, "string", {RValue(v)});
        EXPECT_EQ(shown, fntest::TextOf(text) + "\n");
        text.Free();
    }
    for (RValue& v : values) v.Free();
}

TEST_F(MiscBoot, ShowDebugOverlaySetsTheOverlayBitOfTheOneFlagWord) {
    // A foreign bit is set beforehand to show that only the overlay's own bit changes: 0x10
    // becomes 0x12 and then 0x10 again. The second call also shows that 0.5 still counts as off.
    g_CommandLineOptions.debugOverlayFlags = 0x10;
    CallAs(g_Self, "show_debug_overlay", {Real(1)}).Free();
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 0x12);
    CallAs(g_Self, "show_debug_overlay", {Real(0.5)}).Free();
    EXPECT_EQ(g_CommandLineOptions.debugOverlayFlags, 0x10);
}

// Each priority in turn in a child process, which reports its nice value
// after each: the change sticks for the rest of its life, so the parent's
// stays as it was.
TEST_F(MiscBoot, SetProgramPrioritySetsTheNiceValue) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const double kPriorities[] = {5, -3, -1.6, 2};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        for (double p : kPriorities) {
            CallAs(g_Self, "set_program_priority", {Real(p)}).Free();
            // On Linux the nice value belongs to the thread, so it is read for the calling
            // thread's id.
            const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
            if (write(fds[1], &nice, sizeof nice) != sizeof nice) _exit(2);
        }
        // _exit leaves at once. Returning would let the child carry on with the remaining tests,
        // and exit would run handlers inherited from the parent.
        _exit(0);
    }
    // The parent must close its copy of the write end before reading. Otherwise a child that died
    // early would leave read waiting for ever instead of returning 0 and failing the check.
    close(fds[1]);
    int got[4] = {};
    for (int& n : got) ASSERT_EQ(read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(got[1], 19);
    EXPECT_EQ(got[2], 10);  // -1.6 rounds to -2
    // Raising the priority again takes the right to; without it the nice
    // value stays as it was.
    EXPECT_EQ(got[3], geteuid() == 0 ? -10 : 10);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(MiscBoot, TheClipboardAndTheWindowValues) {
    EXPECT_EQ(RealAs(g_Self, "clipboard_has_text", {}), 0.0);
    CallAs(g_Self, "clipboard_set_text", {Str("\xC3\xA9\xF0\x9F\x98\x80")}).Free();
    EXPECT_EQ(RealAs(g_Self, "clipboard_has_text", {}), 1.0);
    // The text must come back byte for byte, including characters outside ASCII. The result is a
    // string owned by the test and is freed after the comparison.
    RValue text = CallAs(g_Self, "clipboard_get_text", {});
    EXPECT_EQ(fntest::TextOf(text), "\xC3\xA9\xF0\x9F\x98\x80");
    text.Free();
    CallAs(g_Self, "clipboard_set_text", {Real(4)}).Free();  // not a string: nothing
    EXPECT_EQ(RealAs(g_Self, "clipboard_has_text", {}), 1.0);
    CallAs(g_Self, "clipboard_set_text", {Str("")}).Free();
    EXPECT_EQ(RealAs(g_Self, "clipboard_has_text", {}), 0.0);

    RValue handle = CallAs(g_Self, "window_handle", {});
    EXPECT_EQ(handle.Kind(), static_cast<uint32_t>(KIND_PTR));
    EXPECT_EQ(static_cast<uint64_t>(handle.v64), kWindowFakeSystemId);
    RValue device = CallAs(g_Self, "window_device", {});
    EXPECT_EQ(device.Kind(), static_cast<uint32_t>(KIND_PTR));
    // The value has the pointer kind but holds only 1 or 0, for whether a device exists. The next
    // check requires that one does, so a constant 0 cannot pass.
    EXPECT_EQ(device.v64, GR_DeviceState().device ? 1 : 0);
    EXPECT_TRUE(GR_DeviceState().device);
    // The literal is split because a hex escape swallows every hex digit that follows, and b is
    // one: unsplit, the escape would run on into "bula".
    CallAs(g_Self, "set_application_title",
           {Str("N\xC3\xA9"
                "bula")})
        .Free();
    EXPECT_EQ(WindowFake_Window().title,
              "N\xC3\xA9"
              "bula");
    CallAs(g_Self, "set_application_title", {Real(3)}).Free();
    // A number is not accepted as a title, so the one set before must still be there.
    EXPECT_EQ(WindowFake_Window().title,
              "N\xC3\xA9"
              "bula");
}

}  // namespace
