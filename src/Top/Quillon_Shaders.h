// Start-up's installation of the shaders: their host (the batch flush and
// texture stage, the kept matrices, the light state and ambient colour, the
// device's shader support, script texture values through the texture
// table), and the constants' shader lookup (asset_get_index) unless a
// provider filled it. Quillon_InstallRunnerHooks runs it, so the program and
// every test boot get the same wiring. Main thread only.
#pragma once

void Quillon_InstallShaders();
