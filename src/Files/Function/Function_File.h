// The file family of built-ins: binary and text files held in numbered
// slots, the legacy single file, file and folder tests and operations, file
// finding, file-name splitting, programs, command-line parameters and the
// environment, the INI built-ins, HTTP requests, ZIP extraction and JSON
// between text and ds_map / ds_list trees.
//
// Script file names go through the file sandbox (Files/IO/Win32/LoadSave.h):
// a name is resolved for reading to its save-area path when the file is
// there, else to its game-folder path; writes go to the save area. Open files
// are emulated files (Files/IO/FOpen/FOpenFile.h) written back whole when
// closed. Only the legacy file_open_* / file_read_* / file_write_* built-ins
// take paths as given, relative to the current directory.
//
// Thread: main thread only. The HTTP completions run in the frame's
// asynchronous pass.
#pragma once

#include <cstdint>

#include "Files/Object/Object_Async.h"

// Empties both file tables, the find list and the open INI file (an open
// file left from an earlier run is dropped unwritten), then registers the 72
// built-ins in their fixed order. Run at the "File.." step of the header
// pass.
void InitFileFunctions();

// Game end: closes every open binary and text file, writing each writable
// one back, and the open INI file (written back when changed); ends the
// search and frees what undelivered HTTP requests of this family held (run
// after the request list was emptied, so no worker still reads it). After
// a fatal error (afterFatalError) text files open for writing and the INI
// file are dropped without being written, so a half-written text never
// replaces the stored one; binary files are still written back.
void File_CloseAll(bool afterFatalError);

// The bodies of ini_open and ini_read_real, which compiled game code also
// calls directly.
void Ini_Open(const char* name);
double Ini_ReadReal(const char* section, const char* key, double def);

// *text (a MemoryManager text or null, freed here) becomes a new
// MemoryManager text holding the JSON form of the ds_map at mapIndex;
// nothing changes for an index that names no live map.
void Json_EncodeDsMap(int32_t mapIndex, char** text);
// Parses JSON text. With a negative mapIndex the members become a new ds_map
// tree whose index is returned; otherwise they are added to the live map at
// mapIndex and the result is -1. -1 also when the text does not parse as
// one JSON object (trailing text other than white space included) or the
// map is not live.
int32_t Json_DecodeToDsMap(const char* text, int32_t mapIndex);

// ------------------------------------------------------------- HTTP client
// The calls the HTTP built-ins make of the HTTP client, installed by it.
// Each, on success, makes one request through the HTTP_REQ_CONTEXT
// constructor (so the request takes the id g_HttpRequestId held at the call)
// and returns true; complete and cleanup then run once, in the asynchronous
// pass, with userData. On false no request is listed, neither callback will
// run, and userData stays the caller's. Every text and the body handed over
// stay valid until cleanup runs. headers: CR LF terminated "Name: value"
// lines, already checked (token names; no CR, LF or NUL in names or values);
// body: bodyLength bytes, with a matching Content-Length line among the
// headers, or null with bodyLength 0 for no body (and no such line).
struct HttpClientHooks {
    bool (*get)(const char* url, int32_t unused, HTTP_REQ_CONTEXT::CompleteFn complete,
                HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData) = nullptr;
    bool (*post)(const char* url, const char* body, HTTP_REQ_CONTEXT::CompleteFn complete,
                 HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData) = nullptr;
    bool (*request)(const char* url, const char* method, const char* headers, const void* body,
                    HTTP_REQ_CONTEXT::CompleteFn complete, HTTP_REQ_CONTEXT::CleanupFn cleanup, void* userData,
                    int32_t bodyLength) = nullptr;
};
// Null, or a null member, restores the default for that call: no client, so
// the request is refused (the built-in returns -1 and nothing is listed).
void File_SetHttpClient(const HttpClientHooks* hooks);

// ------------------------------------------------------- start-up's sources
// The command-line tokens of parameter_count and parameter_string (the
// entry's token table). Null members: no tokens.
void File_SetCommandLineTokens(int (*count)(), const char* (*token)(int index));
