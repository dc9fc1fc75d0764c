// The buffer built-ins: scripts reach buffers by index through them. Numeric
// arguments are accepted only when their whole kind word is the real kind;
// indices and sizes are the reals truncated toward zero. Argument and index
// problems are non-fatal reports (the result keeps its initial value);
// the unknown buffer type and the misuse of asynchronous groups are fatal.
//
// Thread: main thread only.
#pragma once

#include <cstdint>

// Registers the 34 buffer built-ins, in their fixed order (callable ids
// depend on it).
void InitBufferFunctions();

// End of a run: the asynchronous group state and then every buffer of the
// table. Start-up runs it after the request list has been emptied.
void Buffer_Shutdown();

// What the vertex-buffer built-ins read of a vertex buffer.
struct BufferVertexSource {
    const uint8_t* data = nullptr;
    int32_t vertexCount = 0;
    bool frozen = false;
    int32_t stride = 0;  // the format's vertex size in bytes; 0: no format
};
// Fills *out for the vertex buffer at index; false when there is none.
using BufferVertexLookup = bool (*)(int32_t index, BufferVertexSource* out);
// Installed by the graphics side once vertex buffers exist; null (the
// default) means no vertex buffer exists.
void Buffer_SetVertexBufferLookup(BufferVertexLookup lookup);
