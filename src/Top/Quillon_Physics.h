// Start-up's installation of the physics module: the seams through which the
// rooms, the per-instance phy_* variables, the debug switch, the error
// dialog and the primitive layer that debug drawing draws with reach it. Quillon_InstallRunnerHooks runs it, so the
// program and every test boot get the same wiring. Main thread only.
#pragma once

struct PhysicsDrawHooks;
struct PhysicsVariableHooks;

void Quillon_InstallPhysics();
// What the phy_* variables read and write of a body, as installed.
PhysicsVariableHooks Quillon_PhysicsVariableHooks();
// The primitive layer's calls that debug drawing draws with, as installed.
PhysicsDrawHooks Quillon_PhysicsDrawHooks();
