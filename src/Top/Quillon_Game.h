// The compiled game's part of start-up: the link-record filler of Nebula Raid, which hands the loader the
// game's linked asset block, its name/function table and its references. Lives in the programs that carry
// the game (quillrun, and tests that boot the game), not in the engine library.
// Main thread only.
#pragma once

struct ZZLinkRecord;

// Fills record from the game. Every call after the first puts the block back as it was linked, since the
// loaders rewrite it in place and a restart in the same process loads it again.
void Quillon_FillGameLinkRecord(ZZLinkRecord* record);

// The same without the block: the compiled game for a data file holding the game's block.
void Quillon_FillGameCodeRecord(ZZLinkRecord* record);

// Makes start-up load the game: its filler as the loader's link-record hook, and the block counted as
// linked. Called by the program's main after Quillon_InstallRunnerHooks.
void Quillon_InstallGame();

// The data-file program's choice: started on the data.win beside it (the build puts the game's block there)
// and given no -game, it runs that block with the game's compiled code; any data file named with -game runs
// on the engine alone. argv is the program's.
void Quillon_InstallGameCodeForBesideData(int argc, char** argv);
