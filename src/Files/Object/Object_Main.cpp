#include "Files/Object/Object_Main.h"

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"

CHashMap<CObject>* g_ObjectHash = nullptr;
int32_t g_ObjectNumber = 0;

namespace {

// Beside the hash, which gives the table's walking order: each object by its
// index, so a lookup stays one step however many objects share a bucket.
std::vector<CObject*> g_byIndex;

void Enter(int32_t index, CObject* o) {
    g_ObjectHash->Insert(index, o);
    if (index < 0) return;
    if (size_t(index) >= g_byIndex.size()) g_byIndex.resize(size_t(index) + 1, nullptr);
    if (g_byIndex[size_t(index)] == nullptr) g_byIndex[size_t(index)] = o;
}

template <typename F>
void ForEachObject(F f) {
    if (g_ObjectHash == nullptr) return;
    CHashMapIterator<CObject> it;
    for (CObject* o = g_ObjectHash->GetIterator(it); o != nullptr; o = CHashMap<CObject>::IteratorNext(it)) f(o);
}

// Whether following parent pointers from o comes back to o.
bool InCycle(const CObject* o) {
    int32_t steps = g_ObjectNumber + 1;
    for (const CObject* p = o->m_pParent; p != nullptr && steps > 0; p = p->m_pParent, --steps) {
        if (p == o) return true;
    }
    return false;
}

}  // namespace

void Object_Init() {
    Object_Free();
    g_ObjectHash = new CHashMap<CObject>(OBJECT_TABLE_BUCKETS);
    g_ObjectNumber = 0;
}

bool Object_Load(const AssetChunk& chunk) {
    if (g_ObjectHash == nullptr) Object_Init();
    uint32_t count;
    if (!chunk.OffsetList(&count) || count > uint32_t(INT32_MAX)) return false;
    g_ObjectNumber = static_cast<int32_t>(count);
    const AssetBlock& b = *chunk.block;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        uint32_t entry = 0;
        chunk.U32(4 + 4 * i, &entry);
        if (entry == 0) continue;
        auto* o = new CObject(static_cast<int32_t>(i));
        uint32_t nameAt = 0;
        const char* name = nullptr;
        ok = o->Load(b.base, b.size, entry, chunk.byteCodeVersion, g_ObjectNumber) && b.U32(entry, &nameAt) &&
             (nameAt == 0 || (name = b.String(nameAt)) != nullptr);
        if (!ok) {
            delete o;
            break;
        }
        o->SetName(name);
        Enter(static_cast<int32_t>(i), o);
    }
    Object_LinkParents();
    return ok;
}

void Object_LinkParents() {
    ForEachObject([](CObject* o) {
        if (o->m_parentIndex >= 0 && o->m_parentIndex < OBJECT_PARENT_LIMIT) {
            if (CObject* p = Object_Get(o->m_parentIndex)) o->m_pParent = p;
        }
    });
    ForEachObject([](CObject* o) {
        if (o->m_pParent != nullptr && InCycle(o)) {
            g_pDebugConsole->Output("Object %d (%s): parent %d makes a cycle; the object has no parent\n", o->m_index,
                                    o->m_pName ? o->m_pName : "", o->m_parentIndex);
            o->m_pParent = nullptr;
            o->m_parentIndex = -1;
        }
    });
}

bool Object_Prepare() {
    g_pDebugConsole->Output("Preparing %d objects:\n", g_ObjectNumber);
    bool ok = true;
    ForEachObject([&ok](CObject* o) {
        if (!ok) return;
        g_pDebugConsole->Output("\tObjects %d: %s\n", o->m_index, o->m_pName ? o->m_pName : "");
        for (int32_t type = 0; type < OBJECT_EVENT_TYPES && ok; ++type) {
            const CObjectEventRow& row = o->m_events[type];
            for (int32_t sub = 0; sub < row.count && ok; ++sub) {
                CEvent* e = row.entries[sub];
                if (e == nullptr) continue;
                Event_SetCurrent(o->m_index, type, sub);
                if (!e->Compile()) {
                    Runner_ReportFatal(
                        "COMPILATION ERROR in Object: %s\ncode index %d is outside the %d compiled "
                        "functions",
                        o->m_pName ? o->m_pName : "", e->m_codeIndex, Code_CompiledFunctionCount());
                    ok = false;
                }
            }
        }
    });
    if (!ok) return false;
    Object_LinkParents();
    return true;
}

int32_t Object_Add() {
    if (g_ObjectHash == nullptr) Object_Init();
    int32_t index = g_ObjectNumber;
    auto* o = new CObject(index);
    o->SetName(("__newobject" + std::to_string(index)).c_str());
    Enter(index, o);
    ++g_ObjectNumber;
    return index;
}

bool Object_Delete(int32_t index) {
    CObject* gone = Object_Get(index);
    if (gone == nullptr) return false;
    // gone's family (its own and its descendants' instances) is also listed in
    // the family lists of gone's ancestors. Once the chain through gone is cut
    // below, no RemoveInstance would reach those entries again, so they go now.
    gone->LeaveAncestorFamilies();
    // Children keep their parent index but must not point at a freed object.
    ForEachObject([gone](CObject* o) {
        if (o->m_pParent == gone) o->m_pParent = nullptr;
    });
    // Every instance (each is registered in the script-object table) that is
    // of gone, or waiting to change from or into it, keeps its object index
    // but loses the object, as an instance of an absent object has none. Its
    // entries in gone's own lists go with gone.
    for (int32_t i = 0; i < ObjectTable.capacity; ++i) {
        ZZObjectBase* o = ObjectTable.items[i];
        if (o == nullptr || o->subKind != OBJECT_SUBKIND_INSTANCE) continue;
        auto* inst = static_cast<CInstance*>(o);
        if (inst->object == gone) inst->object = nullptr;
        if (inst->objectBeforeChange == gone) inst->objectBeforeChange = nullptr;
    }
    if (size_t(index) < g_byIndex.size()) g_byIndex[size_t(index)] = nullptr;
    return g_ObjectHash->Delete(index, DISPOSE_DELETE);
}

bool Object_Exists(int32_t index) { return Object_Get(index) != nullptr; }

CObject* Object_Get(int32_t index) {
    if (index >= 0 && size_t(index) < g_byIndex.size()) return g_byIndex[size_t(index)];
    return g_ObjectHash != nullptr ? g_ObjectHash->Find(index) : nullptr;
}

int32_t Object_Count() { return g_ObjectNumber; }

const char* Object_GetName(int32_t index) {
    const CObject* o = Object_Get(index);
    return (o != nullptr && o->m_pName != nullptr) ? o->m_pName : "<undefined>";
}

int32_t Object_Find(const char* name) {
    if (name == nullptr) return -1;
    int32_t found = -1;
    ForEachObject([&](CObject* o) {
        if (found < 0 && o->m_pName != nullptr && std::string_view(o->m_pName) == name) found = o->m_index;
    });
    return found;
}

void Object_ClearInstanceLists() {
    ForEachObject([](CObject* o) { o->EmptyInstanceLists(); });
}

void Object_Free() {
    g_ObjectNumber = 0;
    g_byIndex.clear();
    if (g_ObjectHash == nullptr) return;
    g_ObjectHash->Clear(DISPOSE_DELETE);
    delete g_ObjectHash;
    g_ObjectHash = nullptr;
}
