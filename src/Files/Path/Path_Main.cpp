/*
 * Keeps the loaded and added paths in a table of two parallel vectors, paths and names, and looks
 * them up by index or name. Loading empties the table and fills it slot by slot, while adding and
 * duplicating append at the end. Deleting only empties a slot, so the other indices stay put.
 * Lookups go through Path_Data, whose null result stands for both an empty slot and a bad index.
 */
#include "Files/Path/Path_Main.h"

#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_InstanceAssets.h"

namespace {

// paths[i] is null for an empty slot; names[i] belongs to slot i (unused
// while the slot is empty).
struct PathTable {
    // Each path is held by pointer, so growing the vector does not move the CPath objects that
    // Path_Data has handed out.
    std::vector<std::unique_ptr<CPath>> paths;
    std::vector<std::string> names;
};

PathTable& Table() {
    static PathTable table;
    return table;
}

// The sign is tested first, as a negative index would turn into a huge size_t.
bool InTable(int32_t index) { return index >= 0 && static_cast<size_t>(index) < Table().paths.size(); }

// Appends a slot holding path, named "__newpath<index>"; its index.
int32_t Append(std::unique_ptr<CPath> path) {
    PathTable& t = Table();
    const auto index = static_cast<int32_t>(t.paths.size());
    t.paths.push_back(std::move(path));
    t.names.push_back("__newpath" + std::to_string(index));
    return index;
}

}  // namespace

void Path_FreeAll() {
    Table().paths.clear();
    Table().paths.shrink_to_fit();
    Table().names.clear();
    Table().names.shrink_to_fit();
}

void Path_Init() { Path_FreeAll(); }

bool Path_Load(const AssetChunk& chunk) {
    Path_FreeAll();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    const AssetBlock& b = *chunk.block;
    PathTable& t = Table();
    t.paths.resize(count);
    t.names.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        // The offsets follow the count word, so slot 2's offset is at byte 12.
        chunk.U32(4 + 4 * i, &entry);
        // The slot is left null rather than skipped, so later paths keep their indices.
        if (entry == 0) continue;
        auto path = std::make_unique<CPath>();
        uint32_t nameAt = 0;
        const char* name = nullptr;
        // The name is looked up only for a nonzero offset; a null name past this test therefore
        // means the path has none, not that reading failed.
        if (!path->Load(chunk, entry) || !b.U32(entry, &nameAt) ||
            (nameAt != 0 && (name = b.String(nameAt)) == nullptr)) {
            Path_FreeAll();
            return false;
        }
        t.paths[i] = std::move(path);
        t.names[i] = name != nullptr ? name : "";
    }
    return true;
}

int32_t Path_Number() { return static_cast<int32_t>(Table().paths.size()); }

CPath* Path_Data(int32_t index) { return InTable(index) ? Table().paths[static_cast<size_t>(index)].get() : nullptr; }

bool Path_Exists(int32_t index) { return Path_Data(index) != nullptr; }

// The returned text belongs to the table: renaming, deleting or appending slots can end its life.
const char* Path_Name(int32_t index) {
    return Path_Exists(index) ? Table().names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t Path_Find(const char* name) {
    if (name == nullptr) return -1;
    const PathTable& t = Table();
    for (size_t i = 0; i < t.paths.size(); ++i) {
        // The null test keeps deleted slots, whose names are cleared, from matching an empty name.
        if (t.paths[i] != nullptr && t.names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t Path_Add() { return Append(std::make_unique<CPath>()); }

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    Table().paths[static_cast<size_t>(index)].reset();
    Table().names[static_cast<size_t>(index)].clear();
    return true;
}

int32_t Path_Duplicate(int32_t index) {
    const CPath* source = Path_Data(index);
    if (source == nullptr) return -1;
    auto copy = std::make_unique<CPath>();
    copy->Assign(*source);
    // The copy gets a generated name of its own, not the source's.
    return Append(std::move(copy));
}

bool Path_Assign(int32_t destination, int32_t source) {
    // The destination may be an empty slot, but it must already be in the table.
    if (!Path_Exists(source) || !InTable(destination)) return false;
    if (destination == source) {
        Error_ReportNonFatal("ERROR: Can not assign a path to itself!");
        return false;
    }
    std::unique_ptr<CPath>& slot = Table().paths[static_cast<size_t>(destination)];
    if (slot == nullptr) slot = std::make_unique<CPath>();
    // Only the path's contents change; the destination slot keeps its name.
    slot->Assign(*Path_Data(source));
    return true;
}

void Path_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->pathFind = [](int32_t index) -> const CPath* { return Path_Data(index); };
    // This hook and the next use the path without a null test, so a null result from pathFind must
    // not be passed on to them.
    hooks->pathLength = [](const CPath* path) { return static_cast<double>(path->GetLength()); };
    hooks->pathPosition = [](const CPath* path, double t, double* x, double* y, double* speed) {
        path->GetPosition(t, x, y, speed);
    };
}
