// On-screen virtual keys: rectangles in GUI pixels that turn a held pointer
// into a key or a mouse button of device 0, the buttons of "options.ini",
// their section of saved games, and their drawing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/IniFile.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_State.h"

namespace {

std::vector<VirtualKey> g_slots;  // empty: no table
int32_t g_count = 0;
std::string g_texture;
// Slots touched in the previous step, bit n for slot n; 32 bits wide, so
// slots 32-127 never register a touch.
uint32_t g_previousMask = 0;
IOConstantLookupFn g_constantLookup = nullptr;
IODrawSeam g_drawSeam;

constexpr int32_t kSectionMarker = 851;
constexpr int32_t kInt32 = 6, kInt16 = 4;

// KEY and BUTTON texts looked up as constants: the value's low 8 bits, or 0.
int32_t ConstantByte(const char* name) {
    double value = 0;
    if (g_constantLookup == nullptr || !g_constantLookup(name, &value)) return 0;
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(value) & 0xFF);
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

int32_t KeyFromText(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    if (StartsWith(text, "MB_")) return 0;
    if (std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    return static_cast<unsigned char>(text[0]);
}

int32_t ButtonFromText(const char* text) {
    if (text == nullptr || !StartsWith(text, "MB_")) return 0;
    return ConstantByte(text);
}

void SetFlags(uint8_t* down, uint8_t* pressed, uint8_t* released, bool now, bool changed) {
    if (now && changed) *pressed = 1;
    if (now && !changed) *down = 1;
    if (changed && !now) *released = 1;
}

}  // namespace

void IO_ResetVirtualKeys() {
    g_slots.assign(IO_VIRTUAL_KEY_SLOTS, VirtualKey{});
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) g_slots[i].index = static_cast<int16_t>(i);
    g_count = IO_VIRTUAL_KEY_SLOTS;
    g_previousMask = 0;
}

void IO_FreeVirtualKeys() {
    g_slots.clear();
    g_slots.shrink_to_fit();
    g_count = 0;
    g_previousMask = 0;
}

VirtualKey* IO_VirtualKeys() { return g_slots.empty() ? nullptr : g_slots.data(); }
int32_t IO_VirtualKeyCount() { return g_count; }
const char* IO_VirtualKeyTexture() { return g_texture.c_str(); }
void IO_SetConstantLookup(IOConstantLookupFn fn) { g_constantLookup = fn; }

VirtualKey* IO_FindFreeVirtualKey() {
    for (int32_t i = 0; i < g_count && i < static_cast<int32_t>(g_slots.size()); ++i)
        if (g_slots[i].flags == 0) return &g_slots[i];
    return nullptr;
}

int32_t IO_AddVirtualKey(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key) {
    VirtualKey* k = IO_FindFreeVirtualKey();
    if (k == nullptr) return -1;
    const int16_t index = k->index;
    *k = VirtualKey{};
    k->index = index;
    k->x = x, k->y = y, k->w = w, k->h = h;
    k->right = x + w, k->bottom = y + h;
    k->key = key;
    k->flags = 1;
    return index + 1;
}

void IO_DeleteVirtualKey(int32_t slot) {
    if (slot >= 0 && slot < g_count && slot < static_cast<int32_t>(g_slots.size())) g_slots[slot].flags = 0;
}

void IO_ClearVirtualKeys() {
    for (VirtualKey& k : g_slots) k.flags = 0;
}

void IO_LoadVirtualButtons(const IniFile* ini) {
    if (ini == nullptr) return;
    const char* texture = ini->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
    if (texture != nullptr) g_texture = texture;
    const int count = ini->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    for (int n = 0; n < count; ++n) {
        char section[32];
        std::snprintf(section, sizeof section, "IO_BUTTON_%d", n);
        VirtualKey* k = IO_FindFreeVirtualKey();
        if (k == nullptr) continue;
        k->x = ini->ReadInt(section, "X", 0);
        k->y = ini->ReadInt(section, "Y", 0);
        k->w = ini->ReadInt(section, "W", 0);
        k->h = ini->ReadInt(section, "H", 0);
        k->u = ini->ReadInt(section, "U", 0);
        k->v = ini->ReadInt(section, "V", 0);
        k->right = k->x + k->w;
        k->bottom = k->y + k->h;
        k->key = KeyFromText(ini->ReadString(section, "KEY", nullptr));
        k->button = ButtonFromText(ini->ReadString(section, "BUTTON", nullptr));
        k->flags = 1;
    }
}

void IO_UpdateVirtualKeys() {
    if (g_slots.empty()) return;
    const int32_t count = std::min<int32_t>(g_count, static_cast<int32_t>(g_slots.size()));
    uint32_t now = 0;
    for (PointerSlot& p : g_KeyStatePrevious) {
        if ((p.flags & 0x80000000u) == 0) continue;
        // The window-to-GUI mapping is the identity until the room renderer
        // provides its inverse matrix.
        const double gx = std::trunc(static_cast<double>(p.x));
        const double gy = std::trunc(static_cast<double>(p.y));
        for (int32_t n = 0; n < count && n < 32; ++n) {
            const VirtualKey& k = g_slots[n];
            if ((k.flags & 1) == 0) continue;
            if (k.x <= gx && gx < k.right && k.y <= gy && gy < k.bottom) now |= 1u << n;
        }
        p.flags = 0;
    }
    const uint32_t changed = g_previousMask ^ now;
    IOStepState& s = g_IOStep;
    for (int32_t n = 0; n < count && n < 32; ++n) {
        const VirtualKey& k = g_slots[n];
        if ((k.flags & 1) == 0) continue;
        const bool isNow = (now >> n) & 1u, isChanged = (changed >> n) & 1u;
        if (k.key != 0) {
            if (k.key < 0 || k.key >= IO_KEYS) continue;
            SetFlags(&s.keyDown[k.key], &s.keyPressed[k.key], &s.keyReleased[k.key], isNow, isChanged);
        } else if (k.button >= 1 && k.button <= 3) {
            const int b = k.button - 1;
            SetFlags(&s.buttonDown[b], &s.buttonPressed[b], &s.buttonReleased[b], isNow, isChanged);
        }
    }
    g_previousMask = now;
}

void IO_SaveVirtualKeys(IOValueBuffer* buffer) {
    if (buffer == nullptr) return;
    buffer->Write(kInt32, kSectionMarker);
    buffer->Write(kInt32, g_count);
    for (int32_t i = 0; i < g_count && i < static_cast<int32_t>(g_slots.size()); ++i) {
        const VirtualKey& k = g_slots[i];
        buffer->Write(kInt16, k.flags);
        buffer->Write(kInt16, k.index);
        for (int32_t v : {k.x, k.y, k.right, k.bottom, k.w, k.h, k.u, k.v, k.key, k.button}) buffer->Write(kInt32, v);
    }
}

bool IO_LoadVirtualKeys(IOValueBuffer* buffer) {
    if (buffer == nullptr) return false;
    int32_t marker = 0, stored = 0;
    if (!buffer->Read(kInt32, &marker) || marker != kSectionMarker) return false;
    if (!buffer->Read(kInt32, &stored)) return false;
    // The table has 128 slots: more stored ones are read and dropped.
    const int32_t kept = std::clamp(stored, 0, IO_VIRTUAL_KEY_SLOTS);
    std::vector<VirtualKey> loaded(IO_VIRTUAL_KEY_SLOTS, VirtualKey{});
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) loaded[i].index = static_cast<int16_t>(i);
    for (int32_t i = 0; i < std::max(stored, 0); ++i) {
        VirtualKey k{};
        int32_t flags = 0, index = 0;
        int32_t* fields[] = {&k.x, &k.y, &k.right, &k.bottom, &k.w, &k.h, &k.u, &k.v, &k.key, &k.button};
        if (!buffer->Read(kInt16, &flags) || !buffer->Read(kInt16, &index)) return false;
        for (int32_t* f : fields)
            if (!buffer->Read(kInt32, f)) return false;
        k.flags = static_cast<int16_t>(flags);
        k.index = static_cast<int16_t>(index);
        if (i < kept) loaded[i] = k;
    }
    g_slots.swap(loaded);
    g_count = kept;
    return true;
}

void IO_SetDrawSeam(const IODrawSeam& seam) { g_drawSeam = seam; }

void IO_DrawVirtualKeys() {
    if (g_drawSeam.draw == nullptr || g_drawSeam.backBufferSize == nullptr) return;
    const int32_t count = std::min<int32_t>(g_count, static_cast<int32_t>(g_slots.size()));
    int32_t visible = 0;
    for (int32_t n = 0; n < count; ++n)
        if (g_slots[n].flags & 2) ++visible;
    if (visible == 0) return;
    int32_t bw = 0, bh = 0;
    g_drawSeam.backBufferSize(&bw, &bh);
    // The GUI size is the back buffer's until display_set_gui_size sets one,
    // and the application surface sits at the origin until the letterbox is
    // known.
    const float gw = static_cast<float>(bw), gh = static_cast<float>(bh);
    const float ox = 0, oy = 0;
    const float sx = static_cast<float>(bw) - 2 * ox, sy = static_cast<float>(bh) - 2 * oy;
    std::vector<IOVertex> v;
    v.reserve(static_cast<size_t>(visible) * 6);
    for (int32_t n = 0; n < count; ++n) {
        const VirtualKey& k = g_slots[n];
        if ((k.flags & 2) == 0) continue;
        const float x1 = static_cast<float>(k.x) / gw * sx + ox;
        const float x2 = static_cast<float>(k.right) / gw * sx + ox;
        const float y1 = static_cast<float>(k.y) / gh * sy + oy;
        const float y2 = static_cast<float>(k.bottom) / gh * sy + oy;
        const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y1}};
        for (const auto& c : corners) v.push_back(IOVertex{c[0], c[1], 0.5f, 0xFFFFFFFFu, 0, 0});
    }
    g_drawSeam.draw(v.data(), static_cast<int32_t>(v.size()));
}
