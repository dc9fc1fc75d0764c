// The records the extension chunk loads: packages, their files, the files'
// functions and constants. Every text is a copy owned by its record (a
// MemoryManager block; null where the chunk gave none). A record owns the
// records listed under it; a function points back at its package without
// owning it.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CExtensionPackage;

// Argument and return kinds of an extension function.
constexpr int32_t EXTENSION_TYPE_STRING = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
constexpr int32_t EXTENSION_MAX_ARGUMENTS = 16;

// What a file's functions are bound to.
constexpr int32_t EXTENSION_FILE_DLL = 1;    // entries of a shared library
constexpr int32_t EXTENSION_FILE_INERT = 4;  // functions that do nothing here

class CExtensionConstant {
  public:
    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;

    char* m_pName = nullptr;
    char* m_pValue = nullptr;  // the value's text, as a constant definition reads it
};

class CExtensionFunction {
  public:
    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    char* m_pName = nullptr;
    char* m_pExternalName = nullptr;  // the entry point's name in the library
    int32_t m_callType = 0;
    int32_t m_id = 0;  // unique across all packages; callable id 500000 + m_id
    int32_t m_argCount = -1;
    int32_t m_argTypes[EXTENSION_MAX_ARGUMENTS];  // EXTENSION_TYPE_*; real where not given
    int32_t m_returnType = EXTENSION_TYPE_REAL;
    char* m_pText = nullptr;  // kept from the chunk's authoring data; inert files clear it
    CExtensionPackage* m_pPackage = nullptr;
};

class CExtensionFile {
  public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    char* m_pFileName = nullptr;
    int32_t m_kind = 0;  // EXTENSION_FILE_*; any other value binds nothing
    char* m_pInitFunction = nullptr;
    char* m_pFinalFunction = nullptr;
    std::vector<CExtensionFunction*> m_functions;  // owned
    std::vector<CExtensionConstant*> m_constants;  // owned
};

class CExtensionPackage {
  public:
    // The folder name starts as "temp<n>", n drawn from the script generator
    // (Random_Int(999)); the chunk then sets it.
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    char* m_pName = nullptr;
    char* m_pFolderName = nullptr;
    char* m_pThirdText = nullptr;          // stored, not used
    std::vector<CExtensionFile*> m_files;  // owned
};

// Replaces *slot by a copy of text (null gives null), freeing what it held.
void Extension_SetText(char** slot, const char* text);
