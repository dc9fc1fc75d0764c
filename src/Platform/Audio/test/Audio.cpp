// Audio layer, test back end: the model described in AudioFake.h.
#include "Platform/Audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "Files/Base/Common.h"
#include "Platform/Audio/SoundImage.h"
#include "Platform/Audio/test/AudioFake.h"

namespace {

// Describes a buffer without holding its samples: playback in this model needs just the length and
// the rate.
struct Buffer {
    int32_t frequency = 0, channels = 1, bits = 16, size = 0;
    double Frames() const {
        // Bytes that do not fill a frame are dropped: 10 bytes of 16-bit stereo are 4 bytes a
        // frame and so 2 frames. The test for 0 guards the division.
        const int32_t frameBytes = channels * (bits / 8);
        return frameBytes > 0 ? double(size / frameBytes) : 0.0;
    }
};

// A source's settings and play position. State, current and cursor are true as of lastUs, so
// Advance has to run before they are read or changed; Find does that for the API calls.
struct Source {
    int32_t state = QAL_INITIAL;
    bool isStatic = false;        // AL_BUFFER set (else a queue, or nothing)
    std::vector<uint32_t> queue;  // the static buffer, or the queued ones
    size_t current = 0;           // buffer being played
    double cursor = 0;            // frames into the current buffer
    // Clock time up to which the position has been worked out.
    uint64_t lastUs = 0;
    bool looping = false, relative = false;
    // Pitch scales the time that passes in Advance. Gain has no effect on playback here and is
    // kept for reports.
    float gain = 1, pitch = 1;
    float position[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    float referenceDistance = 1, maxDistance = 3.4e38f, rolloff = 1;
};

// A scripted recording device. Its frames are fixed in advance and become available as the clock
// runs, at the frequency given when it is opened.
struct Capture {
    std::string name;
    std::vector<int16_t> frames;
    uint32_t frequency = 0;
    bool running = false;
    uint64_t startUs = 0;  // clock time of frame 0 of this run of captures
    size_t produced = 0;   // frames captured up to the last stop
    // Frames already handed out by qalcCaptureSamples, counted from the start of the script.
    size_t read = 0;
};

// The whole state of the test back end. The public functions lock the mutex and then call helpers
// that take a Model&; those helpers must not lock it again, since std::mutex is not recursive.
struct Model {
    std::mutex mutex;
    bool deviceAvailable = true;
    bool open = false;
    // The first error since the last qalGetError, set through SetError.
    int32_t error = QAL_NO_ERROR;
    // Assigned directly, so a later failure replaces an earlier one that was not read, unlike
    // error above.
    int32_t alutError = QALUT_ERROR_NO_ERROR;
    // Sources and buffers draw from the same counter, so their names differ from each other. It
    // starts at 1, which leaves 0 to mean no buffer.
    uint32_t nextName = 1;
    std::map<uint32_t, Source> sources;
    std::map<uint32_t, Buffer> buffers;
    int32_t distanceModel = QAL_INVERSE_DISTANCE_CLAMPED;
    float listenerGain = 1;
    // Position in 0 to 2, velocity in 3 to 5, then the orientation: the forward vector (0, 0, -1)
    // in 6 to 8 and the up vector (0, 1, 0) in 9 to 11.
    float listener[12] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0};
    // Goes up by one when the listener's position is set, and stamps the recorded plays.
    int64_t ticks = 0;
    int32_t inits = 0, exits = 0;
    std::vector<AudioFakePlay> plays;
    bool trace = false;
    std::string traceText;
    std::vector<Capture> captureDevices;       // scripted
    std::map<uintptr_t, size_t> openCaptures;  // handle -> device index
    uintptr_t nextCapture = 1;
    // Storage behind the pointer that qalcGetString returns.
    std::string names;
};

// The output device's handle; capture handles count up from 1.
constexpr uintptr_t kOutputDevice = ~uintptr_t{0};

// The model is built on first use, and C++ makes that initialisation safe between threads.
Model& M() {
    static Model m;
    return m;
}

// Keeps the first error until it is read: an invalid name followed by an invalid value reports the
// invalid name.
void SetError(Model& m, int32_t e) {
    if (m.error == QAL_NO_ERROR) m.error = e;
}

// Gives the trace a readable name for a parameter; a value not listed shows as "?".
const char* ParamName(int32_t p) {
    switch (p) {
        case QAL_SOURCE_RELATIVE:
            return "SOURCE_RELATIVE";
        case QAL_PITCH:
            return "PITCH";
        case QAL_POSITION:
            return "POSITION";
        case QAL_VELOCITY:
            return "VELOCITY";
        case QAL_LOOPING:
            return "LOOPING";
        case QAL_BUFFER:
            return "BUFFER";
        case QAL_GAIN:
            return "GAIN";
        case QAL_ORIENTATION:
            return "ORIENTATION";
        case QAL_REFERENCE_DISTANCE:
            return "REFERENCE_DISTANCE";
        case QAL_ROLLOFF_FACTOR:
            return "ROLLOFF_FACTOR";
        case QAL_MAX_DISTANCE:
            return "MAX_DISTANCE";
        case QAL_SEC_OFFSET:
            return "SEC_OFFSET";
        case QAL_SAMPLE_OFFSET:
            return "SAMPLE_OFFSET";
        default:
            return "?";
    }
}

void Trace(Model& m, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends one formatted line to the trace. The caller holds the model's lock.
void Trace(Model& m, const char* format, ...) {
    if (!m.trace) return;
    char line[256];
    va_list args;
    va_start(args, format);
    // Lines are cut at 255 characters.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m.traceText += line;
    m.traceText += '\n';
}

// An unknown name counts as a buffer of 0 frames, which Advance skips over.
double BufferFrames(Model& m, uint32_t name) {
    auto it = m.buffers.find(name);
    return it == m.buffers.end() ? 0.0 : it->second.Frames();
}
// The rate is 0 for an unknown name and also for a generated buffer that has no data yet, so
// callers test it before dividing.
double BufferRate(Model& m, uint32_t name) {
    auto it = m.buffers.find(name);
    return it == m.buffers.end() ? 0.0 : double(it->second.frequency);
}

// Brings a source's play position up to the current time.
void Advance(Model& m, Source& s) {
    const uint64_t now = Timing_Time();
    const uint64_t last = s.lastUs;
    // The stamp moves on even when the source is not playing. Time spent paused or stopped is
    // thereby left out once it plays again.
    s.lastUs = now;
    if (s.state != QAL_PLAYING || now <= last) return;
    // Real time becomes buffer time: half a second at pitch 2 uses up one second of sound.
    double seconds = double(now - last) / 1e6 * s.pitch;
    // Each turn uses up the rest of one buffer or skips an empty one. With two buffers of 22050
    // frames at 44100 Hz, 0.75 s takes the first one's 0.5 s and leaves the cursor at frame 11025
    // of the second.
    while (seconds > 0 && s.state == QAL_PLAYING) {
        if (s.current >= s.queue.size()) {
            s.state = QAL_STOPPED;
            break;
        }
        const uint32_t b = s.queue[s.current];
        const double rate = BufferRate(m, b), frames = BufferFrames(m, b);
        // An empty buffer takes no time. Moving past it also ends the loop for a looping static
        // source whose buffer is empty, which would otherwise spin here forever.
        if (rate <= 0 || frames <= 0) {
            ++s.current;
            continue;
        }
        const double left = (frames - s.cursor) / rate;
        // The time runs out inside this buffer, so the cursor stops part way, possibly between two
        // frames.
        if (seconds < left) {
            s.cursor += seconds * rate;
            break;
        }
        seconds -= left;
        s.cursor = 0;
        // A static source has a single buffer: it either starts over with the time that is left or
        // stops.
        if (s.isStatic) {
            if (!s.looping) s.state = QAL_STOPPED;
            if (!s.looping) break;
            continue;
        }
        ++s.current;
        if (s.current >= s.queue.size()) {
            if (s.looping) {
                s.current = 0;
            } else {
                s.state = QAL_STOPPED;
            }
        }
    }
    if (s.state == QAL_STOPPED) s.cursor = 0;
}

// Looks up a source for an API call and brings it up to date, so that callers decide on its
// present state. On null the error is already latched and the caller just returns.
Source* Find(Model& m, uint32_t name) {
    if (!m.open) {
        SetError(m, QAL_INVALID_OPERATION);
        return nullptr;
    }
    auto it = m.sources.find(name);
    if (it == m.sources.end()) {
        SetError(m, QAL_INVALID_NAME);
        return nullptr;
    }
    Advance(m, it->second);
    return &it->second;
}

// As the library reports it: a looping queue keeps every buffer pending, so
// none is ever processed (the model's cursor still moves through them).
int32_t Processed(const Source& s) {
    if (s.isStatic || s.looping) return 0;
    // A stopped source has finished with its whole queue, even when it was stopped during the
    // first buffer.
    if (s.state == QAL_STOPPED) return static_cast<int32_t>(s.queue.size());
    // While playing or paused, the index of the current buffer equals the number finished before
    // it: at index 2, buffers 0 and 1 are processed.
    return static_cast<int32_t>(s.current);
}

// The top byte is widened before its shift, because a value of 0x80 or more shifted by 24 would
// not fit a signed int.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The format and sample byte count of a WAV or AU image as the library loads
// it, once SoundImage_Check has passed it (every stated length fits the
// image); otherwise the library's error for it: a form it does not know, a
// subtype it does not play (encodings, channel counts, sample sizes), or a
// rate of 0.
int32_t Decode(const uint8_t* d, int32_t n, Buffer* out) {
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0) {
        if (std::memcmp(d + 8, "WAVE", 4) != 0) return QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
        // Stays 0 until a format chunk is read, and 0 matches neither encoding accepted below.
        int32_t tag = 0;
        // The position is 64 bits wide, so adding a chunk size near 4 GB cannot overflow it.
        for (int64_t at = 12; at + 8 <= n;) {
            const uint32_t size = Le32(d + at + 4);
            const uint8_t* body = d + at + 8;
            if (std::memcmp(d + at, "fmt ", 4) == 0) {
                // These reads reach byte 15 of the body. SoundImage_Check has made sure that the
                // chunk has at least 16 bytes and that they lie in the image.
                tag = Le16(body);
                out->channels = Le16(body + 2);
                out->frequency = static_cast<int32_t>(Le32(body + 4));
                out->bits = Le16(body + 14);
            } else if (std::memcmp(d + at, "data", 4) == 0) {
                // PCM of 8 or 16 bits, or 8-bit mu-law widened to 16 bits.
                const bool pcm = tag == 1 && (out->bits == 8 || out->bits == 16);
                const bool ulaw = tag == 7 && out->bits == 8;
                if ((!pcm && !ulaw) || out->channels < 1 || out->channels > 2)
                    return QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
                // The cast made a rate above 0x7FFFFFFF negative, so this refuses such rates along
                // with 0.
                if (out->frequency <= 0) return QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
                // Size and sample width double together, which keeps the frame count: 8000 mu-law
                // bytes in mono become 16000 bytes of 16 bits, still 8000 frames.
                out->size = static_cast<int32_t>(ulaw ? size * 2 : size);
                if (ulaw) out->bits = 16;
                return QALUT_ERROR_NO_ERROR;
            }
            // Steps over the header, the body and the pad byte of an odd body, the same stride
            // SoundImage_Check uses.
            at += 8 + int64_t{size} + (size & 1);
        }
        return QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
    }
    if (n >= 24 && std::memcmp(d, ".snd", 4) == 0) {
        // AU header fields are big-endian, unlike those of WAV.
        const uint32_t offset = Be32(d + 4), size = Be32(d + 8), encoding = Be32(d + 12);
        // An unknown size is what follows the offset, less the header's 24
        // bytes once more, as the library counts it.
        const uint32_t bytes = size == 0xFFFFFFFFu ? uint32_t(n) - offset - 24 : size;
        out->frequency = static_cast<int32_t>(Be32(d + 16));
        out->channels = static_cast<int32_t>(Be32(d + 20));
        // An AU image without samples is an error, whereas an empty WAV data chunk loads as a
        // buffer of 0 frames.
        if (bytes == 0 || out->frequency <= 0) return QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        if (out->channels < 1 || out->channels > 2) return QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
        // The encoding settles the sample width, and whether the size doubles because samples are
        // widened.
        switch (encoding) {
            case 1:  // mu-law and A-law widen to 16 bits
            case 27:
                out->bits = 16;
                out->size = static_cast<int32_t>(bytes * 2);
                return QALUT_ERROR_NO_ERROR;
            case 2:
                out->bits = 8;
                out->size = static_cast<int32_t>(bytes);
                return QALUT_ERROR_NO_ERROR;
            case 3:
                out->bits = 16;
                out->size = static_cast<int32_t>(bytes);
                return QALUT_ERROR_NO_ERROR;
            default:
                return QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE;
        }
    }
    return QALUT_ERROR_UNSUPPORTED_FILE_TYPE;
}

}  // namespace

// ---------------------------------------------------------------- fake controls

void AudioFake_Reset() {
    // Returns the model to a state without a context and drops the scripted capture devices, the
    // play log and the trace as well. It does not count as an exit. The counter for capture
    // handles runs on, so a handle from before the reset stays unknown afterwards.
    Model& m = M();
    std::lock_guard lock(m.mutex);
    m.open = false;
    m.sources.clear();
    m.buffers.clear();
    m.plays.clear();
    m.captureDevices.clear();
    m.openCaptures.clear();
    m.traceText.clear();
    m.trace = false;
    m.deviceAvailable = true;
    m.error = QAL_NO_ERROR;
    m.alutError = QALUT_ERROR_NO_ERROR;
    m.distanceModel = QAL_INVERSE_DISTANCE_CLAMPED;
    m.listenerGain = 1;
    m.ticks = 0;
    m.inits = m.exits = 0;
    m.nextName = 1;
}
// Takes effect at the next qalutInit; a context that is already open stays open.
void AudioFake_SetDeviceAvailable(bool available) {
    std::lock_guard lock(M().mutex);
    M().deviceAvailable = available;
}
// Hands out a copy, so the caller can go through it without the lock while further plays are
// recorded.
std::vector<AudioFakePlay> AudioFake_Plays() {
    std::lock_guard lock(M().mutex);
    return M().plays;
}
void AudioFake_ClearPlays() {
    std::lock_guard lock(M().mutex);
    M().plays.clear();
}
// Takes a snapshot of one source. Unlike Find it latches no error: an unknown name gives a default
// AudioFakeSource, and the code under test sees no trace of the query.
AudioFakeSource AudioFake_Source(uint32_t name) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    AudioFakeSource out;
    auto it = m.sources.find(name);
    if (it == m.sources.end()) return out;
    Source& s = it->second;
    // Without this the snapshot would show the position as of the last call that touched the
    // source.
    Advance(m, s);
    out.exists = true;
    out.state = s.state;
    out.buffer = s.isStatic && !s.queue.empty() ? s.queue[0] : 0;
    out.queued = static_cast<int32_t>(s.queue.size());
    out.processed = Processed(s);
    out.looping = s.looping;
    out.relative = s.relative;
    out.gain = s.gain;
    out.pitch = s.pitch;
    std::memcpy(out.position, s.position, sizeof s.position);
    std::memcpy(out.velocity, s.velocity, sizeof s.velocity);
    out.referenceDistance = s.referenceDistance;
    out.maxDistance = s.maxDistance;
    out.rolloff = s.rolloff;
    // After a queue has played out, current equals the queue's size and there is no buffer to take
    // a rate from.
    const double rate = s.current < s.queue.size() ? BufferRate(m, s.queue[s.current]) : 0.0;
    out.seconds = rate > 0 ? s.cursor / rate : 0.0;
    return out;
}
// Counts the sources generated and not yet deleted; qalutExit clears them, so it is 0 after that.
int32_t AudioFake_LiveSources() {
    std::lock_guard lock(M().mutex);
    return static_cast<int32_t>(M().sources.size());
}
int32_t AudioFake_LiveBuffers() {
    std::lock_guard lock(M().mutex);
    return static_cast<int32_t>(M().buffers.size());
}
int32_t AudioFake_DistanceModel() {
    std::lock_guard lock(M().mutex);
    return M().distanceModel;
}
float AudioFake_ListenerGain() {
    std::lock_guard lock(M().mutex);
    return M().listenerGain;
}
// Counts the successful calls of qalutInit; refused ones are left out.
int32_t AudioFake_InitCount() {
    std::lock_guard lock(M().mutex);
    return M().inits;
}
// Counts the calls that closed an open context; a qalutExit without one is left out.
int32_t AudioFake_ExitCount() {
    std::lock_guard lock(M().mutex);
    return M().exits;
}
// Switching in either direction empties the text, so read the trace before turning it off.
void AudioFake_SetTrace(bool on) {
    std::lock_guard lock(M().mutex);
    M().trace = on;
    M().traceText.clear();
}
std::string AudioFake_Trace() {
    std::lock_guard lock(M().mutex);
    return M().traceText;
}
// Devices are listed in the order they are added, and the first is the default. Open handles refer
// to a device by index, so they stay valid when this push moves the vector's elements.
void AudioFake_AddCaptureDevice(const std::string& name, std::vector<int16_t> frames) {
    std::lock_guard lock(M().mutex);
    M().captureDevices.push_back({name, std::move(frames)});
}

// ---------------------------------------------------------------- device and context

bool qalutInit() {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // This test comes first: with the device unavailable, a second call reports the device error
    // even while a context is open.
    if (!m.deviceAvailable) {
        m.alutError = QALUT_ERROR_OPEN_DEVICE;
        return false;
    }
    if (m.open) {
        m.alutError = QALUT_ERROR_INVALID_OPERATION;  // already initialised
        return false;
    }
    m.open = true;
    ++m.inits;
    m.nextName = 1;  // names start afresh with each context, as the library's do
    m.distanceModel = QAL_INVERSE_DISTANCE_CLAMPED;
    m.listenerGain = 1;
    return true;
}

// Drops the sources and buffers with the context. The play log, the trace and an unread error
// stay, so a test can look at them after shutdown.
void qalutExit() {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return;
    m.open = false;
    ++m.exits;
    m.sources.clear();
    m.buffers.clear();
}

bool qalcHasContext() {
    std::lock_guard lock(M().mutex);
    return M().open;
}

// Reading clears the error, so a second read without a new failure reports none.
int32_t qalutGetError() {
    std::lock_guard lock(M().mutex);
    const int32_t e = M().alutError;
    M().alutError = QALUT_ERROR_NO_ERROR;
    return e;
}

const char* qalutGetErrorString(int32_t error) {
    switch (error) {
        case QALUT_ERROR_NO_ERROR:
            return "No ALUT error found";
        case QALUT_ERROR_INVALID_OPERATION:
            return "ALUT has been initialised already";
        case QALUT_ERROR_OPEN_DEVICE:
            return "There was an error opening the ALC device";
        case QALUT_ERROR_UNSUPPORTED_FILE_TYPE:
            return "Unsupported file type";
        case QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE:
            return "Unsupported mode within an otherwise usable file type";
        case QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA:
            return "The sound data was corrupt or truncated";
        default:
            return "An impossible ALUT error condition was reported?";
    }
}

// Runs the image through SoundImage_Check and then Decode, and stores just the resulting format
// and size. A failure returns 0 and leaves the reason for qalutGetError.
uint32_t qalutCreateBufferFromFileImage(const void* data, int32_t length) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) {
        m.alutError = QALUT_ERROR_INVALID_OPERATION;
        return 0;
    }
    // Images whose lengths do not fit their bytes are refused before any
    // decoding, as the real back end refuses them.
    if (!SoundImage_Check(data, length, nullptr, 0)) {
        m.alutError = QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        return 0;
    }
    Buffer b;
    if (const int32_t e = Decode(static_cast<const uint8_t*>(data), length, &b); e != QALUT_ERROR_NO_ERROR) {
        m.alutError = e;
        return 0;
    }
    // The name is taken after the last test that can fail, so a refused image uses up no number.
    const uint32_t name = m.nextName++;
    m.buffers[name] = b;
    Trace(m, "CreateBufferFromFileImage %u", name);
    return name;
}

// ---------------------------------------------------------------- errors and state

int32_t qalGetError() {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // Error reads are traced too, which lets a test see where the code under test checks for
    // errors.
    Trace(m, "GetError");
    const int32_t e = m.error;
    m.error = QAL_NO_ERROR;
    return e;
}

// Accepts the listed models; any other value latches an error and leaves the model in force
// unchanged.
void qalDistanceModel(int32_t model) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    switch (model) {
        case QAL_NONE:
        case QAL_INVERSE_DISTANCE:
        case QAL_INVERSE_DISTANCE_CLAMPED:
        case QAL_LINEAR_DISTANCE:
        case QAL_LINEAR_DISTANCE_CLAMPED:
        case QAL_EXPONENT_DISTANCE:
        case QAL_EXPONENT_DISTANCE_CLAMPED:
            m.distanceModel = model;
            Trace(m, "DistanceModel 0x%X", model);
            return;
        default:
            SetError(m, QAL_INVALID_VALUE);
    }
}

int32_t qalGetInteger(int32_t param) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // The one parameter this model answers, and it does so without an open context too.
    if (param == QAL_DISTANCE_MODEL) return m.distanceModel;
    SetError(m, QAL_INVALID_ENUM);
    return 0;
}

// ---------------------------------------------------------------- sources

void qalGenSources(int32_t n, uint32_t* names) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    // The limit applies to the request as a whole: with one source left, asking for two creates
    // none. The negative test comes first because size_t(n) would turn -1 into a huge number.
    if (n < 0 || m.sources.size() + size_t(n) > size_t(kAudioMonoSources)) return SetError(m, QAL_INVALID_VALUE);
    for (int32_t i = 0; i < n; ++i) {
        names[i] = m.nextName++;
        // Indexing the map creates the source with its defaults, and the stamp starts its clock
        // now.
        m.sources[names[i]].lastUs = Timing_Time();
    }
    Trace(m, "GenSources %d", n);
}

void qalDeleteSources(int32_t n, const uint32_t* names) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    // Names are checked before anything is erased, so one bad name leaves the sources as they
    // were. A name listed twice passes, and its second erase does nothing.
    for (int32_t i = 0; i < n; ++i)
        if (m.sources.count(names[i]) == 0) return SetError(m, QAL_INVALID_NAME);
    for (int32_t i = 0; i < n; ++i) m.sources.erase(names[i]);
    Trace(m, "DeleteSources %d", n);
}

// Asks without latching an error, unlike a call that goes through Find.
bool qalIsSource(uint32_t source) {
    std::lock_guard lock(M().mutex);
    return M().open && M().sources.count(source) != 0;
}

namespace {
// Declared ahead because qalSourcei passes its float parameters on to it.
void SetSourcef(Model& m, Source* s, uint32_t source, int32_t param, float value);
}

void qalSourcei(uint32_t source, int32_t param, int32_t value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    switch (param) {
        case QAL_BUFFER:
            // Find has just advanced the source, so one whose sound has run out counts as stopped
            // here and accepts a new buffer.
            if (s->state == QAL_PLAYING || s->state == QAL_PAUSED) return SetError(m, QAL_INVALID_OPERATION);
            if (value != 0 && m.buffers.count(uint32_t(value)) == 0) return SetError(m, QAL_INVALID_VALUE);
            s->queue.clear();
            s->current = 0;
            s->cursor = 0;
            // Attaching 0 clears the static mark, after which the source can take queued buffers
            // again.
            s->isStatic = value != 0;
            if (value != 0) s->queue.push_back(uint32_t(value));
            break;  // the state stays, as the library's does
        case QAL_LOOPING:
            s->looping = value != 0;
            break;
        case QAL_SOURCE_RELATIVE:
            s->relative = value != 0;
            break;
        case QAL_SEC_OFFSET:
        case QAL_SAMPLE_OFFSET:
        case QAL_GAIN:
        case QAL_PITCH:
        case QAL_REFERENCE_DISTANCE:
        case QAL_MAX_DISTANCE:
        case QAL_ROLLOFF_FACTOR:
            // Returns directly because SetSourcef validates and traces the call itself; breaking
            // out would trace it twice.
            return SetSourcef(m, s, source, param, float(value));
        default:
            return SetError(m, QAL_INVALID_ENUM);
    }
    Trace(m, "Sourcei %u %s %d", source, ParamName(param), value);
}

namespace {
void SetSourcef(Model& m, Source* s, uint32_t source, int32_t param, float value) {
    // NaN has to go first: it compares false with everything and would slip through tests such as
    // value < 0.
    if (!std::isfinite(value)) return SetError(m, QAL_INVALID_VALUE);
    switch (param) {
        case QAL_GAIN:
            if (value < 0) return SetError(m, QAL_INVALID_VALUE);
            s->gain = value;
            break;
        case QAL_PITCH:
            // A pitch of 0 is refused, so time in Advance moves on for a playing source.
            if (value <= 0) return SetError(m, QAL_INVALID_VALUE);
            s->pitch = value;
            break;
        case QAL_REFERENCE_DISTANCE:
        case QAL_MAX_DISTANCE:
        case QAL_ROLLOFF_FACTOR:
            if (value < 0) return SetError(m, QAL_INVALID_VALUE);
            (param == QAL_REFERENCE_DISTANCE ? s->referenceDistance
             : param == QAL_MAX_DISTANCE     ? s->maxDistance
                                             : s->rolloff) = value;
            break;
        case QAL_SEC_OFFSET:
        case QAL_SAMPLE_OFFSET: {
            // Offsets count within the current buffer, not from the start of the queue. Without a
            // current buffer, name 0 yields a rate of 0 and the call is refused below.
            const uint32_t b = s->current < s->queue.size() ? s->queue[s->current] : 0;
            const double rate = BufferRate(m, b), frames = BufferFrames(m, b);
            // The cursor is in frames: 0.5 s at 22050 Hz is frame 11025, while a sample offset is
            // taken as it is.
            const double cursor = param == QAL_SEC_OFFSET ? double(value) * rate : double(value);
            // An offset equal to the length is refused as well, so the cursor stays inside the
            // buffer.
            if (value < 0 || rate <= 0 || cursor >= frames) return SetError(m, QAL_INVALID_VALUE);
            s->cursor = cursor;
            break;
        }
        default:
            return SetError(m, QAL_INVALID_ENUM);
    }
    Trace(m, "Sourcef %u %s %g", source, ParamName(param), double(value));
}
}  // namespace

void qalSourcef(uint32_t source, int32_t param, float value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // For an unknown source Find has latched the error, and nothing is set.
    if (Source* s = Find(m, source)) SetSourcef(m, s, source, param, value);
}

void qalSource3f(uint32_t source, int32_t param, float x, float y, float z) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    // Picks the vector to write; null marks a parameter that does not have three components.
    float* v = param == QAL_POSITION ? s->position : param == QAL_VELOCITY ? s->velocity : nullptr;
    if (v == nullptr) return SetError(m, QAL_INVALID_ENUM);
    v[0] = x, v[1] = y, v[2] = z;
    Trace(m, "Source3f %u %s %g %g %g", source, ParamName(param), double(x), double(y), double(z));
}

// Reads a source setting after Find has brought it up to date. On an error *value keeps what the
// caller put there.
void qalGetSourcei(uint32_t source, int32_t param, int32_t* value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    switch (param) {
        case QAL_SOURCE_STATE:
            *value = s->state;
            return;
        case QAL_BUFFERS_QUEUED:
            *value = static_cast<int32_t>(s->queue.size());
            return;
        case QAL_BUFFERS_PROCESSED:
            *value = Processed(*s);
            return;
        // A source with a queue reports 0 here, because no static buffer is attached.
        case QAL_BUFFER:
            *value = s->isStatic && !s->queue.empty() ? int32_t(s->queue[0]) : 0;
            return;
        case QAL_LOOPING:
            *value = s->looping;
            return;
        case QAL_SOURCE_RELATIVE:
            *value = s->relative;
            return;
        // The fraction of a frame is cut off: a cursor of 100.7 reads as 100.
        case QAL_SAMPLE_OFFSET:
            *value = static_cast<int32_t>(s->cursor);
            return;
        default:
            SetError(m, QAL_INVALID_ENUM);
    }
}

void qalGetSourcef(uint32_t source, int32_t param, float* value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    switch (param) {
        case QAL_GAIN:
            *value = s->gain;
            return;
        case QAL_PITCH:
            *value = s->pitch;
            return;
        case QAL_REFERENCE_DISTANCE:
            *value = s->referenceDistance;
            return;
        case QAL_MAX_DISTANCE:
            *value = s->maxDistance;
            return;
        case QAL_ROLLOFF_FACTOR:
            *value = s->rolloff;
            return;
        case QAL_SEC_OFFSET: {
            // Once the queue has played out there is no current buffer, and the offset reads as 0.
            const double rate = s->current < s->queue.size() ? BufferRate(m, s->queue[s->current]) : 0.0;
            *value = rate > 0 ? float(s->cursor / rate) : 0.0f;
            return;
        }
        case QAL_SAMPLE_OFFSET:
            *value = float(s->cursor);
            return;
        default:
            SetError(m, QAL_INVALID_ENUM);
    }
}

void qalSourcePlay(uint32_t source) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    Trace(m, "SourcePlay %u", source);
    // A paused source resumes where it was, and no new play is recorded. Find has already moved
    // lastUs to now, so the pause itself is not played through.
    if (s->state == QAL_PAUSED) {
        s->state = QAL_PLAYING;
        return;
    }
    // Playing again restarts the sound. A queue that is still playing goes back to the start of
    // its current buffer, while a stopped one returns to its first buffer.
    if (s->state == QAL_PLAYING || s->state == QAL_STOPPED) {
        s->cursor = 0;
        if (s->isStatic || s->state == QAL_STOPPED) s->current = 0;
    }
    // With nothing to play the source goes straight to stopped, and no play is recorded.
    if (s->queue.empty()) {
        s->state = QAL_STOPPED;
        return;
    }
    s->state = QAL_PLAYING;
    s->lastUs = Timing_Time();
    // The record holds the settings at the moment of the call; later changes of gain or position
    // do not reach it.
    AudioFakePlay p;
    p.source = source;
    p.buffer = s->queue[s->current < s->queue.size() ? s->current : 0];
    p.gain = s->gain;
    p.pitch = s->pitch;
    p.x = s->position[0], p.y = s->position[1], p.z = s->position[2];
    p.relative = s->relative;
    p.tick = m.ticks;
    p.timeUs = s->lastUs;
    m.plays.push_back(p);
}

void qalSourceStop(uint32_t source) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    Trace(m, "SourceStop %u", source);
    // A source that has not been played stays initial, so its queue does not become processed
    // through a stop.
    if (s->state == QAL_INITIAL) return;
    // From here on Processed counts the whole queue, which lets the caller unqueue every buffer.
    s->state = QAL_STOPPED;
    s->cursor = 0;
}

void qalSourcePause(uint32_t source) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    Trace(m, "SourcePause %u", source);
    // Find has counted the time up to this call, so the cursor rests at the moment of the pause.
    // In any other state the call changes nothing.
    if (s->state == QAL_PLAYING) s->state = QAL_PAUSED;
}

void qalSourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* buffers) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    // A source holds either one static buffer or a queue; attaching buffer 0 has to come first.
    if (s->isStatic) return SetError(m, QAL_INVALID_OPERATION);
    // The names are checked before any is added, so a bad one leaves the queue unchanged.
    for (int32_t i = 0; i < n; ++i)
        if (m.buffers.count(buffers[i]) == 0) return SetError(m, QAL_INVALID_NAME);
    // Queueing does not start playback: a source that ran dry stays stopped until the next
    // qalSourcePlay, and until then the new buffers count as processed too.
    for (int32_t i = 0; i < n; ++i) s->queue.push_back(buffers[i]);
    Trace(m, "SourceQueueBuffers %u %d", source, n);
}

void qalSourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* buffers) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Source* s = Find(m, source);
    if (s == nullptr) return;
    // Asking for more than the processed buffers is refused as a whole, and nothing is removed.
    if (s->isStatic || n < 0 || n > Processed(*s)) return SetError(m, QAL_INVALID_VALUE);
    // The oldest buffers come out first, in the order they were queued.
    for (int32_t i = 0; i < n; ++i) buffers[i] = s->queue[size_t(i)];
    s->queue.erase(s->queue.begin(), s->queue.begin() + n);
    // The index moves down with the queue: at 3 with 2 removed it becomes 1, still the same
    // buffer. A source stopped early can have an index below n, which becomes 0.
    s->current = s->current >= size_t(n) ? s->current - size_t(n) : 0;
    Trace(m, "SourceUnqueueBuffers %u %d", source, n);
}

// ---------------------------------------------------------------- buffers

void qalGenBuffers(int32_t n, uint32_t* names) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    if (n < 0) return SetError(m, QAL_INVALID_VALUE);
    for (int32_t i = 0; i < n; ++i) {
        names[i] = m.nextName++;
        // A new buffer has a rate of 0 and no bytes, so it takes no playing time until
        // qalBufferData fills it.
        m.buffers[names[i]] = Buffer{};
    }
}

void qalDeleteBuffers(int32_t n, const uint32_t* names) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    for (int32_t i = 0; i < n; ++i) {
        // Name 0 is accepted and ignored, whereas qalDeleteSources refuses it.
        if (names[i] != 0 && m.buffers.count(names[i]) == 0) return SetError(m, QAL_INVALID_NAME);
        // A buffer still held by a source cannot go, even one already processed: unqueue or detach
        // it first. The erasing waits until the last name has passed, so a refusal deletes
        // nothing.
        for (auto& [id, s] : m.sources)
            for (uint32_t b : s.queue)
                if (b == names[i]) return SetError(m, QAL_INVALID_OPERATION);
    }
    for (int32_t i = 0; i < n; ++i) m.buffers.erase(names[i]);
}

bool qalIsBuffer(uint32_t buffer) {
    std::lock_guard lock(M().mutex);
    return M().open && M().buffers.count(buffer) != 0;
}

// Sets a buffer's format, size and rate. The samples themselves are ignored, hence the unnamed
// pointer.
void qalBufferData(uint32_t buffer, int32_t format, const void*, int32_t size, int32_t frequency) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    auto it = m.buffers.find(buffer);
    if (!m.open || it == m.buffers.end()) return SetError(m, QAL_INVALID_NAME);
    // Filled aside and stored at the end, so a refused call leaves the old contents in place.
    Buffer b;
    switch (format) {
        case QAL_FORMAT_MONO8:
            b.channels = 1, b.bits = 8;
            break;
        case QAL_FORMAT_MONO16:
            b.channels = 1, b.bits = 16;
            break;
        case QAL_FORMAT_STEREO8:
            b.channels = 2, b.bits = 8;
            break;
        case QAL_FORMAT_STEREO16:
            b.channels = 2, b.bits = 16;
            break;
        default:
            return SetError(m, QAL_INVALID_ENUM);
    }
    if (size < 0 || frequency <= 0) return SetError(m, QAL_INVALID_VALUE);
    b.size = size;
    b.frequency = frequency;
    it->second = b;
}

// Reads one property of a buffer; on an error *value is left as it was.
void qalGetBufferi(uint32_t buffer, int32_t param, int32_t* value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    auto it = m.buffers.find(buffer);
    if (!m.open || it == m.buffers.end()) return SetError(m, QAL_INVALID_NAME);
    switch (param) {
        case QAL_FREQUENCY:
            *value = it->second.frequency;
            return;
        case QAL_BITS:
            *value = it->second.bits;
            return;
        case QAL_CHANNELS:
            *value = it->second.channels;
            return;
        case QAL_SIZE:
            *value = it->second.size;
            return;
        default:
            SetError(m, QAL_INVALID_ENUM);
    }
}

// ---------------------------------------------------------------- listener

void qalListenerf(int32_t param, float value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    if (param != QAL_GAIN) return SetError(m, QAL_INVALID_ENUM);
    // Written as a negation so that NaN is refused as well.
    if (!(value >= 0)) return SetError(m, QAL_INVALID_VALUE);
    m.listenerGain = value;
    Trace(m, "Listenerf GAIN %g", double(value));
}

void qalListener3f(int32_t param, float x, float y, float z) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    // Velocity lies three floats after position in the listener array.
    float* v = param == QAL_POSITION ? m.listener : param == QAL_VELOCITY ? m.listener + 3 : nullptr;
    if (v == nullptr) return SetError(m, QAL_INVALID_ENUM);
    v[0] = x, v[1] = y, v[2] = z;
    // Setting the position marks a new tick: plays recorded between two such calls carry the same
    // number, so a test can group them.
    if (param == QAL_POSITION) ++m.ticks;
    Trace(m, "Listener3f %s", ParamName(param));
}

void qalListenerfv(int32_t param, const float* values) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (!m.open) return SetError(m, QAL_INVALID_OPERATION);
    if (param != QAL_ORIENTATION) return SetError(m, QAL_INVALID_ENUM);
    // Reads six floats from the caller, the forward vector and then the up vector.
    std::memcpy(m.listener + 6, values, 6 * sizeof(float));
    Trace(m, "Listenerfv ORIENTATION");
}

void qalGetListenerf(int32_t param, float* value) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (param != QAL_GAIN) return SetError(m, QAL_INVALID_ENUM);
    *value = m.listenerGain;
}

// ---------------------------------------------------------------- capture and names

const char* qalcGetString(int32_t param) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // The text is rebuilt on each call, so a pointer returned earlier must not be used after the
    // next one.
    m.names.clear();
    if (param == QALC_DEVICE_SPECIFIER) {
        m.names.append("Test Output");
        m.names.push_back('\0');
    } else if (param == QALC_CAPTURE_DEVICE_SPECIFIER) {
        // Builds a list in which each name ends in a null and one more null closes it: devices A
        // and B give A, null, B, null, null.
        for (const Capture& c : m.captureDevices) {
            m.names.append(c.name);
            m.names.push_back('\0');
        }
    } else if (param == QALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER && !m.captureDevices.empty()) {
        m.names.append(m.captureDevices.front().name);
    }
    m.names.push_back('\0');
    return m.names.c_str();
}

uintptr_t qalcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format, int32_t) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // The scripts hold one 16-bit sample per frame, so mono 16-bit is the one format served.
    // Refusing a frequency of 0 protects the division in qalcCaptureStart.
    if (format != QAL_FORMAT_MONO16 || frequency == 0) return 0;
    for (size_t i = 0; i < m.captureDevices.size(); ++i) {
        // A null name opens the first device, the same one that qalcGetString reports as the
        // default.
        if (name == nullptr || m.captureDevices[i].name == name) {
            // Opening rewinds the device, so its script plays again from the first frame.
            m.captureDevices[i].frequency = frequency;
            m.captureDevices[i].running = false;
            m.captureDevices[i].read = 0;
            m.captureDevices[i].produced = 0;
            const uintptr_t handle = m.nextCapture++;
            m.openCaptures[handle] = i;
            return handle;
        }
    }
    return 0;
}

// Returns false for a handle that is unknown or already closed.
bool qalcCaptureCloseDevice(uintptr_t device) {
    std::lock_guard lock(M().mutex);
    return M().openCaptures.erase(device) != 0;
}

namespace {
// Finds the device behind a handle, or null. The pointer leads into a vector that grows, so it is
// good while the caller holds the lock.
Capture* OpenCapture(Model& m, uintptr_t device) {
    auto it = m.openCaptures.find(device);
    return it == m.openCaptures.end() ? nullptr : &m.captureDevices[it->second];
}
// Frames captured so far: a stopped device keeps what it captured, and a
// started one adds the script's frames as the clock runs.
size_t CaptureProduced(const Capture& c) {
    if (!c.running) return c.produced;
    // Multiplying first keeps the fractions of a second: 500000 us at 16000 Hz gives 8000 frames.
    const uint64_t frames = (Timing_Time() - c.startUs) * c.frequency / 1000000u;
    // Capture stops growing at the end of the script, so reads stay inside it.
    return std::min<uint64_t>(frames, c.frames.size());
}
size_t CaptureReady(const Capture& c) {
    const size_t produced = CaptureProduced(c);
    return produced > c.read ? produced - c.read : 0;
}
}  // namespace

void qalcCaptureStart(uintptr_t device) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (Capture* c = OpenCapture(m, device); c != nullptr && !c->running) {
        c->running = true;
        // Dates the start back by what was captured before: with 8000 frames at 16000 Hz it lies
        // 500000 us ago, so the count carries on from 8000 and not from 0. Starting a running
        // device changes nothing.
        c->startUs = Timing_Time() - uint64_t(c->produced) * 1000000u / c->frequency;
    }
}

void qalcCaptureStop(uintptr_t device) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    if (Capture* c = OpenCapture(m, device); c != nullptr && c->running) {
        // Has to come before running is cleared, since CaptureProduced then returns the stored
        // count in place of the clock's.
        c->produced = CaptureProduced(*c);
        c->running = false;
    }
}

// Gives a handle that qalcGetIntegerv recognises as the output device, or 0 without a context.
uintptr_t qalcGetContextsDevice() {
    std::lock_guard lock(M().mutex);
    return M().open ? kOutputDevice : 0;
}

void qalcGetIntegerv(uintptr_t device, int32_t param, int32_t size, int32_t* values) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    // The output device answers for its source limit; other queries are looked up as capture
    // handles.
    if (device == kOutputDevice && m.open && param == QALC_MONO_SOURCES && size >= 1) {
        values[0] = kAudioMonoSources;
        return;
    }
    Capture* c = OpenCapture(m, device);
    // An unknown handle, another parameter or no room leaves values untouched, and no error is
    // latched.
    if (c == nullptr || param != QALC_CAPTURE_SAMPLES || size < 1) return;
    values[0] = static_cast<int32_t>(CaptureReady(*c));
}

void qalcCaptureSamples(uintptr_t device, void* out, int32_t frames) {
    Model& m = M();
    std::lock_guard lock(m.mutex);
    Capture* c = OpenCapture(m, device);
    // A request for more than is ready copies nothing and uses up nothing, so callers ask for the
    // count through qalcGetIntegerv first.
    if (c == nullptr || frames < 0 || size_t(frames) > CaptureReady(*c)) return;
    std::memcpy(out, c->frames.data() + c->read, size_t(frames) * sizeof(int16_t));
    // Moves past the frames handed out, so the next call continues after them.
    c->read += size_t(frames);
}
