/*
 * Gives game code written in C++ access to the script runtime's values, variables and functions. A
 * Value owns one RValue; Get and CallValue return Values, and Set and the calls take them. The
 * references declared at the top supply the id that decides where a read, write or call goes.
 * Element reads of user variables fetch the whole value first and then index it, while built-in
 * ones pass the index on to the runtime. The instance helpers at the end are built from these
 * parts.
 */
#include "game/NebulaCode.h"

#include <array>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Ids.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_Access.h"

NEBULA_FUNCTION(instance_create);
NEBULA_FUNCTION(draw_sprite_ext);
NEBULA_VARIABLE(sprite_index);
NEBULA_VARIABLE(image_index);
NEBULA_VARIABLE(x);
NEBULA_VARIABLE(y);
NEBULA_VARIABLE(scale);
NEBULA_VARIABLE(image_angle);
NEBULA_VARIABLE(image_blend);
NEBULA_VARIABLE(image_alpha);
NEBULA_VARIABLE(image_xscale);
NEBULA_VARIABLE(image_yscale);
NEBULA_VARIABLE(image_speed);

namespace nebula {

// ---------------------------------------------------------------- references

Ref::Ref(const char* name, Kind kind) : name_(name), kind_(kind), next_(first_) { first_ = this; }

// -------------------------------------------------------------------- values

namespace {

// Lets Args return a reference even when there is no such argument.
const RValue kUndefined{};

// The fatal error of compiled code's element read, with its texts.
bool ElementOf(const RValue& value, int32_t index, RValue* out) {
    if (value.Kind() != KIND_ARRAY) {
        ZZError("trying to index variable that is not an array");
        return false;
    }
    if (ZZArrayGet(out, const_cast<RValue*>(&value), index)) return true;
    const RefCountedArray* array = value.pArray;
    const int32_t rows = array != nullptr ? array->rowCount : 0;
    // ZZArrayGet's failure is described in ArrayAccessError; a negative columnCount selects the
    // message about the first index. It must be read before another array access can change it.
    if (ArrayAccessError.columnCount < 0) {
        ZZError("first index out of bounds request %d maximum size is %d", ArrayAccessError.row, rows);
    } else {
        ZZError("second index out of bounds request %d,%d maximum size is %d", ArrayAccessError.row,
                ArrayAccessError.column, rows);
    }
    // Drops what the failed read may have left in out, in case ZZError returns.
    out->Free();
    return false;
}

}  // namespace

Value::Value(const char* text) { ZZCreateString(&v_, text != nullptr ? text : ""); }

Value::Value(std::string_view text) {
    // A string_view need not end in a zero byte and ZZCreateString is given no length, so the text
    // goes through a std::string.
    const std::string copy(text);
    ZZCreateString(&v_, copy.c_str());
}

Value Value::Copy(const RValue& v) {
    Value out;
    out.v_ = v;
    return out;
}

// Moves the contents out of v, so the caller must not go on using them; Copy leaves its source as
// it was.
Value Value::Adopt(RValue& v) {
    Value out;
    out.v_ = std::move(v);
    return out;
}

const char* Value::Text() const {
    const char* text = v_.GetString();
    return text != nullptr ? text : "";
}

// Counts the elements of row 0 only: an array with rows of 4 and 2 elements gives 4. A value that
// is not an array, or has no rows, gives 0.
int32_t Value::Length() const {
    if (v_.Kind() != KIND_ARRAY || v_.pArray == nullptr || v_.pArray->rowCount < 1) return 0;
    return v_.pArray->rows[0].length;
}

Value Value::At(int32_t index) const {
    Value out;
    ElementOf(v_, index, &out.v_);
    return out;
}

void Value::SetAt(int32_t index, const Value& element) { ZZSetIndexed(&v_, &element.v_, index); }

// Moves the contents out, so this Value no longer holds them afterwards.
RValue Value::Release() {
    RValue out;
    out = std::move(v_);
    return out;
}

Value Array(std::initializer_list<Value> items) {
    Value out;
    // Three items are written at 2, 1 and 0. An empty list writes nothing, so the result is a
    // default Value and not an array.
    int32_t i = static_cast<int32_t>(items.size());
    // From the last element, so the row grows once.
    for (auto it = items.end(); it != items.begin();) out.SetAt(--i, *--it);
    return out;
}

Value operator+(const Value& a, const Value& b) {
    // Needs a name because Adopt takes a non-const reference, which a temporary cannot bind to.
    RValue sum = a.raw() + b.raw();
    return Value::Adopt(sum);
}

// --------------------------------------------------------------------- calls

Value CallValue(CInstance* self, CInstance* other, const Function& fn, std::initializer_list<Value> args) {
    return CallValue(self, other, fn, args.begin(), static_cast<int32_t>(args.size()));
}

Value CallValue(CInstance* self, CInstance* other, const Function& fn, const Value* args, int32_t argc) {
    // Up to 16 arguments fit the stack arrays; a seventeenth makes the vector allocate.
    constexpr int32_t kOnStack = 16;
    // The id's range picks the route: script ids run from CALLABLE_SCRIPT_BASE up to
    // CALLABLE_SCRIPT_EXECUTE, ids from CALLABLE_EXTENSION_BASE on are extension functions, and
    // the rest are built-ins. Script_Execute wants the number without the base, so base + 7 runs
    // script 7.
    const int32_t id = fn.Id();
    Value result;
    if (id >= CALLABLE_SCRIPT_BASE && id < CALLABLE_SCRIPT_EXECUTE) {
        // Script_Execute releases the values it is given: hand it counted copies.
        std::array<RValue, kOnStack> onStack;
        std::vector<RValue> onHeap;
        RValue* copies = onStack.data();
        if (argc > kOnStack) {
            onHeap.resize(static_cast<size_t>(argc));
            copies = onHeap.data();
        }
        for (int32_t i = 0; i < argc; ++i) copies[i] = args[i].raw();
        if (!Script_Execute(id - CALLABLE_SCRIPT_BASE, self, other, argc, &result.raw(), copies)) {
            // After a failure the copies are still ours to free; after a success Script_Execute
            // has released them.
            for (int32_t i = 0; i < argc; ++i) copies[i].Free();
            ZZError("%s: script %d has no function", fn.Name(), id - CALLABLE_SCRIPT_BASE);
        }
        return result;
    }
    std::array<RValue*, kOnStack> onStack;
    std::vector<RValue*> onHeap;
    RValue** pointers = onStack.data();
    if (argc > kOnStack) {
        onHeap.resize(static_cast<size_t>(argc));
        pointers = onHeap.data();
    }
    // Built-ins borrow (the bridge copies the bytes), extension calls count their own copies.
    for (int32_t i = 0; i < argc; ++i) pointers[i] = const_cast<RValue*>(&args[i].raw());
    if (id >= CALLABLE_EXTENSION_BASE) {
        ZZCallExtension(self, other, &result.raw(), argc, id, pointers);
    } else {
        ZZCallBuiltin(self, other, &result.raw(), argc, id, pointers);
    }
    return result;
}

const RValue& Args::operator[](int32_t n) const {
    // An index out of range or a null entry reads as undefined, so a function can look at an
    // optional argument without checking the count.
    if (n < 0 || n >= argc_ || argv_[n] == nullptr) return kUndefined;
    return *argv_[n];
}

const char* Args::Text(int32_t n) const {
    const char* text = (*this)[n].GetString();
    return text != nullptr ? text : "";
}

void Return(RValue& result, Value value) { result = value.Release(); }

// ----------------------------------------------------------------- variables

namespace {

bool IsBuiltin(const Variable& var) { return var.Id() < VARIABLE_BUILTIN_LIMIT; }

// A user variable read by element: the whole value, then compiled code's element read.
Value ElementOfWhole(Value whole, double index) {
    Value out;
    ElementOf(whole.raw(), Index(index), &out.raw());
    return out;
}

}  // namespace

Value Get(CInstance* self, const Variable& var) {
    Value out;
    // A user variable needs an instance to hold it, so a null self gives a default Value; a
    // built-in is still passed to the runtime.
    if (self == nullptr && !IsBuiltin(var)) return out;
    Variable_GetValue(self, var.Id(), ARRAY_INDEX_NONE, &out.raw());
    return out;
}

Value Get(CInstance* self, const Variable& var, double index) {
    // With a null self the inner Get returns no array, so ElementOf raises its "not an array"
    // error here.
    if (!IsBuiltin(var)) return ElementOfWhole(Get(self, var), index);
    Value out;
    Variable_GetValue(self, var.Id(), Index(index), &out.raw());
    return out;
}

void Set(CInstance* self, const Variable& var, const Value& value) {
    if (self == nullptr && !IsBuiltin(var)) return;
    Variable_SetValue(self, var.Id(), ARRAY_INDEX_NONE, const_cast<RValue*>(&value.raw()));
}

void Set(CInstance* self, const Variable& var, double index, const Value& value) {
    if (self == nullptr && !IsBuiltin(var)) return;
    // Unlike an element read, an element write goes to the runtime with its index for user
    // variables too.
    Variable_SetValue(self, var.Id(), Index(index), const_cast<RValue*>(&value.raw()));
}

Value GetGlobal(const Variable& var) {
    Value out;
    Variable_GetGlobal(var.Id(), ARRAY_INDEX_NONE, &out.raw());
    return out;
}

Value GetGlobal(const Variable& var, double index) { return ElementOfWhole(GetGlobal(var), index); }

void SetGlobal(const Variable& var, const Value& value) {
    Variable_SetGlobal(var.Id(), ARRAY_INDEX_NONE, const_cast<RValue*>(&value.raw()));
}

void SetGlobal(const Variable& var, double index, const Value& value) {
    Variable_SetGlobal(var.Id(), Index(index), const_cast<RValue*>(&value.raw()));
}

Value GetTarget(double target, const Variable& var) {
    Value out;
    // When the target cannot be read, out is freed so that the caller gets no half-written value.
    if (!Variable_GetFromTarget(Target(target), var.Id(), ARRAY_INDEX_NONE, &out.raw())) out.raw().Free();
    return out;
}

Value GetTarget(double target, const Variable& var, double index) {
    if (!IsBuiltin(var)) return ElementOfWhole(GetTarget(target, var), index);
    Value out;
    if (!Variable_GetFromTarget(Target(target), var.Id(), Index(index), &out.raw())) out.raw().Free();
    return out;
}

void SetTarget(double target, const Variable& var, const Value& value) {
    Variable_SetOnTarget(Target(target), var.Id(), ARRAY_INDEX_NONE, const_cast<RValue*>(&value.raw()));
}

void SetTarget(double target, const Variable& var, double index, const Value& value) {
    Variable_SetOnTarget(Target(target), var.Id(), Index(index), const_cast<RValue*>(&value.raw()));
}

// ----------------------------------------------------------------- instances

double InstanceCreate(CInstance* self, CInstance* other, double x, double y, double object) {
    const Value id = CallValue(self, other, fn::instance_create, {x, y, object});
    // A result that is not a number becomes -1, so callers get a double either way.
    return id.IsNumber() ? id.Real() : -1;
}

CInstance* FindInstance(double id) { return ZZFindInstance(Target(id)); }

void DrawAtScale(CInstance* self, CInstance* other) {
    DrawAtScale(self, other, Get(self, var::image_blend), Get(self, var::image_alpha));
}

void DrawAtScale(CInstance* self, CInstance* other, const Value& blend, const Value& alpha) {
    // One scale serves both axes: 1.5 draws at 1.5 by 1.5, and image_xscale and image_yscale are
    // not read.
    const Value scale = Get(self, var::scale);
    Call(self, other, fn::draw_sprite_ext,
         {Get(self, var::sprite_index), Get(self, var::image_index), Get(self, var::x), Get(self, var::y), scale, scale,
          Get(self, var::image_angle), blend, alpha});
}

// -------------------------------------------------------------- stubs

void NotBuiltYet(const char* name, bool* logged, RValue& result) {
    // Must come before kind is overwritten, or a string or array held in result could no longer be
    // released.
    result.Free();
    result.kind = KIND_UNDEFINED;
    // The flag belongs to the caller, so the message appears once per flag while the result is
    // reset on every call.
    if (*logged) return;
    *logged = true;
    g_pDebugConsole->Output("%s is not built yet\n", name);
}


void LeaveGhostAtScale(CInstance* self, CInstance* other) {
    const double ghost = InstanceCreate(self, other, Get(self, var::x).Real(), Get(self, var::y).Real(), obj_death);
    // In the lambda s is the new instance and o the one leaving it, so values are read from o and
    // written to s. A scale of 2 becomes image_xscale 2 and image_yscale 2.
    With(self, other, ghost, [](CInstance* s, CInstance* o) {
        Set(s, var::sprite_index, Get(o, var::sprite_index));
        Set(s, var::image_index, Get(o, var::image_index));
        Set(s, var::image_xscale, Get(o, var::scale));
        Set(s, var::image_yscale, Get(o, var::scale));
        Set(s, var::image_angle, Get(o, var::image_angle));
        // Stops the animation, so the ghost stays on the copied image_index.
        Set(s, var::image_speed, 0);
    });
}

}  // namespace nebula
