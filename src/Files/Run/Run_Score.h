// The highscore table: ten places, 1 the best, each a name (or none) and an
// int32 value, kept for the whole process and stored as "hiscore.dat" in the
// save area. Start-up resets it (Highscore_Reset) and then loads the file
// (Highscore_Load); shutdown writes it back when an entry was added
// (Highscore_Save). Main thread only.
//
// The file, little-endian: "HISC", a uint32 total length, then the ten places
// from place 1, each {uint32 name length n, the name's n UTF-8 bytes, padding
// 0xF0 bytes to a multiple of 4, int32 value}.
#pragma once

#include <cstdint>
#include <string>

// Every place becomes (the default name, 0). Neither marks the table changed.
void Highscore_Reset();
void Highscore_Clear();

// Stores a copy of name (an empty name when null) and the value in a place
// (1-10; others are ignored).
void Highscore_SetEntry(int32_t place, const char* name, int32_t value);
// Enters (name, score) before the first place whose value is lower than
// score, moving the later places down (place 10 drops out) and marking the
// table changed; a score not above place 10's value is not entered.
void Highscore_Add(const char* name, int32_t score);

// For a place outside 1-10: 0, and null for the name. Otherwise the name is
// null only for a place that a file left without one; the pointer is valid
// until that place changes.
int32_t Highscore_GetValue(int32_t place);
const char* Highscore_GetName(int32_t place);

// Does nothing: this system has no highscore window.
void Highscore_Show();

// The name the reset and clear write into every place, initially
// "<nobody>" (highscore_set_strings replaces it).
void Highscore_SetDefaultName(const char* name);
const std::string& Highscore_GetDefaultName();

// Reads "hiscore.dat" from the save area (a missing, foreign or damaged file
// leaves the table as it is) / writes it there when the table changed. Both
// clear the changed flag, also when nothing could be read or written.
void Highscore_Load();
void Highscore_Save();
bool Highscore_Changed();

// The file's bytes for the table as it is, and the reading of them into it
// (every length checked against what remains: a place that would pass the
// end stops the reading, the places read before it keeping their new
// contents, the rest their old ones). Neither touches the changed flag.
std::string Highscore_Encode();
void Highscore_Decode(const uint8_t* bytes, int32_t length);
