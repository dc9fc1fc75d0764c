// Installs the instances' sprite, skeleton, path and physics hooks as start-up does,
// for tests and benchmarks that make instances without booting the engine.
#pragma once

#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Top/Quillon_Skeleton.h"

namespace support {

inline void InstallInstanceAssets() {
    InstanceAssetHooks assets = Instance_DefaultAssetHooks();
    Sprite_FillInstanceHooks(&assets);
    Path_FillInstanceHooks(&assets);
    Physics_FillInstanceHooks(&assets);
    Instance_SetAssetHooks(assets);
    Quillon_InstallSkeletonSprites();
}

}  // namespace support
