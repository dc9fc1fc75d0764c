// The small game the saved-game tests and the saved-game fuzzer share: two
// objects (a walker that moves one pixel a step and counts its steps in its
// first slot, and a wall), a persistent first room with both, a view and two
// tiles, and a second room with a walker. Three globals, two instance slots.
// The game header's id is 0x9ABCDEF0 (above the int32 range).
#pragma once

#include "AssetWriter.h"
#include "Files/Code/Code_Instance.h"
#include "support/MiniWorld.h"

namespace savegame {

inline void SetSlot(ZZObjectBase* o, int32_t slot, double v) {
    o->slots[slot].Free();
    o->slots[slot].kind = KIND_REAL;
    o->slots[slot].val = v;
}

// The link record and the walker's step code.
inline void SetLink() {
    miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.globalCount = 3;
    miniworld::g_Link.instanceSlotCount = 2;
    miniworld::g_Code[0] = [](CInstance* self, CInstance*) {
        self->SetPosition(self->x + 1, self->y);
        const RValue& steps = self->slots[0];
        SetSlot(self, 0, (steps.Kind() == KIND_REAL ? steps.val : 0) + 1);
    };
}

// With layers, the first room has one background layer (id 7, depth 100), on
// which its instances stand.
inline assetwriter::AssetWriter World(bool physics = false, bool layers = false) {
    assetwriter::AssetWriter w;
    w.header().projectName = "SaveGame";
    w.header().gameId = 0x9ABCDEF0u;
    w.AddObject({.name = "obj_walker", .depth = 3, .events = {{.type = 3, .subtype = 0, .codeIndex = 0}}});
    w.AddObject({.name = "obj_wall", .depth = -2});
    w.AddBackground({.name = "bg_tiles"});  // the tiles' background 0
    assetwriter::Room field{.name = "rm_field",
                            .speed = 60,
                            .persistent = true,
                            .viewsEnabled = true,
                            .physicsWorld = physics,
                            .views = {{.visible = true, .xview = 10, .wview = 320, .hview = 240}},
                            .instances = {{.x = 10, .y = 20, .object = 0}, {.x = 50, .y = 60, .object = 1}},
                            .tiles = {{.x = 0, .y = 0, .width = 16, .height = 16, .depth = 100},
                                      {.x = 16, .y = 0, .width = 16, .height = 16, .depth = 100}}};
    if (layers) field.layers = {{.id = 7, .kind = assetwriter::RoomLayer::kBackground, .order = 0}};
    w.AddRoom(field);
    w.AddRoom({.name = "rm_town", .speed = 60, .instances = {{.x = 5, .y = 5, .object = 0}}});
    return w;
}

}  // namespace savegame
