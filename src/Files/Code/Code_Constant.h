// The constant table: names to script values for the lookups that work by
// name at run time (asset_get_index, key names in the virtual-button INI
// text). The engine's constants (self, c_red, vk_left, ev_create ...) are
// registered at start-up; the game's and its extensions' constants are added
// while the game is prepared.
//
// A name added twice has two entries; every lookup searches from the last
// entry backwards, so the later value wins. The table owns copies of the
// names and values (strings and arrays by reference count). Thread: main
// thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Files/Code/Code_Value.h"

// Clears the table, then registers the engine's constants in their order and
// the platform-services families after them. dll_cdecl and dll_stdcall exist
// only while the store layer is off.
void Code_Constant_Init(bool storeLayerOn);
void Code_Constant_Add(const char* name, const RValue& value);
void Code_Constant_AddReal(const char* name, double value);
// Releases every name and value and empties the table.
void Code_Constant_Free();

// Not empty; an ASCII letter or '_' first, then ASCII letters, digits or '_'.
bool Code_Constant_IsValidName(const char* name);
// A game or extension constant. The name is trimmed of bytes 0x00-0x20 at
// both ends; an invalid name shows "Constant name %s  is not valid." and
// returns false, adding nothing. The value is the number a plain decimal
// literal gives, the text of a double- or single-quoted string literal
// (without escapes), or real 0 for any other text (an expression, another
// constant's name): the value texts are not evaluated.
bool Code_Constant_AddExtension(const char* name, const char* valueText);
// The game's constants (the options chunk's name and value texts), in order,
// through Code_Constant_AddExtension; false at the first failure.
bool Code_Constant_Prepare(const std::vector<std::pair<std::string, std::string>>& constants);

// The value of the last entry whose name equals name ignoring ASCII case;
// null when none. Valid until the table next changes.
const RValue* Code_Constant_FindNoCase(const char* name);
// The last entry whose name equals name exactly; null when none.
const RValue* Code_Constant_Find(const char* name);
// The entries in table order (the engine-API object of the script object
// layer copies them all): entry i's name and value (null outside the table;
// Code_Constant_Count below). Valid until the table next changes.
const char* Code_Constant_NameAt(int32_t i);
const RValue* Code_Constant_ValueAt(int32_t i);
// The form the input module's key-name lookup takes (IO_SetConstantLookup):
// a real constant found ignoring case.
bool Code_Constant_LookupReal(const char* name, double* value);

// Asset name look-ups tried before the constants by Code_Constant_Resolve, in
// this order; each gives an index or -1 and compares names exactly. Start-up
// installs the modules' finders; null members find nothing.
struct ConstantAssetFinders {
    int32_t (*object)(const char* name) = nullptr;
    int32_t (*sprite)(const char* name) = nullptr;
    int32_t (*sound)(const char* name) = nullptr;  // legacy sounds
    int32_t (*audio)(const char* name) = nullptr;
    int32_t (*background)(const char* name) = nullptr;
    int32_t (*path)(const char* name) = nullptr;
    int32_t (*font)(const char* name) = nullptr;
    int32_t (*timeline)(const char* name) = nullptr;
    int32_t (*script)(const char* name) = nullptr;
    int32_t (*room)(const char* name) = nullptr;
    int32_t (*shader)(const char* name) = nullptr;
};
void Code_Constant_SetAssetFinders(const ConstantAssetFinders& finders);
// out becomes real -1; then the first asset of that name gives its index as
// a real, else the last constant of exactly that name a copy of its value
// (true either way); false when neither exists. out holds nothing to release
// on entry.
bool Code_Constant_Resolve(const char* name, RValue* out);

// Entries in the table (tests and diagnostics).
int32_t Code_Constant_Count();
