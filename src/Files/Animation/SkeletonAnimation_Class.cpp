/*
 * Loads skeleton sprites, either from one packed block of bytes or from an atlas, JSON and image
 * files, and runs the animated instances posed from them. CSkeletonSprite owns the atlas, the
 * reader and the skeleton data; CSkeletonInstance borrows that data by raw pointer and owns its
 * skeleton, animation state, bounds and any attachments made from ordinary sprites. The data must
 * therefore outlive the instances that use it. The kit's hooks have to be installed before an
 * atlas is parsed, because page textures are made through them. Bone values and name lists pass to
 * and from scripts through maps and lists.
 */
#include "Files/Animation/SkeletonAnimation_Class.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Image_Decode.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Containers.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

namespace {

// The page image of the SPRT entry being loaded, handed to the texture hook
// while its atlas text is parsed; null otherwise.
struct PendingPage {
    // Borrowed from the entry's bytes, so it is good only while LoadFromData's caller keeps them.
    const uint8_t* png = nullptr;
    int32_t length = 0;
    int32_t width = 0, height = 0;
};
// The texture hook picks its source by this: with png set, every page of the atlas being parsed
// takes this image; with png null, the page's own file is read.
PendingPage g_pendingPage;

// A string_view must not be built from a null pointer, so a null name is looked up as an empty
// one.
std::string_view Name(const char* text) { return text != nullptr ? std::string_view(text) : std::string_view(); }

// A texture id from an encoded PNG, with the decoded size; -1 when it does
// not decode.
int32_t TextureFromPng(const uint8_t* bytes, int32_t length, int32_t* width, int32_t* height) {
    if (bytes == nullptr || length <= 0) return -1;
    int32_t w = 0, h = 0;
    uint32_t* pixels = ReadPNG_Decode(bytes, length, &w, &h, false);
    // The caller's width and height are written only after the texture is made, so a failure here
    // leaves them as they were.
    if (pixels == nullptr || w <= 0 || h <= 0) return -1;
    // Four bytes per pixel: a 64 by 32 image passes 8192.
    const int32_t id = GR_Texture_CreateFromData(w, h, pixels, w * h * 4);
    *width = w;
    *height = h;
    return id;
}

void SetReal(CDS_Map* map, const char* key, double value) {
    RValue k, v;
    ZZCreateString(&k, key);
    v.kind = KIND_REAL;
    v.val = value;
    map->Set(&k, &v);
    // Only the key holds a string; a real has nothing to free.
    k.Free();
}

void SetText(CDS_Map* map, const char* key, const std::string& value) {
    RValue k, v;
    ZZCreateString(&k, key);
    ZZCreateString(&v, value.c_str());
    map->Set(&k, &v);
    k.Free();
    v.Free();
}

// The real under key, when the map holds it.
bool GetReal(const CDS_Map* map, const char* key, float* out) {
    RValue k;
    ZZCreateString(&k, key);
    const CDS_MapEntry* e = map->FindEntry(&k);
    k.Free();
    // A missing key leaves *out untouched, which TakeLocal relies on to update just the values a
    // map names.
    if (e == nullptr) return false;
    *out = static_cast<float>(ZZGetReal(&e->value, 0));
    return true;
}

void AppendText(CDS_List* list, const std::string& text) {
    RValue v;
    ZZCreateString(&v, text.c_str());
    list->Add(&v);
    v.Free();
}

}  // namespace

// ============================================================ the kit's hooks

void Skeleton_AtlasPageCreateTexture(qsk::AtlasPage& page, const char* path) {
    int32_t w = 0, h = 0;
    if (g_pendingPage.png != nullptr) {
        // The decoded size is dropped here: the page takes the size stated in the entry, unlike a
        // page read from a file below.
        page.texture = TextureFromPng(g_pendingPage.png, g_pendingPage.length, &w, &h);
        page.width = g_pendingPage.width;
        page.height = g_pendingPage.height;
        return;
    }
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(path, &length);
    // LoadFromFile finds pages that got no texture by their negative id, so a failure needs no
    // other report from here.
    if (bytes == nullptr) return;
    page.texture = TextureFromPng(bytes, length, &w, &h);
    // The file buffer is ours to release, and it goes before the test below so that both outcomes
    // free it.
    MEM_FREE(bytes);
    if (page.texture < 0) return;
    page.width = w;
    page.height = h;
}

// Page textures stay: sprites drawn after their skeleton sprite went may
// still name them, and the texture table frees every slot at shutdown.
void Skeleton_AtlasPageDisposeTexture(qsk::AtlasPage&) {}

// Gives contents the whole file by its length, zero bytes included, and leaves it alone when the
// file cannot be read.
bool Skeleton_ReadFile(const char* path, std::string& contents) {
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadSaveOrBundleFile(path, &length);
    if (bytes == nullptr) return false;
    contents.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    MEM_FREE(bytes);
    return true;
}

// Run this before the first atlas is parsed: page images and the kit's own file reads both go
// through these functions.
void Skeleton_InstallKitHooks() {
    qsk::Hooks hooks;
    hooks.createPageTexture = Skeleton_AtlasPageCreateTexture;
    hooks.disposePageTexture = Skeleton_AtlasPageDisposeTexture;
    hooks.readFile = Skeleton_ReadFile;
    qsk::SetHooks(hooks);
}

int32_t Skeleton_FramesPerSecond() {
    const InstanceRoomView* room = Instance_CurrentRoom();
    // With no current room the rate falls back to 30, so frame counts can still be worked out.
    return room != nullptr ? room->speed : 30;
}

// ============================================================ CSkeletonSprite

bool CSkeletonSprite::LoadFromData(const uint8_t* bytes, int32_t skeletonLength, int32_t atlasLength,
                                   int32_t pageLength, int32_t pageWidth, int32_t pageHeight) {
    // The block holds skeleton text, atlas text and page PNG back to back, and must be at least as
    // long as the three lengths together. With lengths 100, 40 and 500 the atlas starts at byte
    // 100 and the PNG at 140. A failed load is known by data_ being null; the atlas may still be
    // set.
    Free();
    if (bytes == nullptr || skeletonLength < 0 || atlasLength < 0 || pageLength < 0) return false;
    std::string skeletonText(reinterpret_cast<const char*>(bytes), static_cast<size_t>(skeletonLength));
    std::string atlasText(reinterpret_cast<const char*>(bytes) + skeletonLength, static_cast<size_t>(atlasLength));
    // Skeleton_Scramble works in place, so it runs on copies and the caller's const bytes stay
    // unchanged.
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(skeletonText.data()), skeletonText.size());
    Skeleton_Scramble(reinterpret_cast<uint8_t*>(atlasText.data()), atlasText.size());

    g_pendingPage = PendingPage{bytes + skeletonLength + atlasLength, pageLength, pageWidth, pageHeight};
    std::string error;
    atlas_ = qsk::Atlas::Parse(atlasText, "", error);
    // Cleared before the result is looked at, so a failed parse cannot leave the hook a pointer
    // into the caller's bytes.
    g_pendingPage = PendingPage{};
    if (atlas_ == nullptr) {
        g_pDebugConsole->Output("Error: %s\n", error.c_str());
        return false;
    }
    // The reader takes its regions from the atlas, so the atlas has to be complete first. It is
    // kept as a member along with the data it reads.
    json_ = std::make_unique<qsk::SkeletonJson>(atlas_.get());
    data_ = json_->Read(skeletonText);
    if (data_ == nullptr) {
        g_pDebugConsole->Output("Error: %s\n", json_->Error().c_str());
        return false;
    }
    return true;
}

bool CSkeletonSprite::LoadFromFile(const char* path) {
    Free();
    if (path == nullptr) return false;
    const std::string full(path);
    // The given extension does not matter: "anims/hero.png" gives the stem "anims/hero", then dir
    // "anims/" and base "hero", and the files opened are "anims/hero.atlas" and "anims/hero.json".
    // Either kind of slash ends the folder part.
    const size_t dot = full.rfind('.');
    const std::string stem = dot == std::string::npos ? full : full.substr(0, dot);
    const size_t cut = stem.find_last_of("/\\");
    const std::string dir = cut == std::string::npos ? std::string() : stem.substr(0, cut + 1);
    const std::string base = cut == std::string::npos ? stem : stem.substr(cut + 1);

    // Makes sure the hook reads page images from files and not from an embedded entry.
    g_pendingPage = PendingPage{};
    std::string error;
    atlas_ = qsk::Atlas::ReadFile(dir + base + ".atlas", error);
    if (atlas_ == nullptr) {
        g_pDebugConsole->Output("Error: %s\n", error.c_str());
        return false;
    }
    // A page image that is missing, does not decode or lies outside the
    // sandbox leaves the sprite incomplete, so the path goes on as an image.
    for (const auto& p : atlas_->Pages()) {
        if (p->texture >= 0) continue;
        g_pDebugConsole->Output("Error: page image \"%s\" not found\n", p->name.c_str());
        atlas_.reset();
        return false;
    }
    // Neither pointer is tested, on the rule the atlas fuzz target also checks: an atlas that
    // reads has at least one region, and each region lies on one of its pages.
    const qsk::AtlasRegion* region = atlas_->FirstRegion();
    const qsk::AtlasPage* page = atlas_->FirstPage();
    g_pDebugConsole->Output("First region name: %s, x: %d, y: %d\n", region->name.c_str(), region->x, region->y);
    g_pDebugConsole->Output("First page name: %s, size: %d, %d\n", page->name.c_str(), page->width, page->height);
    json_ = std::make_unique<qsk::SkeletonJson>(atlas_.get());
    data_ = json_->ReadFile(dir + base + ".json");
    if (data_ == nullptr) {
        g_pDebugConsole->Output("Error: %s\n", json_->Error().c_str());
        return false;
    }
    g_pDebugConsole->Output("Default skin name: %s\n",
                            data_->defaultSkin != nullptr ? data_->defaultSkin->Name().c_str() : "");
    return true;
}

// Goes from user to used: attachments in the data point at atlas regions, so the atlas is dropped
// last. Instances hold raw pointers into data_, so none may be used after this until Init gives it
// new data. Calling it on an empty sprite does nothing.
void CSkeletonSprite::Free() {
    data_.reset();
    json_.reset();
    atlas_.reset();
}

void CSkeletonSprite::ListAnimations(CDS_List* list) const {
    // With no list or no loaded data nothing is added; otherwise names go in after whatever the
    // list already holds.
    if (list == nullptr || data_ == nullptr) return;
    for (const auto& a : data_->animations) AppendText(list, a->name);
}

void CSkeletonSprite::ListSkins(CDS_List* list) const {
    if (list == nullptr || data_ == nullptr) return;
    for (const auto& s : data_->skins) AppendText(list, s->Name());
}

void CSkeletonSprite::ListSlots(CDS_List* list) const {
    if (list == nullptr || data_ == nullptr) return;
    for (const auto& s : data_->slots) {
        // This is the setup pose's attachment, not what some instance shows at the moment.
        const char* attachment = s->attachmentName.empty() ? "(none)" : s->attachmentName.c_str();
        // Entries come in threes of key, number and text, with 0.0 filling the number of a text
        // entry. Each call makes a new map per slot.
        const int32_t map = DsMap_CreateFromEntries(3, "name", 0.0, s->name.c_str(), "bone", 0.0, s->bone->name.c_str(),
                                                    "attachment", 0.0, attachment);
        RValue v;
        v.kind = KIND_REAL;
        // The map's id is stored as a plain real, so nothing in the list entry marks it as a map
        // to be destroyed.
        v.val = map;
        list->Add(&v);
    }
}

// ============================================================ CSkeletonInstance

CSkeletonInstance::CSkeletonInstance(const CSkeletonSprite* sprite) {
    // Without a sprite or its data the skeleton stays null, a state most methods test for before
    // they act.
    if (sprite != nullptr) Init(sprite->Data());
}

CSkeletonInstance::~CSkeletonInstance() {
    // Users go before what they point to: the state uses the mix table, the skeleton's slots may
    // show sprite attachments, and those refer to regions in the sprite atlases.
    state.reset();
    stateData.reset();
    bounds.reset();
    skeleton.reset();
    spriteAttachments.clear();
    spriteAtlases.clear();
}

void CSkeletonInstance::Init(qsk::SkeletonData* skeletonData) {
    // Everything built on the old data is dropped before the new data is taken. Sprite attachments
    // are left alone, which is why CopyFrom clears them itself.
    state.reset();
    stateData.reset();
    bounds.reset();
    skeleton.reset();
    currentAnimation = nullptr;
    data = skeletonData;
    // The root bone is read below, so data without bones makes no skeleton, state or bounds; these
    // are either all present or all null.
    if (data == nullptr || data->bones.empty()) return;
    skeleton = std::make_unique<qsk::Skeleton>(*data);
    // Remembered so that a posed root scale can be turned back into the caller's scale, as
    // CopyFrom does.
    initialRootScaleX = data->bones.front()->scaleX;
    initialRootScaleY = data->bones.front()->scaleY;
    stateData = std::make_unique<qsk::AnimationStateData>(*data);
    state = std::make_unique<qsk::AnimationState>(*stateData);
    SetFirstAnimation();
    // The skin comes before the slot reset, so the slots take their setup attachments with that
    // skin in place. The other skin changes keep this order.
    if (data->defaultSkin != nullptr) skeleton->SetSkin(data->defaultSkin->Name());
    skeleton->SetSlotsToSetupPose();
    bounds = std::make_unique<qsk::Bounds>();
    // A first pose equal to the setup pose returns early, so the world
    // transform is made here.
    qsk::SetYDown(true);
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
}

void CSkeletonInstance::SetFirstAnimation() {
    // Callers must have data and state ready. With no animations currentAnimation stays null and
    // FrameCount gives 0.
    if (data->animations.empty()) return;
    currentAnimation = data->animations.front().get();
    state->SetAnimation(0, currentAnimation, true);
    currentFrame = 0;
}

void CSkeletonInstance::SetDefaultSkin() {
    // Neither data nor skeleton is tested, so call this only once Init has made a skeleton.
    if (data->defaultSkin != nullptr) skeleton->SetSkin(data->defaultSkin->Name());
    skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::Unhold() {
    // Deletes the instance if Release was called during a hold, so a caller must not touch it
    // after its last Unhold. With two holds and a Release in between, the first Unhold leaves one
    // hold and the second deletes.
    if (--holds_ == 0 && released_) delete this;
}

void CSkeletonInstance::Release(CSkeletonInstance* instance) {
    if (instance == nullptr) return;
    // Someone is still using the instance, so it is only marked and the last Unhold deletes it.
    // Instances given to this must come from new.
    if (instance->holds_ > 0) {
        instance->released_ = true;
        return;
    }
    delete instance;
}

int32_t CSkeletonInstance::FrameCount(int32_t fps) const {
    if (currentAnimation == nullptr) return 0;
    // The half rounds to the nearest frame: 0.99 seconds at 30 per second is 29.7, then 30.2, and
    // so 30 frames.
    const float frames = static_cast<float>(fps) * currentAnimation->duration + 0.5f;
    // Written as a negated test so that a NaN duration also gives 0.
    if (!(frames >= 0.0f)) return 0;
    // As a float this limit is 2 to the 31st, so every value that passes fits an int32_t and the
    // cast below is defined.
    if (frames >= 2147483647.0f) return INT32_MAX;
    return static_cast<int32_t>(frames);
}

// ---- animations and skins

void CSkeletonInstance::SetAnimation(const char* name) { SetAnimationOnTrack(name, 0); }

void CSkeletonInstance::SetAnimationOnTrack(const char* name, int32_t track) {
    if (state == nullptr) return;
    const qsk::Animation* animation = nullptr;
    if (name == nullptr) {
        // A null name stands for the first animation, and only on track 0; on other tracks it
        // changes nothing.
        if (track != 0 || data->animations.empty()) return;
        animation = data->animations.front().get();
    } else {
        animation = data->FindAnimation(name);
    }
    // An unknown name or a track the state refuses leaves the playing animation and
    // currentAnimation as they were.
    if (animation == nullptr || state->SetAnimation(track, animation, true) == nullptr) return;
    // Only track 0 sets currentAnimation, from which FrameCount takes its length; the other tracks
    // play on top.
    if (track == 0) {
        currentAnimation = animation;
        currentFrame = 0;
    }
}

const char* CSkeletonInstance::GetAnimation(int32_t track) const {
    if (state == nullptr) return "";
    const qsk::TrackEntry* entry = state->GetCurrent(track);
    // The text belongs to the skeleton data and is good only as long as that is; an idle track
    // gives an empty text.
    return entry != nullptr && entry->animation != nullptr ? entry->animation->name.c_str() : "";
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const {
    // Needs just the data, so it also answers for an instance that has no skeleton.
    const qsk::Animation* animation = data != nullptr ? data->FindAnimation(Name(name)) : nullptr;
    if (animation == nullptr) {
        g_pDebugConsole->Output("WARNING: Could not find animation \"%s\"\n", name != nullptr ? name : "");
        return 0.0f;
    }
    return animation->duration;
}

void CSkeletonInstance::ClearTrack(int32_t track) {
    if (state != nullptr && track >= 0 && track < state->TrackCount()) state->ClearTrack(track);
}

void CSkeletonInstance::SetMix(const char* from, const char* to, float duration) {
    // Mixes live in stateData, so a new Init loses them and CopyFrom has to carry them over.
    if (stateData != nullptr) stateData->SetMix(Name(from), Name(to), duration);
}

void CSkeletonInstance::SetSkin(const char* name) {
    if (skeleton == nullptr) return;
    if (name != nullptr) {
        skeleton->SetSkin(std::string_view(name));
    } else if (data->defaultSkin != nullptr) {
        skeleton->SetSkin(data->defaultSkin->Name());
    }
    // Runs even when a null name found no default skin, so attachments placed by SetAttachment are
    // reset in every case.
    skeleton->SetSlotsToSetupPose();
}

const char* CSkeletonInstance::GetSkin() const {
    const qsk::Skin* skin = skeleton != nullptr ? skeleton->CurrentSkin() : nullptr;
    return skin != nullptr ? skin->Name().c_str() : "";
}

// ---- attachments

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachmentName) {
    if (skeleton == nullptr) return;
    qsk::Slot* slot = skeleton->FindSlot(Name(slotName));
    if (slot == nullptr) return;
    // Null empties the slot, while a name found nowhere below leaves it as it was.
    if (attachmentName == nullptr) {
        slot->attachment = nullptr;
        return;
    }
    const int32_t index = skeleton->FindSlotIndex(Name(slotName));
    // Looks through every skin in order, not just the current one, and the first match wins. Skins
    // file attachments by slot index, hence the lookup above.
    for (const auto& skin : data->skins) {
        if (const qsk::Attachment* a = skin->GetAttachment(index, attachmentName)) {
            slot->attachment = a;
            return;
        }
    }
    // Sprite attachments belong to no slot and come after the skins, so a skin's attachment of the
    // same name hides them. Among equal names the one added first is found.
    for (const auto& a : spriteAttachments) {
        if (a->Name() == attachmentName) {
            slot->attachment = a.get();
            return;
        }
    }
}

const char* CSkeletonInstance::GetAttachment(const char* slotName) const {
    if (skeleton == nullptr) return "";
    const qsk::Slot* slot = skeleton->FindSlot(Name(slotName));
    return slot != nullptr && slot->attachment != nullptr ? slot->attachment->Name().c_str() : "";
}

void CSkeletonInstance::AddSpriteAttachment(const std::string& name, const std::string& pageName, int32_t texture,
                                            int32_t pageWidth, int32_t pageHeight, int32_t width, int32_t height,
                                            const float uv[4], float x, float y, float xscale, float yscale,
                                            float rotation) {
    // An attachment needs a region on a page, so each one gets a small atlas of its own. Both are
    // held by pointer, so their addresses stay put while the vectors grow and slots can keep
    // pointing at them.
    auto atlas = std::make_unique<qsk::Atlas>();
    qsk::AtlasPage& page = atlas->AddPage(pageName, pageWidth, pageHeight, texture);
    qsk::AtlasRegion r;
    r.name = name;
    // Original and packed size are equal, so the region counts as untrimmed.
    r.width = r.originalWidth = width;
    r.height = r.originalHeight = height;
    r.u = uv[0];
    r.v = uv[1];
    r.u2 = uv[2];
    r.v2 = uv[3];
    // The attachment must refer to the atlas's own region, not to the local r, which ends with
    // this call.
    const qsk::AtlasRegion& region = atlas->AddRegion(page, r);
    auto attachment = std::make_unique<qsk::RegionAttachment>(name, region);
    attachment->width = static_cast<float>(width);
    attachment->height = static_cast<float>(height);
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = xscale;
    attachment->scaleY = yscale;
    attachment->rotation = rotation;
    // The corner offsets are worked out from the size, position, scale and rotation, so this
    // follows the last of them.
    attachment->UpdateOffset();
    spriteAttachments.push_back(std::move(attachment));
    spriteAtlases.push_back(std::move(atlas));
}

void CSkeletonInstance::CreateAttachmentFromSprite(const char* name, const CSprite* sprite, int32_t frame, float x,
                                                   float y, float xscale, float yscale, float rotation) {
    if (sprite == nullptr || skeleton == nullptr) return;
    const TPageEntry* entry = nullptr;
    const TextureSlot* slot = nullptr;
    if (!sprite->pageEntries.empty() && sprite->frameCount > 0) {
        int32_t f = frame % sprite->frameCount;
        // Wraps frames in both directions: with 4 frames, 5 becomes 1 and -1 becomes 3.
        if (f < 0) f += sprite->frameCount;
        // The entry list can be shorter than the frame count, so the wrapped index is checked
        // again.
        if (static_cast<size_t>(f) < sprite->pageEntries.size()) entry = sprite->pageEntries[static_cast<size_t>(f)];
        if (entry != nullptr) slot = GR_Texture_GetSlot(entry->page);
    }
    if (entry == nullptr || slot == nullptr) {
        g_pOutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                                 sprite->name != nullptr ? sprite->name : "");
        return;
    }
    // Page pixels become texture coordinates through the slot's scale: x 128 and w 64 at a uScale
    // of 1/512 give 0.25 to 0.375.
    const float uv[4] = {entry->x * slot->uScale, entry->y * slot->vScale, (entry->x + entry->w) * slot->uScale,
                         (entry->y + entry->h) * slot->vScale};
    AddSpriteAttachment(name != nullptr ? name : "", sprite->name != nullptr ? sprite->name : "", entry->page,
                        slot->width, slot->height, sprite->width, sprite->height, uv, x, y, xscale, yscale, rotation);
}

void CSkeletonInstance::CopyFrom(const CSkeletonInstance& other) {
    // The other instance must not be this one, since its own sprite attachments are dropped first.
    spriteAttachments.clear();
    spriteAtlases.clear();
    Init(other.data);
    if (skeleton == nullptr || other.skeleton == nullptr) return;
    // Init makes the state together with the skeleton, so the skeleton test above covers this too.
    // Only track 0 is carried over; it restarts here and the Pose call below brings it to the
    // other's frame.
    const qsk::TrackEntry* track = other.state->GetCurrent(0);
    if (track != nullptr && track->animation != nullptr) {
        currentAnimation = track->animation;
        state->SetAnimation(0, track->animation, true);
        currentFrame = 0;
    }
    const qsk::Skin* skin = other.skeleton->CurrentSkin();
    if (skin == nullptr) {
        skeleton->SetSkin(std::string_view(""));
    } else if (skin->Name().empty() && data->defaultSkin != nullptr) {
        skeleton->SetSkin(data->defaultSkin->Name());
    } else {
        skeleton->SetSkin(skin->Name());
    }
    skeleton->SetSlotsToSetupPose();
    // Built anew, because each instance owns its attachments and their atlases. This has to
    // precede the slot loop, which finds them by name.
    for (size_t i = 0; i < other.spriteAttachments.size(); ++i) {
        const qsk::RegionAttachment& a = *other.spriteAttachments[i];
        const qsk::AtlasRegion& r = *a.region;
        const float uv[4] = {r.u, r.v, r.u2, r.v2};
        AddSpriteAttachment(a.Name(), r.page->name, r.page->texture, r.page->width, r.page->height, r.width, r.height,
                            uv, a.x, a.y, a.scaleX, a.scaleY, a.rotation);
    }
    for (const auto& slotData : data->slots) {
        const qsk::Slot* theirs = other.skeleton->FindSlot(slotData->name);
        if (theirs == nullptr) continue;
        // Copied by name and not by pointer, as the other's slot may show an attachment that the
        // other owns. An empty slot passes null and is emptied here too.
        SetAttachment(slotData->name.c_str(),
                      theirs->attachment != nullptr ? theirs->attachment->Name().c_str() : nullptr);
    }
    for (const qsk::AnimationStateData::Mix& m : other.stateData->Mixes()) stateData->SetMix(m.from, m.to, m.duration);
    drawCollision = other.drawCollision;
    const qsk::Bone& root = other.skeleton->Bones().front();
    // The other's root scale is |x scale * initial root scale|; the pose is
    // given back in the same terms, with the flips restoring the signs.
    const float xs = initialRootScaleX != 0 ? root.scaleX / initialRootScaleX : 0.0f;
    // A root scale of 3 over an initial 1.5 gives back 2, or -2 when flipped. An initial scale of
    // 0 cannot be divided by and gives 0.
    const float ys = initialRootScaleY != 0 ? root.scaleY / initialRootScaleY : 0.0f;
    Pose(other.currentFrame, other.skeleton->x, other.skeleton->y, other.skeleton->flipX ? -xs : xs,
         other.skeleton->flipY ? -ys : ys, root.rotation, nullptr);
    // A pose equal to the fresh one returns early; the world transform and
    // bounds are wanted all the same.
    skeleton->UpdateWorldTransform();
    bounds->Update(*skeleton, true);
}

// ---- bones

namespace {

// The local values bone data (the setup pose) and bones (the current pose)
// share under the same keys.
template <class B>
void PutLocal(CDS_Map* map, const B& bone) {
    // The same keys as TakeLocal reads, so a script can fetch a map, change a value and hand it
    // back.
    SetReal(map, "x", bone.x);
    SetReal(map, "y", bone.y);
    SetReal(map, "angle", bone.rotation);
    SetReal(map, "xscale", bone.scaleX);
    SetReal(map, "yscale", bone.scaleY);
}

// Each key present overwrites its value.
template <class B>
void TakeLocal(const CDS_Map* map, B& bone) {
    // The results are ignored on purpose: a key that is absent keeps the bone's value.
    GetReal(map, "x", &bone.x);
    GetReal(map, "y", &bone.y);
    GetReal(map, "angle", &bone.rotation);
    GetReal(map, "xscale", &bone.scaleX);
    GetReal(map, "yscale", &bone.scaleY);
}

}  // namespace

bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t mapIndex) const {
    CDS_Map* map = DsMap_Get(mapIndex);
    const qsk::BoneData* bone = data != nullptr ? data->FindBone(Name(boneName)) : nullptr;
    if (map == nullptr || bone == nullptr) return false;
    SetReal(map, "length", bone->length);
    PutLocal(map, *bone);
    // The root bone sets no parent key. The map is not cleared first, so keys it held before stay
    // unless overwritten here.
    if (bone->parent != nullptr) SetText(map, "parent", bone->parent->name);
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t mapIndex) {
    const CDS_Map* map = DsMap_Get(mapIndex);
    // This is the setup pose in the sprite's shared data, so a change reaches every instance made
    // from that sprite.
    qsk::BoneData* bone = data != nullptr ? data->FindBone(Name(boneName)) : nullptr;
    if (map == nullptr || bone == nullptr) return false;
    GetReal(map, "length", &bone->length);
    TakeLocal(map, *bone);
    return true;
}

bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t mapIndex) const {
    CDS_Map* map = DsMap_Get(mapIndex);
    const qsk::Bone* bone = skeleton != nullptr ? skeleton->FindBone(Name(boneName)) : nullptr;
    if (map == nullptr || bone == nullptr) return false;
    PutLocal(map, *bone);
    // World values date from the last world transform; nothing is recomputed here.
    SetReal(map, "worldX", bone->worldX);
    SetReal(map, "worldY", bone->worldY);
    SetReal(map, "worldAngle", bone->WorldRotation());
    SetReal(map, "worldScaleX", bone->WorldScaleX());
    SetReal(map, "worldScaleY", bone->WorldScaleY());
    if (bone->parent != nullptr) SetText(map, "parent", bone->parent->data->name);
    return true;
}

bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t mapIndex) {
    const CDS_Map* map = DsMap_Get(mapIndex);
    qsk::Bone* bone = skeleton != nullptr ? skeleton->FindBone(Name(boneName)) : nullptr;
    if (map == nullptr || bone == nullptr) return false;
    // Changes local values only: world keys in the map are ignored, and the bone's world position
    // follows at the next world transform.
    TakeLocal(map, *bone);
    return true;
}
