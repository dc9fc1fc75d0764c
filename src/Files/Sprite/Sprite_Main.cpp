/*
 * Keeps the table of sprites that the rest of the program addresses by index, and fills its slots
 * from the asset chunk, from files, from downloads or from other sprites. Two parallel vectors
 * hold the sprites and their names, so both must grow and shrink together. Deleting a sprite
 * empties its slot without moving the others, which keeps their indexes valid. Loading into a
 * sprite clears its index and name, so the paths that refill a slot finish with Rebind. The last
 * part hands the collision code a set of hooks that look sprites up in the same table.
 */
#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Runner_Block.h"
#include "Files/Base/Runner_BlockPages.h"
#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Sprite/Sprite_Http.h"

namespace {

// The slots: sprites[i] is null for an empty slot, names[i] owned (empty
// for an empty slot; a sprite's name points into it).
struct SpriteTable {
    std::vector<CSprite*> sprites;
    // Held by pointer so that the characters a sprite's name points at stay in place when the
    // vector grows.
    std::vector<std::string*> names;
};

SpriteTable& Table() {
    static SpriteTable table;
    return table;
}

void FreeNames() {
    for (std::string*& n : Table().names) {
        delete n;
        n = nullptr;
    }
    Table().names.clear();
}

// A new slot named "__newsprite<index>" with an empty sprite; its index.
int32_t AppendSlot() {
    SpriteTable& t = Table();
    // The size before the push is the new index: with 12 slots, 0 to 11, the sprite becomes 12.
    // Slots emptied by Sprite_Delete are not searched for or reused here.
    const auto index = static_cast<int32_t>(t.sprites.size());
    auto* name = new std::string("__newsprite" + std::to_string(index));
    auto* sprite = new CSprite();
    sprite->index = index;
    sprite->name = name->c_str();
    t.sprites.push_back(sprite);
    t.names.push_back(name);
    return index;
}

// Takes back the slot AppendSlot just made (the last one).
void RemoveLastSlot() {
    SpriteTable& t = Table();
    delete t.sprites.back();
    delete t.names.back();
    t.sprites.pop_back();
    t.names.pop_back();
}

// Gives slot index's sprite its index and name again (loading clears them).
void Rebind(int32_t index) {
    // The index must already be in range; an empty slot is left alone.
    SpriteTable& t = Table();
    CSprite* s = t.sprites[static_cast<size_t>(index)];
    if (s == nullptr) return;
    s->index = index;
    // A slot has no name when it was empty in the asset chunk or its sprite was deleted, so one
    // that is filled again gets a generated name here.
    if (t.names[static_cast<size_t>(index)] == nullptr) {
        t.names[static_cast<size_t>(index)] = new std::string("__newsprite" + std::to_string(index));
    }
    s->name = t.names[static_cast<size_t>(index)]->c_str();
}

bool IsUrl(const char* path) { return std::strncmp(path, "http://", 7) == 0 || std::strncmp(path, "https://", 8) == 0; }

bool EndsWithNoCase(const char* text, const char* tail) {
    const size_t n = std::strlen(text), m = std::strlen(tail);
    if (n < m) return false;
    // Folds A to Z in text but leaves tail as it is, so tail must be given in lower case.
    for (size_t i = 0; i < m; ++i) {
        char c = text[n - m + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// The extension of the last path component (from its last '.').
bool HasVectorExtension(const char* path) {
    // The search for the dot starts at the last separator of either kind, so a dot in a folder
    // name does not count: "art.zzs/ship" has no extension.
    const char* slash = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
    const char* dot = std::strrchr(slash != nullptr ? slash : path, '.');
    return dot != nullptr && EndsWithNoCase(dot, ".zzs") && std::strlen(dot) == 4;
}

// The file is in the save area or the game folder.
bool FileFound(const char* path) {
    char resolved[1024];
    // The save area is asked first, then the game folder. The resolved text serves as a test for
    // an empty result; the existence checks are given path itself.
    LoadSave_SavePath(resolved, sizeof resolved, path);
    if (resolved[0] != 0 && LoadSave_SaveFileExists(path)) return true;
    LoadSave_BundlePath(resolved, sizeof resolved, path);
    return resolved[0] != 0 && LoadSave_BundleFileExists(path);
}

}  // namespace

int32_t Sprite_RequestFlags(bool precise, bool transparent, bool smooth, bool preload) {
    // Precise and smooth alone give 1 | 4 = 5; Sprite_FillFromDownload tests the bits 1, 2 and 4
    // again when the bytes arrive.
    return (precise ? 1 : 0) | (transparent ? 2 : 0) | (smooth ? 4 : 0) | (preload ? 8 : 0);
}

void Sprite_DeleteAll() {
    // The names stay behind; Sprite_Init and Sprite_Shutdown pair this with FreeNames so that both
    // vectors end up empty.
    for (CSprite*& s : Table().sprites) {
        delete s;
        s = nullptr;
    }
    Table().sprites.clear();
    Table().sprites.shrink_to_fit();
}

void Sprite_Init() {
    // The sprites go first, while the strings their name pointers lead to still exist.
    Sprite_DeleteAll();
    FreeNames();
}

// Loads the whole chunk or nothing: a bad entry empties the table again and returns false. The
// previous contents are gone in either case.
bool Sprite_Load(const AssetChunk& chunk) {
    Sprite_Init();
    uint32_t count = 0;
    if (!chunk.OffsetList(&count)) return false;
    const AssetBlock& b = *chunk.block;
    const std::vector<uint32_t> pages = AssetBlock_PageEntryOffsets(b);
    SpriteTable& t = Table();
    t.sprites.assign(count, nullptr);
    t.names.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0;
        // The offsets follow a first word of 4 bytes, so the one for sprite 2 is read at 4 + 4 * 2
        // = 12.
        chunk.U32(4 + 4 * i, &entry);
        // An offset of 0 leaves the slot empty but still counted, so the later sprites keep their
        // indexes.
        if (entry == 0) continue;
        uint32_t nameAt = 0;
        const char* name = nullptr;
        // A name offset of 0 is accepted and gives an empty name; a non-zero offset that yields no
        // string fails the load.
        if (!b.U32(entry, &nameAt) || (nameAt != 0 && (name = b.String(nameAt)) == nullptr)) {
            Sprite_Init();
            return false;
        }
        auto* sprite = new CSprite();
        if (!sprite->LoadFromChunk(b.base, b.size, entry, &pages, chunk.start + chunk.length)) {
            // The sprite is not in the table yet, so Sprite_Init would not free it.
            delete sprite;
            Sprite_Init();
            return false;
        }
        t.sprites[i] = sprite;
        t.names[i] = new std::string(name != nullptr ? name : "");
        sprite->index = static_cast<int32_t>(i);
        sprite->name = t.names[i]->c_str();
    }
    return true;
}

// Counts slots, empty ones included, so this is the bound for an index and not the number of
// sprites that exist.
int32_t Sprite_Number() { return static_cast<int32_t>(Table().sprites.size()); }

// Null stands for both an index out of range and an empty slot. The table keeps ownership of the
// sprite returned.
CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().sprites.size()) return nullptr;
    return Table().sprites[static_cast<size_t>(index)];
}

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }

// An absent sprite gives "<undefined>", a sprite without a name gives "". The text belongs to the
// table and ends with the slot's name.
const char* Sprite_Name(int32_t index) {
    if (!Sprite_Exists(index)) return "<undefined>";
    const std::string* n = Table().names[static_cast<size_t>(index)];
    return n != nullptr ? n->c_str() : "";
}

int32_t Sprite_Find(const char* name) {
    if (name == nullptr) return -1;
    const SpriteTable& t = Table();
    // With duplicate names the lowest index wins; the comparison is case-sensitive.
    for (size_t i = 0; i < t.sprites.size(); ++i) {
        if (t.sprites[i] != nullptr && t.names[i] != nullptr && *t.names[i] == name) return static_cast<int32_t>(i);
    }
    return -1;
}

void Sprite_InitTextures() {
    for (CSprite* s : Table().sprites) {
        if (s == nullptr) continue;
        // Textures come before page entries, the same order that Sprite_Duplicate and the editing
        // operations follow.
        s->CreateTextures();
        s->BuildTexturePageEntries();
    }
}

void Sprite_Shutdown() {
    FreeNames();
    for (CSprite* s : Table().sprites) {
        if (s != nullptr) {
            s->FreeTextures();
            // FreeNames has already released this text, so the pointer is dropped before the
            // sprite is deleted.
            s->name = nullptr;
        }
    }
    Sprite_DeleteAll();
}

int32_t Sprite_CreateNew() { return AppendSlot(); }

int32_t Sprite_Add(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                   int32_t xorig, int32_t yorig) {
    if (path == nullptr) return -1;
    const int32_t index = AppendSlot();
    if (IsUrl(path)) {
        // The index is returned at once with an empty sprite in its slot, and the bytes arrive
        // later through Sprite_FillFromDownload. A failed download does not take the slot back.
        Sprite_StartDownload(path, SpriteRequest{index, frames, xorig, yorig,
                                                 Sprite_RequestFlags(precise, transparent, smooth, preload)});
        return index;
    }
    if (!FileFound(path)) {
        // Nothing has been appended since AppendSlot, so the last slot is still this one, and the
        // failed add leaves the table as it was.
        RemoveLastSlot();
        return -1;
    }
    CSprite* s = Table().sprites[static_cast<size_t>(index)];
    const bool ok = HasVectorExtension(path) ? s->LoadVectorFile(path, xorig, yorig)
                                             : s->LoadFromFile(path, frames, precise, transparent, smooth, preload,
                                                               xorig, yorig, !transparent);
    if (!ok) {
        RemoveLastSlot();
        return -1;
    }
    Rebind(index);
    return index;
}

bool Sprite_Replace(int32_t index, const char* path, int32_t frames, bool precise, bool transparent, bool smooth,
                    bool preload, int32_t xorig, int32_t yorig) {
    if (index < 0 || index >= Sprite_Number() || path == nullptr) return false;
    SpriteTable& t = Table();
    if (IsUrl(path)) {
        // The completion fills a slot only if it holds a sprite, so an empty one needs a sprite
        // before the download starts.
        if (t.sprites[static_cast<size_t>(index)] == nullptr) {
            t.sprites[static_cast<size_t>(index)] = new CSprite();
            Rebind(index);
        }
        Sprite_StartDownload(path, SpriteRequest{index, frames, xorig, yorig,
                                                 Sprite_RequestFlags(precise, transparent, smooth, preload)});
        // False here says that nothing has been replaced yet; a sprite already in the slot stays
        // until the downloaded bytes are loaded over it.
        return false;
    }
    // Tested before the slot is touched, so a missing file leaves it as it was.
    if (!FileFound(path)) return false;
    if (t.sprites[static_cast<size_t>(index)] == nullptr) t.sprites[static_cast<size_t>(index)] = new CSprite();
    const bool ok = t.sprites[static_cast<size_t>(index)]->LoadFromFile(path, frames, precise, transparent, smooth,
                                                                        preload, xorig, yorig, !transparent);
    // Runs after a failed load too, since the sprite stays in the slot and still needs its index
    // and name.
    Rebind(index);
    return ok;
}

bool Sprite_Delete(int32_t index) {
    if (!Sprite_Exists(index)) return false;
    SpriteTable& t = Table();
    // A reference into the table, so setting it to null empties the slot itself.
    CSprite*& s = t.sprites[static_cast<size_t>(index)];
    s->Clear();
    delete s;
    s = nullptr;
    delete t.names[static_cast<size_t>(index)];
    t.names[static_cast<size_t>(index)] = nullptr;
    return true;
}

int32_t Sprite_Duplicate(int32_t index) {
    // Points at the sprite and not into the vector, so it stays valid when AppendSlot makes the
    // vector grow.
    const CSprite* source = Sprite_Data(index);
    if (source == nullptr) return -1;
    const int32_t copy = AppendSlot();
    CSprite* s = Table().sprites[static_cast<size_t>(copy)];
    s->Assign(*source);
    if (s->OnTexturePages()) {
        // Assign has merely shared the source's page entries. Reading the pixels back gives the
        // copy bitmaps of its own, which merging and setting alpha require.
        if (s->ReadBackFrames()) {
            // The copy owns its pixels now; its masks are not rebuilt.
            s->pageEntries.clear();
            s->CreateTextures();
            s->BuildTexturePageEntries();
        } else {
            // Shared entries alone, not a part of the frames as bitmaps.
            s->frameBitmaps.clear();
        }
    }
    Rebind(copy);
    return copy;
}

bool Sprite_Assign(int32_t destination, int32_t source) {
    // The destination may be an empty slot within the table, but the source must hold a sprite.
    if (destination < 0 || destination >= Sprite_Number() || !Sprite_Exists(source) || destination == source)
        return false;
    CSprite*& slot = Table().sprites[static_cast<size_t>(destination)];
    if (slot == nullptr) slot = new CSprite();
    slot->Assign(*Table().sprites[static_cast<size_t>(source)]);
    Rebind(destination);
    return true;
}

bool Sprite_FillFromDownload(const SpriteRequest& request, const char* url, const uint8_t* bytes, int32_t length) {
    CSprite* s = Sprite_Data(request.index);
    if (s == nullptr || bytes == nullptr || length <= 0) return false;
    const bool precise = (request.flags & 1) != 0, transparent = (request.flags & 2) != 0,
               smooth = (request.flags & 4) != 0;
    bool ok = false;
    // The length is tested before the first bytes are read. The three signatures differ, so at
    // most one loader runs.
    if (length >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        ok = s->LoadFromJPEG(bytes, length, request.frames, precise, transparent, smooth, request.xorig, request.yorig,
                             !transparent);
    }
    // Four characters cover both GIF87a and GIF89a.
    if (!ok && length >= 4 && std::memcmp(bytes, "GIF8", 4) == 0) {
        ok = s->LoadFromGIF(bytes, length, request.frames, precise, transparent, smooth, request.xorig, request.yorig,
                            !transparent);
    }
    if (!ok && length >= 4 && std::memcmp(bytes, "\x89PNG", 4) == 0) {
        ok = s->LoadFromPNG(bytes, length, request.frames, precise, transparent, smooth, request.xorig, request.yorig,
                            !transparent);
    }
    // The index and name are restored whether or not the decoding worked.
    Rebind(request.index);
    if (!ok) g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
    return ok;
}

// ------------------------------------------------- the instances' side

namespace {

// Sprite_Data's look-up, inlined into the hooks: each of them is then one
// call from the collision tests.
inline const CSprite* Find(int32_t index) {
    const std::vector<CSprite*>& sprites = Table().sprites;
    return index >= 0 && static_cast<size_t>(index) < sprites.size() ? sprites[static_cast<size_t>(index)] : nullptr;
}

SpriteBox Box(const InstanceBox& b) { return SpriteBox{b.left, b.top, b.right, b.bottom}; }

// Leaves out untouched when the slot has no sprite. The values are matched by position, so their
// order must follow the members of InstanceSpriteFacts.
bool Facts(int32_t index, InstanceSpriteFacts* out) {
    const CSprite* s = Find(index);
    if (s == nullptr) return false;
    *out = InstanceSpriteFacts{
        s,          s->frameCount, s->xOrigin,    s->yOrigin,          s->bboxLeft,
        s->bboxTop, s->bboxRight,  s->bboxBottom, s->preciseCollision, s->kind == SPRITE_KIND_SKELETON};
    return true;
}

}  // namespace

// The hooks that take an index look it up at each call, so they follow later changes to the table.
void Sprite_FillInstanceHooks(InstanceAssetHooks* hooks) {
    hooks->spriteFacts = Facts;
    hooks->collisionSprite = [](int32_t index, bool* precise) -> const CSprite* {
        const CSprite* s = Find(index);
        // A sprite without frames has nothing to collide with and counts as absent; precise is
        // then not written.
        if (s == nullptr || s->frameCount <= 0) return nullptr;
        *precise = s->preciseCollision;
        return s;
    };
    hooks->skeletonSprite = [](int32_t index) -> const CSprite* {
        const CSprite* s = Find(index);
        return s != nullptr && s->kind == SPRITE_KIND_SKELETON ? s : nullptr;
    };
    // This hook and the ones below use the sprite pointer without a test, so the caller must pass
    // one that exists, such as a non-null result of collisionSprite.
    hooks->spriteCollisionPoint = [](const CSprite* s, const InstancePlacement& at, int32_t px, int32_t py) {
        return s->CollisionPoint(at.frame, Box(at.box), at.x, at.y, at.xscale, at.yscale, at.angle, px, py);
    };
    hooks->spriteCollisionRectangle = [](const CSprite* s, const InstancePlacement& at, int32_t l, int32_t t, int32_t r,
                                         int32_t b) {
        return s->CollisionRectangle(at.frame, Box(at.box), at.x, at.y, at.xscale, at.yscale, at.angle,
                                     SpriteBox{l, t, r, b});
    };
    hooks->spriteCollisionEllipse = [](const CSprite* s, const InstancePlacement& at, int32_t l, int32_t t, int32_t r,
                                       int32_t b) {
        return s->CollisionEllipse(at.frame, Box(at.box), at.x, at.y, at.xscale, at.yscale, at.angle,
                                   SpriteBox{l, t, r, b});
    };
    hooks->spriteCollisionLine = [](const CSprite* s, const InstancePlacement& at, int32_t x1, int32_t y1, int32_t x2,
                                    int32_t y2) {
        return s->CollisionLine(at.frame, Box(at.box), at.x, at.y, at.xscale, at.yscale, at.angle, x1, y1, x2, y2);
    };
    hooks->spriteCollisionSprite = [](const CSprite* s, const InstancePlacement& at, const CSprite* other,
                                      const InstancePlacement& o) {
        // Each sprite goes in with its own frame, box, position, scale and angle, this one first
        // and the other after it.
        return s->PreciseCollision(at.frame, Box(at.box), at.x, at.y, at.xscale, at.yscale, at.angle, other, o.frame,
                                   Box(o.box), o.x, o.y, o.xscale, o.yscale, o.angle);
    };
}
