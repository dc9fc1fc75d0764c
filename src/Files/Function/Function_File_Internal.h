// Shared pieces of the file built-ins' source files: the native form, result
// helpers, name resolution and each file's rows of the one registration
// table. Internal to Files/Function.
#pragma once

#include <cstdint>
#include <string>

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

#define QUILL_FILE_BUILTIN(name)                                                                                    \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace filefn {

inline void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

inline void SetText(RValue& result, const std::string& text) { ZZSetString(&result, text.c_str()); }

// Path buffers of the sandbox's resolvers.
constexpr int kPathBytes = 2048;
constexpr int kShortPathBytes = 1024;

// The sandbox's resolvers as strings (empty: refused).
std::string SavePathOf(const char* name, int size = kPathBytes);
std::string BundlePathOf(const char* name, int size = kPathBytes);
// The save-area path when the file is there, else the game-folder path when
// it is there, else the empty text.
std::string ReadPathOf(const char* name);

// Owns a MemoryManager text until the end of the scope.
struct OwnedText {
    char* text;
    explicit OwnedText(char* t) : text(t) {}
    ~OwnedText();
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    const char* c_str() const { return text != nullptr ? text : ""; }
};

}  // namespace filefn

// Each source file's rows of the registration table, in order.
struct FileRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
extern const FileRecord kFileIniFunctions[];
extern const int kFileIniFunctionCount;
extern const FileRecord kFileNetFunctions[];  // http_*, json_*, zip_unzip
extern const int kFileNetFunctionCount;

class CDS_Map;
// Reads text as one JSON object (the JSON grammar only; white space before
// it, blanks after it) into the map `into`, or, when that is null, into a new
// ds_map whose index goes to *index (Function_File_JsonRead.cpp); with both
// null it only checks the text. False, with nothing made or changed, for any
// other text.
bool JsonRead_Object(const std::string& text, CDS_Map* into, int32_t* index);

// json_encode and json_decode (Function_File_Json.cpp), for the table in
// Function_File_Net.cpp.
QUILL_FILE_BUILTIN(F_JsonEncode);
QUILL_FILE_BUILTIN(F_JsonDecode);

// Reset and game-end halves of the INI and HTTP source files.
void FileIni_Reset();
void FileIni_CloseAll(bool writeBack);
void FileHttp_ReleaseAll();
