/*
 * Plugs the skeleton code into the sprite table's load, free and draw hooks, then into the
 * instances' asset hooks.
 */
#include "Top/Quillon_Skeleton.h"

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Animation/SkeletonAnimation_Hooks.h"
#include "Files/Code/Code_InstanceAssets.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"

void Quillon_InstallSkeletonSprites() {
    Skeleton_InstallKitHooks();
    Sprite_SetSkeletonDataLoader(SkeletonSprite_LoadChunk);
    Sprite_SetSkeletonFileLoader(SkeletonSprite_LoadFile);
    Sprite_SetSkeletonFree(SkeletonSprite_Free);
    Sprite_SetSkeletonRenderer(SkeletonSprite_Render);
    // Starts from a copy of the current hooks, so members that other modules filled earlier are
    // kept.
    InstanceAssetHooks assets = g_InstanceAssetHooks;
    SkeletonAnimation_FillInstanceHooks(&assets);
    Instance_SetAssetHooks(assets);
}
