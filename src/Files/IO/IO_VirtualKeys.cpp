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
// Number of slots the queries walk. It can be smaller than the vector: loading a saved table of 5
// keys gives 5 here while the vector keeps its full length.
int32_t g_count = 0;
std::string g_texture;
// Slots touched in the previous step, bit n for slot n; 32 bits wide, so
// slots 32-127 never register a touch.
uint32_t g_previousMask = 0;
// While this is null every constant name resolves to 0. Names are resolved once, when the buttons
// are loaded, so the lookup has to be set before IO_LoadVirtualButtons runs.
IOConstantLookupFn g_constantLookup = nullptr;
IOWindowSeam g_seam;

constexpr int32_t kSectionMarker = 851;
// Type codes passed to the buffer with each value; saving and loading must use the same code for
// the same field.
constexpr int32_t kInt32 = 6, kInt16 = 4;

// KEY and BUTTON texts looked up as constants: the value's low 8 bits, or 0.
int32_t ConstantByte(const char* name) {
    double value = 0;
    if (g_constantLookup == nullptr || !g_constantLookup(name, &value)) return 0;
    // Converting a NaN or an infinity to an integer is undefined, so both are turned away before
    // the cast. A finite 257 comes out as 1.
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(value) & 0xFF);
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A "VK_" name goes through the constant lookup; other text counts by its first character alone,
// unchanged in case, so "A" gives 65 and "a" gives 97. 0 means no key.
int32_t KeyFromText(const char* text) {
    if (text == nullptr || text[0] == 0) return 0;
    if (StartsWith(text, "VK_")) return ConstantByte(text);
    // Without this test a button name in the KEY field would be taken for the letter M.
    if (StartsWith(text, "MB_")) return 0;
    if (std::isspace(static_cast<unsigned char>(text[0]))) return 0;
    return static_cast<unsigned char>(text[0]);
}

int32_t ButtonFromText(const char* text) {
    if (text == nullptr || !StartsWith(text, "MB_")) return 0;
    return ConstantByte(text);
}

// The affine part of the window-to-GUI matrix, in row-vector form.
struct GuiMapping {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, m41 = 0, m42 = 0;
};

// Falls back to the identity when no mapping is supplied, so window pixels then count as GUI
// pixels. Of the 4x4 matrix only the x and y terms are kept: elements 0, 1, 4 and 5 scale and
// rotate, 12 and 13 move.
GuiMapping WindowToGui() {
    float m[16];
    if (g_seam.windowToGui == nullptr || !g_seam.windowToGui(m)) return GuiMapping{};
    return GuiMapping{m[0], m[1], m[4], m[5], m[12], m[13]};
}

// The first step of a touch sets only pressed, each further step of it only down, and the step
// after it only released. Flags are raised and never cleared here, so what the step copy already
// holds from other input survives.
void SetFlags(uint8_t* down, uint8_t* pressed, uint8_t* released, bool now, bool changed) {
    if (now && changed) *pressed = 1;
    if (now && !changed) *down = 1;
    if (changed && !now) *released = 1;
}

}  // namespace

// Builds a full table of free slots, each numbered by its position, and forgets the previous
// touches so that no release is reported for a key of the old table.
void IO_ResetVirtualKeys() {
    g_slots.assign(IO_VIRTUAL_KEY_SLOTS, VirtualKey{});
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) g_slots[i].index = static_cast<int16_t>(i);
    g_count = IO_VIRTUAL_KEY_SLOTS;
    g_previousMask = 0;
}

void IO_FreeVirtualKeys() {
    g_slots.clear();
    // clear() alone keeps the vector's storage; this asks for it to be given back.
    g_slots.shrink_to_fit();
    g_count = 0;
    g_previousMask = 0;
}

VirtualKey* IO_VirtualKeys() { return g_slots.empty() ? nullptr : g_slots.data(); }
int32_t IO_VirtualKeyCount() { return g_count; }
const char* IO_VirtualKeyTexture() { return g_texture.c_str(); }
void IO_SetConstantLookup(IOConstantLookupFn fn) { g_constantLookup = fn; }

// A slot is free when its flags are 0, whatever its other fields still hold. Null when the table
// is full or was not created.
VirtualKey* IO_FindFreeVirtualKey() {
    for (int32_t i = 0; i < g_count && i < static_cast<int32_t>(g_slots.size()); ++i)
        if (g_slots[i].flags == 0) return &g_slots[i];
    return nullptr;
}

// Returns the slot's number plus one, so slot 0 gives 1, or -1 when no slot is free. The new key
// reacts to touches but is not drawn, since only bit 0 of its flags is set.
int32_t IO_AddVirtualKey(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key) {
    VirtualKey* k = IO_FindFreeVirtualKey();
    if (k == nullptr) return -1;
    // Resetting the slot below wipes its number too, so the number is carried across.
    const int16_t index = k->index;
    *k = VirtualKey{};
    k->index = index;
    k->x = x, k->y = y, k->w = w, k->h = h;
    k->right = x + w, k->bottom = y + h;
    k->key = key;
    k->flags = 1;
    return index + 1;
}

// Takes the zero-based slot. Only the flags are cleared, which is enough to make the slot free; a
// slot outside the table is ignored.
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
        // Every number fills a slot (a missing section with zeros) and nothing
        // here frees one, so once the table is full no later section can
        // land: a count read from the file may be up to INT32_MAX.
        VirtualKey* k = IO_FindFreeVirtualKey();
        if (k == nullptr) break;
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
    const GuiMapping g = WindowToGui();
    for (PointerSlot& p : g_KeyStatePrevious) {
        // Only pointers with the top flag bit set are tested. The flags are zeroed after the test,
        // so a pointer counts once until something sets them again.
        if ((p.flags & 0x80000000u) == 0) continue;
        const double x = p.x, y = p.y;
        // The fraction is dropped before the comparison: at a scale of 0.5, window x 101 becomes
        // 50.5 and is tested as 50.
        const double gx = std::trunc(g.m11 * x + g.m21 * y + g.m41);
        const double gy = std::trunc(g.m12 * x + g.m22 * y + g.m42);
        for (int32_t n = 0; n < count && n < 32; ++n) {
            const VirtualKey& k = g_slots[n];
            if ((k.flags & 1) == 0) continue;
            // Left and top edges belong to the key, right and bottom do not: x 10 with width 20
            // covers 10 to 29. There is no early exit, so overlapping keys are all touched by one
            // pointer.
            if (k.x <= gx && gx < k.right && k.y <= gy && gy < k.bottom) now |= 1u << n;
        }
        p.flags = 0;
    }
    // A bit is set where the touch began or ended. With slot 0 touched before and slots 0 and 1
    // now, only bit 1 is set: slot 0 is held, slot 1 newly pressed.
    const uint32_t changed = g_previousMask ^ now;
    IOStepState& s = g_IOStep;
    for (int32_t n = 0; n < count && n < 32; ++n) {
        const VirtualKey& k = g_slots[n];
        if ((k.flags & 1) == 0) continue;
        const bool isNow = (now >> n) & 1u, isChanged = (changed >> n) & 1u;
        if (k.key != 0) {
            // The value indexes arrays of 256 entries, and a saved table or a caller can supply
            // any number.
            if (k.key < 0 || k.key >= IO_KEYS) continue;
            SetFlags(&s.keyDown[k.key], &s.keyPressed[k.key], &s.keyReleased[k.key], isNow, isChanged);
        } else if (k.button >= 1 && k.button <= 3) {
            // Device 0 owns the first three entries of the button arrays, so button 1 is entry 0.
            const int b = k.button - 1;
            SetFlags(&s.buttonDown[b], &s.buttonPressed[b], &s.buttonReleased[b], isNow, isChanged);
        }
    }
    g_previousMask = now;
}

// IO_LoadVirtualKeys reads the values back in exactly this order, so a field added or moved here
// must change there as well. Without a table the section is just the marker and a count of 0.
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
    // The table is filled aside and swapped in only after the last read succeeds, so a failed load
    // leaves the current keys untouched.
    std::vector<VirtualKey> loaded(IO_VIRTUAL_KEY_SLOTS, VirtualKey{});
    for (int i = 0; i < IO_VIRTUAL_KEY_SLOTS; ++i) loaded[i].index = static_cast<int16_t>(i);
    // Runs over the stored count, not the kept one: with 130 stored, the last two are read and
    // dropped, which leaves the buffer just past the section. A negative count reads nothing.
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

void IO_SetWindowSeam(const IOWindowSeam& seam) { g_seam = seam; }

void IO_DrawVirtualKeys() {
    if (g_seam.draw == nullptr) return;
    const int32_t count = std::min<int32_t>(g_count, static_cast<int32_t>(g_slots.size()));
    int32_t visible = 0;
    for (int32_t n = 0; n < count; ++n)
        if (g_slots[n].flags & 2) ++visible;
    if (visible == 0) return;
    // GUI points back to the window: the inverse of the mapping a touch goes
    // through. A mapping that flattens the window has none; nothing is drawn.
    const GuiMapping g = WindowToGui();
    // A determinant of 0 means the mapping has no inverse, and the division below would fail.
    const double det = g.m11 * g.m22 - g.m12 * g.m21;
    if (det == 0 || !std::isfinite(det)) return;
    auto window = [&](double gx, double gy, float* x, float* y) {
        const double u = gx - g.m41, v = gy - g.m42;
        *x = static_cast<float>((u * g.m22 - v * g.m21) / det);
        *y = static_cast<float>((v * g.m11 - u * g.m12) / det);
    };
    std::vector<IOVertex> v;
    v.reserve(static_cast<size_t>(visible) * 6);
    for (int32_t n = 0; n < count; ++n) {
        const VirtualKey& k = g_slots[n];
        if ((k.flags & 2) == 0) continue;
        float corners[4][2];  // top-left, top-right, bottom-right, bottom-left
        window(k.x, k.y, &corners[0][0], &corners[0][1]);
        window(k.right, k.y, &corners[1][0], &corners[1][1]);
        window(k.right, k.bottom, &corners[2][0], &corners[2][1]);
        window(k.x, k.bottom, &corners[3][0], &corners[3][1]);
        // Two triangles share the diagonal from top-left to bottom-right, giving six vertices a
        // key, as reserved above.
        for (int c : {0, 1, 2, 2, 3, 0}) v.push_back(IOVertex{corners[c][0], corners[c][1], 0.5f, 0xFFFFFFFFu, 0, 0});
    }
    g_seam.draw(v.data(), static_cast<int32_t>(v.size()));
}
