// Binary buffers: a block of bytes with a seek position, an alignment and a
// type that decides what happens at the end (fixed refuses, grow doubles, wrap
// continues at offset 0). Values go in and out one at a time in the thirteen
// data types, little-endian, each aligned to the buffer's alignment; ranges
// are copied, filled, saved, loaded, hashed, base64-encoded and exchanged with
// surfaces.
//
// Ownership: a buffer owns rawMemory when ownsMemory is set (memory-manager
// blocks); engine users hold buffers directly and delete them through the
// virtual destructor; scripts reach them through the buffer table.
// Sizes and positions are 32-bit fields; every position and size sum is
// worked out in 64 bits, and a size the fields cannot hold is refused.
// Thread: main thread only; buffers carry no lock.
#pragma once

#include <cstdint>

#include "Files/Code/Code_Value.h"

enum BufferType : int32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
};

enum BufferDataType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};

enum BufferSeekBase : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

// Status codes of Write and Read. Read reports every failure as -1 and leaves
// the real -3 in its out value when the position lay outside the buffer.
constexpr int32_t BUFFER_OK = 0;
constexpr int32_t BUFFER_UNSUPPORTED = -1;
constexpr int32_t BUFFER_NO_ROOM = -2;
constexpr int32_t BUFFER_OUTSIDE = -3;
constexpr int32_t BUFFER_FAST_WRONG_TYPE = -4;

constexpr int32_t BUFFER_MAX_ALIGNMENT = 1024;
// Largest size whose allocation (size + alignment, plus the memory manager's
// header) still fits the 32-bit size fields.
constexpr int32_t BUFFER_MAX_SIZE = INT32_MAX - BUFFER_MAX_ALIGNMENT - 64;

// Bytes of a data type: 0 for 11, 13 and every code without a fixed size.
int32_t Buffer_DataTypeSize(int32_t dataType);

class IBuffer {
  public:
    IBuffer();
    // size + alignment zero-filled bytes; a negative size or one above
    // BUFFER_MAX_SIZE gives size 0.
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Over memory that the caller made (a memory-manager block when owns is
    // set); no copy.
    IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // The value is read as a number for the numeric types (a real's or bool's
    // payload; int32 and int64 kinds by their integer), as text for 11 and
    // 13, as its 8 payload bytes for 12. Out values are released first.
    virtual int32_t Write(int32_t dataType, const RValue* value);
    virtual int32_t Read(int32_t dataType, RValue* out);
    virtual int32_t Seek(int32_t base, int32_t offset);
    virtual void Peek(int32_t offset, int32_t dataType, RValue* out);
    virtual void Poke(int32_t offset, int32_t dataType, const RValue* value);
    // File names are script names, resolved by the file sandbox: Save writes
    // the save area, Load reads the save area first, then the game folder.
    virtual bool Save(const char* name, int32_t offset, int32_t count);
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
    virtual bool Base64Decode(const char* text, int32_t destOffset, int32_t count);
    virtual void MD5(RValue* out, int32_t offset, int32_t count);
    virtual void SHA1(RValue* out, int32_t offset, int32_t count);
    virtual void Resize(int32_t newSize);
    virtual void Copy(int32_t sourceOffset, int32_t count, IBuffer* dest, int32_t destOffset);
    virtual void Fill(int32_t offset, int32_t count, int32_t dataType, const RValue* value, int32_t stride,
                      bool zeroPadding);
    virtual void GetSurface(int32_t surfaceId, int32_t mode, int32_t offset, int32_t rowGap);
    virtual void SetSurface(int32_t surfaceId, int32_t offset, int32_t rowGap);

    uint8_t* GetData() const { return data; }

    // Unaligned transfers of elementSize * count bytes at seekPos; results are
    // the bytes moved.
    int32_t WriteBlock(const void* source, int32_t elementSize, int32_t count);
    int32_t ReadBlock(void* dest, int32_t elementSize, int32_t count);
    // Data type 11 through the scratch value; a null text is written as the
    // one-byte text 0x04. ReadString gives a new memory-manager copy (the
    // caller frees it) or null.
    int32_t WriteString(const char* text);
    char* ReadString();
    int32_t WriteUInt64(uint64_t value);
    // A new memory-manager block with a copy of the clamped range (null with
    // length 0 for an empty range); the caller frees it.
    void ExtractRange(uint8_t** out, int32_t* length, int32_t offset, int32_t count);
    // Copies length bytes from memory into this buffer (grow when the type is
    // grow or the size is 0, wrap on this side for a wrap buffer). True when
    // the pointer was not null.
    bool CopyIn(const void* source, int32_t length, int32_t sourceOffset, int32_t count, int32_t destOffset);

    // Fields in the record's order (public: the buffer built-ins, audio and
    // the vertex-buffer code read them).
    uint8_t* rawMemory = nullptr;
    int32_t allocatedSize = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
    int32_t alignment = 1;
    int32_t type = buffer_grow;
    int32_t seekPos = 0;
    int32_t usedSize = 0;
    int32_t wrapOffset = 0;
    int32_t inUseCount = 0;
    RValue scratch;
    bool ownsMemory = true;

  protected:
    // Moves seekPos to the next aligned stream position (reducing it below
    // size in a wrap buffer): 1 inside the buffer, 0 at or past its end
    // (seekPos moved), -1 when no position can be taken (a wrap buffer of
    // size 0, or beyond the 32-bit field; seekPos unchanged).
    int AlignPosition();
    // Grow buffers: make room for need bytes by doubling (from need itself
    // when the size is 0). False when the size cannot be held.
    bool GrowFor(int64_t need);
    void NoteUsed(int64_t end) {
        if (end > usedSize) usedSize = static_cast<int32_t>(end < size ? end : size);
    }
    // Stores n bytes at pos, continuing at offset 0 past the end (size > 0).
    void StoreWrapped(int64_t pos, const uint8_t* bytes, int64_t n);
};

// Serves types 0, 1, 2 and 4.
class Buffer_Standard : public IBuffer {
  public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// Type 3: data type 1 only, no alignment, growth or wrap.
class Buffer_Fast : public IBuffer {
  public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    int32_t Write(int32_t dataType, const RValue* value) override;
    int32_t Read(int32_t dataType, RValue* out) override;
    void Peek(int32_t offset, int32_t dataType, RValue* out) override;
    void Poke(int32_t offset, int32_t dataType, const RValue* value) override;
};

// Copies count bytes (negative: the whole source) from source into dest at
// destOffset; see IBuffer.cpp for the clamping rules. Returns the new
// destination offset, or -1 when nothing could be copied.
int32_t Buffer_CopyMemory(IBuffer* dest, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destOffset, bool grow, bool destWraps, bool sourceWraps);
// The same over two plain blocks, without growth and without a used size.
int32_t Buffer_CopyWrapped(void* dest, int32_t destLength, const void* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool destWraps,
                           bool sourceWraps);

// What the buffers need of the graphics back end to exchange pixels with
// surfaces. Installed by start-up once the back end is up; without it no
// surface exists and the surface operations do nothing.
struct BufferSurfaceService {
    bool (*exists)(int32_t surfaceId);
    int32_t (*width)(int32_t surfaceId);
    int32_t (*height)(int32_t surfaceId);
    // A new memory-manager block of width * height 32-bit pixels read from the
    // rectangle (0, 0, width, height) of the surface's texture, or null; the
    // caller frees it.
    uint32_t* (*readPixels)(int32_t surfaceId, int32_t width, int32_t height);
    // Copies width * height pixels into that rectangle of the texture.
    void (*writePixels)(int32_t surfaceId, const uint32_t* pixels, int32_t width, int32_t height);
};
// Null (or a service with a null entry) restores the default: no surfaces.
void Buffer_SetSurfaceService(const BufferSurfaceService* service);
// Whether the installed surface service knows the surface (false without one).
bool Buffer_SurfaceExists(int32_t surfaceId);
