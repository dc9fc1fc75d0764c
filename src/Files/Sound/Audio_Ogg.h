// Ogg Vorbis decoding and the streaming channels of the sources. Until the
// streaming module fills it in, no Ogg sound plays: PlaySound answers -1,
// ReadInfo finds nothing, DecompressOgg makes no buffer, and the rest does
// nothing. The voice pool already routes every sound that passes the
// streaming test through here.
//
// Thread: main thread (the workers come with the streaming module).
#pragma once

#include <cstdint>

class CSoundAsset;

struct SOggChannel {
    int32_t buffersPlayed = 0;
    float startPosition = 0.0f;
};

class COggAudio {
  public:
    // Channel blocks for the sources (blocks worker threads over them).
    void Init(int32_t sources, int32_t blocks);
    // Asks every worker to end, waits, frees the channels and sync groups.
    void Quit();
    // Prints the workers' messages and frees the voices whose channel ended.
    void Tick();
    // Starts the record on the source's channel; the channel index, or -1.
    int32_t PlaySound(int32_t sourceIndex, CSoundAsset* record, bool loop, float trackStart);
    void StopSound(int32_t sourceIndex);
    void PauseSound(int32_t sourceIndex);
    void ResumeSound(int32_t sourceIndex);
    void SetTrackPosition(int32_t sourceIndex, float seconds);
    // Fills length, sample rate, channels and total samples; false when the
    // Ogg data cannot be opened.
    bool ReadInfo(CSoundAsset* record);
    // The whole sound decoded into a new buffer; 0 when decoding failed.
    uint32_t DecompressOgg(const uint8_t* data, int32_t length);
    SOggChannel* FindChannel(int32_t sourceIndex);
};

COggAudio& Audio_Ogg();
