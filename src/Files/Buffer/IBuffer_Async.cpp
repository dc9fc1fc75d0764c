// Asynchronous buffer save and load: the group state, the requests and
// their worker, and the built-ins that drive them.
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/MemoryManager.h"

namespace {

// Resolved group folders and the item paths built on them hold fewer bytes
// than this; a longer one is refused, never cut short into another path.
constexpr size_t kPathSize = 1024;

char* g_group = nullptr;                    // the open group's name; null: none open
AsyncBufferItem* g_pendingSaves = nullptr;  // at most one of the two lists is non-empty
AsyncBufferItem* g_pendingLoads = nullptr;
BufferAsyncOptions g_options;

char* CopyText(const char* text) {
    if (text == nullptr) return nullptr;
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(MEM_ALLOC(static_cast<int64_t>(n)));
    std::memcpy(copy, text, n);
    return copy;
}

void ReplaceText(char** slot, const char* text) {
    MEM_FREE(*slot);
    *slot = CopyText(text);
}

void FreeItems(AsyncBufferItem* items) {
    while (items != nullptr) {
        AsyncBufferItem* next = items->next;
        Buffer_Release(&items->buffer);
        MEM_FREE(items->fileName);
        MEM_FREE(items->bytes);
        delete items;
        items = next;
    }
}

void SetReal(RValue& result, double d) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// folder + "/" + name, when it fits.
bool JoinPath(std::string* out, const char* folder, const char* name) {
    *out = folder;
    *out += '/';
    *out += name;
    return out->size() < kPathSize;
}

// A file from the save area when it is there, else from the game folder.
enum class Found { kNowhere, kRead, kReadFailed };
Found ReadFromEither(const char* name, uint8_t** bytes, int32_t* length) {
    if (LoadSave_SaveFileExists(name))
        *bytes = LoadSave_ReadSaveFile(name, length);
    else if (LoadSave_BundleFileExists(name))
        *bytes = LoadSave_ReadBundleFile(name, length);
    else
        return Found::kNowhere;
    return *bytes != nullptr ? Found::kRead : Found::kReadFailed;
}

bool SaveItem(const char* groupFolder, const AsyncBufferItem& item) {
    // A group the sandbox refused (or whose path did not fit) resolves to
    // the empty text: joining onto it would name the file system's root.
    std::string path;
    if (groupFolder[0] == 0 || !JoinPath(&path, groupFolder, item.fileName)) return false;
    static const uint8_t kNothing = 0;
    return LoadSave_WriteFile(path.c_str(), item.bytes != nullptr ? item.bytes : &kNothing, item.byteCount);
}

bool LoadItem(const char* group, const AsyncBufferItem& item) {
    IBuffer* b = Buffer_Held(item.buffer);
    if (b == nullptr) return false;  // deleted by engine code meanwhile
    std::string path;
    if (!JoinPath(&path, group, item.fileName)) return false;
    uint8_t* bytes = nullptr;
    int32_t length = 0;
    Found found = ReadFromEither(path.c_str(), &bytes, &length);
    if (found == Found::kNowhere) found = ReadFromEither(item.fileName, &bytes, &length);
    if (found != Found::kRead) return false;
    // Every buffer type may grow here, a fixed one included.
    Buffer_CopyMemory(b, bytes, length, 0, item.byteCount, item.bufferOffset, true, false, false);
    MEM_FREE(bytes);
    return true;
}

void SaveLoadWorker(HTTP_REQ_CONTEXT* base) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    if (r->state == ASYNC_STATE_DONE) return;
    if (r->save) {
        char folder[kPathSize];
        LoadSave_SavePath(folder, sizeof folder, r->groupName);
        for (AsyncBufferItem* item = r->items; item != nullptr; item = item->next) {
            if (!SaveItem(folder, *item)) r->status = 0;
        }
    } else {
        for (AsyncBufferItem* item = r->items; item != nullptr; item = item->next) {
            if (!LoadItem(r->groupName, *item)) r->status = 0;
            // The file is in: the script may delete the buffer from now on.
            Buffer_Release(&item->buffer);
        }
    }
    r->state = ASYNC_STATE_DONE;
}

int32_t SaveLoadComplete(HTTP_REQ_CONTEXT* base, void*, int32_t* mapIndex) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(base);
    *mapIndex = DsMap_CreateFromEntries(3, "id", static_cast<double>(r->id), static_cast<const char*>(nullptr),
                                        "status", static_cast<double>(r->status), static_cast<const char*>(nullptr),
                                        "error", static_cast<double>(r->error), static_cast<const char*>(nullptr));
    return BUFFER_ASYNC_EVENT;
}

// The pending list becomes the request's; returns its id.
int32_t StartRequest(bool save, AsyncBufferItem* items, const char* group, bool groupFlag) {
    g_pendingSaves = nullptr;
    g_pendingLoads = nullptr;
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT(items, group, save, groupFlag);
    return r->id;
}

// A number from a value of any kind; 0 for kinds without one.
double NumberOf(const RValue& v) {
    switch (v.Kind()) {
        case KIND_REAL:
        case KIND_BOOL:
            return v.val;
        case KIND_INT32:
            return v.v32;
        case KIND_INT64:
            return static_cast<double>(v.v64);
        default:
            return 0;
    }
}

const char* TextOf(const RValue& v) { return v.Kind() == KIND_STRING ? v.GetString() : nullptr; }

// The arguments of the two item built-ins: index, name, offset, size. False
// (after the message) when fewer or more than four were passed, or the
// index names no buffer.
struct ItemArgs {
    IBuffer* buffer;
    int32_t index;
    const char* name;
    int32_t offset;
    int32_t size;
};
bool ReadItemArgs(int32_t argc, RValue* args, ItemArgs* out) {
    if (argc != 4) {
        Error_ReportNonFatal("Illegal argument count");
        return false;
    }
    out->index = ZZGetInt32(args, 0);
    out->name = ZZGetString(args, 1);
    out->offset = ZZGetInt32(args, 2);
    out->size = ZZGetInt32(args, 3);
    if (out->name == nullptr) return false;  // a fatal conversion error that returned
    out->buffer = Buffer_Get(out->index);
    if (out->buffer == nullptr) {
        Error_ReportNonFatal("Illegal Buffer Index");
        return false;
    }
    return true;
}

}  // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncBufferItem* items_, const char* groupName_, bool save_,
                                                         bool group_)
    : HTTP_REQ_CONTEXT(nullptr, 0, SaveLoadComplete, nullptr, nullptr, false),
      items(items_),
      groupName(CopyText(groupName_ != nullptr ? groupName_ : "")),
      save(save_ ? 1 : 0),
      groupFlag(group_ ? 1 : 0) {
    onPoll = SaveLoadWorker;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
    FreeItems(items);
    MEM_FREE(groupName);
}

const BufferAsyncOptions& BufferAsync_Options() { return g_options; }
bool BufferAsync_GroupOpen() { return g_group != nullptr; }

int32_t BufferAsync_PendingCount() {
    int32_t n = 0;
    for (const AsyncBufferItem* i = g_pendingSaves; i != nullptr; i = i->next) ++n;
    for (const AsyncBufferItem* i = g_pendingLoads; i != nullptr; i = i->next) ++n;
    return n;
}

void BufferAsync_Reset() {
    MEM_FREE(g_group);
    g_group = nullptr;
    FreeItems(g_pendingSaves);
    FreeItems(g_pendingLoads);
    g_pendingSaves = nullptr;
    g_pendingLoads = nullptr;
    MEM_FREE(g_options.subtitle);
    MEM_FREE(g_options.slotTitle);
    g_options = BufferAsyncOptions{};
}

// ------------------------------------------------------------- built-ins

// The bytes are copied now, so later changes of the buffer do not reach the
// file. The range must lie inside the buffer.
void F_BUFFER_Save_Async(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, -1);
    if (g_pendingLoads != nullptr) {
        ZZError("mixing async save and loads in the same group");
        return;
    }
    ItemArgs a{};
    if (!ReadItemArgs(argc, args, &a)) return;
    if (a.offset < 0 || a.size < 0 || static_cast<int64_t>(a.offset) + a.size > a.buffer->size) {
        Error_ReportNonFatal("buffer_save_async: offset and size must lie inside the buffer");
        return;
    }
    auto* item = new AsyncBufferItem();
    item->fileName = CopyText(a.name);
    if (a.size > 0) {
        item->bytes = static_cast<uint8_t*>(MEM_ALLOC(a.size));
        std::memcpy(item->bytes, a.buffer->data + a.offset, static_cast<size_t>(a.size));
    }
    item->byteCount = a.size;
    item->bufferOffset = a.offset;
    item->next = g_pendingSaves;
    g_pendingSaves = item;
    if (g_group == nullptr) SetReal(result, StartRequest(true, g_pendingSaves, "default", false));
}

// A negative size loads the whole file. The offset must lie in the buffer
// (its end included: a load may append).
void F_BUFFER_Load_Async(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, -1);
    if (g_pendingSaves != nullptr) {
        ZZError("mixing async save and loads in the same group");
        return;
    }
    ItemArgs a{};
    if (!ReadItemArgs(argc, args, &a)) return;
    const int64_t end = static_cast<int64_t>(a.offset) + (a.size > 0 ? a.size : 0);
    if (a.offset < 0 || a.offset > a.buffer->size || end > BUFFER_MAX_SIZE) {
        Error_ReportNonFatal("buffer_load_async: offset and size must lie inside the buffer");
        return;
    }
    auto* item = new AsyncBufferItem();
    item->buffer = Buffer_Hold(a.index);
    item->fileName = CopyText(a.name);
    item->byteCount = a.size;
    item->bufferOffset = a.offset;
    item->next = g_pendingLoads;
    g_pendingLoads = item;
    if (g_group == nullptr) SetReal(result, StartRequest(false, g_pendingLoads, "default", false));
}

void F_BUFFER_Async_Group_Begin(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args) {
    if (argc != 1) {
        Error_ReportNonFatal("Illegal argument count");
        return;
    }
    if (g_group != nullptr) {
        ZZError("only one buffer group at a time");
        return;
    }
    const char* name = ZZGetString(args, 0);
    if (name == nullptr) return;
    if (std::strpbrk(name, " \t\r\n\\/") != nullptr) {
        ZZError("Group name should not contain whitespace or slash characters.");
        return;
    }
    g_group = CopyText(name);
}

void F_BUFFER_Async_Group_End(RValue& result, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(result, -1);
    if (g_group == nullptr) {
        ZZError("no matching buffer_group_begin");
        return;
    }
    if (g_pendingLoads != nullptr)
        SetReal(result, StartRequest(false, g_pendingLoads, g_group, true));
    else if (g_pendingSaves != nullptr)
        SetReal(result, StartRequest(true, g_pendingSaves, g_group, true));
    else
        ZZError("no content in group to save");
    MEM_FREE(g_group);
    g_group = nullptr;
}

void F_BUFFER_Async_Group_Option(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args) {
    SetReal(result, 0);
    if (argc != 2) {
        Error_ReportNonFatal("Illegal argument count");
        return;
    }
    const char* option = TextOf(args[0]);
    const char* value = TextOf(args[1]);
    if (option == nullptr) return;
    const double number = NumberOf(args[1]);
    if (std::strcmp(option, "subtitle") == 0) {
        ReplaceText(&g_options.subtitle, value);
        SetReal(result, 1);
    } else if (std::strcmp(option, "slottitle") == 0) {
        ReplaceText(&g_options.slotTitle, value);
        SetReal(result, 1);
    } else if (std::strcmp(option, "showdialog") == 0) {
        g_options.showDialog = number > 0 ? 1 : 0;
        SetReal(result, 1);
    } else if (std::strcmp(option, "temprloc") == 0) {
        // Canonicalised by the list, and matched on whole path components.
        if (value != nullptr) Whitelist_Add(&g_WriteWhitelist, value, true);
    } else if (std::strcmp(option, "savepadindex") == 0) {
        g_options.savePadIndex = bufferdetail::TruncInt32(number);
    } else if (std::strcmp(option, "saveslotsize") == 0) {
        g_options.saveSlotSize = bufferdetail::TruncInt32(number);
    } else {
        g_pDebugConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", option);
    }
}
