// Start-up's installation of the skeleton sprites: the kit's hooks (page
// textures, sandboxed file reads), the sprite table's skeleton seams
// (SPRT kind 2, ".json" files, freeing, drawing) and the skeleton members
// of the instances' asset hooks. Quillon_InstallRunnerHooks runs it after
// the sprite members are installed, so the program and every test boot get
// the same wiring. Main thread only.
#pragma once

void Quillon_InstallSkeletonSprites();
