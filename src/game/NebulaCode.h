// The kit of the game's compiled code: what every script and object event of Nebula Raid uses of the engine.
//
// A SCRIPT. Every script line of assets/scripts.txt names its compiled function qsl_Script_<script>. Define
// it in a file of its area's folder (src/game/<folder>/, listed in that folder's sources.cmake) and the build
// binds it in place of the generated stub: generate.py finds every definition whose line starts with
// "void qsl_". The form is the engine's native one, and the first statement pushes the frame that the error
// report walks:
//
//     #include "game/NebulaCode.h"
//
//     NEBULA_FUNCTION(gamepad_axis_value);
//
//     void qsl_Script_scr_gamepad_axis_hor(CInstance* self, CInstance* other, RValue& result, int32_t argc,
//                                          RValue** argv) {
//         StackTraceFrame frame(__func__);
//         const nebula::Args args(argc, argv);
//         frame.line = 1;
//         const double v = nebula::CallValue(self, other, fn::gamepad_axis_value, {args[0], args[1]}).Real();
//         nebula::Return(result, nebula::Greater(v, 0.2) ? 1 : nebula::Less(v, -0.2) ? -1 : 0);
//     }
//
//   frame.line is the statement's line in the script, for the error report. The arguments are borrowed for
//   the call: read them, and keep copies (a Value copy holds its own reference). result arrives undefined;
//   Return replaces it, and a script that returns nothing leaves it undefined, which reads as false.
//
// AN OBJECT EVENT. qsl_Object_<object>_<Event>_<n> as the event line of assets/objects.txt names it, in the
// folder of the object's area, in the same form; events get no arguments and their result is not read. An
// event whose function is not defined is left out of the block (the build's not_built.txt lists them), so
// the object behaves as if it had no such event. Name a file after its script or object (scr_menu_ver.cpp,
// obj_pause.cpp); files of several small scripts after what they share.
//
//     NEBULA_VARIABLE(steam_timer);
//     NEBULA_VARIABLE(alarm);
//     NEBULA_VARIABLE(level_completed);
//
//     void qsl_Object_obj_init_Alarm_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
//         using namespace nebula;
//         StackTraceFrame frame(__func__);
//         Set(self, var::steam_timer, Get(self, var::steam_timer).Real() + 5);  // steam_timer += 5
//         With(self, other, obj_main_control, [](CInstance* self, CInstance*) {
//             Set(self, var::alarm, 0, 30);                                      // with (obj_main_control)
//         });                                                                    //     alarm[0] = 30
//         if (Greater(GetGlobal(var::level_completed, 3).Real(), 0))            // if global.level_completed[3] > 0
//             SetGlobal(var::level_completed, 3, 1);                            //     ... = 1
//     }
//
// A REFERENCE. Every built-in function, script or extension function that code calls, and every variable it
// reads or writes (built-in ones such as x, alarm and room, or the game's own, instance or global), is a
// reference declared at file scope in the file that uses it:
//
//     NEBULA_FUNCTION(draw_text);        // fn::draw_text, a nebula::Function named "draw_text"
//     NEBULA_VARIABLE(level_completed);  // var::level_completed
//
//   Each registers itself; the link record carries one record per name, whatever the number of files that
//   declare it, and the loader resolves it before the first room (Id() is -1 before). A function name that
//   resolves to nothing makes its call a fatal error naming it. Names are the script language's: a global
//   and an instance variable of the same name are one reference, read with GetGlobal or Get.
//
// ASSETS AND CONSTANTS. The asset indices come from the manifests as constants of game/NebulaAssets.h
// (nebula::obj_player, nebula::rm_menu, nebula::spr_bullet, nebula::snd_fire, nebula::fnt_big,
// nebula::pth_movement_1), the engine's constants from game/NebulaConstants.h (nebula::c_white,
// nebula::vk_left, nebula::gp_face1, nebula::bm_add, nebula::fa_center, nebula::os_windows, nebula::all);
// both are included here. Scripts are called through references, so they have no constants.
//
// VALUES. Value owns what it holds (a string or an array reference) and releases it when it goes; numbers,
// text and other Values convert to it, so calls read as the script does. GetGlobal, Get and GetTarget read
// variables (whole or one element), SetGlobal, Set and SetTarget write them; With runs a block for each
// instance of a target; InstanceCreate makes one. The rules for truth, equality and look-ups are
// game/NebulaConventions.h's: use IsTrue, Equal, Greater, Less and Index, never a bare comparison.
//
// A GAME TEST. In tests/game/<folder>/, listed in that folder's tests.cmake. tests/game/NebulaTest.h boots
// the real game (its block, its functions, its references) on the fake clock in a temporary save area, with
// the store present or absent, steps frames, finds instances by object, and puts a test's own function in
// place of a script's (a recorder) for one boot. Read the game's state through references declared in the
// test file itself, as the game's code does:
//
//     nebulatest::Game game(nebulatest::Store::kAbsent);
//     game.Replace("scr_data_save", [](CInstance*, CInstance*, RValue& result, int32_t, RValue**) {
//         nebula::Return(result, 1);
//     });
//     ASSERT_TRUE(game.Start()) << nebulatest::Game::Log();  // rm_init entered, game start run
//     game.Frames(5);                                        // five steps
//     EXPECT_EQ(nebula::Get(nebulatest::Game::First(nebula::obj_init), var::steam_timer).Real(), 5);
//
//   Draw calls are on the recording graphics device (Graphics_Recording, Platform/Graphics/test/
//   GraphicsFake.h); what the real program shows is checked under Xvfb (tests/game/check_loading_screen.py).
//
// Thread: main thread only, like all game code.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "game/NebulaAssets.h"
#include "game/NebulaConstants.h"
#include "game/NebulaConventions.h"

class CInstance;

namespace nebula {

// ---------------------------------------------------------------- references

// A name the compiled code uses, resolved by the loader to a callable id (a function) or a variable id (a
// variable). Constructed at static initialisation, in the file that uses it; it links itself into one list
// of every reference, from which start-up's link-record filler (src/Top/Quillon_Game.cpp) makes the record's
// tables. Never copied or destroyed before exit.
class Ref {
  public:
    enum class Kind { kFunction, kVariable };
    Ref(const char* name, Kind kind);
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    const char* Name() const { return name_; }
    Kind kind() const { return kind_; }
    // The id the loader found; -1 before the game is loaded.
    int32_t Id() const { return *id_; }

    // The list of every reference, newest first, and the binding to its record's id (the filler does it).
    static Ref* First() { return first_; }
    Ref* Next() const { return next_; }
    void Bind(const int32_t* id) { id_ = id; }

  private:
    static constexpr int32_t kUnresolved = -1;
    const char* name_;
    Kind kind_;
    const int32_t* id_ = &kUnresolved;
    Ref* next_;
    static inline Ref* first_ = nullptr;
};

struct Function : Ref {
    explicit Function(const char* name) : Ref(name, Kind::kFunction) {}
};
struct Variable : Ref {
    explicit Variable(const char* name) : Ref(name, Kind::kVariable) {}
};

// A reference named as the script names it, local to the file: fn::<name> and var::<name>. The namespaces
// keep the script language's names (floor, random, alarm, round ...) apart from the C library's.
#define NEBULA_FUNCTION(name)              \
    namespace fn {                         \
    static ::nebula::Function name{#name}; \
    }                                      \
    static_assert(true, "fn::" #name)
#define NEBULA_VARIABLE(name)              \
    namespace var {                        \
    static ::nebula::Variable name{#name}; \
    }                                      \
    static_assert(true, "var::" #name)

// -------------------------------------------------------------------- values

// A script value that owns what it holds: copies count references, moves hand them over, and the destructor
// releases them. Converts from numbers (any arithmetic type, bool as 0 or 1), from text (a new string; a
// null pointer gives the empty string) and from engine values (Copy, Adopt).
class Value {
  public:
    Value() = default;  // undefined
    template <class T>
    requires std::is_arithmetic_v<T> Value(T number) {  // NOLINT: implicit, so calls take numbers as they stand
        v_.kind = KIND_REAL;
        v_.val = static_cast<double>(number);
    }
    Value(const char* text);                                           // NOLINT
    Value(std::string_view text);                                      // NOLINT
    Value(const std::string& text) : Value(std::string_view(text)) {}  // NOLINT

    // A counted copy of v; v stays as it is.
    static Value Copy(const RValue& v);
    // Takes over v's reference; v is left undefined.
    static Value Adopt(RValue& v);

    Value(const Value& other) : v_(other.v_) {}
    Value(Value&& other) noexcept { v_ = std::move(other.v_); }
    Value& operator=(const Value& other) {
        v_ = other.v_;
        return *this;
    }
    Value& operator=(Value&& other) noexcept {
        v_ = std::move(other.v_);
        return *this;
    }
    ~Value() { v_.Free(); }

    uint32_t Kind() const { return v_.Kind(); }
    bool IsUndefined() const { return v_.Kind() == KIND_UNDEFINED || v_.Kind() == KIND_UNSET; }
    bool IsNumber() const { return nebula::IsNumber(v_); }
    bool IsString() const { return v_.Kind() == KIND_STRING; }
    bool IsArray() const { return v_.Kind() == KIND_ARRAY; }

    // The number of a numeric kind; 0 for every other kind (undefined, strings, arrays ...).
    double Real() const { return NumberOf(v_); }
    // The text of a string; "" for every other kind.
    const char* Text() const;
    // True by the conventions: a number above 0.5.
    bool IsTrue() const { return nebula::IsTrue(v_); }

    // Arrays: the length of the first row (0 for a value that is no array); element index (Index2 for
    // [row, column]) as a counted copy, where an index outside the array or a value that is no array is the
    // fatal error compiled code reports; and a write at index, which makes the value an array (a value that
    // was something else is released first), grows it, and copies a record it shares before writing.
    int32_t Length() const;
    Value At(int32_t index) const;
    void SetAt(int32_t index, const Value& element);

    // The engine value, borrowed.
    const RValue& raw() const { return v_; }
    RValue& raw() { return v_; }
    // Hands the value over to the caller, who releases it; this is left undefined.
    RValue Release();

  private:
    RValue v_;
};

// A one-row array of items, in order.
Value Array(std::initializer_list<Value> items);
// The engine's addition: reals add, strings join; other kinds are its fatal type error.
Value operator+(const Value& a, const Value& b);

inline bool IsTrue(const Value& v) { return v.IsTrue(); }
inline bool Equal(const Value& a, const Value& b) { return RValue::Equals(a.raw(), b.raw()); }

// --------------------------------------------------------------------- calls

// Calls what fn resolved to (a built-in, a script or an extension function) with self and other as the
// script runs with them, and gives its result. The arguments stay the caller's: built-ins borrow them,
// scripts and extension functions get counted copies.
Value CallValue(CInstance* self, CInstance* other, const Function& fn, std::initializer_list<Value> args = {});
Value CallValue(CInstance* self, CInstance* other, const Function& fn, const Value* args, int32_t argc);
// The same, for a call whose result is not used.
inline void Call(CInstance* self, CInstance* other, const Function& fn, std::initializer_list<Value> args = {}) {
    CallValue(self, other, fn, args);
}

// A script's arguments as its function receives them: argument n, or an undefined value past the count.
class Args {
  public:
    Args(int32_t argc, RValue** argv) : argc_(argc > 0 && argv != nullptr ? argc : 0), argv_(argv) {}
    int32_t Count() const { return argc_; }
    // Argument n, borrowed for the call (Value::Copy keeps it).
    const RValue& operator[](int32_t n) const;
    double Real(int32_t n) const { return NumberOf((*this)[n]); }
    const char* Text(int32_t n) const;
    bool IsTrue(int32_t n) const { return nebula::IsTrue((*this)[n]); }

  private:
    int32_t argc_;
    RValue** argv_;
};

// result = value: what result held is released first.
void Return(RValue& result, Value value);

// ----------------------------------------------------------------- variables

// self.var and self.var[index], built-in variables (x, alarm, room, os_type ...) through their getters and
// setters. An instance variable read that was never set reads as real 0, as the engine's variable lists give
// it; an element read outside an array, or of a value that is no array, is compiled code's fatal error.
// Without an instance (self null) a read of an instance variable gives undefined and a write does nothing;
// built-in variables that do not belong to an instance still answer.
Value Get(CInstance* self, const Variable& var);
Value Get(CInstance* self, const Variable& var, double index);
void Set(CInstance* self, const Variable& var, const Value& value);
void Set(CInstance* self, const Variable& var, double index, const Value& value);

// global.var and global.var[index]; writes at an index grow the array.
Value GetGlobal(const Variable& var);
Value GetGlobal(const Variable& var, double index);
void SetGlobal(const Variable& var, const Value& value);
void SetGlobal(const Variable& var, double index, const Value& value);

// target.var: target is an instance id, an object index (its first instance, its descendants' included), or
// all. A read that finds no instance gives undefined; a write reaches every instance the target names, and
// one that reaches none is the engine's fatal "Unable to find any instance" error.
Value GetTarget(double target, const Variable& var);
Value GetTarget(double target, const Variable& var, double index);
void SetTarget(double target, const Variable& var, const Value& value);
void SetTarget(double target, const Variable& var, double index, const Value& value);

// ----------------------------------------------------------------- instances

// with (target) { body }: body(self, other) runs once for each instance that target names (an object index
// with its descendants' instances, an instance id, all, self or other), with self the visited instance and
// other the caller's self; noone and global run nothing. The instances are collected before the first
// visit: one that the block creates is not visited, one it destroys still is. A body that returns bool stops
// the iteration when it returns false (the script's break).
template <class Body>
void With(CInstance* self, CInstance* other, double target, Body&& body);

// instance_create(x, y, object): the new instance's id (its create event has run), or -1 when none was made.
double InstanceCreate(CInstance* self, CInstance* other, double x, double y, double object);
// The instance with that id, null for none (or one already destroyed).
CInstance* FindInstance(double id);

// draw_sprite_ext of self's sprite, frame, place, angle, blend and alpha at scale in both directions,
// whatever image_xscale and image_yscale hold: the Draw the enemies and bosses share. The second form
// draws with the blend and alpha given (a flash over the body).
void DrawAtScale(CInstance* self, CInstance* other);
void DrawAtScale(CInstance* self, CInstance* other, const Value& blend, const Value& alpha);
// The fading ghost (obj_death) a dying mode enemy leaves where it stands: its sprite and frame, at scale in
// both directions, at its angle, not animated.
void LeaveGhostAtScale(CInstance* self, CInstance* other);

// -------------------------------------------------------------- stubs

// The body of a script whose compiled function is not written yet: names it once on the debug console and
// leaves result undefined, as the engine's seams do.
void NotBuiltYet(const char* name, bool* logged, RValue& result);

// ---------------------------------------------------------------- inline

template <class Body>
void With(CInstance* self, CInstance* other, double target, Body&& body) {
    struct Iteration {
        WithIterator it{};
        CInstance* s;
        CInstance* o;
        Iteration(CInstance* self, CInstance* other) : s(self), o(other) {}
        ~Iteration() { ZZWithEnd(&it, &s, &o); }
    } iteration(self, other);
    if (ZZWithBegin(&iteration.it, &iteration.s, &iteration.o, Target(target)) <= 0) return;
    do {
        if constexpr (std::is_same_v<decltype(body(iteration.s, iteration.o)), bool>) {
            if (!body(iteration.s, iteration.o)) return;
        } else {
            body(iteration.s, iteration.o);
        }
    } while (ZZWithNext(&iteration.it, &iteration.s));
}

}  // namespace nebula
