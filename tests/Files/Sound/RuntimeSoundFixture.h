// Shared by the tests of audio groups, buffer sounds, play queues, streams and
// recording: a data-buffer table standing in for the engine's (installed
// through the audio system's buffer seam and the request list's buffer
// table), the asynchronous events the audio tick posts read back from the
// request list, and a boot that also reads the block's AGRP chunk.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AudioGroupChunk.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Object/Object_Async.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Map.h"
#include "SoundFixture.h"

namespace soundtest {

// Data buffers by index, deleted only while no sound uses them (the rule the
// buffer layer keeps for buffer_delete).
struct DataBuffers {
    static std::vector<std::unique_ptr<IBuffer>>& Table() {
        static std::vector<std::unique_ptr<IBuffer>> table;
        return table;
    }
    static IBuffer* Find(int32_t index) {
        auto& t = Table();
        return index >= 0 && index < static_cast<int32_t>(t.size()) ? t[size_t(index)].get() : nullptr;
    }
    static int32_t Create(int32_t size, int32_t type, int32_t alignment) {
        auto& t = Table();
        t.push_back(std::make_unique<IBuffer>(size, type, alignment < 1 ? 1 : alignment));
        return static_cast<int32_t>(t.size() - 1);
    }
    // A buffer holding bytes (used size = their count).
    static int32_t Holding(const std::vector<uint8_t>& bytes) {
        const int32_t index = Create(static_cast<int32_t>(bytes.size()), buffer_grow, 1);
        IBuffer* b = Find(index);
        std::memcpy(b->GetData(), bytes.data(), bytes.size());
        b->usedSize = static_cast<int32_t>(bytes.size());
        return index;
    }
    // False (and the buffer kept) while it is in use.
    static bool Delete(int32_t index) {
        IBuffer* b = Find(index);
        if (b == nullptr || b->inUseCount != 0) return false;
        Table()[size_t(index)].reset();
        return true;
    }
    static void Install() {
        Table().clear();
        Audio_SetBufferAccess({Find, Create});
        AsyncBufferTable async;
        async.identity = [](int32_t index) { return AsyncIdentity{Find(index), 0}; };
        async.destroy = [](int32_t index) { Table()[size_t(index)].reset(); };
        Async_SetBufferTable(async);
    }
    static void Remove() {
        Audio_SetBufferAccess({});
        Async_SetBufferTable({});
        Table().clear();
    }
};

// One posted asynchronous event as the game would see it.
struct PostedEvent {
    int32_t subtype = 0;
    int32_t bufferIndex = -1;
    std::map<std::string, double> reals;
    std::map<std::string, std::string> texts;
    double Real(const std::string& key) const {
        auto it = reals.find(key);
        return it == reals.end() ? -12345.0 : it->second;
    }
};

// The events posted since the last call, in posting order; then delivered
// (and their maps and buffers destroyed) by the asynchronous pass.
// inspect, when given, sees each event while its map and buffer still exist.
inline std::vector<PostedEvent> TakeEvents(const std::function<void(const PostedEvent&)>& inspect = nullptr) {
    static int32_t next = 0;
    if (next > g_HttpRequestId) next = 0;  // the list restarted its ids
    std::vector<PostedEvent> out;
    for (; next < g_HttpRequestId; ++next) {
        HTTP_REQ_CONTEXT* r = AsyncRequests_Find(next);
        if (r == nullptr || r->onComplete != PostedMapEvent_Complete) continue;
        const auto* record = static_cast<const PostedMapEvent*>(r->userData);
        PostedEvent e;
        e.subtype = record->subtype;
        e.bufferIndex = record->bufferIndex;
        if (CDS_Map* m = DsMap_Get(record->mapIndex)) {
            for (const char* key : {"type", "group_id", "queue_id", "buffer_id", "queue_shutdown", "channel_index",
                                    "data_len", "name", "index"}) {
                RValue k{};
                ZZSetString(&k, key);
                if (CDS_MapEntry* entry = m->FindEntry(&k)) {
                    if (entry->value.Kind() == KIND_STRING) {
                        e.texts[key] = entry->value.GetString();
                    } else {
                        e.reals[key] = entry->value.val;
                    }
                }
                k.Free();
            }
        }
        if (inspect) inspect(e);
        out.push_back(std::move(e));
    }
    HandleAsync();
    return out;
}

inline std::vector<std::string> g_ScriptErrors;

// The audio test base with a data-buffer table, the script-error sink and
// the AGRP chunk read before AUDO, as the chunk dispatcher reads them.
class RuntimeSoundTest : public AudioTest {
  protected:
    void SetUp() override {
        AudioTest::SetUp();
        DataBuffers::Install();
        g_ScriptErrors.clear();
        Error_SetReportSink([](const char* text, bool) { g_ScriptErrors.emplace_back(text); });
        TakeEvents();
    }
    void TearDown() override {
        AudioTest::TearDown();
        TakeEvents();
        Error_SetReportSink(nullptr);
        DataBuffers::Remove();
    }
    bool BootWithGroups(const assetwriter::AssetWriter& w) {
        block_ = w.Build();
        view_ = AssetBlock{block_.data(), static_cast<uint32_t>(block_.size())};
        if (!Audio_Startup()) return false;
        const AssetChunk sond = FindChunk(view_, "SOND"), agrp = FindChunk(view_, "AGRP"),
                         audo = FindChunk(view_, "AUDO");
        if (sond.length != 0 && !SOND_Load(sond)) return false;
        if (agrp.length != 0 && !AGRP_Load(agrp)) return false;
        if (audo.length != 0 && !AUDO_Load(audo)) return false;
        Audio_Prepare();
        return true;
    }
    // Moves the engine clock by one frame at fps frames a second, then runs
    // the audio tick.
    static void Frame(int fps = 60) {
        g_ClockUs += 1000000u / uint64_t(fps);
        Tick();
    }
    static bool Logged(const std::string& text) { return g_AudioLog.find(text) != std::string::npos; }
};

}  // namespace soundtest
