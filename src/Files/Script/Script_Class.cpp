#include "Files/Script/Script_Class.h"

#include <string>

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Main.h"

namespace {
std::string g_LastError;
}

const char* Script_LastError() { return g_LastError.c_str(); }

CScript::~CScript() { delete m_pCode; }

bool CScript::Load(const AssetBlock& block, uint32_t entry) {
    uint32_t nameAt, second;
    if (!block.U32(entry, &nameAt) || !block.U32(entry + 4, &second)) return false;
    const char* name = block.String(nameAt);
    if (name == nullptr) return false;
    m_pName = name;
    delete m_pCode;
    m_pCode = nullptr;
    m_pEntry = nullptr;
    // Compiled mode is always on: the second word is the code index.
    m_codeIndex = static_cast<int32_t>(second);
    return true;
}

bool CScript::Compile() {
    m_pEntry = Code_GetCompiledFunction(m_codeIndex);
    // Without a compiled function the script runs its CODE entry's byte code.
    delete m_pCode;
    m_pCode = Code_NewByteCodeObject(m_codeIndex);
    if (m_pCode != nullptr) {
        m_pEntry = nullptr;
        return true;
    }
    if (m_pEntry == nullptr) {
        g_LastError = "code index " + std::to_string(m_codeIndex) + " is outside the " +
                      std::to_string(Code_CompiledFunctionCount()) + " compiled functions";
        return false;
    }
    return true;
}
