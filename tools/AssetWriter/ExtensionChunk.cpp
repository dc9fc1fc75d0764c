/*
 * Serialises extension packages as three nested levels of offset tables: packages, their files,
 * and the files' functions. At each level a table is reserved first, then each record's position
 * is stored just before the record is written, so a slot and its record stay in step. The package
 * list is handed to a chunk writer callback, which does this work when the chunk is built. The
 * last function supplies the ready-made list for one game, numbering its functions across both
 * packages.
 */
#include "ExtensionChunk.h"

namespace assetwriter {

namespace {

// Only an unset text becomes the bare 0. A text that is set but empty still goes through
// PutStringRef, so the two cases remain distinct in the block.
void PutText(BlockImage& img, const std::optional<std::string>& text) {
    if (text)
        img.PutStringRef(*text);
    else
        img.PutU32(0);
}

void PutFunction(BlockImage& img, const ExtensionFunction& f) {
    img.PutStringRef(f.name);
    img.PutS32(f.id);
    img.PutS32(f.callType);
    img.PutS32(f.returnType);
    img.PutStringRef(f.externalName);
    // The count has to come directly before the types, since nothing else marks where this
    // variable-length record ends.
    img.PutU32(static_cast<uint32_t>(f.argTypes.size()));
    for (int32_t t : f.argTypes) img.PutS32(t);
}

void PutFile(BlockImage& img, const ExtensionFile& file) {
    img.PutStringRef(file.fileName);
    PutText(img, file.finalFunction);
    PutText(img, file.initFunction);
    img.PutS32(file.kind);
    OffsetTable functions(img, static_cast<uint32_t>(file.functions.size()));
    for (uint32_t i = 0; i < file.functions.size(); ++i) {
        // Set must run before PutFunction, because writing the record moves Pos() past its start.
        functions.Set(i, img.Pos());
        PutFunction(img, file.functions[i]);
    }
}

void PutPackage(BlockImage& img, const ExtensionPackage& p) {
    PutText(img, p.folderName);
    img.PutStringRef(p.name);
    PutText(img, p.thirdText);
    OffsetTable files(img, static_cast<uint32_t>(p.files.size()));
    for (uint32_t i = 0; i < p.files.size(); ++i) {
        files.Set(i, img.Pos());
        PutFile(img, p.files[i]);
    }
}

// Call type and return type are left out of the initialiser, so they keep the struct's defaults,
// 12 and 2. All arguments share one type: args 2 with type 2 gives argTypes {2, 2}, and args 0
// gives an empty list.
ExtensionFunction GameFunction(std::string name, int32_t id, std::string externalName, size_t args, int32_t type) {
    return {.name = std::move(name),
            .id = id,
            .externalName = std::move(externalName),
            .argTypes = std::vector<int32_t>(args, type)};
}

}  // namespace

void SetExtensionChunk(AssetWriter& w, std::vector<std::optional<ExtensionPackage>> packages) {
    // The callback owns the list, because it runs after this function has returned. It only reads
    // the list, so a repeated build pass writes the same records.
    w.SetChunkWriter("EXTN", [packages = std::move(packages)](ChunkContext& ctx) {
        BlockImage& img = ctx.image;
        OffsetTable table(img, static_cast<uint32_t>(packages.size()));
        for (uint32_t i = 0; i < packages.size(); ++i) {
            // Skipping Set leaves the slot at 0, while later packages keep their own index.
            if (!packages[i]) continue;
            table.Set(i, img.Pos());
            PutPackage(img, *packages[i]);
        }
    });
}

std::vector<std::optional<ExtensionPackage>> NebulaRaidExtensionPackages() {
    ExtensionFile lights{.fileName = "lightbridge.dll"};
    const char* kLights[] = {"InitializeDLL", "LoadedDLL", "FreeDLL", "Initialize", "Release", "Reset", "Update"};
    // One counter runs through both files: the loop takes 1 to 7, AlienFX_Light takes 8 and the
    // panel functions take 9 to 20. Inserting or reordering a name therefore changes the ids of
    // those after it.
    int32_t id = 1;
    for (const char* n : kLights)
        lights.functions.push_back(
            GameFunction(std::string("AlienFX_") + n, id++, std::string("lightbridge_") + n, 0, 2));
    // Kept apart from the loop because it is the one function of this file with arguments, two
    // reals.
    lights.functions.push_back(GameFunction("AlienFX_Light", id++, "lightbridge_Light", 2, 2));

    ExtensionFile panel{.fileName = "arxbridge.dll"};
    const std::pair<const char*, size_t> kPanel[] = {{"GArx_InitializeDLL", 0},
                                                     {"GArx_LoadedDLL", 0},
                                                     {"GArx_FreeDLL", 0},
                                                     {"GArx_Initialize", 2},
                                                     {"GArx_AddFileAs", 3},
                                                     {"GArx_SetIndex", 1},
                                                     {"GArx_SetTagPropertyById", 3},
                                                     {"GArx_SetTagContentById", 2},
                                                     {"GArx_SetTagsPropertyByClass", 3},
                                                     {"GArx_SetTagsContentByClass", 2},
                                                     {"GArx_GetLastError", 0},
                                                     {"GArx_Shutdown", 0}};
    // Here the external name equals the name, and arguments are strings: GArx_Initialize gets
    // argTypes {1, 1}.
    for (const auto& [n, args] : kPanel) panel.functions.push_back(GameFunction(n, id++, n, args, 1));

    return {ExtensionPackage{.name = "AlienFX", .files = {std::move(lights)}},
            ExtensionPackage{.name = "LogitechGArx", .files = {std::move(panel)}}};
}

}  // namespace assetwriter
