// Audio groups. The AGRP chunk is not read yet, so the group table is empty
// and every sound belongs to group 0, which is always loaded.
//
// Thread: main thread.
#pragma once

#include <cstdint>

// Whether the table holds any group (false until AGRP is read).
bool AudioGroup_TableHasGroups();
bool AudioGroup_IsLoaded(int32_t group);
// Lists each group's sounds (after the chunks are read).
void AudioGroup_AssignSounds();
// Finishes unloads and loads (async event 72); once per audio tick.
void AudioGroup_Tick();
void AudioGroupTable_Free();
