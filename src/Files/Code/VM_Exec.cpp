/*
 * Supplies the runtime side of calls and with-blocks for compiled code. Calls with many arguments,
 * and extension calls, get their arguments laid out as one contiguous array on the native stack. A
 * with-block resolves its target, through the installed instance world where needed, into a list
 * owned by the iterator and hands the instances out from the back until it meets a null sentinel.
 * Object targets are gathered first in a shared scratch list, with a pointer set to drop repeats;
 * the two must be emptied together. Begin saves self and other, and End restores them.
 */
#include "Files/Code/VM_Exec.h"

#include <alloca.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Value.h"
#include "Platform/List.h"
#include "Platform/MemoryManager.h"

StackTraceFrame* StackTraceFrame::head = nullptr;
const BuiltinFunction* g_pCurrentFunction = nullptr;

namespace {

ZZExtensionCallFn g_extensionCall = nullptr;
ZZInstanceWorld* g_world = nullptr;
const ZZFunctionRef* g_functionRefs = nullptr;
int32_t g_functionRefCount = 0;

// Stands in as the current built-in for ZZSetCurrentFunctionName.
BuiltinFunction g_namedFunction{};

// Fatal error for a call by an id that names no built-in. Uses the reference
// table's name only when exactly one reference carries that id, since every
// unresolved reference shares -1.
[[gnu::noinline, gnu::cold]] void UnresolvedCall(int32_t id) {
    const char* name = nullptr;
    int matches = 0;
    for (int32_t i = 0; i < g_functionRefCount; ++i) {
        if (g_functionRefs[i].id == id) {
            name = g_functionRefs[i].name;
            ++matches;
        }
    }
    if (matches == 1 && name) {
        ZZError("Unable to call function '%s': it was not found when the game was loaded (id %d)", name, id);
    } else {
        ZZError("Unable to call function with id %d: no built-in function has that id", id);
    }
}

// -------------------------------------------------------- with collection

// Marks what the scratch list already holds so a collection stays linear: an
// open-addressed pointer set sized to at least twice the list's capacity.
class CollectSet {
  public:
    ~CollectSet() { Release(); }
    void Release() {
        MEM_FREE(m_slots);
        m_slots = nullptr;
        m_size = m_used = 0;
    }
    void Clear() {
        // The slots stay allocated for the next collection. Nothing is wiped when the set is
        // empty, which also covers the case where no slots exist yet.
        if (m_used) std::memset(m_slots, 0, sizeof(CInstance*) * m_size);
        m_used = 0;
    }
    // True when p was already present.
    bool Insert(CInstance* p) {
        // Keeps the table at most half full, so the probe loop below always meets an empty slot.
        // With 64 slots and 32 used, (32 + 1) * 2 = 66 exceeds 64 and the table doubles. An empty
        // set has size 0 and grows here too, before the mask is computed.
        if ((m_used + 1) * 2 > m_size) Grow();
        uint32_t mask = m_size - 1;
        uint32_t i = Hash(p) & mask;
        // Null marks a free slot, so p itself must not be null; EligibleCollector filters nulls
        // out before they get here.
        while (m_slots[i] != nullptr) {
            if (m_slots[i] == p) return true;
            i = (i + 1) & mask;
        }
        m_slots[i] = p;
        ++m_used;
        return false;
    }

  private:
    static uint32_t Hash(CInstance* p) {
        uint64_t v = reinterpret_cast<uintptr_t>(p);
        // Aligned pointers have equal low bits, and the mask keeps only low bits; mixing the
        // higher bits down spreads the pointers over the slots.
        v ^= v >> 33;
        v *= 0xff51afd7ed558ccdULL;
        v ^= v >> 33;
        return static_cast<uint32_t>(v);
    }
    void Grow() {
        uint32_t oldSize = m_size;
        CInstance** old = m_slots;
        // Sizes run 64, 128, 256 and so on; they must stay powers of two for the mask in Insert.
        m_size = m_size ? m_size * 2 : 64;
        m_slots = static_cast<CInstance**>(MEM_ALLOC_ZERO(int64_t{m_size} * sizeof(CInstance*)));
        m_used = 0;
        for (uint32_t i = 0; i < oldSize; ++i) {
            // Entries are inserted again rather than copied, because a slot depends on the mask,
            // which has changed. They fill at most a quarter of the new table, so this cannot
            // trigger another growth.
            if (old[i]) Insert(old[i]);
        }
        MEM_FREE(old);
    }
    CInstance** m_slots = nullptr;
    uint32_t m_size = 0;
    uint32_t m_used = 0;
};

CollectSet& Collected() {
    static CollectSet set;
    return set;
}

// Appends without CList::Add's duplicate scan (the set has done it), growing
// the list the way Add does.
void AppendToScratch(CList<CInstance>* list, CInstance* instance) {
    if (list->count == list->capacity) {
        // The capacity must already be above 0, since doubling 0 would make no room.
        list->capacity *= 2;
        list->items = static_cast<CInstance**>(MEM_REALLOC(list->items, int64_t{list->capacity} * sizeof(CInstance*)));
    }
    list->items[list->count++] = instance;
}

class EligibleCollector final : public ZZInstanceSink {
  public:
    explicit EligibleCollector(ZZInstanceWorld* world) : m_world(world) {}
    void Collect(CInstance* instance) override {
        if (instance != nullptr && m_world->IsEligible(instance)) ZZCollectInstance(instance);
    }

  private:
    ZZInstanceWorld* m_world;
};

// The one-visit list of self, other and an instance id: [null], cursor after it.
void SetSentinelOnly(WithIterator* it) {
    it->list = static_cast<CInstance**>(MEM_ALLOC(sizeof(CInstance*)));
    it->list[0] = nullptr;
    it->cursor = it->list + 1;
}

}  // namespace

// ---------------------------------------------------------------- frames

StackTraceFrame::StackTraceFrame(const char* name) : previous(head), functionName(name), line(0) { head = this; }
// Restores the saved frame without checking that this one is on top, so frames must be destroyed
// in the reverse order of their construction.
StackTraceFrame::~StackTraceFrame() { head = previous; }

// -------------------------------------------------------------- callables

void ZZCallBuiltinMany(const BuiltinFunction* record, CInstance* self, CInstance* other, RValue* result, int32_t argc,
                       RValue** args) {
    // ZZCallBuiltin comes here with more than 4 arguments, after setting the current function and
    // freeing result. The raw stack memory is filled by bitwise copies that own nothing, so
    // nothing is freed afterwards.
    RValue* array = static_cast<RValue*>(alloca(sizeof(RValue) * argc));
    for (int32_t i = 0; i < argc; ++i) ZZBorrowValue(&array[i], args[i]);
    record->function(*result, self, other, argc, array);
}

void ZZCallUnresolved(int32_t id) { UnresolvedCall(id); }

RValue* ZZCallExtension(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t id, RValue** args) {
    (void)self;
    (void)other;
    if (argc < 0) argc = 0;
    // Reserves at least one slot, so array is a usable pointer even for a call without arguments.
    RValue* array = static_cast<RValue*>(alloca(sizeof(RValue) * (argc > 0 ? argc : 1)));
    for (int32_t i = 0; i < argc; ++i) {
        // The stack memory is raw, and the counted assignment below needs a constructed value to
        // replace.
        new (&array[i]) RValue();
        array[i] = *args[i];
    }
    // The handler gets a number counted from the base: id 500003 becomes function 3.
    if (g_extensionCall) g_extensionCall(id - CALLABLE_EXTENSION_BASE, argc, array, result);
    // Memory from alloca runs no destructors, so the references taken above have to be dropped by
    // hand.
    for (int32_t i = 0; i < argc; ++i) array[i].Free();
    return result;
}

const char* ZZCurrentFunctionName() { return g_pCurrentFunction ? g_pCurrentFunction->name : ""; }

// The text is copied, so the caller's string need not outlive the call. A name that is too long is
// cut to leave room for the terminator.
void ZZSetCurrentFunctionName(const char* name) {
    const char* text = name ? name : "";
    size_t n = std::strlen(text);
    if (n >= BuiltinFunction::kNameSize) n = BuiltinFunction::kNameSize - 1;
    std::memcpy(g_namedFunction.name, text, n);
    g_namedFunction.name[n] = '\0';
    g_pCurrentFunction = &g_namedFunction;
}

void ZZSetFunctionReferences(const ZZFunctionRef* refs, int32_t count) {
    g_functionRefs = refs;
    // A null table forces the count to 0, which keeps UnresolvedCall from reading through it.
    g_functionRefCount = refs ? count : 0;
}

void ZZSetExtensionCall(ZZExtensionCallFn fn) { g_extensionCall = fn; }

// ------------------------------------------------------------ with-blocks

void ZZSetInstanceWorld(ZZInstanceWorld* world) { g_world = world; }

CInstance* ZZFindInstance(int32_t id) {
    if (id < 0 || g_world == nullptr) return nullptr;
    return g_world->FindInstance(id);
}

CObject* ZZFindObject(int32_t index) {
    if (index < 0 || g_world == nullptr) return nullptr;
    return g_world->FindObject(index);
}

bool ZZCollectInstance(CInstance* instance) {
    // The set decides whether the instance is new and the list keeps the order. If only the list
    // were emptied, instances still marked here would be missing from the next collection.
    if (Collected().Insert(instance)) return true;
    AppendToScratch(ZZEnsureInstanceList(), instance);
    return false;
}

void ZZFreeWithScratch() {
    Collected().Release();
    ZZFreeInstanceList();
}

// With A, B, C collected, out becomes [null, A, B], *frameSelf becomes C and the result is out +
// 3, so ZZWithNext goes on with B and then A.
CInstance** ZZCopyInstanceList(CInstance** out, CInstance** frameSelf) {
    const CList<CInstance>* scratch = ZZEnsureInstanceList();
    const int32_t n = scratch->count;
    out[0] = nullptr;
    if (n == 0) return out + 1;
    if (n > 1) std::memcpy(out + 1, scratch->items, sizeof(CInstance*) * (n - 1));
    *frameSelf = scratch->items[n - 1];
    return out + n;
}

// ------------------------------------------------------------ new objects

ZZObjectBase* ZZNewScopeObject(int32_t slotCount) {
    ZZObjectBase* scope = AllocObject(slotCount < 0 ? 0 : slotCount, KIND_UNSET);
    scope->outerScope = nullptr;
    return scope;
}

ZZObjectBase* ZZNewObjectValue(RValue* value) {
    ZZObjectBase* object = AllocObject(g_InstanceVariableCount, KIND_UNSET);
    // Clears the whole 64-bit payload first, so no old bits remain where a pointer is narrower
    // than that.
    value->v64 = 0;
    value->pObj = object;
    value->flags = 0;
    value->kind = KIND_OBJECT;
    return object;
}

int32_t ZZWithBegin(WithIterator* it, CInstance** self, CInstance** other, int32_t target) {
    // Saved before any return, because ZZWithEnd restores from these fields even when nothing is
    // visited. A null list makes ZZWithNext return false in that case.
    it->savedSelf = *self;
    it->savedOther = *other;
    it->list = nullptr;
    it->cursor = nullptr;

    if (target == TARGET_SELF || target == TARGET_SELF_ALT) {
        SetSentinelOnly(it);
        *other = it->savedSelf;
        return 1;
    }
    // Swaps the two: self becomes the old other and other the old self. The saved copies are used
    // because *self is overwritten first.
    if (target == TARGET_OTHER) {
        SetSentinelOnly(it);
        *self = it->savedOther;
        *other = it->savedSelf;
        return 1;
    }
    if (target == TARGET_NOONE || target == TARGET_GLOBAL || target == TARGET_LOCAL) return -1;
    if (target < TARGET_LOCAL) return 0;
    // Checked only now, so that self and other targets work without an instance world.
    if (g_world == nullptr) return 0;

    if (target == TARGET_ALL) {
        // Counts first and fills in a second walk, which requires that no instance changes
        // eligibility in between; calls into the world must not run game code.
        int32_t n = 0;
        for (CInstance* p = g_world->RoomFirst(); p; p = g_world->RoomNext(p)) {
            if (g_world->IsEligible(p)) ++n;
        }
        if (n == 0) return 0;
        CInstance** list = static_cast<CInstance**>(MEM_ALLOC(int64_t{n} * sizeof(CInstance*)));
        list[0] = nullptr;
        int32_t k = 1;
        CInstance* last = nullptr;
        for (CInstance* p = g_world->RoomFirst(); p; p = g_world->RoomNext(p)) {
            if (!g_world->IsEligible(p)) continue;
            // The n-th instance has k == n and is not stored, since it becomes self for the first
            // run. With A, B, C eligible, the list is [null, A, B] and last is C.
            if (k < n) list[k] = p;
            ++k;
            last = p;
        }
        it->list = list;
        it->cursor = list + n;
        *self = last;
        *other = it->savedSelf;
        return n;
    }
    // Numbers from INSTANCE_ID_BASE up name one instance; smaller ones fall through and are object
    // indices.
    if (target >= INSTANCE_ID_BASE) {
        CInstance* instance = g_world->FindInstance(target);
        if (instance == nullptr || !g_world->IsEligible(instance)) return 0;
        SetSentinelOnly(it);
        *self = instance;
        *other = it->savedSelf;
        return 1;
    }

    CObject* object = g_world->FindObject(target);
    if (object == nullptr) return 0;
    CList<CInstance>* scratch = ZZEnsureInstanceList();
    // The list and its marks are reset together before collecting. An instance handed over by more
    // than one of the three visits below is then kept once, at its first position.
    scratch->count = 0;
    Collected().Clear();
    EligibleCollector collector(g_world);
    g_world->VisitFamily(object, collector);
    g_world->VisitPendingChanges(target, collector);
    g_world->VisitPendingActivations(target, collector);
    int32_t n = scratch->count;
    // With no match, self and other keep their values and the iterator's list stays null.
    if (n >= 1) {
        it->list = static_cast<CInstance**>(MEM_ALLOC(int64_t{n} * sizeof(CInstance*)));
        it->cursor = ZZCopyInstanceList(it->list, self);
        *other = it->savedSelf;
        // The iterator has its own copy by now, so the shared scratch list can serve a with-block
        // nested inside this one.
        scratch->count = 0;
        Collected().Clear();
    }
    return n;
}

bool ZZWithNext(WithIterator* it, CInstance** self) {
    // Once the sentinel has been reached the cursor equals list, so further calls keep returning
    // false instead of stepping in front of the array.
    if (it->list == nullptr || it->cursor <= it->list) return false;
    --it->cursor;
    if (*it->cursor == nullptr) return false;
    *self = *it->cursor;
    return true;
}

void ZZWithEnd(WithIterator* it, CInstance** self, CInstance** other) {
    MEM_FREE(it->list);
    // With the list null, a later ZZWithNext on this iterator returns false rather than reading
    // freed memory.
    it->list = nullptr;
    it->cursor = nullptr;
    *self = it->savedSelf;
    *other = it->savedOther;
}

