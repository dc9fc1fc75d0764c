// Audio layer, real back end: OpenAL Soft with freealut for file images. The
// only place the library headers are seen. The library is thread-safe for
// calls on the current context, so no lock is taken here.
#include "Platform/Audio/Audio.h"
#include "Platform/Audio/SoundImage.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>

#include <cstring>

static_assert(QAL_PLAYING == AL_PLAYING && QAL_SOURCE_STATE == AL_SOURCE_STATE && QAL_SEC_OFFSET == AL_SEC_OFFSET &&
                  QAL_INVERSE_DISTANCE == AL_INVERSE_DISTANCE && QAL_FORMAT_STEREO16 == AL_FORMAT_STEREO16 &&
                  QAL_BUFFERS_PROCESSED == AL_BUFFERS_PROCESSED && QAL_INVALID_OPERATION == AL_INVALID_OPERATION &&
                  QALC_CAPTURE_SAMPLES == ALC_CAPTURE_SAMPLES && QALC_DEVICE_SPECIFIER == ALC_DEVICE_SPECIFIER &&
                  QALC_MONO_SOURCES == ALC_MONO_SOURCES &&
                  QALUT_ERROR_UNSUPPORTED_FILE_TYPE == ALUT_ERROR_UNSUPPORTED_FILE_TYPE &&
                  QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE == ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE &&
                  QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA == ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA &&
                  QALUT_ERROR_OPEN_DEVICE == ALUT_ERROR_OPEN_DEVICE,
              "the layer's enum numbers are the library's");

namespace {
ALCdevice* g_device = nullptr;
// Whether this thread has made a library call since its last error read: a
// read with none in between has nothing of its own to find, and answers at
// once (an error another thread's call latched stays for a read that follows
// a call).
thread_local bool t_called = true;
void Touched() { t_called = true; }
ALCcontext* g_context = nullptr;
bool g_alutStarted = false;
// An image this layer refused before the library saw it: the error the next
// qalutGetError of this thread reports, as the library latches its own.
thread_local int32_t t_imageRefused = QALUT_ERROR_NO_ERROR;
}  // namespace

bool qalutInit() {
    if (g_context != nullptr) return false;
    // freealut without its own context, so the context can ask for more
    // mono sources than the library's default.
    if (!alutInitWithoutContext(nullptr, nullptr)) return false;
    g_alutStarted = true;
    g_device = alcOpenDevice(nullptr);
    if (g_device == nullptr) {
        alutExit();
        g_alutStarted = false;
        return false;
    }
    const ALCint attributes[] = {ALC_MONO_SOURCES, kAudioMonoSources, 0};
    g_context = alcCreateContext(g_device, attributes);
    if (g_context == nullptr || !alcMakeContextCurrent(g_context)) {
        if (g_context != nullptr) alcDestroyContext(g_context);
        alcCloseDevice(g_device);
        g_context = nullptr;
        g_device = nullptr;
        alutExit();
        g_alutStarted = false;
        return false;
    }
    return true;
}

void qalutExit() {
    if (g_context != nullptr) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(g_context);
        g_context = nullptr;
    }
    if (g_device != nullptr) {
        alcCloseDevice(g_device);
        g_device = nullptr;
    }
    if (g_alutStarted) {
        alutExit();
        g_alutStarted = false;
    }
}

bool qalcHasContext() { return g_context != nullptr && alcGetCurrentContext() == g_context; }
int32_t qalutGetError() {
    // The first error latched is the one read, the library's or this layer's.
    const int32_t own = alutGetError();
    const int32_t refused = t_imageRefused;
    t_imageRefused = QALUT_ERROR_NO_ERROR;
    return own != QALUT_ERROR_NO_ERROR ? own : refused;
}
const char* qalutGetErrorString(int32_t error) { return alutGetErrorString(error); }
uint32_t qalutCreateBufferFromFileImage(const void* data, int32_t length) {
    Touched();
    // freealut reads an image by its stated lengths: one that does not fit
    // its bytes would be read past its end.
    if (!SoundImage_Check(data, length, nullptr, 0)) {
        t_imageRefused = QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        return 0;
    }
    return alutCreateBufferFromFileImage(data, length);
}

int32_t qalGetError() {
    if (!t_called) return QAL_NO_ERROR;
    t_called = false;
    return alGetError();
}
void qalDistanceModel(int32_t model) {
    Touched();
    alDistanceModel(model);
}
int32_t qalGetInteger(int32_t param) {
    Touched();
    return alGetInteger(param);
}

void qalGenSources(int32_t n, uint32_t* names) {
    Touched();
    alGenSources(n, names);
}
void qalDeleteSources(int32_t n, const uint32_t* names) {
    Touched();
    alDeleteSources(n, names);
}
bool qalIsSource(uint32_t source) {
    Touched();
    return alIsSource(source) == AL_TRUE;
}
void qalSourcei(uint32_t source, int32_t param, int32_t value) {
    Touched();
    alSourcei(source, param, value);
}
void qalSourcef(uint32_t source, int32_t param, float value) {
    Touched();
    alSourcef(source, param, value);
}
void qalSource3f(uint32_t source, int32_t param, float x, float y, float z) {
    Touched();
    alSource3f(source, param, x, y, z);
}
void qalGetSourcei(uint32_t source, int32_t param, int32_t* value) {
    Touched();
    alGetSourcei(source, param, value);
}
void qalGetSourcef(uint32_t source, int32_t param, float* value) {
    Touched();
    alGetSourcef(source, param, value);
}
void qalSourcePlay(uint32_t source) {
    Touched();
    alSourcePlay(source);
}
void qalSourceStop(uint32_t source) {
    Touched();
    alSourceStop(source);
}
void qalSourcePause(uint32_t source) {
    Touched();
    alSourcePause(source);
}
void qalSourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* buffers) {
    Touched();
    alSourceQueueBuffers(source, n, buffers);
}
void qalSourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* buffers) {
    Touched();
    alSourceUnqueueBuffers(source, n, buffers);
}

void qalGenBuffers(int32_t n, uint32_t* names) {
    Touched();
    alGenBuffers(n, names);
}
void qalDeleteBuffers(int32_t n, const uint32_t* names) {
    Touched();
    alDeleteBuffers(n, names);
}
bool qalIsBuffer(uint32_t buffer) {
    Touched();
    return alIsBuffer(buffer) == AL_TRUE;
}
void qalBufferData(uint32_t buffer, int32_t format, const void* data, int32_t size, int32_t frequency) {
    Touched();
    alBufferData(buffer, format, data, size, frequency);
}
void qalGetBufferi(uint32_t buffer, int32_t param, int32_t* value) {
    Touched();
    alGetBufferi(buffer, param, value);
}

void qalListenerf(int32_t param, float value) {
    Touched();
    alListenerf(param, value);
}
void qalListener3f(int32_t param, float x, float y, float z) {
    Touched();
    alListener3f(param, x, y, z);
}
void qalListenerfv(int32_t param, const float* values) {
    Touched();
    alListenerfv(param, values);
}
void qalGetListenerf(int32_t param, float* value) {
    Touched();
    alGetListenerf(param, value);
}

const char* qalcGetString(int32_t param) {
    const ALCchar* s = alcGetString(nullptr, param);
    return s != nullptr ? s : "\0";
}
uintptr_t qalcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format, int32_t bufferFrames) {
    return reinterpret_cast<uintptr_t>(alcCaptureOpenDevice(name, frequency, format, bufferFrames));
}
bool qalcCaptureCloseDevice(uintptr_t device) {
    return device != 0 && alcCaptureCloseDevice(reinterpret_cast<ALCdevice*>(device)) == ALC_TRUE;
}
void qalcCaptureStart(uintptr_t device) {
    if (device != 0) alcCaptureStart(reinterpret_cast<ALCdevice*>(device));
}
void qalcCaptureStop(uintptr_t device) {
    if (device != 0) alcCaptureStop(reinterpret_cast<ALCdevice*>(device));
}
uintptr_t qalcGetContextsDevice() {
    ALCcontext* context = alcGetCurrentContext();
    return context != nullptr ? reinterpret_cast<uintptr_t>(alcGetContextsDevice(context)) : 0;
}
void qalcGetIntegerv(uintptr_t device, int32_t param, int32_t size, int32_t* values) {
    if (device != 0) alcGetIntegerv(reinterpret_cast<ALCdevice*>(device), param, size, values);
}
void qalcCaptureSamples(uintptr_t device, void* out, int32_t frames) {
    if (device != 0) alcCaptureSamples(reinterpret_cast<ALCdevice*>(device), out, frames);
}
