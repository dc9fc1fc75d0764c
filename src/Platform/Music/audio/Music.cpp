// Music layer, audio back end. The interface is in Platform/Music/Music.h.
//
// A media file is decoded whole when opened and plays on a source of its own
// through the Audio layer (which the sound start-up has opened): Ogg Vorbis
// by Tremor, WAV and AU by freealut. Any other content, MP3 and MIDI
// included, is refused with QMCIERR_INVALID_FILE. The machine has no CD
// drive, so every cdaudio command fails.
#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Platform/Music/Music.h"
#include "Platform/Music/MusicBackend.h"

namespace {

// Owns one source and one buffer. Open stores an entry only when it has both, and Close gives both
// back.
struct RealMedia {
    uint32_t source = 0;
    uint32_t buffer = 0;
    int64_t lengthMs = 0;
    bool paused = false;
};

std::map<int32_t, RealMedia> g_Open;
// Counts up and is not wound back by Close, so the handle of closed media finds nothing in Find
// and calls with it do nothing.
int32_t g_NextHandle = 1;

RealMedia* Find(int32_t h) {
    auto it = g_Open.find(h);
    return it != g_Open.end() ? &it->second : nullptr;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    std::fclose(f);
    return true;
}

// Memory reads for Tremor.
struct MemoryFile {
    const std::vector<uint8_t>* bytes;
    size_t at;
};
// Returns whole items, as fread does. The subtraction for left cannot wrap, because reads stop at
// the end and MemSeek refuses targets outside the data.
size_t MemRead(void* ptr, size_t size, size_t count, void* src) {
    auto* m = static_cast<MemoryFile*>(src);
    const size_t want = size * count, left = m->bytes->size() - m->at, n = want < left ? want : left;
    std::memcpy(ptr, m->bytes->data() + m->at, n);
    m->at += n;
    return size != 0 ? n / size : 0;
}
int MemSeek(void* src, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MemoryFile*>(src);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at)
                                                                     : static_cast<int64_t>(m->bytes->size());
    const int64_t to = base + offset;
    // The end itself is a valid target: Tremor seeks there and asks MemTell for the position to
    // learn the size.
    if (to < 0 || to > static_cast<int64_t>(m->bytes->size())) return -1;
    m->at = static_cast<size_t>(to);
    return 0;
}
long MemTell(void* src) { return static_cast<long>(static_cast<MemoryFile*>(src)->at); }

// Decodes an Ogg Vorbis image into 16-bit PCM in a new buffer; 0 on failure.
uint32_t DecodeOgg(const std::vector<uint8_t>& bytes, int64_t* lengthMs) {
    MemoryFile m{&bytes, 0};
    OggVorbis_File vf;
    // There is no close callback because the bytes belong to the caller. They and m must last
    // until ov_clear.
    ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) return 0;
    const vorbis_info* info = ov_info(&vf, -1);
    // Only mono and stereo pass, matching the two buffer formats chosen from below.
    if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        ov_clear(&vf);
        return 0;
    }
    std::vector<char> pcm;
    char chunk[16384];
    int section = 0;
    for (;;) {
        const long n = ov_read(&vf, chunk, sizeof chunk, &section);
        if (n == 0) break;
        if (n < 0) {
            // OV_HOLE reports a gap in the data, after which decoding can go on; other errors give
            // up the file.
            if (n == OV_HOLE) continue;
            ov_clear(&vf);
            return 0;
        }
        pcm.insert(pcm.end(), chunk, chunk + n);
    }
    // info points into vf, so these values must be copied before ov_clear releases it.
    const int channels = info->channels;
    const int rate = static_cast<int>(info->rate);
    ov_clear(&vf);
    if (pcm.empty()) return 0;
    uint32_t buffer = 0;
    qalGenBuffers(1, &buffer);
    if (buffer == 0) return 0;
    // Bytes become milliseconds by way of sample frames of 2 bytes per channel: 176400 bytes of
    // stereo at 44100 Hz are 44100 frames, or 1000 ms.
    qalBufferData(buffer, channels == 2 ? QAL_FORMAT_STEREO16 : QAL_FORMAT_MONO16, pcm.data(),
                  static_cast<int32_t>(pcm.size()), rate);
    *lengthMs = static_cast<int64_t>(pcm.size()) / (2 * channels) * 1000 / rate;
    return buffer;
}

// Works out the length from the buffer's own properties, for files that freealut decoded. 88200
// bytes of 16-bit mono at 22050 Hz give 2000 ms. The check for zero values guards the divisions.
int64_t BufferLength(uint32_t buffer) {
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    qalGetBufferi(buffer, QAL_SIZE, &size);
    qalGetBufferi(buffer, QAL_BITS, &bits);
    qalGetBufferi(buffer, QAL_CHANNELS, &channels);
    qalGetBufferi(buffer, QAL_FREQUENCY, &frequency);
    if (bits <= 0 || channels <= 0 || frequency <= 0) return 0;
    return static_cast<int64_t>(size) / (bits / 8 * channels) * 1000 / frequency;
}

}  // namespace

namespace musicbackend {

void Record(const std::string&, const std::string&) {}
// Returning false sends each command on to the interpreter.
bool Scripted(const std::string&, uint32_t*, std::string*) { return false; }

uint32_t Open(const std::string& path, int32_t* handle) {
    std::vector<uint8_t> bytes;
    if (!ReadWhole(path, &bytes)) return QMCIERR_FILE_NOT_FOUND;
    const bool ogg = bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
    const bool wav = bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
                     std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
    const bool au = bytes.size() >= 4 && std::memcmp(bytes.data(), ".snd", 4) == 0;
    if (!ogg && !wav && !au) return QMCIERR_INVALID_FILE;
    // Tested after the content, so an unsupported file is reported as such even when there is no
    // sound output.
    if (!qalcHasContext()) return QMCIERR_HARDWARE;
    RealMedia m;
    if (ogg) {
        m.buffer = DecodeOgg(bytes, &m.lengthMs);
    } else {
        m.buffer = qalutCreateBufferFromFileImage(bytes.data(), static_cast<int32_t>(bytes.size()));
        if (m.buffer != 0) m.lengthMs = BufferLength(m.buffer);
    }
    if (m.buffer == 0) return QMCIERR_INVALID_FILE;
    qalGenSources(1, &m.source);
    if (m.source == 0) {
        // The buffer is not yet in g_Open, so no later Close would release it.
        qalDeleteBuffers(1, &m.buffer);
        return QMCIERR_HARDWARE;
    }
    // Music is not placed in the world: it follows the listener.
    qalSourcei(m.source, QAL_SOURCE_RELATIVE, QAL_TRUE);
    qalSource3f(m.source, QAL_POSITION, 0.0f, 0.0f, 0.0f);
    qalSourcei(m.source, QAL_BUFFER, static_cast<int32_t>(m.buffer));
    *handle = g_NextHandle++;
    g_Open[*handle] = m;
    return QMCI_NO_ERROR;
}

// The order matters: OpenAL does not delete a buffer that is still attached to a source, so the
// source is stopped, detached and deleted first. The erase comes last because m points into the
// map.
void Close(int32_t h) {
    RealMedia* m = Find(h);
    if (m == nullptr) return;
    qalSourceStop(m->source);
    qalSourcei(m->source, QAL_BUFFER, 0);
    qalDeleteSources(1, &m->source);
    qalDeleteBuffers(1, &m->buffer);
    g_Open.erase(h);
}
void Play(int32_t h, bool repeat) {
    if (RealMedia* m = Find(h)) {
        // Set on each play, so that a repeat from an earlier command does not carry over.
        qalSourcei(m->source, QAL_LOOPING, repeat ? QAL_TRUE : QAL_FALSE);
        qalSourcePlay(m->source);
        m->paused = false;
    }
}
void Pause(int32_t h) {
    if (RealMedia* m = Find(h)) qalSourcePause(m->source);
}
void Resume(int32_t h) {
    // Playing a paused source continues from where it was paused.
    if (RealMedia* m = Find(h)) qalSourcePlay(m->source);
}
void Stop(int32_t h) {
    if (RealMedia* m = Find(h)) qalSourceStop(m->source);
}
// Clamps the target to the media's length and converts it to seconds, so 1500 becomes 1.5. OpenAL
// keeps an offset set on a stopped source for the next play, which is how "play from" works.
void Seek(int32_t h, int64_t ms) {
    if (RealMedia* m = Find(h)) {
        qalSourceStop(m->source);
        const int64_t at = ms < 0 ? 0 : ms > m->lengthMs ? m->lengthMs : ms;
        qalSourcef(m->source, QAL_SEC_OFFSET, static_cast<float>(at) / 1000.0f);
    }
}
const char* Mode(int32_t h) {
    const RealMedia* m = Find(h);
    if (m == nullptr) return "stopped";
    int32_t state = 0;
    qalGetSourcei(m->source, QAL_SOURCE_STATE, &state);
    // A source that has not been played yet is in neither state and counts as "stopped".
    return state == QAL_PLAYING ? "playing" : state == QAL_PAUSED ? "paused" : "stopped";
}
void SetVolume(int32_t h, int32_t v) {
    // The interpreter's range of 0 to 1000 becomes a gain of 0.0 to 1.0.
    if (RealMedia* m = Find(h)) qalSourcef(m->source, QAL_GAIN, static_cast<float>(v) / 1000.0f);
}
int64_t Position(int32_t h) {
    const RealMedia* m = Find(h);
    if (m == nullptr) return 0;
    float seconds = 0.0f;
    qalGetSourcef(m->source, QAL_SEC_OFFSET, &seconds);
    return static_cast<int64_t>(seconds * 1000.0f);
}
int64_t Length(int32_t h) {
    const RealMedia* m = Find(h);
    return m != nullptr ? m->lengthMs : 0;
}
// CdCommand turns null into QMCIERR_DEVICE_NOT_INSTALLED before it looks at the verb.
MusicDisc* Drive() { return nullptr; }

}  // namespace musicbackend
