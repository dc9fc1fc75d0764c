/*
 * Gives the extension records their lifetime: texts are copied in as MemoryManager blocks and
 * freed by the destructors, and deleting a package also deletes its files, which in turn delete
 * their functions and constants.
 */
#include "Files/Extension/Extension_Class.h"

#include <cstdio>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

void Extension_SetText(char** slot, const char* text) {
    // The old text is freed before text is read, so text must not point into *slot.
    MEM_FREE(*slot);
    *slot = ZZStrDup(text);
}

CExtensionConstant::~CExtensionConstant() {
    MEM_FREE(m_pName);
    MEM_FREE(m_pValue);
}

CExtensionFunction::CExtensionFunction() {
    for (int32_t& t : m_argTypes) t = EXTENSION_TYPE_REAL;
}

CExtensionFunction::~CExtensionFunction() {
    MEM_FREE(m_pName);
    MEM_FREE(m_pExternalName);
    MEM_FREE(m_pText);
}

CExtensionFile::~CExtensionFile() {
    MEM_FREE(m_pFileName);
    MEM_FREE(m_pInitFunction);
    MEM_FREE(m_pFinalFunction);
    for (CExtensionFunction* f : m_functions) delete f;
    for (CExtensionConstant* c : m_constants) delete c;
}

CExtensionPackage::CExtensionPackage() {
    char folder[32];
    // Takes one draw from the script generator per package, so the number of packages built shifts
    // the numbers drawn later.
    std::snprintf(folder, sizeof folder, "temp%u", Random_Int(999));
    m_pFolderName = ZZStrDup(folder);
}

CExtensionPackage::~CExtensionPackage() {
    MEM_FREE(m_pName);
    MEM_FREE(m_pFolderName);
    MEM_FREE(m_pThirdText);
    for (CExtensionFile* f : m_files) delete f;
}
