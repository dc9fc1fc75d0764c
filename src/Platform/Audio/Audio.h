// Platform layer interface: Audio. The calls the audio subsystem makes on the
// sound library, shaped one for one like the OpenAL, ALC and freealut calls
// they stand for (qal* = al*, qalc* = alc*, qalut* = alut*), with the same
// argument order and the library's own enum numbers, so a value logged by the
// engine reads the same as in the library's documentation.
//
// Names: sources and buffers are 32-bit names handed out by the Gen calls; 0
// is never a valid name. Errors are latched as the library does: the first
// failing call sets the error and qalGetError returns and clears it. A back
// end may answer QAL_NO_ERROR at once to a thread that has made no other call
// since its last qalGetError; an error latched by another thread's call then
// waits for a read that follows a call.
//
// Threads: every call may be made from any thread (the streaming workers queue
// buffers while the main thread plays); the back ends serialise internally.
#pragma once

#include <cstdint>

// ---- enum numbers (OpenAL 1.1 and ALC 1.1 values)
constexpr int32_t QAL_NONE = 0;
constexpr int32_t QAL_FALSE = 0;
constexpr int32_t QAL_TRUE = 1;
constexpr int32_t QAL_SOURCE_RELATIVE = 0x202;
constexpr int32_t QAL_PITCH = 0x1003;
constexpr int32_t QAL_POSITION = 0x1004;
constexpr int32_t QAL_VELOCITY = 0x1006;
constexpr int32_t QAL_LOOPING = 0x1007;
constexpr int32_t QAL_BUFFER = 0x1009;
constexpr int32_t QAL_GAIN = 0x100A;
constexpr int32_t QAL_ORIENTATION = 0x100F;
constexpr int32_t QAL_SOURCE_STATE = 0x1010;
constexpr int32_t QAL_INITIAL = 0x1011;
constexpr int32_t QAL_PLAYING = 0x1012;
constexpr int32_t QAL_PAUSED = 0x1013;
constexpr int32_t QAL_STOPPED = 0x1014;
constexpr int32_t QAL_BUFFERS_QUEUED = 0x1015;
constexpr int32_t QAL_BUFFERS_PROCESSED = 0x1016;
constexpr int32_t QAL_REFERENCE_DISTANCE = 0x1020;
constexpr int32_t QAL_ROLLOFF_FACTOR = 0x1021;
constexpr int32_t QAL_MAX_DISTANCE = 0x1023;
constexpr int32_t QAL_SEC_OFFSET = 0x1024;
constexpr int32_t QAL_SAMPLE_OFFSET = 0x1025;
constexpr int32_t QAL_FORMAT_MONO8 = 0x1100;
constexpr int32_t QAL_FORMAT_MONO16 = 0x1101;
constexpr int32_t QAL_FORMAT_STEREO8 = 0x1102;
constexpr int32_t QAL_FORMAT_STEREO16 = 0x1103;
constexpr int32_t QAL_FREQUENCY = 0x2001;
constexpr int32_t QAL_BITS = 0x2002;
constexpr int32_t QAL_CHANNELS = 0x2003;
constexpr int32_t QAL_SIZE = 0x2004;
constexpr int32_t QAL_NO_ERROR = 0;
constexpr int32_t QAL_INVALID_NAME = 0xA001;
constexpr int32_t QAL_INVALID_ENUM = 0xA002;
constexpr int32_t QAL_INVALID_VALUE = 0xA003;
constexpr int32_t QAL_INVALID_OPERATION = 0xA004;
constexpr int32_t QAL_OUT_OF_MEMORY = 0xA005;
constexpr int32_t QAL_DISTANCE_MODEL = 0xD000;
constexpr int32_t QAL_INVERSE_DISTANCE = 0xD001;
constexpr int32_t QAL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr int32_t QAL_LINEAR_DISTANCE = 0xD003;
constexpr int32_t QAL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr int32_t QAL_EXPONENT_DISTANCE = 0xD005;
constexpr int32_t QAL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr int32_t QALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr int32_t QALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER = 0x311;
constexpr int32_t QALC_CAPTURE_SAMPLES = 0x312;
constexpr int32_t QALC_DEVICE_SPECIFIER = 0x1005;
constexpr int32_t QALC_MONO_SOURCES = 0x1010;
constexpr int32_t QALUT_ERROR_NO_ERROR = 0;
constexpr int32_t QALUT_ERROR_INVALID_OPERATION = 0x203;
constexpr int32_t QALUT_ERROR_OPEN_DEVICE = 0x207;
constexpr int32_t QALUT_ERROR_UNSUPPORTED_FILE_TYPE = 0x20F;
constexpr int32_t QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE = 0x210;
constexpr int32_t QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA = 0x211;

// The number of mono sources the context asks for: the library's default of
// 256 is too few once the voice pool (128) and the legacy sounds (four each)
// are made.
constexpr int32_t kAudioMonoSources = 1024;

// ---- device and context (freealut's start and end)
// Opens the default output device and makes a context current on it, with
// kAudioMonoSources mono sources. False when no device could be opened; then
// every other call fails with QAL_INVALID_OPERATION until a later init works.
bool qalutInit();
// Destroys the context and closes the device; nothing when none is open.
void qalutExit();
// Whether a context is current (qalutInit succeeded and qalutExit not yet run).
bool qalcHasContext();
// The freealut error latched by the last failing alut call, then cleared.
int32_t qalutGetError();
// freealut's text for an alut error code; never null, static storage.
const char* qalutGetErrorString(int32_t error);
// Decodes a WAV, AU or raw sound file image into a new buffer; 0 (and an alut
// error) when the image cannot be read. The bytes are copied. An image that
// SoundImage_Check (SoundImage.h) refuses is never decoded: the error is then
// QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA.
uint32_t qalutCreateBufferFromFileImage(const void* data, int32_t length);

// ---- errors and global state
int32_t qalGetError();
void qalDistanceModel(int32_t model);
int32_t qalGetInteger(int32_t param);  // QAL_DISTANCE_MODEL

// ---- sources
void qalGenSources(int32_t n, uint32_t* names);
void qalDeleteSources(int32_t n, const uint32_t* names);
bool qalIsSource(uint32_t source);
void qalSourcei(uint32_t source, int32_t param, int32_t value);
void qalSourcef(uint32_t source, int32_t param, float value);
void qalSource3f(uint32_t source, int32_t param, float x, float y, float z);
void qalGetSourcei(uint32_t source, int32_t param, int32_t* value);
void qalGetSourcef(uint32_t source, int32_t param, float* value);
void qalSourcePlay(uint32_t source);
void qalSourceStop(uint32_t source);
void qalSourcePause(uint32_t source);
void qalSourceQueueBuffers(uint32_t source, int32_t n, const uint32_t* buffers);
void qalSourceUnqueueBuffers(uint32_t source, int32_t n, uint32_t* buffers);

// ---- buffers
void qalGenBuffers(int32_t n, uint32_t* names);
void qalDeleteBuffers(int32_t n, const uint32_t* names);
bool qalIsBuffer(uint32_t buffer);
// format is one of QAL_FORMAT_*; size in bytes; the bytes are copied.
void qalBufferData(uint32_t buffer, int32_t format, const void* data, int32_t size, int32_t frequency);
void qalGetBufferi(uint32_t buffer, int32_t param, int32_t* value);

// ---- listener
void qalListenerf(int32_t param, float value);
void qalListener3f(int32_t param, float x, float y, float z);
// QAL_ORIENTATION: six values, look-at then up.
void qalListenerfv(int32_t param, const float* values);
void qalGetListenerf(int32_t param, float* value);

// ---- capture and device names
// A list of device names in the library's form: each name ends in a zero byte
// and the list in a second one. param is QALC_DEVICE_SPECIFIER or
// QALC_CAPTURE_DEVICE_SPECIFIER; QALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER gives
// one name. Static storage, valid until the next call.
const char* qalcGetString(int32_t param);
// A capture device handle (0 when the device cannot be opened). Null name: the
// default capture device. bufferFrames: frames the device keeps.
uintptr_t qalcCaptureOpenDevice(const char* name, uint32_t frequency, int32_t format, int32_t bufferFrames);
bool qalcCaptureCloseDevice(uintptr_t device);
void qalcCaptureStart(uintptr_t device);
void qalcCaptureStop(uintptr_t device);
// The output device of the current context, 0 when none is current.
uintptr_t qalcGetContextsDevice();
// On a capture device, QALC_CAPTURE_SAMPLES: frames ready to be read. On the
// output device, QALC_MONO_SOURCES: the mono sources it gives in all.
void qalcGetIntegerv(uintptr_t device, int32_t param, int32_t size, int32_t* values);
void qalcCaptureSamples(uintptr_t device, void* out, int32_t frames);
