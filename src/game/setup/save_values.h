// What the save file's scripts and the migration of older saves share: reading the first line of a text
// file, and taking numbers out of a map read from a file, which is outside input (a damaged or hand-edited
// file). Thread: main thread only, like all game code.
#pragma once

#include <optional>
#include <string>

#include "game/NebulaCode.h"

namespace nebula::save {

// The first line of the text file name (the save area first, then the game folder), or nothing when the
// file does not exist or does not open.
std::optional<std::string> ReadFirstLine(CInstance* self, CInstance* other, const char* name);

// The value under key in the ds_map map when it is a number. Nothing when the map lacks the key or holds
// undefined there; nothing, with a debug line naming file and key, when it holds another kind (a text
// stored in a global would fail at its first arithmetic use, at every start).
std::optional<Value> NumberAt(CInstance* self, CInstance* other, const Value& map, const std::string& key,
                              const char* file);

// The debug line of a value that is no number, naming file and key.
void Skipped(CInstance* self, CInstance* other, const char* file, const std::string& key);

// A ship-skin number (skin, skin_unlocked) held to the six skins 0..5; NaN gives 0. Outside that range the
// skin scripts find no sprite.
double SkinInRange(double v);

}  // namespace nebula::save
