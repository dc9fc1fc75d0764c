/*
 * Keeps a timeline as two parallel arrays, steps and entries, where one index names one moment and
 * the steps stay ascending. Loading and scripted additions both go through Insert, which holds
 * that order for the searches. Event entries are made, bound and freed through the process-wide
 * hooks in g_code, so the hooks that free an event must match those that loaded it.
 */
#include "Files/timeline/TimeLine_Class.h"

#include <cstring>

#include "Files/Base/Runner_Block.h"

namespace {

bool LoadWithoutCode(const uint8_t*, uint32_t, uint32_t, MomentEntry* out) {
    *out = 0;
    return true;
}
void DropNothing(MomentEntry) {}
bool CompileNothing(MomentEntry, int32_t, int32_t, int32_t* codeIndex) {
    *codeIndex = -1;
    return true;
}

TimeLineMomentCode g_code{LoadWithoutCode, DropNothing, CompileNothing};

void DropEntry(MomentEntry e) {
    // A script entry is an odd number, not a pointer, so it must never reach the drop hook.
    if (e != 0 && !MomentIsScript(e)) g_code.drop(e);
}

}  // namespace

void TimeLine_SetMomentCode(const TimeLineMomentCode& code) {
    // Null members fall back to the defaults, so callers can invoke a hook without testing it.
    g_code.load = code.load ? code.load : LoadWithoutCode;
    g_code.drop = code.drop ? code.drop : DropNothing;
    g_code.compile = code.compile ? code.compile : CompileNothing;
}

const TimeLineMomentCode& TimeLine_MomentCode() { return g_code; }

CTimeLine::~CTimeLine() { Clear(); }

void CTimeLine::Clear() {
    for (int32_t i = 0; i < m_entries.length; ++i) DropEntry(m_entries.data[i]);
    m_entries.setLength(0);
    m_steps.setLength(0);
}

bool CTimeLine::Load(const uint8_t* base, uint32_t size, uint32_t entry) {
    Clear();
    AssetBlock b{base, size};
    uint32_t count;
    // The 64-bit product stops a huge count from wrapping: 0x20000000 * 8 would be 0 in 32 bits
    // and pass the check.
    if (!b.U32(entry + 4, &count) || !b.Has(entry + 8, uint64_t{count} * 8)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t step = 0;
        uint32_t actions = 0;
        b.S32(entry + 8 + 8 * i, &step);
        b.U32(entry + 12 + 8 * i, &actions);
        MomentEntry e = 0;
        if (!g_code.load(base, size, actions, &e)) return false;
        Insert(step, e);
    }
    return true;
}

MomentEntry CTimeLine::GetMomentEntry(int32_t index) const {
    return (index >= 0 && index < m_entries.length) ? m_entries.data[index] : 0;
}

int32_t CTimeLine::GetMomentTime(int32_t index) const {
    return (index >= 0 && index < m_steps.length) ? m_steps.data[index] : 0;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (int32_t i = 0; i < m_steps.length; ++i) {
        if (m_steps.data[i] == step) return i;
    }
    return -1;
}

int32_t CTimeLine::FirstMomentFrom(double x) const {
    for (int32_t i = 0; i < m_steps.length; ++i) {
        // With steps 10 and 20, x = 10.5 gives index 1 here and index 0 from LastMomentUpTo.
        if (m_steps.data[i] >= x) return i;
    }
    return m_steps.length;
}

int32_t CTimeLine::LastMomentUpTo(double x) const {
    for (int32_t i = m_steps.length - 1; i >= 0; --i) {
        if (m_steps.data[i] <= x) return i;
    }
    return -1;
}

void CTimeLine::Insert(int32_t step, MomentEntry entry) {
    // Scanning from the end puts equal steps in arrival order: adding 20 to 10, 20, 30 stops at
    // index 1 and inserts at 2.
    int32_t at = m_steps.length - 1;
    while (at >= 0 && m_steps.data[at] > step) --at;
    ++at;
    int32_t n = m_steps.length;
    m_steps.setLength(n + 1);
    m_entries.setLength(n + 1);
    std::memmove(m_steps.data + at + 1, m_steps.data + at, size_t(n - at) * sizeof(int32_t));
    std::memmove(m_entries.data + at + 1, m_entries.data + at, size_t(n - at) * sizeof(MomentEntry));
    m_steps.data[at] = step;
    m_entries.data[at] = entry;
}

void CTimeLine::RemoveAt(int32_t index) {
    DropEntry(m_entries.data[index]);
    int32_t n = m_steps.length;
    // Requires a valid index; ClearMoment passes only one that FindMoment returned.
    std::memmove(m_steps.data + index, m_steps.data + index + 1, size_t(n - index - 1) * sizeof(int32_t));
    std::memmove(m_entries.data + index, m_entries.data + index + 1, size_t(n - index - 1) * sizeof(MomentEntry));
    m_steps.setLength(n - 1);
    m_entries.setLength(n - 1);
}

void CTimeLine::AddMomentScript(int32_t step, int32_t script) {
    if (script < 0 || FindMoment(step) >= 0) return;
    // Script 5 is stored as 11; MomentScript shifts it back to 5.
    Insert(step, (static_cast<MomentEntry>(script) << 1) | 1);
}

void CTimeLine::ClearMoment(int32_t step) {
    int32_t i = FindMoment(step);
    if (i >= 0) RemoveAt(i);
}
