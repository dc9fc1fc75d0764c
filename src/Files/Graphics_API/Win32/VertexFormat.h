// Vertex formats: the byte layout of one vertex of a script's own geometry,
// built element by element (vertex_format_begin, the vertex_format_add_*
// built-ins, vertex_format_end) and named by an id that carries the bit
// 0x1000000, so that wherever the back end takes a vertex layout a format id
// is told apart from an FVF code. A format fixes each element's offset and
// the stride, and owns the device declaration that reads such vertices.
//
// Elements lie in the order they were added, packed with no gaps; two of one
// usage are numbered 0, 1, ... in the declaration in that order.
//
// Ownership: the format table owns its formats. A vertex buffer that writes
// or draws in a format holds it (VertexFormat_Hold); a format deleted or freed
// while held leaves the table at once (its id can name a new format) but
// lives on, marked deleted and without a declaration, until its last holder
// drops it. The batch is drawn before a format is deleted, so no pending batch
// refers to a dead id (the flush start-up installs).
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Element types (size in bytes, 4-byte components) and usages, the script's
// codes.
enum : int32_t {
    VET_FLOAT1 = 1,
    VET_FLOAT2 = 2,
    VET_FLOAT3 = 3,
    VET_FLOAT4 = 4,
    VET_COLOUR = 5,
    VET_UBYTE4 = 6,
};
enum : int32_t {
    VU_POSITION = 1,
    VU_COLOUR = 2,
    VU_NORMAL = 3,
    VU_TEXCOORD = 4,
    VU_BLENDWEIGHT = 5,
    VU_BLENDWEIGHT2 = 6,
    VU_TANGENT = 7,
    VU_TANGENT2 = 8,
    VU_BINORMAL = 9,
    VU_TESSFACTOR = 10,
    VU_POSITIONT = 11,
    VU_FOG = 12,
    VU_DEPTH = 13,
    VU_SAMPLE = 14,
};
constexpr int32_t kVertexFormatIdFlag = 0x1000000;

// Bytes and components of an element type; 0 for any other code.
int32_t VertexElement_Size(int32_t type);
int32_t VertexElement_Components(int32_t type);
// The device's declaration type (FLOAT1 for an unknown code) and usage.
uint8_t VertexElement_DeclType(int32_t type);
uint8_t VertexUsage_DeclUsage(int32_t usage);

struct VertexElement {
    int32_t offset;  // bytes from the start of the vertex
    int32_t type;
    int32_t usage;
    uint32_t bit;  // the element's own bit: 1, 2, 4, ... in the order added
};
static_assert(sizeof(VertexElement) == 16);

// One entry of a device declaration as the format builds it (8 bytes); the
// list ends with {0xFF, 0, 17, 0, 0, 0}.
struct VertexDeclarationEntry {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;
    uint8_t method;
    uint8_t usage;
    uint8_t usageIndex;
};
static_assert(sizeof(VertexDeclarationEntry) == 8);

class VertexFormat {
  public:
    int32_t id = 0;  // table index | 0x1000000; 0 until registered
    int32_t elementCount = 0;
    VertexElement* elements = nullptr;  // memory-manager block of elementCount records
    uint32_t declaration = 0;           // device handle; 0 none
    uint32_t elementMask = 0;           // OR of the element bits
    int32_t stride = 0;
    int32_t holders = 0;   // vertex buffers that use it
    bool deleted = false;  // out of the table, alive for its holders

    // Appends an element after the others; returns the new stride.
    int32_t AddElement(int32_t type, int32_t usage, uint32_t bit);
    // The declaration's entries: one per element, then the end entry.
    std::vector<VertexDeclarationEntry> DeclarationEntries() const;
    // Asks the device for the declaration (0 when it refuses).
    void CreateDeclaration();
    void ReleaseDeclaration();
    // Reverses the bytes of every 4-byte component of n vertices from offset
    // in place: without wrap, n is cut to the vertices inside size (size < 0:
    // no limit); with wrap, to size / stride vertices, and positions past size
    // continue from 0. Nothing for null data, or size < 0 with wrap.
    void SwapByteOrder(uint8_t* data, int32_t n, int32_t offset, int32_t size, bool wrap) const;
};

// The format of a live id, or null (no bit, outside the table, a free slot).
VertexFormat* VertexFormat_Find(int32_t id);
// Takes the lowest free slot (or one more) and sets the id.
VertexFormat* VertexFormat_Register(VertexFormat* format);
// Empties the format's slots; frees it unless a vertex buffer holds it.
void VertexFormat_Free(VertexFormat* format);
// Every format (program shutdown); then the table.
void VertexFormat_FreeAll();
// VertexFormat_FreeAll and the builder (game end).
void VertexFormat_Reset();
int32_t VertexFormat_TableCount();
// A vertex buffer starts or stops using a format (null does nothing); the
// last drop frees a deleted format.
void VertexFormat_Hold(VertexFormat* format);
void VertexFormat_Drop(VertexFormat* format);
// The format under construction (null when none), for tests.
const VertexFormat* VertexFormat_Building();

// What vertex_format_delete runs first: the batch's flush, installed by
// start-up (null: nothing).
void VertexFormat_SetBatchFlush(void (*flush)());

// Registers the nine vertex_format_* built-ins in their fixed order.
void InitVertexFormatFunctions();
