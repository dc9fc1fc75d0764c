// The instance save record: CInstance::Serialise and CInstance::Deserialise,
// the elements of one instance in a saved game. It lives beside the saved
// game rather than beside the instance because it speaks the buffer's typed
// elements, and the buffer module sits above the instance module.
#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_ValueStream.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Run/Run_SaveStream.h"

namespace {
// An integer element read back: truncated toward zero, held in range.
int32_t Truncate(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
}

void CInstance::Serialise(IBuffer* buffer) {
    UpdateBoundingBox();
    SaveStream s(buffer);
    s.S32(id);
    s.Bool(deactivated);
    s.S32(objectIndex);
    s.S32(spriteIndex);
    s.F32(imageIndex);
    s.F32(imageSpeed);
    s.F32(imageXScale);
    s.F32(imageYScale);
    s.F32(imageAngle);
    s.F32(imageAlpha);
    s.U32(imageBlend);
    s.S32(maskIndex);
    s.F32(depth);
    s.Bool(preciseMask);
    s.F32(x);
    s.F32(y);
    s.F32(xstart);
    s.F32(ystart);
    s.F32(xprevious);
    s.F32(yprevious);
    s.F32(direction);
    s.F32(speed);
    s.F32(friction);
    s.F32(gravityDirection);
    s.F32(gravity);
    s.F32(hspeed);
    s.F32(vspeed);
    s.S32(bboxLeft);
    s.S32(bboxRight);
    s.S32(bboxTop);
    s.S32(bboxBottom);
    s.Bool(visible);
    s.Bool(solid);
    s.Bool(persistent);
    for (int32_t a : alarm) s.S32(a);
    s.Bool(marked);
    s.S32(pathIndex);
    s.F32(pathPosition);
    s.F32(pathPositionPrevious);
    s.F32(pathSpeed);
    s.F32(pathScale);
    s.F32(pathOrientation);
    s.S32(pathEndAction);
    s.F32(pathOriginX);
    s.F32(pathOriginY);
    s.S32(timelineIndex);
    s.F32(timelinePrevious);
    s.F32(timelinePosition);
    s.F32(timelineSpeed);
    s.Bool(timelineRunning);
    s.Bool(timelineLoop);
    s.Bool(outsideRoom);
    BufferValueStream values(buffer);
    if (variables != nullptr) variables->Serialise(&values);
    if (slots != nullptr) {
        s.S32(g_InstanceVariableCount);
        for (int32_t i = 0; i < g_InstanceVariableCount; ++i) {
            if (i < slotCount) {
                slots[i].Serialise(&values);
            } else {
                RValue().Serialise(&values);
            }
        }
    }
}

bool CInstance::Deserialise(IBuffer* buffer, bool addToObjectList) {
    SaveStream s(buffer);
    id = s.S32();
    deactivated = s.Bool();
    // Binding the object copies its mask, depth, flags and sprite; the
    // elements below overwrite them with the saved values.
    const int32_t savedObject = s.S32();
    if (s.Failed()) return false;
    SetObjectIndex(savedObject, addToObjectList && !deactivated);
    spriteIndex = s.S32();
    imageIndex = s.F32();
    imageSpeed = s.F32();
    imageXScale = s.F32();
    imageYScale = s.F32();
    imageAngle = s.F32();
    imageAlpha = s.F32();
    {
        const double blend = s.Read(buffer_u32);
        imageBlend = std::isfinite(blend) ? static_cast<uint32_t>(static_cast<int64_t>(blend)) : 0u;
    }
    maskIndex = Truncate(s.Read(buffer_s32));
    depth = s.F32();
    preciseMask = s.Bool();
    x = s.F32();
    y = s.F32();
    xstart = s.F32();
    ystart = s.F32();
    xprevious = s.F32();
    yprevious = s.F32();
    direction = s.F32();
    speed = s.F32();
    friction = s.F32();
    gravityDirection = s.F32();
    gravity = s.F32();
    hspeed = s.F32();
    vspeed = s.F32();
    bboxLeft = s.S32();
    bboxRight = s.S32();
    bboxTop = s.S32();
    bboxBottom = s.S32();
    visible = s.Bool();
    solid = s.Bool();
    persistent = s.Bool();
    for (int32_t& a : alarm) a = s.S32();
    marked = s.Bool();
    pathIndex = s.S32();
    pathPosition = s.F32();
    pathPositionPrevious = s.F32();
    pathSpeed = s.F32();
    pathScale = s.F32();
    pathOrientation = s.F32();
    pathEndAction = s.S32();
    pathOriginX = s.F32();
    pathOriginY = s.F32();
    timelineIndex = s.S32();
    timelinePrevious = s.F32();
    timelinePosition = s.F32();
    timelineSpeed = s.F32();
    timelineRunning = s.Bool();
    timelineLoop = s.Bool();
    outsideRoom = s.Bool();
    if (s.Failed()) return false;
    // The saved box stands until something moves the instance.
    bboxDirty = false;
    sortDepth = depth;
    BufferValueStream values(buffer);
    if (variables != nullptr && !variables->Deserialise(&values)) return false;
    if (slots == nullptr) return true;
    const int32_t n = s.S32();
    // Every saved value takes at least its four-byte kind word.
    if (s.Failed() || n < 0 || n > s.Remaining() / 4) return false;
    if (n != g_InstanceVariableCount) {
        g_pDebugConsole->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    }
    for (int32_t i = 0; i < n; ++i) {
        RValue v;
        if (!v.Deserialise(&values)) return false;
        if (i < slotCount) {
            slots[i] = std::move(v);
        } else {
            v.Free();
        }
    }
    return true;
}
