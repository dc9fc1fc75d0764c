#include "Files/Sound/Audio_Group.h"

bool AudioGroup_TableHasGroups() { return false; }
bool AudioGroup_IsLoaded(int32_t group) { return group == 0; }
void AudioGroup_AssignSounds() {}
void AudioGroup_Tick() {}
void AudioGroupTable_Free() {}
