/*
 * Keeps one shared scratch instance list, built on demand; a null pointer means none exists yet.
 */
#include "Platform/List.h"

namespace {
CList<CInstance>* g_ScratchInstanceList = nullptr;
}

CList<CInstance>* ZZEnsureInstanceList() {
    if (g_ScratchInstanceList == nullptr) g_ScratchInstanceList = new CList<CInstance>();
    return g_ScratchInstanceList;
}

void ZZFreeInstanceList() {
    delete g_ScratchInstanceList;
    g_ScratchInstanceList = nullptr;
}
