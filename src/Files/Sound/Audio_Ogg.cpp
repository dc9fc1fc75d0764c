#include "Files/Sound/Audio_Ogg.h"

void COggAudio::Init(int32_t, int32_t) {}
void COggAudio::Quit() {}
void COggAudio::Tick() {}
int32_t COggAudio::PlaySound(int32_t, CSoundAsset*, bool, float) { return -1; }
void COggAudio::StopSound(int32_t) {}
void COggAudio::PauseSound(int32_t) {}
void COggAudio::ResumeSound(int32_t) {}
void COggAudio::SetTrackPosition(int32_t, float) {}
bool COggAudio::ReadInfo(CSoundAsset*) { return false; }
uint32_t COggAudio::DecompressOgg(const uint8_t*, int32_t) { return 0; }
SOggChannel* COggAudio::FindChannel(int32_t) { return nullptr; }

COggAudio& Audio_Ogg() {
    static COggAudio ogg;
    return ogg;
}
