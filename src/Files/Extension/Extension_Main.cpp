/*
 * Loads the extension chunk into package records and makes their functions callable by id.
 * Extension_Load reads the chunk into g_packages; Extension_Prepare then settles which packages
 * stay, registers constants and binds library functions through DLL_Define, noting the outcome in
 * g_ids. Extension_Call looks an id up there and passes the call to DLL_Call, or does nothing for
 * an inert file's function. g_ids points into records that g_packages owns, so the two are emptied
 * together. Load has to precede Prepare, and Prepare has to precede calls and the init functions
 * that may make them.
 */
#include "Files/Extension/Extension_Main.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Script/Script_Main.h"

// Its prepare, init and final flags gate the steps of those names: a false flag makes the step
// return false without doing its work.
ExtensionResults g_ExtensionResults;

namespace {

// The per-id tables as one record an id; ids are sparse (a chunk may number
// its functions from anywhere up to EXTENSION_MAX_ID), so only ids with a
// function have a record, and any other id in range reads as unbound.
struct IdEntry {
    // Not owned; valid as long as the package in g_packages lives.
    CExtensionFunction* function = nullptr;
    // The record index from DLL_Define; with -1, DLL_Call just gives real 0.
    int32_t binding = -1;
    int32_t kind = 0;
};
// Also assumed for an id in range that has no record, so its call ends in DLL_Call with binding
// -1.
constexpr int32_t KIND_CALL = 0;
constexpr int32_t KIND_NOTHING = 2;

std::vector<CExtensionPackage*> g_packages;
std::unordered_map<int32_t, IdEntry> g_ids;
// At -1 Extension_Call refuses all ids. Extension_Prepare starts it from 0, so id 0 is then in
// range even when no function exists.
int32_t g_maxId = -1;
ExtensionServices g_services;

void FreePackages(std::vector<CExtensionPackage*>* packages) {
    // Entries may be null, for an empty chunk slot or a dropped package; deleting null does
    // nothing.
    for (CExtensionPackage* p : *packages) delete p;
    packages->clear();
}

// The checked reads of one chunk. Every record must lie in the block, every
// text be a whole string of it; the first failure stops the reading.
class ChunkReader {
  public:
    // 16 bytes is the size of the smallest record, a package's four words: a block of 1600 bytes
    // allows 100 records.
    explicit ChunkReader(const AssetBlock& block) : b_(block), budget_(block.size / 16) {}

    bool ok() const { return ok_; }

    // The u32 at offset, 0 once reading has failed.
    uint32_t Word(uint32_t offset) {
        uint32_t v = 0;
        if (ok_ && !b_.U32(offset, &v)) ok_ = false;
        return v;
    }
    // A record of `words` words followed by a list whose count is its last
    // word; the count, or 0 once reading has failed. Each record takes from a
    // budget of one record per 16 bytes of the block, so offsets that name
    // one record many times cannot multiply the work past what the block
    // could hold.
    uint32_t Record(uint32_t offset, uint32_t words) {
        // Offset 0 counts as damage here, so the list loops skip zero entries before they ask for
        // a record.
        if (!ok_ || offset == 0 || budget_ == 0 || !b_.Has(offset, uint64_t{words} * 4)) return Fail();
        --budget_;
        // For a function's 6 words at offset 100, the count is read at 120 and the list starts at
        // 124.
        const uint32_t count = Word(offset + (words - 1) * 4);
        if (!b_.Has(offset + words * 4, uint64_t{count} * 4)) return Fail();
        return count;
    }
    // A copy of the text at offset into *slot; offset 0 gives null.
    void Text(uint32_t offset, char** slot) {
        if (!ok_) return;
        const char* text = offset != 0 ? b_.String(offset) : nullptr;
        if (offset != 0 && text == nullptr) {
            ok_ = false;
            return;
        }
        // The record gets its own copy, so it does not depend on the block afterwards.
        Extension_SetText(slot, text);
    }
    // For a value that reads well but breaks a rule, such as an id out of range.
    void Damage() { ok_ = false; }

  private:
    uint32_t Fail() {
        ok_ = false;
        return 0;
    }
    const AssetBlock& b_;
    uint32_t budget_;
    bool ok_ = true;
};

// Six words: name, id, call type, return type, external name and argument count, then the types
// from at + 24. Once allocated, the function is returned even if a later read fails, so that its
// file owns it and the failed load frees it.
CExtensionFunction* ReadFunction(ChunkReader& r, uint32_t at) {
    const uint32_t types = r.Record(at, 6);
    if (!r.ok()) return nullptr;
    auto* f = new CExtensionFunction();
    r.Text(r.Word(at), &f->m_pName);
    const int32_t id = static_cast<int32_t>(r.Word(at + 4));
    if (id < 0 || id > EXTENSION_MAX_ID) r.Damage();
    f->m_id = id;
    f->m_callType = static_cast<int32_t>(r.Word(at + 8));
    f->m_returnType = static_cast<int32_t>(r.Word(at + 12));
    r.Text(r.Word(at + 16), &f->m_pExternalName);
    f->m_argCount = static_cast<int32_t>(types);
    // Types past the sixteenth are not stored, but m_argCount keeps the full count, so DLL_Define
    // answers -1 for a library function with 17 arguments.
    for (uint32_t k = 0; k < types && k < EXTENSION_MAX_ARGUMENTS; ++k)
        f->m_argTypes[k] = static_cast<int32_t>(r.Word(at + 24 + 4 * k));
    return f;
}

// Five words: file name, final function, init function, kind and function count, then the function
// offsets from at + 20. The final function comes before the init function. A partly read file is
// returned too, for its package to own.
CExtensionFile* ReadFile(ChunkReader& r, uint32_t at) {
    const uint32_t count = r.Record(at, 5);
    if (!r.ok()) return nullptr;
    auto* file = new CExtensionFile();
    r.Text(r.Word(at), &file->m_pFileName);
    r.Text(r.Word(at + 4), &file->m_pFinalFunction);
    r.Text(r.Word(at + 8), &file->m_pInitFunction);
    file->m_kind = static_cast<int32_t>(r.Word(at + 12));
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t offset = r.Word(at + 20 + 4 * i);
        if (offset == 0) continue;
        if (CExtensionFunction* f = ReadFunction(r, offset)) file->m_functions.push_back(f);
    }
    return file;
}

// Four words: folder name, name, third text and file count, then the file offsets from at + 16.
CExtensionPackage* ReadPackage(ChunkReader& r, uint32_t at) {
    const uint32_t count = r.Record(at, 4);
    if (!r.ok()) return nullptr;
    auto* p = new CExtensionPackage();
    // Replaces the constructor's "temp" name; a zero offset leaves null, which is why
    // Extension_Prepare tests for it.
    r.Text(r.Word(at), &p->m_pFolderName);
    r.Text(r.Word(at + 4), &p->m_pName);
    r.Text(r.Word(at + 8), &p->m_pThirdText);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t offset = r.Word(at + 16 + 4 * i);
        if (offset == 0) continue;
        if (CExtensionFile* f = ReadFile(r, offset)) p->m_files.push_back(f);
    }
    return p;
}

const IdEntry* Entry(int32_t id) {
    // Uses find because operator[] would add a record for an id that has no function.
    auto it = g_ids.find(id);
    return it == g_ids.end() ? nullptr : &it->second;
}

// The argument kinds of DLL_Define: a string type is a string, anything
// else a real.
void KindsOf(const CExtensionFunction* f, int32_t kinds[DLL_MAX_ARGUMENTS + 1]) {
    // Fills 17 slots from 16 types: the bound on k is tested before m_argTypes is read, and slot
    // 16 becomes a real.
    for (int32_t k = 0; k <= DLL_MAX_ARGUMENTS; ++k)
        kinds[k] =
            k < EXTENSION_MAX_ARGUMENTS && f->m_argTypes[k] == EXTENSION_TYPE_STRING ? DLL_KIND_STRING : DLL_KIND_REAL;
}

void ShowFatal(const char* text) {
    if (g_services.showFatal != nullptr) {
        g_services.showFatal(text);
    } else {
        Error_ReportFatal(text);
    }
}

int32_t FindInPackage(const CExtensionPackage* p, const char* name) {
    for (const CExtensionFile* file : p->m_files) {
        for (const CExtensionFunction* f : file->m_functions) {
            // Exact, case-sensitive match; the first in file and function order wins.
            if (f->m_pName != nullptr && std::strcmp(f->m_pName, name) == 0) return f->m_id;
        }
    }
    return -1;
}

// The init (or final) functions of every kept package; false at the first
// that cannot run.
bool RunPackageFunctions(bool init) {
    for (const CExtensionPackage* p : g_packages) {
        if (p == nullptr) continue;
        for (const CExtensionFile* file : p->m_files) {
            const char* name = init ? file->m_pInitFunction : file->m_pFinalFunction;
            if (name == nullptr || name[0] == '\0') continue;
            // A temporary instance stands in as self and other for the script; it is deleted on
            // success and failure alike.
            auto* self = new CInstance(0.0f, 0.0f, 0, 0, false);
            RValue result;
            bool ok = true;
            // A script takes precedence over an extension function of the same name, which is
            // searched for in this package alone.
            const int32_t script = Script_Find(name);
            if (script >= 0) {
                if (!Script_Execute(script, self, self, 0, &result, nullptr)) {
                    const char* last = g_services.lastError != nullptr ? g_services.lastError() : nullptr;
                    ShowFatal(last != nullptr ? last : "");
                    ok = false;
                }
            } else if (const int32_t id = FindInPackage(p, name); id >= 0) {
                Extension_Call(id, 0, nullptr, &result);
            } else {
                char text[1200];
                std::snprintf(
                    text, sizeof text,
                    init ? "Could not locate initialization function %s" : "Could not locate finalization function %s",
                    name);
                ShowFatal(text);
                ok = false;
            }
            result.Free();
            delete self;
            // Stops only after result and self are released; the remaining files and packages are
            // not run.
            if (!ok) return false;
        }
    }
    return true;
}

}  // namespace

bool Extension_Load(const AssetChunk& chunk) {
    // The old packages go first, so a failed load leaves none rather than the previous set.
    Extension_Free();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    ChunkReader r(*chunk.block);
    // Empty chunk slots stay null, so a package's index equals its position in the chunk.
    std::vector<CExtensionPackage*> packages(count, nullptr);
    for (uint32_t i = 0; i < count && r.ok(); ++i) {
        const uint32_t offset = r.Word(chunk.start + 4 + 4 * i);
        if (offset != 0) packages[i] = ReadPackage(r, offset);
    }
    // One damaged record rejects the whole chunk. Partly read records already hang under their
    // parents, so freeing the packages reaches them.
    if (!r.ok()) {
        FreePackages(&packages);
        return false;
    }
    g_packages = std::move(packages);
    return true;
}

bool Extension_Prepare() {
    if (!g_ExtensionResults.prepare) return false;
    g_ids.clear();
    g_maxId = 0;
    for (CExtensionPackage*& p : g_packages) {
        if (p == nullptr) continue;
        if (p->m_pFolderName != nullptr && std::strcmp(p->m_pFolderName, "ZuzuGames") == 0) {
            delete p;
            // The slot is nulled, not erased, so later packages keep their indices. Dropping it
            // before the loops below keeps its constants and functions unregistered.
            p = nullptr;
            continue;
        }
        for (const CExtensionFile* file : p->m_files) {
            for (const CExtensionConstant* c : file->m_constants) Code_Constant_AddExtension(c->m_pName, c->m_pValue);
            for (const CExtensionFunction* f : file->m_functions) {
                if (f->m_id > g_maxId) g_maxId = f->m_id;
            }
        }
    }
    for (CExtensionPackage* p : g_packages) {
        if (p == nullptr) continue;
        for (CExtensionFile* file : p->m_files) {
            for (CExtensionFunction* f : file->m_functions) {
                // Functions that share an id share this entry, and the function pointer ends up
                // naming the last of them.
                IdEntry& e = g_ids[f->m_id];
                e.function = f;
                f->m_pPackage = p;
                if (file->m_kind == EXTENSION_FILE_DLL) {
                    int32_t kinds[DLL_MAX_ARGUMENTS + 1];
                    KindsOf(f, kinds);
                    // Call type 12 is passed as 0 and others as 1. A failed bind stores -1 and
                    // does not stop the loop, so the function stays known but its calls give real
                    // 0.
                    e.binding = DLL_Define(file->m_pFileName, f->m_pExternalName, f->m_callType == 12 ? 0 : 1,
                                           f->m_argCount, kinds, f->m_returnType == EXTENSION_TYPE_STRING);
                    e.kind = KIND_CALL;
                } else if (file->m_kind == EXTENSION_FILE_INERT) {
                    e.kind = KIND_NOTHING;
                    Extension_SetText(&f->m_pText, nullptr);
                }
            }
        }
    }
    return true;
}

// Searches packages in chunk order and returns the plain id, without the 500000 that
// Extension_CallById takes off.
int32_t Extension_FindFunction(const char* name) {
    if (name == nullptr) return -1;
    for (const CExtensionPackage* p : g_packages) {
        if (p == nullptr) continue;
        if (const int32_t id = FindInPackage(p, name); id >= 0) return id;
    }
    return -1;
}

bool Extension_Call(int32_t id, int32_t argc, RValue* args, RValue* result) {
    // Out of range is the case that returns false, with result untouched; an unbound id in range
    // returns true with real 0.
    if (id < 0 || id > g_maxId) return false;
    const IdEntry* e = Entry(id);
    const int32_t kind = e != nullptr ? e->kind : KIND_CALL;
    if (kind == KIND_CALL) {
        DLL_Call(e != nullptr ? e->binding : -1, argc, args, result);
        return true;
    }
    // An inert function counts as called, but result keeps what the caller had in it.
    return kind == KIND_NOTHING;
}

bool Extension_CallById(int32_t callableId, int32_t argc, RValue* args, RValue* result) {
    // 500003 calls id 3; a value below 500000 turns negative and is refused.
    return Extension_Call(callableId - 500000, argc, args, result);
}

void Extension_BridgeCall(int32_t n, int32_t argc, RValue* args, RValue* result) {
    // Drops the success flag, so a caller sees an id out of range only as an unchanged result.
    Extension_Call(n, argc, args, result);
}

bool Extension_RunInitFunctions() { return g_ExtensionResults.init && RunPackageFunctions(true); }
bool Extension_RunFinalFunctions() { return g_ExtensionResults.final && RunPackageFunctions(false); }

// Leaves the DLL layer alone: libraries bound by Extension_Prepare stay loaded and their records
// stay in place.
void Extension_Free() {
    FreePackages(&g_packages);
    g_ids.clear();
    g_maxId = -1;
}

int32_t Extension_PackageCount() { return static_cast<int32_t>(g_packages.size()); }
CExtensionPackage* Extension_Package(int32_t index) {
    // Null also means an empty slot or a package dropped by Extension_Prepare, so callers must
    // test for it within range too.
    return index >= 0 && index < Extension_PackageCount() ? g_packages[static_cast<size_t>(index)] : nullptr;
}
int32_t Extension_MaxId() { return g_maxId; }
CExtensionFunction* Extension_Function(int32_t id) {
    const IdEntry* e = Entry(id);
    return e != nullptr ? e->function : nullptr;
}
int32_t Extension_Binding(int32_t id) {
    // The -1 returned here looks the same as that of an id in range that is not bound.
    if (id < 0 || id > g_maxId) return -1;
    const IdEntry* e = Entry(id);
    return e != nullptr ? e->binding : -1;
}
int32_t Extension_Kind(int32_t id) {
    // Here -1 means out of range only; an id in range without a function reads as KIND_CALL,
    // matching Extension_Call.
    if (id < 0 || id > g_maxId) return -1;
    const IdEntry* e = Entry(id);
    return e != nullptr ? e->kind : KIND_CALL;
}

void Extension_SetServices(const ExtensionServices& services) { g_services = services; }
