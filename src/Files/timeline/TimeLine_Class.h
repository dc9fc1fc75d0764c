// CTimeLine: a list of moments sorted by step, each with a CEvent (owned) or
// a script reference.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

#include "Files/Platform/cARRAY.h"

// A moment entry: an event pointer (a CEvent of the object module), a script reference (2 * script index + 1,
// always odd), or 0 for a moment without code.
using MomentEntry = uintptr_t;
inline bool MomentIsScript(MomentEntry e) { return (e & 1) != 0; }
inline int32_t MomentScript(MomentEntry e) { return static_cast<int32_t>(e >> 1); }

// The code of a moment's event, which the object module's CEvent provides:
// start-up installs functions that make, bind and free CEvents. The plain
// default keeps no code: every moment loads as a moment without code (entry
// 0), so there is nothing to bind or free.
struct TimeLineMomentCode {
    // Reads the action list at offset actions into a new event, stored in
    // *out (0 for none); false when the list does not lie in the block.
    bool (*load)(const uint8_t* base, uint32_t size, uint32_t actions, MomentEntry* out);
    // Frees an event that load made.
    void (*drop)(MomentEntry event);
    // Binds the event of timeline's moment at step, with the event context
    // set to that moment; the event's code index goes to *codeIndex. False
    // when the index is outside the compiled functions.
    bool (*compile)(MomentEntry event, int32_t timeline, int32_t step, int32_t* codeIndex);
};
// Copied; a null member restores its plain default.
void TimeLine_SetMomentCode(const TimeLineMomentCode& code);
const TimeLineMomentCode& TimeLine_MomentCode();

class CTimeLine {
  public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Clears the timeline and reads the TMLN entry at entry. Moments are
    // placed in step order whatever the stored order. False when the entry or
    // an action list does not lie in the block.
    bool Load(const uint8_t* base, uint32_t size, uint32_t entry);
    void Clear();

    int32_t GetMomentCount() const { return m_steps.length; }
    // 0 for an index out of range.
    MomentEntry GetMomentEntry(int32_t index) const;
    int32_t GetMomentTime(int32_t index) const;
    // The moment with exactly that step, else -1.
    int32_t FindMoment(int32_t step) const;
    // The first moment whose step is >= x (the count when none; 0 when empty).
    int32_t FirstMomentFrom(double x) const;
    // The last moment whose step is <= x; -1 when none.
    int32_t LastMomentUpTo(double x) const;
    // A new moment running script at step; a step that already has a moment
    // is left unchanged.
    void AddMomentScript(int32_t step, int32_t script);
    // Removes the moment with exactly that step, if any.
    void ClearMoment(int32_t step);

  private:
    // Inserts (step, entry) after the last moment whose step is <= step.
    void Insert(int32_t step, MomentEntry entry);
    void RemoveAt(int32_t index);

    cARRAY_STRUCTURE<MomentEntry> m_entries;
    cARRAY_STRUCTURE<int32_t> m_steps;
};
