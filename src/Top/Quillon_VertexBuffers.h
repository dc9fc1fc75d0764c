// Start-up's installation of script vertex formats and vertex buffers: the
// batcher's format lookup (stride and declaration of a live format id), the
// buffer built-ins' view of vertex buffers, the vertex buffers' device record
// (batch memory, frozen buffers as static batch buffers, texture values
// through the texture table, vertex colours) and the batch flush that a
// format's deletion runs first. Quillon_InstallRunnerHooks runs it, so the
// program and every test boot get the same wiring. Main thread only.
#pragma once

void Quillon_InstallVertexBuffers();
