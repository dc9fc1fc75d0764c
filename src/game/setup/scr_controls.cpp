// The controls map (global.controls, a ds_map of the key, gamepad-button and mouse bindings) with its start
// values, the copy of the bindings into an instance that reads input, the rule of which keys may be bound
// and their display names, and the array search these share with the settings pages.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(ds_map_create);
NEBULA_FUNCTION(ds_map_add);
NEBULA_FUNCTION(ds_map_find_value);
NEBULA_FUNCTION(chr);
NEBULA_FUNCTION(string_pos);
NEBULA_FUNCTION(scr_array_find);
NEBULA_VARIABLE(controls);
NEBULA_VARIABLE(kb_left);
NEBULA_VARIABLE(kb_right);
NEBULA_VARIABLE(kb_up);
NEBULA_VARIABLE(kb_down);
NEBULA_VARIABLE(kb_shoot);
NEBULA_VARIABLE(gp_move);
NEBULA_VARIABLE(gp_shoot);
NEBULA_VARIABLE(mouse_shoot);

namespace {

// The map's entries and their start values, in the order they are added. The save file and the migration of
// older saves replace these values and add no key.
struct Binding {
    const char* key;
    double value;
};
constexpr Binding kStartBindings[] = {
    {"control_type", 0},
    {"kb_left", nebula::vk_left},
    {"kb_right", nebula::vk_right},
    {"kb_up", nebula::vk_up},
    {"kb_down", nebula::vk_down},
    {"kb_shoot", 90},
    {"kb_pause", nebula::vk_escape},
    {"gp_move", 0},
    {"gp_shoot", nebula::gp_face1},
    {"gp_pause", nebula::gp_start},
    {"mouse_shoot", nebula::mb_left},
};

// The characters a letter or digit key is bound by: its code is its upper-case character's.
constexpr const char* kPlainKeys = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The other keys that may be bound, in the order the check searches them, with their display names.
struct NamedKey {
    double code;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {nebula::vk_left, "Left"},     {nebula::vk_right, "Right"}, {nebula::vk_up, "Up"},
    {nebula::vk_down, "Down"},     {nebula::vk_space, "Space"}, {nebula::vk_control, "Control"},
    {nebula::vk_shift, "Shift"},   {nebula::vk_tab, "Tab"},     {nebula::vk_backspace, "Backspace"},
    {nebula::vk_escape, "Escape"}, {nebula::vk_enter, "Enter"}};

// chr(key) when it is a letter or digit key's character, else undefined.
nebula::Value PlainKeyCharacter(CInstance* self, CInstance* other, const RValue& key) {
    using namespace nebula;
    Value c = CallValue(self, other, fn::chr, {Value::Copy(key)});
    if (Equal(CallValue(self, other, fn::string_pos, {c, kPlainKeys}).Real(), 0)) return Value();
    return c;
}

}  // namespace

void qsl_Script_scr_controls_init(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    frame.line = 1;
    SetGlobal(var::controls, CallValue(self, other, fn::ds_map_create));
    const Value map = GetGlobal(var::controls);
    frame.line = 2;
    for (const Binding& b : kStartBindings) Call(self, other, fn::ds_map_add, {map, b.key, b.value});
}

void qsl_Script_scr_controls_get(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    struct Copy {
        const Variable& var;
        const char* key;
    };
    const Copy copies[] = {{var::kb_left, "kb_left"},   {var::kb_right, "kb_right"},      {var::kb_up, "kb_up"},
                           {var::kb_down, "kb_down"},   {var::kb_shoot, "kb_shoot"},      {var::gp_move, "gp_move"},
                           {var::gp_shoot, "gp_shoot"}, {var::mouse_shoot, "mouse_shoot"}};
    const Value map = GetGlobal(var::controls);
    frame.line = 1;
    for (const Copy& c : copies) Set(self, c.var, CallValue(self, other, fn::ds_map_find_value, {map, c.key}));
}

// scr_key_is_valid(key): 1 when key may be bound (a letter, a digit or one of the named keys), else 0.
void qsl_Script_scr_key_is_valid(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    if (!PlainKeyCharacter(self, other, args[0]).IsUndefined()) {
        Return(result, 1);
        return;
    }
    frame.line = 3;
    Value codes;
    for (int i = 0; i < static_cast<int>(std::size(kNamedKeys)); ++i) codes.SetAt(i, kNamedKeys[i].code);
    frame.line = 14;
    const Value found = CallValue(self, other, fn::scr_array_find,
                                  {codes, static_cast<double>(std::size(kNamedKeys)), Value::Copy(args[0])});
    Return(result, Equal(found.Real(), -1) ? 0 : 1);
}

// scr_key_name(key): the key's display name: its character for a letter or digit, the name of a named key,
// and "" for a key that may not be bound.
void qsl_Script_scr_key_name(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    Value c = PlainKeyCharacter(self, other, args[0]);
    if (!c.IsUndefined()) {
        Return(result, std::move(c));
        return;
    }
    frame.line = 3;
    for (const NamedKey& k : kNamedKeys) {
        if (Equal(args.Real(0), k.code)) {
            Return(result, k.name);
            return;
        }
    }
    Return(result, "");
}

// scr_array_find(array, length, value): the lowest index among the first length elements whose element equals
// value by the engine's comparison, or -1. Reads no element when length is 0 or less.
void qsl_Script_scr_array_find(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** argv) {
    using namespace nebula;
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    const Value array = Value::Copy(args[0]);
    const double length = args.Real(1);
    frame.line = 1;
    for (double i = 0; LessOrEqual(i, length - 1); ++i) {
        frame.line = 2;
        if (Equal(array.At(Index(i)).raw(), args[2])) {
            Return(result, i);
            return;
        }
    }
    Return(result, -1);
}
