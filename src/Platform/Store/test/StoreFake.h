// The store layer's test back end: our local store service linked into the
// program (the same code as steam_api.so), opened as if it were the library
// at the path the engine gives, and the ways a test makes it misbehave. Every
// control stays as set until StoreFake_Reset. Main thread only.
#pragma once

#include <cstdint>
#include <string>

// Every control off and the service unloaded.
void StoreFake_Reset();
// Opens fail with code (126: no file, 193: does not load); 0 opens again.
void StoreFake_FailLoad(int code);
// The library lacks this entry point (it may be given more than once).
void StoreFake_LackEntryPoint(const char* name);
// The client answers null for this version string.
void StoreFake_NullInterface(const char* version);
// The user is logged off whatever the database says.
void StoreFake_LogOff(bool off);
// The next record delivered carries the I/O-failure flag.
void StoreFake_FailNextIo();
// After n records delivered as queued, the next one carries the flag.
void StoreFake_FailIoAfter(int n);
// Queues a record as the client would (call 0: a callback).
void StoreFake_Post(int id, const void* data, uint32_t size, bool ioFailure, uint64_t call = 0);
// The path the last open was given ("" before one), and whether the library
// is open now (some open is not closed yet).
const std::string& StoreFake_LastOpenPath();
bool StoreFake_IsOpen();
// The application id the service started with (0 while it has not).
uint32_t StoreFake_AppId();
