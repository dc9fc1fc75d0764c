// The graphics recorder: what a 3D model's replay through the legacy builder
// produced, kept as three vertex lists (triangles, lines, points) and drawn
// from static device buffers made once from them.
//
// Finished primitives arrive in the builder's kinds (points, line lists and
// strips, triangle lists, strips and fans) and are stored unrolled as lists,
// so that a whole model draws in at most three device draws. Vertices are the
// 36-byte layout of FVF 0x152 (RecordedVertex). Current-colour vertices carry
// the colour marker; a draw under another draw colour recolours them.
//
// The recorder sits below the batcher, the matrices and the device textures:
// what a draw needs of those comes in as a GraphicsRecorderFrame.
//
// Ownership: a recorder owns its vertex blocks and device buffers; its model
// owns the recorder. Thread: main thread only.
#pragma once

#include <cstdint>

struct DeviceTexture;

// Position, normal, diffuse colour (0xAARRGGBB) and one texture coordinate:
// the bytes of FVF 0x152, the same as the 3D builder's vertices.
struct RecordedVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(RecordedVertex) == 36);
constexpr uint32_t kRecorderStride = 36, kRecorderFvf = 0x152;
// The most vertices one list holds (its bytes stay below 2^31).
constexpr int64_t kRecorderMaxVertices = 0x7FFFFFFF / 36;

// What a recorder draw asks of the layers above the device.
struct GraphicsRecorderFrame {
    // Draws the open batch, sets the world matrix W to T x W (T the
    // translation by x, y, z), turns texture repeat on, binds texture (null:
    // none) on the base stage and applies the render states; keeps W and the
    // repeat setting for leave.
    void (*enter)(float x, float y, float z, DeviceTexture* texture) = nullptr;
    // Marks the batcher's stream source and vertex format as no longer
    // current, and puts the repeat setting and W back.
    void (*leave)() = nullptr;
};

// One vertex list. buffer: the device vertex buffer made from the vertices at
// the first draw (0 none); count and capacity in vertices.
struct RecorderList {
    RecordedVertex* vertices = nullptr;
    uint32_t buffer = 0;
    int32_t count = 0;
    int32_t capacity = 0;
};

class GraphicsRecorder {
  public:
    GraphicsRecorder() = default;
    ~GraphicsRecorder() { Free(); }
    GraphicsRecorder(const GraphicsRecorder&) = delete;
    GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

    // A finished primitive of n vertices (the RecordedVertex layout, n
    // records of 36 bytes): a line list appended to the lines, a line strip
    // as its 2(n - 1) segment ends, a triangle list to the triangles, a
    // strip as (k, k+1, k+2) for even k and (k+2, k+1, k) for odd k, a fan as
    // (0, k+1, k+2); a point list and any other kind to the points. A strip
    // or fan of fewer than 3 vertices, a line strip of fewer than 2, and a
    // primitive the list has no room for append nothing.
    void AddPrimitive(int32_t kind, int32_t n, const void* vertices);
    // n > 0: room for n more vertices (capacity n when 0, then doubled until
    // it holds count + n, in 64 bits); count += n and the result is where the
    // caller writes them. Null, nothing changed, when the list would pass
    // kRecorderMaxVertices or no memory is had. n = -1: the block is cut to
    // exactly count vertices (the list's vertices, or null when empty).
    RecordedVertex* Reserve(RecorderList* list, int64_t n);
    // Nothing when the marker is odd. Otherwise every vertex whose colour
    // equals the marker takes colour with its lowest bit cleared, the device
    // buffers go, and that is the new marker.
    void Recolour(uint32_t colour);
    void ReleaseBuffers();
    // Through frame: triangles, then lines, then points, each list with
    // vertices compacted and given its static buffer when it has none, then
    // drawn from stream 0 (stride 36, FVF 0x152). Returns the device draws.
    int32_t Draw(float x, float y, float z, const GraphicsRecorderFrame& frame);
    // Releases the three device buffers and frees the three blocks.
    void Free();

    GraphicsRecorder* next = nullptr;
    GraphicsRecorder* previous = nullptr;
    // The packed draw colour (lowest bit cleared) the current-colour vertices
    // carry; 1 when none took the current colour.
    uint32_t colourMarker = 1;
    // The texture value the model was drawn with: an id, a page-entry
    // handle or -1.
    int64_t textureKey = -1;
    DeviceTexture* deviceTexture = nullptr;
    RecorderList triangles, lines, points;
};

// A static (write-only) device vertex buffer of n x 36 bytes holding the n
// vertices: made, locked whole, filled and unlocked. 0 when n <= 0 or the
// device makes or maps none (nothing is left behind).
uint32_t GR_CreateStaticVertexBuffer(const RecordedVertex* vertices, int32_t n);
