/*
 * Owns the table of timelines and a parallel table of their names, both addressed by timeline
 * index. Loading fills them from a chunk, and preparation then walks the loaded moments and binds
 * their events to code. Deleted timelines leave a null slot, so lookups have to allow for gaps.
 */
#include "Files/timeline/TimeLine_Main.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Platform/MemoryManager.h"

namespace {

// A name points into the block, or is an owned copy (timeline_add).
struct TimeLineName {
    const char* text = nullptr;
    bool owned = false;
};

// Both vectors change length together; a null pointer marks an empty slot.
std::vector<CTimeLine*> g_TimeLines;
std::vector<TimeLineName> g_TimeLineNames;

void FreeName(TimeLineName& n) {
    // Only names made by TimeLine_Add are released; loaded ones belong to the block, which must
    // outlive the table.
    if (n.owned) MEM_FREE(const_cast<char*>(n.text));
    n = TimeLineName{};
}

}  // namespace

void TimeLine_Free() {
    for (CTimeLine* t : g_TimeLines) delete t;
    for (TimeLineName& n : g_TimeLineNames) FreeName(n);
    g_TimeLines.clear();
    g_TimeLineNames.clear();
}

void TimeLine_Init() { TimeLine_Free(); }

bool TimeLine_Load(const AssetChunk& chunk) {
    TimeLine_Free();
    uint32_t count;
    if (!chunk.OffsetList(&count)) return false;
    g_TimeLines.assign(count, nullptr);
    g_TimeLineNames.assign(count, TimeLineName{});
    const AssetBlock& b = *chunk.block;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t entry = 0, nameAt = 0;
        // Offsets follow the 4-byte count, so the one for timeline 2 is at byte 12.
        chunk.U32(4 + 4 * i, &entry);
        if (entry == 0) continue;
        const char* name = nullptr;
        // A name offset of 0 is accepted and leaves the name null, which TimeLine_GetName reports
        // as undefined.
        if (!b.U32(entry, &nameAt) || (nameAt != 0 && (name = b.String(nameAt)) == nullptr)) return false;
        auto* t = new CTimeLine();
        // Stored before its moments are read, so that if Load fails the next TimeLine_Free still
        // deletes it.
        g_TimeLines[i] = t;
        g_TimeLineNames[i].text = name;
        if (!t->Load(b.base, b.size, entry)) return false;
    }
    return true;
}

bool TimeLine_Prepare() {
    for (size_t i = 0; i < g_TimeLines.size(); ++i) {
        CTimeLine* t = g_TimeLines[i];
        if (t == nullptr) continue;
        for (int32_t m = 0; m < t->GetMomentCount(); ++m) {
            MomentEntry e = t->GetMomentEntry(m);
            // Only event entries need binding; script references and empty moments have no event
            // to compile.
            if (e == 0 || MomentIsScript(e)) continue;
            int32_t codeIndex = -1;
            if (!TimeLine_MomentCode().compile(e, static_cast<int32_t>(i), t->GetMomentTime(m), &codeIndex)) {
                Runner_ReportFatal(
                    "COMPILATION ERROR in TimeLine: %s\ncode index %d is outside the %d compiled "
                    "functions",
                    TimeLine_GetName(static_cast<int32_t>(i)), codeIndex, Code_CompiledFunctionCount());
                return false;
            }
        }
    }
    return true;
}

int32_t TimeLine_Count() { return static_cast<int32_t>(g_TimeLines.size()); }

CTimeLine* TimeLine_Get(int32_t index) {
    return (index >= 0 && index < TimeLine_Count()) ? g_TimeLines[index] : nullptr;
}

bool TimeLine_Exists(int32_t index) { return TimeLine_Get(index) != nullptr; }

const char* TimeLine_GetName(int32_t index) {
    if (TimeLine_Get(index) == nullptr || g_TimeLineNames[index].text == nullptr) return "<undefined>";
    return g_TimeLineNames[index].text;
}

int32_t TimeLine_Find(const char* name) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < TimeLine_Count(); ++i) {
        const char* n = g_TimeLineNames[i].text;
        // Empty and unnamed slots are skipped, and the lowest index wins when names repeat.
        if (g_TimeLines[i] != nullptr && n != nullptr && std::strcmp(n, name) == 0) return i;
    }
    return -1;
}

int32_t TimeLine_Add() {
    int32_t index = TimeLine_Count();
    // The new index is the table length, deleted slots included: with three slots the name is
    // __newtimeline3.
    std::string name = "__newtimeline" + std::to_string(index);
    auto* copy = static_cast<char*>(MEM_ALLOC(name.size() + 1));
    std::memcpy(copy, name.c_str(), name.size() + 1);
    g_TimeLines.push_back(new CTimeLine());
    g_TimeLineNames.push_back(TimeLineName{copy, true});
    return index;
}

bool TimeLine_Delete(int32_t index) {
    CTimeLine* t = TimeLine_Get(index);
    if (t == nullptr) return false;
    delete t;
    // The slot stays in place so that later timelines keep their indices; TimeLine_Add appends and
    // does not refill it.
    g_TimeLines[index] = nullptr;
    FreeName(g_TimeLineNames[index]);
    return true;
}
