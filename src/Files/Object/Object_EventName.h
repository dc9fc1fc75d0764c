// The names of events and keys that error reports show ("Alarm Event for
// alarm 3", "Keyboard Event for <Enter> Key", ...).
//
// Thread: any; the results are written into the caller's buffer.
#pragma once

#include <cstdint>

constexpr int EVENT_NAME_SIZE = 512;
constexpr int KEY_NAME_SIZE = 64;

// Writes the event's description into out (size bytes, always terminated,
// cut to fit). Collision events name the other object through the object
// table.
void EventName(int32_t type, int32_t subtype, char* out, int size);
// Writes the key's name into out (size bytes, always terminated).
void KeyName(int32_t key, char* out, int size);

// Names of the subtypes of the mouse, other and asynchronous events;
// "<unknown>" for any other value.
const char* Event_MouseSubtypeName(int32_t subtype);
const char* Event_OtherSubtypeName(int32_t subtype);
const char* Event_AsyncSubtypeName(int32_t subtype);

// Installs EventName as the error report's event describer.
void Event_InstallErrorNames();
