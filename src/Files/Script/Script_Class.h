// CScript: one of the game's named functions, bound to its compiled function
// through the name/function table.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>

struct AssetBlock;
struct ZZNameFunction;
class CStream;
class CCode;

class CScript {
  public:
    CScript() = default;
    virtual ~CScript();
    CScript(const CScript&) = delete;
    CScript& operator=(const CScript&) = delete;

    // Reads the SCPT entry at offset entry of the block: its name and code
    // index. False when the entry or its name does not lie in the block.
    bool Load(const AssetBlock& block, uint32_t entry);
    // Binds the compiled entry of the code index, or, when the index has no
    // compiled function but a CODE entry, a code object over that entry's
    // byte code. False, with LastError set, when it has neither.
    bool Compile();
    // The byte-code object; null for a compiled script.
    CCode* GetCode() const { return m_pCode; }
    // The kept source text, or the empty text (the game data stores none that
    // this system reads).
    const char* GetSourceText() const { return m_sourceText.c_str(); }

    CStream* m_pSource = nullptr;  // owned; present only when the data carries it
    CCode* m_pCode = nullptr;      // owned; byte code only
    const ZZNameFunction* m_pEntry = nullptr;
    int32_t m_codeIndex = -1;
    std::string m_sourceText;
    const char* m_pName = nullptr;  // text inside the block
    int32_t m_reserved = 0;
};

// The text of the last binding failure.
const char* Script_LastError();
