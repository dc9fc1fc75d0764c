/*
 * Lets the buffer and vertex format code reach the graphics batcher through plain function
 * pointers. Small adapters turn integer ids, 64-bit texture values and untyped buffer pointers
 * into the typed objects the graphics calls take. The install function registers them, and the
 * other modules then call back through them.
 */
#include "Top/Quillon_VertexBuffers.h"

#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"

namespace {

bool FormatInfo(uint32_t formatId, GR_VertexFormatInfo* out) {
    // When no format is found, out is left untouched.
    const VertexFormat* f = VertexFormat_Find(static_cast<int32_t>(formatId));
    if (f == nullptr) return false;
    out->stride = static_cast<uint32_t>(f->stride);
    out->declaration = f->declaration;
    return true;
}

bool VertexSource(int32_t index, BufferVertexSource* out) {
    const VertexBuffer* b = VertexBuffer_Get(index);
    if (b == nullptr) return false;
    out->data = b->data;
    out->vertexCount = b->DrawableVertices();
    out->frozen = b->frozen != 0;
    // A buffer can still point to a format marked deleted; that counts as having no format, so the
    // stride is 0.
    out->stride = b->dataFormat != nullptr && !b->dataFormat->deleted ? b->dataFormat->stride : 0;
    return true;
}

// A script texture value: a texture id, -1 or a registered page entry
// handle; anything else draws untextured.
DeviceTexture* Texture(int64_t value) {
    const int32_t id = GR_Texture_Resolve(value);
    return id >= 0 ? GR_Texture_GetDeviceTexture(id) : nullptr;
}

void* AllocVerts(int32_t kind, int64_t texture, int32_t formatId, int32_t count) {
    return GR_AllocVerts(kind, Texture(texture), static_cast<uint32_t>(formatId), count);
}

void* CreateStatic(int32_t formatId, int32_t count, const void* bytes, uint64_t size) {
    VertexBatchBuffer* b = GR_CreateStaticVertexBuffer(static_cast<uint32_t>(formatId), count);
    // A failed creation skips the upload, and the caller receives the null.
    if (b != nullptr) b->Update(bytes, size);
    return b;
}

void DrawStatic(void* buffer, int32_t kind, int32_t count, int64_t texture) {
    GR_DrawVertexBuffer(kind, count, Texture(texture), static_cast<VertexBatchBuffer*>(buffer));
}

void ReleaseStatic(void* buffer) { GR_DeleteStaticVertexBuffer(static_cast<VertexBatchBuffer*>(buffer)); }

// Filled by position, so this order must match the members of VertexBufferDevice.
const VertexBufferDevice kDevice{AllocVerts, CreateStatic, DrawStatic, ReleaseStatic, Colour_ToVertexColour};

}  // namespace

void Quillon_InstallVertexBuffers() {
    GR_Batch_SetVertexFormatLookup(FormatInfo);
    Buffer_SetVertexBufferLookup(VertexSource);
    VertexBuffer_SetDevice(&kDevice);
    VertexFormat_SetBatchFlush(GraphicsFlush);
}
