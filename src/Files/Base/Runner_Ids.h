// Numbers that several modules share and that stored games and compiled code
// rely on: event types and the subtypes the engine raises itself, and the id
// bases that split one callable or variable id space into kinds.
#pragma once

#include <cstdint>

// ------------------------------------------------------------ event types

// Event types 0-11; each has one row of an object's event table.
constexpr int32_t OBJECT_EVENT_TYPES = 12;
constexpr int32_t EVENT_CREATE = 0;
constexpr int32_t EVENT_DESTROY = 1;
constexpr int32_t EVENT_ALARM = 2;
constexpr int32_t EVENT_STEP = 3;
constexpr int32_t EVENT_COLLISION = 4;  // subtype: the other object's index
constexpr int32_t EVENT_KEYBOARD = 5;
constexpr int32_t EVENT_MOUSE = 6;
constexpr int32_t EVENT_OTHER = 7;
constexpr int32_t EVENT_DRAW = 8;
constexpr int32_t EVENT_KEYPRESS = 9;
constexpr int32_t EVENT_KEYRELEASE = 10;
constexpr int32_t EVENT_TRIGGER = 11;

// The event type the error report and the event context give a timeline
// moment; its subtype is the moment's time.
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

// Step subtypes.
constexpr int32_t STEP_NORMAL = 0;
constexpr int32_t STEP_BEGIN = 1;
constexpr int32_t STEP_END = 2;

// Mouse subtypes (buttons 0-2 held, 4-6 pressed, 7-9 released; the global
// forms are 50 + those).
constexpr int32_t MOUSE_NO_BUTTON = 3;
constexpr int32_t MOUSE_ENTER = 10;
constexpr int32_t MOUSE_LEAVE = 11;
constexpr int32_t MOUSE_ANY_PRESSED = 12;
constexpr int32_t MOUSE_ANY_RELEASED = 13;
constexpr int32_t MOUSE_WHEEL_UP = 60;
constexpr int32_t MOUSE_WHEEL_DOWN = 61;

// Other subtypes.
constexpr int32_t OTHER_OUTSIDE_ROOM = 0;
constexpr int32_t OTHER_BOUNDARY = 1;
constexpr int32_t OTHER_GAME_START = 2;
constexpr int32_t OTHER_GAME_END = 3;
constexpr int32_t OTHER_ROOM_START = 4;
constexpr int32_t OTHER_ROOM_END = 5;
constexpr int32_t OTHER_NO_MORE_LIVES = 6;
constexpr int32_t OTHER_ANIMATION_END = 7;
constexpr int32_t OTHER_END_OF_PATH = 8;
constexpr int32_t OTHER_NO_MORE_HEALTH = 9;
constexpr int32_t OTHER_USER0 = 10;        // user events 0-15: 10-25
constexpr int32_t OTHER_OUTSIDE_VIEW = 40;  // + view index
constexpr int32_t OTHER_BOUNDARY_VIEW = 50; // + view index
constexpr int32_t OTHER_ASYNC_HTTP = 62;    // asynchronous events: 60-75

// -------------------------------------------------------------- id bases

// Callable ids: built-ins are their registration index (0 up), scripts
// 100000 + script index, extension functions 500000 + extension function id;
// 499999 is script_execute in byte-code mode.
constexpr int32_t CALLABLE_SCRIPT_BASE = 100000;
constexpr int32_t CALLABLE_SCRIPT_EXECUTE = 499999;
constexpr int32_t CALLABLE_EXTENSION_BASE = 500000;

// Instance ids start at 100000: a reference target from there up names an
// instance, one below it an object (or, below 0, one of the scope kinds).
constexpr int32_t INSTANCE_ID_BASE = 100000;

// Variable ids: built-in variables are their index, user variables
// 100000 + their position in the name table.
constexpr int32_t VARIABLE_USER_BASE = 100000;
