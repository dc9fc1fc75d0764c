// Surfaces: the surface map, redirection of drawing through the saved view
// states and the device's render-target stack, and surfaces drawn as quads.
//
// The device's targets are handles of the Graphics layer: a render-target
// texture's drawing surface in a slot (0 in slot 0 the back buffer) and its
// depth surface. The stack keeps those handles with the DeviceTexture bound
// to each slot; a texture released while it is kept there is dropped from
// every entry (GR_D3D_ForgetRenderTarget), which then restores the back
// buffer in its place.
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "Files/Base/Console.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM_Internal.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

namespace {

// The draw calls here take angles in degrees while the host's quads are passed radians: 90 becomes
// about 1.5708.
constexpr float kDegToRad = 3.1415927f / 180.0f;
// The memory manager's block header holds the size in 31 bits.
constexpr int64_t kLargestBlock = INT32_MAX - 16;

// One level of the device's target stack. Handles and texture pointers run in parallel by slot, so
// a pop can rebind the device and restore `current` from the same entry.
struct SavedTargets {
    uint64_t surfaces[kRenderTargetSlots] = {};
    uint64_t depth = 0;
    DeviceTexture* textures[kRenderTargetSlots] = {};
};

// Holds the two stacks that a change of target moves together: `saved` for the view and the
// surface ids, `stack` for the device's handles. GR_Surface_SetTarget on slot 0 pushes both and
// GR_Surface_ResetTarget pops both, whereas the GR_D3D push and pop calls move `stack` alone.
struct Module {
    GR_SurfaceHost host{};
    std::map<int32_t, std::unique_ptr<Surface>> map;
    // Where the search for a free id starts. It moves past each id handed out and is not wound
    // back when surfaces are freed, so an old id does not come to mean a new surface until
    // GR_Surface_ResetState.
    int32_t counter = 0;
    int32_t application = kNoApplicationSurface;
    // Kept apart from the surface's record so that size queries for the application surface still
    // have an answer when the record is gone. Both are -1 until a size is first recorded, and 1
    // after a creation for that id has failed.
    int32_t appWidth = -1, appHeight = -1;
    // Surface ids by slot, -1 for none. These are the script-side view of what `current` holds as
    // device textures.
    int32_t targets[kRenderTargetSlots] = {-1, -1, -1, -1};
    // Entries of kSavedViewWords words: viewport x, y, w, h; view area x, y,
    // w, h (truncated); angle (float bits); orthographic flag; four ids.
    int32_t saved[kSavedViewLimitWords + 2 * kSavedViewWords] = {};
    // Counts words, not entries, so it moves by kSavedViewWords. A push may still start when it
    // equals kSavedViewLimitWords, which is why the array has room beyond that limit.
    int32_t savedIndex = 0;
    SavedTargets stack[kRenderTargetStackDepth];
    int32_t depth = 0;
    // The texture bound to each device slot, not owned here. GR_D3D_ForgetRenderTarget has to
    // clear a pointer before its texture goes away.
    DeviceTexture* current[kRenderTargetSlots] = {};
    void (*guiBegin)() = nullptr;
    bool drawingGUI = false;
    bool limitReported = false;  // a surface was cut to the texture limit
};
Module g_S;

bool HaveDevice() { return Graphics_HasDevice(); }

// Accepts null, so callers can pass the result of GR_Surface_Find straight in and test just the
// final pointer.
DeviceTexture* DeviceOf(const Surface* s) {
    if (!s || s->textureId < 0 || !g_S.host.textureDevice) return nullptr;
    return g_S.host.textureDevice(s->textureId);
}

// Makes the device texture late, when on-demand creation is in force and it does not exist yet.
// Null is accepted and ignored.
void Ensure(DeviceTexture* t) {
    if (t && !t->texture && GR_D3D_TexturesOnDemand()) GR_D3D_EnsureTexture(t);
}

// Writes one entry at savedIndex without checking for room; GR_Surface_SetTarget makes that check
// first. The entry is zeroed beforehand so that a host lacking one of the getters leaves zeros,
// not words from an earlier use.
void PushSaved() {
    int32_t* e = g_S.saved + g_S.savedIndex;
    std::memset(e, 0, sizeof(int32_t) * kSavedViewWords);
    if (g_S.host.getViewport) g_S.host.getViewport(&e[0], &e[1], &e[2], &e[3]);
    float area[5] = {};
    if (g_S.host.getViewArea) g_S.host.getViewArea(&area[0], &area[1], &area[2], &area[3], &area[4]);
    // The view area loses its fractions here: a left edge of 10.75 comes back as 10 when the
    // target is reset.
    for (int i = 0; i < 4; ++i) e[4 + i] = static_cast<int32_t>(area[i]);
    // The angle is stored as raw float bits in an integer word, so unlike the area it keeps its
    // fraction.
    std::memcpy(&e[8], &area[4], 4);
    e[9] = g_S.host.getOrthographic && g_S.host.getOrthographic() ? 1 : 0;
    for (int i = 0; i < kRenderTargetSlots; ++i) e[10 + i] = g_S.targets[i];
    g_S.savedIndex += kSavedViewWords;
}
// The pointer leads into the saved array itself. Its words stay readable after the pop, until the
// next PushSaved writes over them.
const int32_t* PopSaved() {
    g_S.savedIndex -= kSavedViewWords;
    return g_S.saved + g_S.savedIndex;
}

// The size the device made a surface's texture at: a request beyond the
// device's texture limit is cut to it, and the record must say what is drawn.
// Reported once a run.
void TakeMadeSize(int32_t texture, int32_t* width, int32_t* height) {
    const DeviceTexture* t = g_S.host.textureDevice ? g_S.host.textureDevice(texture) : nullptr;
    // Nothing changes when the texture is at least as large as asked on both sides. Otherwise each
    // side is cut on its own: a request of 20000 x 500 that was made 16384 x 500 is recorded as
    // 16384 x 500.
    if (!t || (t->Width() >= *width && t->Height() >= *height)) return;
    if (!g_S.limitReported && g_pDebugConsole)
        g_pDebugConsole->Output("Surface of %d x %d is beyond the texture limit: made %d x %d\n", *width, *height,
                                std::min(*width, t->Width()), std::min(*height, t->Height()));
    g_S.limitReported = true;
    *width = std::min(*width, t->Width());
    *height = std::min(*height, t->Height());
}

bool IsAnyTarget(int32_t id) {
    for (int32_t t : g_S.targets)
        if (t == id) return true;
    return false;
}

}  // namespace

namespace surfacedetail {
const GR_SurfaceHost& Host() { return g_S.host; }
void Flush() {
    if (g_S.host.flush) g_S.host.flush();
}
// The result is from 1 to kRenderTargetSlots. The upper bound keeps loops over the device's slots
// inside the arrays, and the lower one keeps slot 0 handled even if the device reports none.
int32_t SlotCount() {
    GraphicsCaps caps;
    Graphics_GetCaps(&caps);
    return static_cast<int32_t>(std::clamp<uint32_t>(caps.numSimultaneousRTs, 1, kRenderTargetSlots));
}
uint32_t* NewBlock(int64_t width, int64_t height, bool zero) {
    // Dividing the limit avoids multiplying two large sides before they are checked. With a height
    // of 16384 the quotient is 32767, so a width of 32767 passes and 32768 is refused with null.
    if (width < 1 || height < 1 || width > kLargestBlock / 4 / height) return nullptr;
    const int64_t bytes = width * height * 4;
    return static_cast<uint32_t*>(zero ? MEM_ALLOC_ZERO(bytes) : MEM_ALLOC(bytes));
}
}  // namespace surfacedetail

using surfacedetail::Flush;

// The table is copied, so the caller's need not outlive the call. Null installs an empty one,
// whose absent callbacks are tested for before use throughout.
void GR_Surface_SetHost(const GR_SurfaceHost* host) { g_S.host = host ? *host : GR_SurfaceHost{}; }

void GR_Surface_SetGUICamera(void (*guiBegin)()) { g_S.guiBegin = guiBegin; }
void GR_Surface_SetDrawingGUI(bool drawing) { g_S.drawingGUI = drawing; }
bool GR_Surface_DrawingGUI() { return g_S.drawingGUI; }

void GR_Surface_SetApplicationSurface(int32_t id) {
    g_S.application = id;
    // The renderer names the surface after making it: its size is recorded
    // now, as a creation or resize of that id records it later.
    if (const Surface* s = GR_Surface_Find(id)) g_S.appWidth = s->width, g_S.appHeight = s->height;
}
int32_t GR_Surface_GetApplicationSurface() { return g_S.application; }
void GR_Surface_GetApplicationSurfaceSize(int32_t* width, int32_t* height) {
    *width = g_S.appWidth;
    *height = g_S.appHeight;
}

// ---------------------------------------------------------------- the map

int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id) {
    // A negative id asks for a new surface. Any other id must already have a record, which is
    // given a new texture; this is how GR_Surface_Resize keeps an id. An id without a record gives
    // -1.
    Surface* s = nullptr;
    if (id < 0) {
        id = g_S.counter;
        while (g_S.map.count(id)) ++id;
        auto made = std::make_unique<Surface>();
        made->id = id;
        s = made.get();
        // The map takes ownership, but the Surface itself does not move, so `s` stays valid for
        // filling in below.
        g_S.map[id] = std::move(made);
        g_S.counter = id + 1;
    } else {
        s = GR_Surface_Find(id);
        if (!s) return -1;
    }
    const int32_t texture = g_S.host.textureCreate ? g_S.host.textureCreate(width, height, true) : -1;
    if (texture < 0) {
        // A failure removes the record whether it was new or already there, so a resize that fails
        // also loses the surface's id.
        g_S.map.erase(id);
        if (id == g_S.application) g_S.appWidth = g_S.appHeight = 1;
        return -1;
    }
    // Must run before the sizes are stored, because it may lower both, and the record and the
    // application size have to agree with the real texture.
    TakeMadeSize(texture, &width, &height);
    s->textureId = texture;
    s->width = width;
    s->height = height;
    if (id == g_S.application) g_S.appWidth = width, g_S.appHeight = height;
    return id;
}

// The map owns the result. The pointer is good until the record is erased, which GR_Surface_Free,
// the calls that clear the map and a failed GR_Surface_Create all do.
Surface* GR_Surface_Find(int32_t id) {
    auto it = g_S.map.find(id);
    return it == g_S.map.end() ? nullptr : it->second.get();
}
bool GR_Surface_Exists(int32_t id) { return GR_Surface_Find(id) != nullptr; }

int32_t GR_Surface_GetWidth(int32_t id) {
    // The application surface is answered from its own fields, without looking in the map, so a
    // size comes back even after a forced free.
    if (id == g_S.application) return g_S.appWidth;
    const Surface* s = GR_Surface_Find(id);
    return s ? s->width : -1;
}
int32_t GR_Surface_GetHeight(int32_t id) {
    if (id == g_S.application) return g_S.appHeight;
    const Surface* s = GR_Surface_Find(id);
    return s ? s->height : -1;
}
int32_t GR_Surface_GetTexture(int32_t id) {
    const Surface* s = GR_Surface_Find(id);
    return s ? s->textureId : -1;
}

bool GR_Surface_Free(int32_t id, bool force) {
    // The application surface is protected: freeing it takes `force`.
    if (id == g_S.application && !force) return false;
    if (!GR_Surface_Exists(id)) return false;
    // Queued drawing may still use this texture, so it is sent out before the texture is freed.
    Flush();
    // The record has to be present at this point, since the release looks the texture id up in it;
    // erasing first would leave the texture unfreed.
    GR_Surface_ReleaseTexture(id);
    g_S.map.erase(id);
    return true;
}

// Swaps the texture under the same id. The old contents are not carried over.
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height) {
    Flush();
    GR_Surface_ReleaseTexture(id);
    if (Surface* s = GR_Surface_Find(id)) {
        s->textureId = -1;
        s->width = s->height = 0;
    }
    // A placeholder size, replaced by GR_Surface_Create when it succeeds.
    if (id == g_S.application) g_S.appWidth = g_S.appHeight = 1;
    return GR_Surface_Create(width, height, id) >= 0;
}

void GR_Surface_ReleaseTexture(int32_t id) {
    Surface* s = GR_Surface_Find(id);
    if (!s) return;
    // A surface bound in any slot is unbound first, while its texture still exists. The reset
    // takes one level off the target stack and restores all slots of the level below.
    if (IsAnyTarget(id)) GR_Surface_ResetTarget();
    // The id may be handed to another texture once freed: the record forgets it.
    if (s->textureId >= 0 && g_S.host.textureFree) g_S.host.textureFree(s->textureId);
    s->textureId = -1;
}

void GR_Surface_FreeAll() {
    // ReleaseTexture may reset a target, which never adds or removes records.
    for (auto& entry : g_S.map) GR_Surface_ReleaseTexture(entry.first);
    g_S.map.clear();
    g_S.application = kNoApplicationSurface;
}

// Drops the records without calling the host's textureFree, unlike GR_Surface_FreeAll, and marks
// every slot as having no surface. The saved views and the device stack are left as they are.
void GR_Surface_ClearMap() {
    g_S.map.clear();
    g_S.application = kNoApplicationSurface;
    for (int32_t& t : g_S.targets) t = -1;
}

int32_t GR_Surface_Count() { return static_cast<int32_t>(g_S.map.size()); }

// ---------------------------------------------------------------- targets

bool GR_Surface_SetTarget(int32_t slot, int32_t id) {
    // The unsigned cast folds both range checks into one: a slot of -1 becomes 4294967295 and is
    // refused.
    if (static_cast<uint32_t>(slot) >= kRenderTargetSlots || !HaveDevice()) return false;
    Flush();
    const Surface* s = GR_Surface_Find(id);
    DeviceTexture* t = DeviceOf(s);
    // Checked before anything is pushed, so a refusal here leaves both stacks untouched.
    if (!t || g_S.savedIndex > kSavedViewLimitWords) return false;
    // Slots above 0 join the current level and push nothing. The reset that matches the slot 0
    // call undoes them too, because each level saves the ids and handles of all slots.
    if (slot != 0) {
        g_S.targets[slot] = id;
        return GR_D3D_SetRenderTarget(slot, t);
    }
    // Both pushes come before the new target is bound, as they read the state that the reset must
    // bring back.
    PushSaved();
    if (!GR_D3D_PushRenderTargets()) {
        if (g_S.host.showError)
            g_S.host.showError(
                "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        // The view entry just pushed is discarded, so the two stacks do not drift apart.
        PopSaved();
        return false;
    }
    if (!GR_D3D_SetRenderTarget(0, t)) {
        // Both stacks go back to where they were, so the frame's balance holds.
        GR_D3D_PopRenderTargets();
        PopSaved();
        return false;
    }
    // Drawing starts with the whole surface in view and no rotation: a 256 x 128 surface gets the
    // area 0, 0, 256, 128.
    if (g_S.host.setViewport) g_S.host.setViewport(0, 0, s->width, s->height);
    if (g_S.host.setViewArea)
        g_S.host.setViewArea(0, 0, static_cast<float>(s->width), static_cast<float>(s->height), 0);
    g_S.targets[0] = id;
    if (g_S.host.markMatrixChanged) g_S.host.markMatrixChanged();
    return true;
}

bool GR_Surface_ResetTarget() {
    if (!HaveDevice()) return false;
    Flush();
    // The device stack is popped first; if it is empty, the saved views are not touched.
    if (!GR_D3D_PopRenderTargets()) return false;
    // Reached when the device entry was pushed by GR_D3D_PushRenderTargets alone, so there is no
    // view to restore. The device's targets have gone back, yet the result is false.
    if (g_S.savedIndex == 0) {
        g_S.targets[0] = -1;
        return false;
    }
    const int32_t* e = PopSaved();
    for (int i = 0; i < kRenderTargetSlots; ++i) g_S.targets[i] = e[10 + i];
    if (g_S.host.setOrthographic) g_S.host.setOrthographic(e[9] != 0);
    // While the GUI is being drawn its own callback sets up the view, and the saved viewport and
    // area are skipped.
    if (g_S.drawingGUI && g_S.guiBegin) {
        g_S.guiBegin();
    } else {
        float angle;
        std::memcpy(&angle, &e[8], 4);
        if (g_S.host.setViewport) g_S.host.setViewport(e[0], e[1], e[2], e[3]);
        if (g_S.host.setViewArea)
            g_S.host.setViewArea(static_cast<float>(e[4]), static_cast<float>(e[5]), static_cast<float>(e[6]),
                                 static_cast<float>(e[7]), angle);
    }
    if (g_S.host.markMatrixChanged) g_S.host.markMatrixChanged();
    return true;
}

int32_t GR_Surface_GetTarget(int32_t slot) {
    return static_cast<uint32_t>(slot) < kRenderTargetSlots ? g_S.targets[slot] : -1;
}
bool GR_Surface_IsTarget() { return g_S.targets[0] != -1; }
int32_t GR_Surface_SavedStateDepth() { return g_S.savedIndex / kSavedViewWords; }

bool GR_D3D_PushRenderTargets() {
    if (g_S.depth >= kRenderTargetStackDepth) return false;
    SavedTargets& e = g_S.stack[g_S.depth];
    // Clears what an earlier use of this level left, so slots beyond the device's count hold zero
    // and null.
    e = SavedTargets{};
    const int32_t n = surfacedetail::SlotCount();
    for (int32_t i = 0; i < n; ++i) {
        e.surfaces[i] = Graphics_GetRenderTargetSlot(static_cast<uint32_t>(i));
        e.textures[i] = g_S.current[i];
    }
    e.depth = Graphics_GetDepthSurface();
    ++g_S.depth;
    return true;
}

bool GR_D3D_PopRenderTargets() {
    if (!HaveDevice() || g_S.depth == 0) return false;
    Flush();
    // The entry is taken off before the device is asked for anything, so a refusal still uses it
    // up. The loop in GR_D3D_PopAllRenderTargets depends on this to come to an end.
    --g_S.depth;
    const SavedTargets& e = g_S.stack[g_S.depth];
    const int32_t n = surfacedetail::SlotCount();
    for (int32_t i = 0; i < n; ++i) {
        if (!Graphics_SetRenderTargetSlot(static_cast<uint32_t>(i), e.surfaces[i])) return false;
        g_S.current[i] = e.textures[i];
        // Drawing into this texture can resume from here, so it must exist on the device and is
        // marked dirty again.
        if (DeviceTexture* t = e.textures[i]) {
            Ensure(t);
            t->flags |= kTextureDirty;
        }
    }
    return Graphics_SetDepthSurface(e.depth);
}

void GR_D3D_PopAllRenderTargets() {
    // Every pop takes one entry even when the device refuses its targets;
    // without a device the entries are dropped.
    while (g_S.depth > 0)
        if (!GR_D3D_PopRenderTargets() && !HaveDevice()) g_S.depth = 0;
}

int32_t GR_D3D_RenderTargetDepth() { return g_S.depth; }

// A null texture binds handle 0, which in slot 0 means the back buffer.
bool GR_D3D_SetRenderTarget(int32_t slot, DeviceTexture* texture) {
    if (!HaveDevice()) return false;
    Flush();
    // Comes before the drawingSurface test, since a texture made on demand may not have its
    // surface until now.
    Ensure(texture);
    if (slot < 0 || slot >= surfacedetail::SlotCount()) return false;
    if (texture && !texture->drawingSurface) return false;
    const uint64_t surface = texture ? texture->drawingSurface : 0;
    if (!Graphics_SetRenderTargetSlot(static_cast<uint32_t>(slot), surface)) return false;
    // The depth surface follows slot 0; binding a further slot leaves it alone.
    if (slot == 0 && !Graphics_SetDepthSurface(texture ? texture->depthSurface : 0)) return false;
    // Recorded after the device has accepted the target, so `current` does not name a texture that
    // was refused.
    g_S.current[slot] = texture;
    if (texture) texture->flags |= kTextureDirty;
    return true;
}

DeviceTexture* GR_D3D_GetRenderTarget(int32_t slot) {
    return static_cast<uint32_t>(slot) < kRenderTargetSlots ? g_S.current[slot] : nullptr;
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Graphics_SetViewport(x, y, width, height, 0.0f, 1.0f);
}

// Call this while the texture still has its handles, because the stack entries are matched against
// them. It changes the records kept here and does not rebind the device.
void GR_D3D_ForgetRenderTarget(DeviceTexture* texture) {
    if (!texture) return;
    for (DeviceTexture*& t : g_S.current)
        if (t == texture) t = nullptr;
    for (int32_t d = 0; d < g_S.depth; ++d) {
        SavedTargets& e = g_S.stack[d];
        for (int i = 0; i < kRenderTargetSlots; ++i) {
            if (e.textures[i] == texture) e.textures[i] = nullptr;
            // Handles were read from the device and pointers from `current`, so each is matched
            // separately. A cleared handle makes the later pop bind 0.
            if (texture->drawingSurface != 0 && e.surfaces[i] == texture->drawingSurface) e.surfaces[i] = 0;
        }
        if (texture->depthSurface != 0 && e.depth == texture->depthSurface) e.depth = 0;
    }
}

// ---------------------------------------------------------------- drawing

bool GR_Surface_Draw(int32_t id, float x, float y) {
    // As in the other draw calls, a missing surface or an absent host callback gives false and
    // draws nothing.
    const Surface* s = GR_Surface_Find(id);
    return s && g_S.host.draw && g_S.host.draw(s->textureId, x, y);
}

bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, int32_t colour,
                        float alpha) {
    const Surface* s = GR_Surface_Find(id);
    return s && g_S.host.drawExt &&
           g_S.host.drawExt(s->textureId, 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, int32_t colour, float alpha) {
    const Surface* s = GR_Surface_Find(id);
    // The size tests also keep the divisions below from dividing by zero. The target size becomes
    // a scale: a surface 200 wide drawn 50 wide gets 0.25.
    if (!s || width <= 0 || height <= 0 || s->width <= 0 || s->height <= 0 || !g_S.host.drawExt) return false;
    return g_S.host.drawExt(s->textureId, 0, 0, x, y, width / static_cast<float>(s->width),
                            height / static_cast<float>(s->height), 0, colour, alpha);
}

bool GR_Surface_CopyAsDraw(int32_t id) {
    DeviceTexture* t = DeviceOf(GR_Surface_Find(id));
    // May be given null, which Ensure ignores; the return line then gives false.
    Ensure(t);
    // The copy leaves the surface's texture as it was: it is still resolved
    // when next sampled.
    return t && t->drawingSurface && Graphics_CopySurfaceAsDraw(t->drawingSurface);
}

bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, int32_t colour, float alpha) {
    const Surface* s = GR_Surface_Find(id);
    if (!s) {
        // Unlike the other draw calls, this one reports a missing surface to the host as well as
        // returning false.
        if (g_S.host.reportError) g_S.host.reportError("Trying to use non-existing surface.");
        return false;
    }
    return g_S.host.drawPart &&
           g_S.host.drawPart(s->textureId, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4,
                            float alpha) {
    const Surface* s = GR_Surface_Find(id);
    return s && g_S.host.drawGeneral &&
           g_S.host.drawGeneral(s->textureId, left, top, width, height, x, y, xscale, yscale, angle * kDegToRad, c1,
                                c2, c3, c4, alpha);
}

bool GR_Surface_DrawTiled(int32_t id, float x, float y, float xscale, float yscale, bool tileAcross, bool tileDown,
                          float areaLeft, float areaTop, float areaWidth, float areaHeight, int32_t colour,
                          float alpha) {
    const Surface* s = GR_Surface_Find(id);
    return s && g_S.host.drawTiled &&
           g_S.host.drawTiled(s->textureId, 0, 0, x, y, xscale, yscale, tileAcross, tileDown, areaLeft, areaTop,
                              areaWidth, areaHeight, colour, alpha);
}

// ---------------------------------------------------------------- pixels of surfaces

uint32_t* GR_Surface_ReadPixels(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
    // Gives null when the surface or its device texture is missing.
    DeviceTexture* t = DeviceOf(GR_Surface_Find(id));
    return t ? GR_D3D_ReadTexture(t, x, y, width, height) : nullptr;
}

void GR_Surface_WritePixels(int32_t id, const uint32_t* pixels, int32_t x, int32_t y, int32_t width,
                            int32_t height) {
    DeviceTexture* t = DeviceOf(GR_Surface_Find(id));
    if (t) GR_D3D_WriteTexture(pixels, t, x, y, width, height);
}

void GR_Surface_ResetState() {
    // The host table and GUI callback are the two things that survive. All else returns to its
    // initial value: records are dropped without freeing textures through the host, both stacks
    // are emptied and ids start again from 0.
    const GR_SurfaceHost host = g_S.host;
    void (*const guiBegin)() = g_S.guiBegin;
    g_S = Module{};
    g_S.host = host;
    g_S.guiBegin = guiBegin;
}
