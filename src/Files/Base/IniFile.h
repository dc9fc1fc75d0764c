// INI texts: parsed into sections of key/value pairs, queried by exact
// (case-sensitive) names, changed, and written back to the save area when
// changed. Also the game-file chooser and the message box of the start-up.
// Main thread only.
#pragma once

#include <cstdint>

struct IniKey {
    IniKey* next;
    char* key;    // owned
    char* value;  // owned
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // newest first
    char* name;    // owned
};

// Texts are MemoryManager blocks owned by the object. Lists hold the newest
// entry first, so parsed entries are in the reverse of the text's order and a
// lookup finds the last occurrence in the text.
class IniFile {
  public:
    // Reads name through the file access (see IniFile_SetFileAccess; the
    // engine's reads the save area, else the game folder) and parses it; a
    // missing file gives no sections. logContents prints the text first.
    IniFile(const char* name, bool logContents);
    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses a copy of text (null: the empty text) into this object.
    void ParseText(const char* text);
    // The same for length bytes that need not be zero-terminated.
    void ParseBytes(const uint8_t* bytes, int32_t length);

    IniSection* FindSection(const char* name) const;
    IniKey* FindKey(const char* section, const char* key) const;
    // The value, or the default when the key is absent. Valid until the key
    // changes.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // The value's leading decimal integer (0 when none, clamped to int32), or
    // the default when the key is absent.
    int ReadInt(const char* section, const char* key, int def) const;

    // Sets key in section to value (null: ""), adding either when absent.
    // Refused (false, logged on the debug console) when the text written out
    // would read back as something else: a section holding CR, LF, '[' or ']',
    // a key holding those or '=', a value holding CR or LF, or holding both a
    // double and a single quote.
    bool Write(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // The whole text ("[name]" CR LF, then key="value" CR LF per key, or
    // key='value' for a value holding a double quote), a new
    // MemoryManager block the caller frees. When dirty and named, it is first
    // written through the file access (the engine's: the save area); a failed
    // write keeps the dirty mark and is logged.
    char* WriteOut();

    const char* FileName() const { return fileName; }
    bool IsDirty() const { return dirty != 0; }
    const IniSection* Sections() const { return sections; }

  private:
    void Parse();
    void FreeAll();
    void SkipBlanks();
    bool ReadSectionHeader();
    void ReadKeyEntry();

    char* fileName = nullptr;
    int32_t length = 0;
    IniSection* sections = nullptr;
    int32_t position = 0;
    uint8_t* text = nullptr;
    int32_t line = 0;
    uint8_t dirty = 0;
};

// Where named INI texts are read from and written to. read gives the whole
// file as a new MemoryManager block (length in *length) or null; write stores
// count bytes as the whole file and says whether it did. The plain default
// takes the name as a path (relative to the current directory), reads it
// with stdio and writes it through a temporary file renamed over the target;
// start-up installs the file sandbox in its place.
struct IniFileAccess {
    uint8_t* (*read)(const char* name, int32_t* length);
    bool (*write)(const char* name, const void* bytes, int32_t count);
};
// Installs access (copied); null, or a null member, restores the plain default.
void IniFile_SetFileAccess(const IniFileAccess* access);

// Applies the [Windows] section where the command line left them: texture
// creation on demand, the vertex-buffer method and the alternate sync into
// the graphics options record (GraphicsOptions.h), the sleep margin into
// g_SleepMargin. An absent or empty key, or a method outside 0-2, changes
// nothing.
void ReadWindowsOptions(const IniFile* ini);

// The window layer's file chooser: a chosen path as a new MemoryManager text,
// or null when cancelled. Null hook: no chooser.
using SelectGameFileFn = char* (*)();
using ShowMessageFn = int (*)(const char* text);
void IniFile_SetDialogHooks(SelectGameFileFn chooser, ShowMessageFn message);
// The message hook as set now (null: none).
ShowMessageFn IniFile_ShowMessageHook();

// Lets the user pick a game file; UTF-8 path (new MemoryManager text) or null.
// Without a display, under -headless, or without a chooser: null.
char* SelectGameFile();
// Shows text in a message box; without a window layer it goes to stderr.
// Returns the box's result (1 for OK).
int ShowMessage(const char* text);
