/*
 * Binds entries of shared libraries to records and calls them with script values. DLL_Define
 * resolves the path, opens the library or shares the handle of an earlier record, finds the entry
 * and appends a record whose index it returns. DLL_Call checks that index and the argument count,
 * unpacks the values into two parallel arrays and leaves the call to the typed call sites.
 * DLL_Free closes a library and clears the handle in its records, which stay in place.
 * DLL_SetCallbacks has to come before a RegisterCallbacks entry is defined, because DLL_Define
 * runs that entry itself.
 */
#include "Files/Extension/Extension_DLL.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/DynamicLibrary.h"

namespace {

// One bound entry point.
struct SDllFunction {
    std::string path;        // the resolved library path
    // Shared by the live records of one path, so closing it must clear it in all of them.
    void* module = nullptr;  // null after DLL_Free
    std::string name;        // the entry's name as the caller gave it
    void* entry = nullptr;
    bool stdcall = false;  // found only under the decorated name
    int32_t argCount = 0;
    // Slots from argCount on hold DLL_KIND_REAL.
    int32_t kinds[DLL_MAX_ARGUMENTS + 1] = {};
    bool returnsString = false;
};

// Callers hold indices into this list, so it is only appended to.
std::vector<SDllFunction> g_records;
bool g_callsSuppressed = false;
DllCallbacks g_callbacks;

using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

void LoadFailure(int code, const char* path, const std::string& reason) {
    g_pOutputConsole->Output("LoadLibraryA failed with error code %d\n", code);
    g_pDebugConsole->Output("%s: %s\n", path, reason.c_str());
}

bool EndsWithDll(const std::string& name) {
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    // Setting bit 0x20 folds an upper-case letter to lower case: 'D' (0x44) becomes 'd' (0x64).
    return tail[0] == '.' && (tail[1] | 0x20) == 'd' && (tail[2] | 0x20) == 'l' && (tail[3] | 0x20) == 'l';
}

// The folder of a path, without a trailing '/'.
std::string FolderOf(const std::string& path) {
    const size_t cut = path.rfind('/');
    // A path without '/' gives an empty folder, which FindIn refuses.
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// name inside folder (a relative name is taken against it), canonical and
// still inside it, naming a regular file.
bool FindIn(const std::string& folder, const std::string& name, std::string* out) {
    std::string base;
    if (folder.empty() || !LoadSave_CanonicalPath(folder.c_str(), &base)) return false;
    // Reading name[0] relies on DLL_ResolvePath having refused an empty path.
    const std::string candidate = name[0] == '/' ? name : base + "/" + name;
    std::string canonical;
    // Containment is tested on the canonical form: with base /g, the name "a/../../x.so" starts
    // inside as text but resolves to /x.so and is refused.
    if (!LoadSave_CanonicalPath(candidate.c_str(), &canonical) || !LoadSave_PathWithin(canonical.c_str(), base.c_str()))
        return false;
    struct stat st;
    if (stat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *out = canonical;
    return true;
}

}  // namespace

bool DLL_ResolvePath(const char* path, std::string* resolved) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string name = path;
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    // "Tools.DLL" becomes "Tools.so"; a name with another ending is looked for as it stands.
    if (EndsWithDll(name)) name.replace(name.size() - 4, 4, ".so");
    // The game folder is tried first, so its copy wins over one in the program's folder.
    return FindIn(GetGameDirectory(), name, resolved) || FindIn(FolderOf(GetModulePath()), name, resolved);
}

int32_t DLL_Define(const char* path, const char* name, int32_t callType, int32_t argCount, const int32_t* kinds,
                   bool returnsString) {
    (void)callType;
    if (argCount > DLL_MAX_ARGUMENTS || argCount < 0 || name == nullptr) return -1;
    // The call sites for five or more arguments take doubles only, so a string is refused here,
    // before a library is loaded.
    if (argCount > 4) {
        for (int32_t i = 0; i < argCount; ++i) {
            if (kinds[i] == DLL_KIND_STRING) return -1;
        }
    }
    std::string resolved;
    if (!DLL_ResolvePath(path, &resolved)) {
        LoadFailure(DYNAMIC_LIBRARY_MISSING, path != nullptr ? path : "",
                    "not found in the game folder or the program's folder");
        return -1;
    }
    void* module = nullptr;
    // Newest first: once a library has been freed and defined again, its older records hold null
    // and the newest holds the live handle. Searching from the oldest would meet the null and open
    // the library again.
    for (auto r = g_records.rbegin(); r != g_records.rend(); ++r) {
        if (r->path == resolved) {
            module = r->module;
            break;
        }
    }
    if (module == nullptr) {
        int code = 0;
        std::string reason;
        module = DynamicLibrary_Open(resolved.c_str(), &code, &reason);
        if (module == nullptr) {
            LoadFailure(code, resolved.c_str(), reason);
            return -1;
        }
    }
    SDllFunction record;
    record.path = resolved;
    record.module = module;
    record.name = name;
    record.entry = DynamicLibrary_Find(module, name);
    if (record.entry == nullptr) {
        int32_t bytes = 0;
        // The decorated name counts 4 bytes for a string and 8 for a real: Foo with one of each is
        // looked up as "_Foo@12".
        for (int32_t i = 0; i < argCount; ++i) bytes += kinds[i] == DLL_KIND_STRING ? 4 : 8;
        char decorated[1200];
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
        record.entry = DynamicLibrary_Find(module, decorated);
        record.stdcall = true;
    }
    if (record.entry == nullptr) return -1;
    record.argCount = argCount;
    for (int32_t i = 0; i <= DLL_MAX_ARGUMENTS; ++i) record.kinds[i] = i < argCount ? kinds[i] : DLL_KIND_REAL;
    record.returnsString = returnsString;
    g_records.push_back(record);
    if (std::strstr(name, "RegisterCallbacks") != nullptr) {
        reinterpret_cast<RegisterCallbacksFn>(record.entry)(g_callbacks.postMapEvent, g_callbacks.createMapFromEntries,
                                                            g_callbacks.mapAddReal, g_callbacks.mapAddString);
    }
    return static_cast<int32_t>(g_records.size() - 1);
}

void DLL_Call(int32_t index, int32_t argc, const RValue* args, RValue* result) {
    // Drops what result held and sets real 0 before the checks, so an early return needs no
    // cleanup.
    result->Free();
    result->kind = KIND_REAL;
    result->val = 0.0;
    if (index < 0 || index >= static_cast<int32_t>(g_records.size())) return;
    const SDllFunction& r = g_records[static_cast<size_t>(index)];
    if (argc != r.argCount || r.module == nullptr || g_callsSuppressed) return;
    // Only the first argc entries are read by the call sites; clearing all
    // of them cost more than the call.
    double reals[DLL_MAX_ARGUMENTS + 1];
    const char* pointers[DLL_MAX_ARGUMENTS + 1];
    for (int32_t i = 0; i < argc; ++i) {
        const RValue& v = args[i];
        // Both arrays are filled for an argument; the record's declared kind, not the value's own,
        // decides which one the call site reads.
        std::memcpy(&reals[i], &v.v64, sizeof(double));
        pointers[i] = v.kind == KIND_PTR      ? static_cast<const char*>(v.ptr)
                      : v.kind == KIND_STRING ? v.GetString()
                                              : nullptr;
    }
    if (r.returnsString) {
        const char* text = nullptr;
        if (DLL_InvokeString(r.entry, argc, r.kinds, reals, pointers, &text)) ZZSetString(result, text ? text : "");
    } else {
        // Writes straight into val, as kind is already real; a signature without a call site
        // leaves the 0.
        DLL_InvokeReal(r.entry, argc, r.kinds, reals, pointers, &result->val);
    }
}

void DLL_Free(const char* path) {
    std::string resolved;
    if (!DLL_ResolvePath(path, &resolved)) return;
    bool freed = false;
    for (SDllFunction& r : g_records) {
        if (r.path != resolved || r.module == nullptr) continue;
        // The records share one handle, so it is closed at the first match and merely cleared in
        // the others.
        if (!freed) DynamicLibrary_Close(r.module);
        freed = true;
        r.module = nullptr;
    }
}

bool DLL_IsStdcall(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(g_records.size()) &&
           g_records[static_cast<size_t>(index)].stdcall;
}

void DLL_SetCallsSuppressed(bool suppressed) { g_callsSuppressed = suppressed; }

void DLL_SetCallbacks(const DllCallbacks& callbacks) { g_callbacks = callbacks; }
