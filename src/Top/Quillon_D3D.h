// Start-up's installation of the legacy 3D drawing: the 3D primitive
// builder resolves its texture values (ids, page-entry handles, device
// textures) through the texture table, as the 2D builder does. The builder's
// recorder stays null until the models set one. Quillon_InstallRunnerHooks
// runs it, so the program and every test boot get the same wiring. Main
// thread only.
#pragma once

void Quillon_InstallD3D();
