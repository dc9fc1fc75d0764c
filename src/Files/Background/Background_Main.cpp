/*
 * Keeps the table of backgrounds and gives access to them by index. Background_Load fills it from
 * the asset chunk, and later calls add, replace, copy or delete entries. Two parallel vectors hold
 * the objects and their names, so code that changes one has to keep the other in step. Deleting
 * empties a slot without moving the others, which keeps indices valid for callers and for running
 * downloads. A URL only starts a download, and Background_HTTPLoaded fills the background later
 * through its index.
 */
#include "Files/Background/Background_Main.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_BlockPages.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/IO/Win32/LoadSave_Http.h"

namespace {

// The slots: backgrounds[i] null for an empty slot; names[i] owned, null for
// an empty slot.
struct BackgroundTable {
    // Both vectors have the same length, and the same index means the same background in each.
    std::vector<CBackground*> backgrounds;
    std::vector<std::string*> names;
};

// The table is built on first use, so it does not depend on the order in which globals are
// initialised.
BackgroundTable& Table() {
    static BackgroundTable table;
    return table;
}

// Slot 7, for example, gets the name __newbackground7.
std::string* NewName(size_t index) { return new std::string("__newbackground" + std::to_string(index)); }

void FreeNames() {
    // The loop variable is a reference, so the null is written into the slot itself.
    for (std::string*& n : Table().names) {
        delete n;
        n = nullptr;
    }
    Table().names.clear();
    Table().names.shrink_to_fit();
}

void DeleteAll() {
    for (CBackground*& b : Table().backgrounds) {
        delete b;
        b = nullptr;
    }
    Table().backgrounds.clear();
    Table().backgrounds.shrink_to_fit();
}

// Takes back the slot Background_AddEmpty just made (the last one).
void RemoveLastSlot() {
    // Valid only while the slot added last is still the last one; otherwise another background
    // would be removed.
    BackgroundTable& t = Table();
    delete t.backgrounds.back();
    delete t.names.back();
    t.backgrounds.pop_back();
    t.names.pop_back();
}

// Puts background into the empty slot index, with a name when it has none.
void Install(size_t index, CBackground* background) {
    // The slot must be empty, since the pointer is overwritten without deleting anything.
    BackgroundTable& t = Table();
    t.backgrounds[index] = background;
    if (t.names[index] == nullptr) t.names[index] = NewName(index);
}

bool IsUrl(const char* name) { return std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0; }

// The file is in the save area or the game folder.
bool FileFound(const char* name) { return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name); }

int32_t RequestFlags(bool removeBack, bool smooth, bool preload) {
    // Background_HTTPLoaded tests these same bits, so both must change together. Remove-back with
    // preload gives 1 | 4 = 5.
    return (removeBack ? 1 : 0) | (smooth ? 2 : 0) | (preload ? 4 : 0);
}

// The request data is freed by the request's clean-up, or here when no
// request was made.
void StartDownload(const char* url, int32_t index, bool removeBack, bool smooth, bool preload) {
    // The request carries the index, not a pointer: if the background is deleted meanwhile, the
    // completion finds an empty slot and skips decoding.
    auto* data = new BackgroundRequest{index, RequestFlags(removeBack, smooth, preload)};
    if (!HTTP_Get(url, -1, Background_HTTPLoaded, Background_HTTPFree, data)) delete data;
}

// The sign is tested before the cast, which would turn -1 into a huge size_t.
bool InTable(int32_t index) { return index >= 0 && static_cast<size_t>(index) < Table().backgrounds.size(); }

}  // namespace

void Background_Init() {
    DeleteAll();
    FreeNames();
}

bool Background_Load(const AssetChunk& chunk) {
    // The table is emptied first, so a failed load leaves no backgrounds rather than the previous
    // set.
    Background_Init();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    const AssetBlock& b = *chunk.block;
    const std::vector<uint32_t> pages = AssetBlock_PageEntryOffsets(b);
    BackgroundTable& t = Table();
    t.backgrounds.assign(count, nullptr);
    t.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        // The offsets follow the count word, so entry 2 is read at byte 4 + 4 * 2 = 12.
        chunk.U32(4 + 4 * i, &entry);
        // A zero offset leaves the slot empty but still counted, so the backgrounds after it keep
        // their indices.
        if (entry == 0) continue;
        uint32_t nameAt = 0;
        const char* name = nullptr;
        auto* background = new CBackground();
        // A name offset of 0 is accepted and gives an empty name; one that does not lead to a
        // string fails the whole load.
        if (!b.U32(entry, &nameAt) || (nameAt != 0 && (name = b.String(nameAt)) == nullptr) ||
            !background->Load(b, entry, &pages)) {
            // This background is not in the table yet, so Background_Init would not free it along
            // with the earlier ones.
            delete background;
            Background_Init();
            return false;
        }
        t.backgrounds[i] = background;
        t.names[i] = new std::string(name != nullptr ? name : "");
    }
    return true;
}

void Background_InitTextures() {
    for (CBackground* b : Table().backgrounds) {
        // Only backgrounds with a bitmap get a texture here; those on a texture page stay at -1.
        if (b != nullptr) b->RebuildTexture();
    }
}

void Background_Shutdown() {
    FreeNames();
    for (CBackground* b : Table().backgrounds) {
        // FreeTexture sets the id to -1, so the destructor run by DeleteAll does not free the
        // texture again.
        if (b != nullptr) b->FreeTexture();
    }
    DeleteAll();
}

int32_t Background_Number() { return static_cast<int32_t>(Table().backgrounds.size()); }

CBackground* Background_Data(int32_t index) {
    return InTable(index) ? Table().backgrounds[static_cast<size_t>(index)] : nullptr;
}

bool Background_Exists(int32_t index) { return Background_Data(index) != nullptr; }

const char* Background_Name(int32_t index) {
    // A missing background and a background with an empty name can be told apart by this text.
    if (!Background_Exists(index)) return "<undefined>";
    const std::string* n = Table().names[static_cast<size_t>(index)];
    return n != nullptr ? n->c_str() : "";
}

// Returns the lowest index with an exact, case-sensitive match. Empty slots are skipped.
int32_t Background_Find(const char* name) {
    if (name == nullptr) return -1;
    const BackgroundTable& t = Table();
    for (size_t i = 0; i < t.backgrounds.size(); ++i) {
        if (t.backgrounds[i] != nullptr && t.names[i] != nullptr && *t.names[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Slots emptied by Background_Delete are not reused: with 5 slots, 2 of them empty, the new index
// is 5.
int32_t Background_AddEmpty() {
    BackgroundTable& t = Table();
    const size_t index = t.backgrounds.size();
    t.backgrounds.push_back(new CBackground());
    t.names.push_back(NewName(index));
    return static_cast<int32_t>(index);
}

int32_t Background_Add(const char* name, bool removeBack, bool smooth, bool preload) {
    if (name == nullptr) return -1;
    if (IsUrl(name)) {
        // The index is returned at once with an empty background behind it, which draws nothing
        // until the download has been decoded.
        const int32_t index = Background_AddEmpty();
        StartDownload(name, index, removeBack, smooth, preload);
        return index;
    }
    if (!FileFound(name)) return -1;
    const int32_t index = Background_AddEmpty();
    // Keeping the alpha is the opposite of removeBack: either a colour is keyed out or the file's
    // own alpha counts. On failure the new slot is taken back, so the table is as before.
    if (!Background_Data(index)->LoadFromFile(name, removeBack, smooth, preload, !removeBack)) {
        RemoveLastSlot();
        return -1;
    }
    return index;
}

bool Background_Replace(int32_t index, const char* name, bool removeBack, bool smooth, bool preload) {
    if (!InTable(index) || name == nullptr) return false;
    const auto slot = static_cast<size_t>(index);
    if (IsUrl(name)) {
        if (Table().backgrounds[slot] == nullptr) Install(slot, new CBackground());
        StartDownload(name, index, removeBack, smooth, preload);
        // False also when the download has started, as nothing has been replaced yet; the old
        // image stays until the new bytes decode.
        return false;
    }
    if (!FileFound(name)) return false;
    if (CBackground* b = Table().backgrounds[slot]; b != nullptr)
        return b->LoadFromFile(name, removeBack, smooth, preload, !removeBack);
    // An empty slot gets a background only when the file decodes.
    auto* b = new CBackground();
    if (!b->LoadFromFile(name, removeBack, smooth, preload, !removeBack)) {
        delete b;
        return false;
    }
    Install(slot, b);
    return true;
}

bool Background_Delete(int32_t index) {
    if (!Background_Exists(index)) return false;
    BackgroundTable& t = Table();
    const auto slot = static_cast<size_t>(index);
    // The slot stays in the vector, so the indices above it do not shift.
    delete t.backgrounds[slot];
    t.backgrounds[slot] = nullptr;
    delete t.names[slot];
    t.names[slot] = nullptr;
    return true;
}

int32_t Background_Duplicate(int32_t index) {
    if (!Background_Exists(index)) return -1;
    // Adding may reallocate the vector, but it holds pointers, so the source object stays where it
    // is and is looked up afterwards.
    const int32_t copy = Background_AddEmpty();
    CBackground* b = Background_Data(copy);
    b->Assign(*Background_Data(index));
    // A copy of a texture-page background owns a bitmap and texture of its
    // own; without a page entry (or when the read fails) it keeps the share.
    b->CopyPageToBitmap();
    return copy;
}

bool Background_Assign(int32_t destination, int32_t source) {
    // The source must exist, while the destination only has to be a slot and gets a new background
    // when it is empty.
    if (!Background_Exists(source) || !InTable(destination) || destination == source) return false;
    const auto slot = static_cast<size_t>(destination);
    if (Table().backgrounds[slot] == nullptr) Install(slot, new CBackground());
    Table().backgrounds[slot]->Assign(*Background_Data(source));
    return true;
}

bool Background_Size(int32_t index, int32_t* width, int32_t* height) {
    const CBackground* b = Background_Data(index);
    // On false, width and height are left as the caller had them.
    if (b == nullptr) return false;
    *width = b->GetWidth();
    *height = b->GetHeight();
    return true;
}
