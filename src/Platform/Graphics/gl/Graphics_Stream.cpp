// Graphics layer, gl back end: the stream that dynamic vertex buffers and
// memory draws are written into.
//
// The stream is a list of large GL buffers (chunks) handed out front to back.
// A dynamic buffer's storage is a window of its size in one chunk, taken anew
// at each DISCARD lock (D3D9's discard: draws already issued keep reading the
// old window) and written in place by NOOVERWRITE locks; a memory draw copies
// its vertices to the next free bytes. No storage is made or freed while a
// game draws, so streaming costs no allocation, page faults or copies beyond
// the caller's own writes.
//
// A chunk that reservations have moved past is retired. Once no dynamic
// buffer has its window there any more, a fence follows the draws issued so
// far; the chunk is handed out again only when that fence has passed, so no
// write lands in bytes a queued draw still reads. When no retired chunk is
// free a new one is made: the stream grows to what the frames in flight use,
// up to a bound beyond which it waits for the oldest chunk instead.
//
// With buffer storage (GL 4.4 or ARB_buffer_storage) every chunk is mapped
// once, persistently and coherently, and a lock is an address; without it a
// lock maps the range unsynchronised and the unlock flushes what was written.
#include <algorithm>
#include <cstring>

#include "Platform/Graphics/gl/GraphicsDevice.h"

namespace glgraphics {

namespace {

constexpr uint64_t kChunkBytes = uint64_t{4} << 20;
constexpr uint64_t kChunkGranule = uint64_t{1} << 20;
// Past this many bytes of chunks the stream waits for its oldest chunk
// rather than making another.
constexpr uint64_t kStreamLimit = uint64_t{256} << 20;
constexpr uint64_t kWindowAlign = 256;

uint64_t RoundUp(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

void Fence(Device::StreamChunk& c) {
    if (c.fence) glDeleteSync(c.fence);
    c.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

// Whether a retired chunk may be written again; polls its fence.
bool Free(Device::StreamChunk& c) {
    if (!c.retired || c.windows > 0) return false;
    if (c.fence) {
        const GLenum r = glClientWaitSync(c.fence, 0, 0);
        if (r != GL_ALREADY_SIGNALED && r != GL_CONDITION_SATISFIED) return false;
        glDeleteSync(c.fence);
        c.fence = nullptr;
    }
    return true;
}

// Waits for a retired chunk's fence (the stream is at its bound).
bool WaitFor(Device::StreamChunk& c) {
    if (!c.retired || c.windows > 0) return false;
    if (c.fence) {
        GLenum r;
        do {
            r = glClientWaitSync(c.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000u);
        } while (r == GL_TIMEOUT_EXPIRED);
        if (r == GL_WAIT_FAILED) return false;
        glDeleteSync(c.fence);
        c.fence = nullptr;
    }
    return true;
}

bool MakeChunk(uint64_t bytes, Device::StreamChunk* out) {
    ClearErrors();
    Device::StreamChunk c;
    c.size = bytes;
    glGenBuffers(1, &c.name);
    if (c.name == 0) return false;
    glBindBuffer(GL_ARRAY_BUFFER, c.name);
    if (g.persistent) {
        // On a software rasteriser the mapping is readable as well, so a
        // draw can look at the vertices it is given (BlendIsCopy).
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT |
                                  (g.softwareRasteriser ? GLbitfield{GL_MAP_READ_BIT} : GLbitfield{0});
        glBufferStorage(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, access);
        c.memory = static_cast<uint8_t*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), access));
    } else {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    }
    if (glGetError() != GL_NO_ERROR || (g.persistent && c.memory == nullptr)) {
        glDeleteBuffers(1, &c.name);
        return false;
    }
    *out = c;
    return true;
}

}  // namespace

bool StreamReserve(uint64_t bytes, uint64_t align, bool window, int32_t* chunk, uint64_t* offset) {
    if (bytes == 0 || align == 0) return false;
    if (g.streamChunk >= 0) {
        const uint64_t at = RoundUp(g.streamPos, align);
        if (at <= g.chunks[static_cast<size_t>(g.streamChunk)].size &&
            bytes <= g.chunks[static_cast<size_t>(g.streamChunk)].size - at) {
            g.streamPos = at + bytes;
            *chunk = g.streamChunk;
            *offset = at;
            if (window) ++g.chunks[static_cast<size_t>(g.streamChunk)].windows;
            return true;
        }
        Device::StreamChunk& c = g.chunks[static_cast<size_t>(g.streamChunk)];
        c.retired = true;
        if (c.windows == 0) Fence(c);
        g.streamChunk = -1;
    }
    int32_t pick = -1;
    uint64_t total = 0;
    for (size_t i = 0; i < g.chunks.size(); ++i) {
        total += g.chunks[i].size;
        if (pick < 0 && g.chunks[i].size >= bytes && Free(g.chunks[i])) pick = static_cast<int32_t>(i);
    }
    if (pick < 0 && total >= kStreamLimit) {
        for (size_t i = 0; i < g.chunks.size() && pick < 0; ++i)
            if (g.chunks[i].size >= bytes && WaitFor(g.chunks[i])) pick = static_cast<int32_t>(i);
    }
    if (pick < 0) {
        Device::StreamChunk c;
        if (!MakeChunk(std::max(kChunkBytes, RoundUp(bytes, kChunkGranule)), &c)) return false;
        g.chunks.push_back(c);
        pick = static_cast<int32_t>(g.chunks.size() - 1);
    }
    g.chunks[static_cast<size_t>(pick)].retired = false;
    g.streamChunk = pick;
    g.streamPos = bytes;
    *chunk = pick;
    *offset = 0;
    if (window) ++g.chunks[static_cast<size_t>(pick)].windows;
    return true;
}

void StreamPrepare() {
    // A steady run writes one chunk while the draws of the one before it
    // finish: two chunks, made before the first frame. A chunk made later
    // would stall the frame that needs it (new storage is zeroed, and its
    // first touch faults every page in).
    while (g.chunks.size() < 2) {
        Device::StreamChunk c;
        if (!MakeChunk(kChunkBytes, &c)) return;
        c.retired = true;  // free: no fence, no window
        g.chunks.push_back(c);
    }
}

void StreamReleaseWindow(int32_t chunk) {
    if (chunk < 0 || static_cast<size_t>(chunk) >= g.chunks.size()) return;
    Device::StreamChunk& c = g.chunks[static_cast<size_t>(chunk)];
    if (c.windows > 0) --c.windows;
    if (c.retired && c.windows == 0) Fence(c);
}

GLuint StreamName(int32_t chunk) { return g.chunks[static_cast<size_t>(chunk)].name; }

void* StreamMap(int32_t chunk, uint64_t offset, uint64_t size, bool fresh) {
    Device::StreamChunk& c = g.chunks[static_cast<size_t>(chunk)];
    if (c.memory) return c.memory + offset;
    if (c.mapped) return nullptr;  // one mapping of a buffer object at a time
    glBindBuffer(GL_ARRAY_BUFFER, c.name);
    GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_FLUSH_EXPLICIT_BIT;
    if (fresh) access |= GL_MAP_INVALIDATE_RANGE_BIT;
    void* p = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), access);
    c.mapped = p != nullptr;
    return p;
}

bool StreamUnmap(int32_t chunk, uint64_t written) {
    Device::StreamChunk& c = g.chunks[static_cast<size_t>(chunk)];
    if (c.memory || !c.mapped) return true;
    glBindBuffer(GL_ARRAY_BUFFER, c.name);
    if (written > 0) glFlushMappedBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(written));
    c.mapped = false;
    return glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE;
}

bool StreamUpload(const void* data, uint64_t bytes, uint32_t stride, GLuint* name, uint64_t* offset) {
    int32_t chunk;
    if (!StreamReserve(bytes, stride, false, &chunk, offset)) return false;
    void* p = StreamMap(chunk, *offset, bytes, true);
    if (!p) return false;
    std::memcpy(p, data, static_cast<size_t>(bytes));
    StreamUnmap(chunk, bytes);
    *name = StreamName(chunk);
    return true;
}

void StreamRelease() {
    for (Device::StreamChunk& c : g.chunks) {
        if (c.fence) glDeleteSync(c.fence);
        glDeleteBuffers(1, &c.name);  // unmaps a persistent mapping
    }
    g.chunks.clear();
    g.streamChunk = -1;
    g.streamPos = 0;
}

}  // namespace glgraphics
