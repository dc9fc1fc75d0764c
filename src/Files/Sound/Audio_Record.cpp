// Recording from the library's capture devices: the device list, recorders
// (one open capture device each) and the capture pass of the audio tick,
// which hands what a recorder captured to the game in a new data buffer with
// the asynchronous event 73.
//
// Recorders are not stopped by the audio shutdown: a capture device is
// independent of the output context, and a recorder lives from its start to
// its stop. The lists free their records at process exit.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Platform/Audio/Audio.h"

namespace {

constexpr int32_t kAsyncAudioRecording = 73;
// Samples the device keeps between two collections: two seconds.
constexpr int32_t kCaptureFrames = 2 * kRecordSampleRate;

struct CAudioRecorder {
    int32_t sampleRate = 0;
    int32_t format = 0;
    std::string deviceName;
    bool recording = false;
    uintptr_t device = 0;
};

std::vector<std::string> g_devices;
std::vector<std::unique_ptr<CAudioRecorder>> g_recorders;

CAudioRecorder* FindRecorderForDevice(int32_t deviceIndex) {
    const std::string& name = g_devices[size_t(deviceIndex)];
    for (auto& r : g_recorders)
        if (r && r->deviceName == name) return r.get();
    return nullptr;
}

int32_t RecorderIndex(const CAudioRecorder* recorder) {
    for (size_t i = 0; i < g_recorders.size(); ++i)
        if (g_recorders[i].get() == recorder) return static_cast<int32_t>(i);
    return -1;
}

// Where a new recorder goes: the first empty slot, else a new one.
size_t FreeRecorderSlot() {
    for (size_t i = 0; i < g_recorders.size(); ++i)
        if (!g_recorders[i]) return i;
    g_recorders.emplace_back();
    return g_recorders.size() - 1;
}

// One recorder's collection: nothing until more than a tenth of a second
// waits (compared in whole samples, so exactly 0.1 s waits for the next tick).
void Collect(int32_t index, CAudioRecorder* r) {
    int32_t waiting = 0;
    qalcGetIntegerv(r->device, QALC_CAPTURE_SAMPLES, 1, &waiting);
    if (waiting <= 0 || int64_t{waiting} * 10 <= int64_t{r->sampleRate}) return;
    const int32_t bytes = waiting * 2;
    // Alignment 1: the samples are packed, as byte alignment lays them.
    const int32_t bufferIndex = Audio_CreateDataBuffer(bytes, buffer_fast, 1);
    IBuffer* buffer = Audio_FindDataBuffer(bufferIndex);
    if (buffer == nullptr || buffer->size < bytes) return;  // the samples wait in the device
    qalcCaptureSamples(r->device, buffer->GetData(), waiting);
    buffer->usedSize = bytes;
    const int32_t map = DsMap_CreateFromEntries(
        3, "buffer_id", static_cast<double>(bufferIndex), static_cast<const char*>(nullptr), "channel_index",
        static_cast<double>(index), static_cast<const char*>(nullptr), "data_len", static_cast<double>(bytes),
        static_cast<const char*>(nullptr));
    Async_PostMapBufferEvent(map, bufferIndex, kAsyncAudioRecording);
}

}  // namespace

int32_t Audio_EnumerateRecorders() {
    g_devices.clear();
    if (Audio_Inactive()) return 0;
    const char* names = qalcGetString(QALC_CAPTURE_DEVICE_SPECIFIER);
    for (const char* p = names; p != nullptr && *p != 0; p += std::strlen(p) + 1) g_devices.emplace_back(p);
    return static_cast<int32_t>(g_devices.size());
}

int32_t Audio_GetRecorderInfo(int32_t deviceIndex) {
    if (Audio_Inactive()) return -1;
    const int32_t count = static_cast<int32_t>(g_devices.size());
    if (deviceIndex < 0 || deviceIndex > count) {
        Audio_DebugPrintf("audio_get_recorder_info: device %d not available\n", deviceIndex);
        return -1;
    }
    if (deviceIndex == count || g_devices[size_t(deviceIndex)].empty()) {
        Audio_DebugPrintf("audio_get_recorder_info: device %d no longer attached\n", deviceIndex);
        return -1;
    }
    return DsMap_CreateFromEntries(5, "name", 0.0, g_devices[size_t(deviceIndex)].c_str(), "index",
                                   static_cast<double>(deviceIndex), static_cast<const char*>(nullptr), "data_format",
                                   static_cast<double>(buffer_s16), static_cast<const char*>(nullptr), "sample_rate",
                                   static_cast<double>(kRecordSampleRate), static_cast<const char*>(nullptr),
                                   "channels", 0.0, static_cast<const char*>(nullptr));
}

int32_t Audio_StartRecording(int32_t deviceIndex) {
    if (Audio_Inactive()) return -1;
    const int32_t count = static_cast<int32_t>(g_devices.size());
    if (deviceIndex < 0 || deviceIndex > count) {
        Audio_DebugPrintf("audio_start_recording: device %d out of range\n", deviceIndex);
        return -1;
    }
    if (deviceIndex == count || g_devices[size_t(deviceIndex)].empty()) {
        Audio_DebugPrintf("audio_start_recording: device %d not available\n", deviceIndex);
        return -1;
    }
    CAudioRecorder* r = FindRecorderForDevice(deviceIndex);
    if (r != nullptr && r->recording) {
        Audio_DebugPrintf("audio_start_recording: device %d already recording\n", deviceIndex);
        return -1;
    }
    if (r == nullptr) {
        const std::string& name = g_devices[size_t(deviceIndex)];
        const size_t slot = FreeRecorderSlot();
        g_recorders[slot] = std::make_unique<CAudioRecorder>();
        r = g_recorders[slot].get();
        r->device = qalcCaptureOpenDevice(name.c_str(), kRecordSampleRate, QAL_FORMAT_MONO16, kCaptureFrames);
        Audio_CheckALError("alcCaptureOpenDevice");
        if (r->device == 0) {
            g_recorders[slot].reset();
            Audio_DebugPrintf("audio_start_recording : Unable to open recording device '%s'\n", name.c_str());
            return -1;
        }
        r->sampleRate = kRecordSampleRate;
        r->format = QAL_FORMAT_MONO16;
        r->deviceName = name;
    }
    qalcCaptureStart(r->device);
    Audio_CheckALError("alcCaptureStart");
    r->recording = true;
    const int32_t index = RecorderIndex(r);
    if (index < 0) Audio_DebugPrintf("audio_start_recording: error finding recording device\n");
    return index;
}

int32_t Audio_StopRecording(int32_t recorderIndex) {
    CAudioRecorder* r = recorderIndex >= 0 && recorderIndex < static_cast<int32_t>(g_recorders.size())
                            ? g_recorders[size_t(recorderIndex)].get()
                            : nullptr;
    if (r == nullptr || !r->recording) {
        Audio_DebugPrintf("audio_stop_recording : recorder %d is not currently recording\n", recorderIndex);
        return -1;
    }
    qalcCaptureStop(r->device);
    qalcCaptureCloseDevice(r->device);
    g_recorders[size_t(recorderIndex)].reset();
    return 0;
}

void Audio_TickRecorders() {
    for (size_t i = 0; i < g_recorders.size(); ++i) {
        CAudioRecorder* r = g_recorders[i].get();
        if (r != nullptr && r->recording) Collect(static_cast<int32_t>(i), r);
    }
}
