// Start-up's installation of the vector sprites: the sprite table's vector
// renderer (kind-1 sprites drawn by the vector drawer). Quillon_InstallRunnerHooks
// runs it, so the program and every test boot get the same wiring. Main
// thread only.
#pragma once

void Quillon_InstallVectorSprites();
