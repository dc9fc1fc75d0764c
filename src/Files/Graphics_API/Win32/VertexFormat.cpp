// Vertex formats: the table, the builder, the device declaration, the byte
// swap and the vertex_format_* built-ins.
#include "Files/Graphics_API/Win32/VertexFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Platform/Graphics/Graphics.h"
#include "Platform/MemoryManager.h"

// Gives the built-ins one signature, so that each fits the BuiltinProc pointer of
// kFormatFunctions; maybe_unused lets a body ignore the parameters it has no use for without a
// warning.
#define QUILL_VFORMAT_BUILTIN(name)                                                                                 \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace {

// count is the length of slots with the free ones included. It grows by one when no slot is free
// and returns to 0 only in VertexFormat_FreeAll, so an index below count can still lead to a null
// slot.
struct FormatTable {
    int32_t count = 0;
    VertexFormat** slots = nullptr;  // memory-manager block; null: a free slot
};
FormatTable g_table;

// The format under construction and the next element's bit (0: none open, or
// 32 elements added).
struct FormatBuilder {
    // Owned by the builder until vertex_format_end passes it to the table; VertexFormat_Reset
    // destroys one that was never ended.
    VertexFormat* format = nullptr;
    uint32_t bit = 0;
};
FormatBuilder g_builder;

// Called only by vertex_format_delete; VertexFormat_Reset leaves it installed.
void (*g_flush)() = nullptr;

// Frees the element block and the object but not the device declaration, whose handle would be
// lost with the object, so that has to be released beforehand. The format must be out of the table
// and have no holders.
void Destroy(VertexFormat* f) {
    MEM_FREE(f->elements);
    delete f;
}

// Takes the format out of every slot that holds it.
void Unlist(VertexFormat* f) {
    // Runs through the whole table instead of stopping at the first match, so no slot is left
    // pointing at a format about to be freed.
    for (int32_t i = 0; i < g_table.count; ++i)
        if (g_table.slots[i] == f) g_table.slots[i] = nullptr;
}

bool IsReal(const RValue& v) { return (v.kind & KIND_MASK) == KIND_REAL; }
// A real truncated toward zero; NaN and values outside int32 give INT32_MIN.
int32_t Trunc(double d) {
    // The bounds are open and one beyond int32, so that fractions which truncate into range pass:
    // 2147483647.9 gives 2147483647. The negated test also catches NaN, which fails both
    // comparisons, and keeps the cast below from being undefined.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
void SetReal(RValue& result, double d) {
    // The old value is released before kind is overwritten, because kind tells what the value
    // holds.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

}  // namespace

// ---------------------------------------------------------------- elements

int32_t VertexElement_Size(int32_t type) {
    switch (type) {
        case VET_FLOAT1: return 4;
        case VET_FLOAT2: return 8;
        case VET_FLOAT3: return 12;
        case VET_FLOAT4: return 16;
        case VET_COLOUR:
        case VET_UBYTE4: return 4;
        default: return 0;
    }
}
int32_t VertexElement_Components(int32_t type) {
    switch (type) {
        case VET_FLOAT1: return 1;
        case VET_FLOAT2: return 2;
        case VET_FLOAT3: return 3;
        case VET_FLOAT4: return 4;
        // The four bytes count as one component, so SwapByteOrder reverses them together as a
        // single 32-bit unit.
        case VET_COLOUR:
        case VET_UBYTE4: return 1;
        default: return 0;
    }
}
// Relies on the VET_ codes 1 to 6 standing in the same order as the device codes 0 to 5:
// VET_FLOAT3, 3, becomes 2. Reordering the enum would change what the device reads.
uint8_t VertexElement_DeclType(int32_t type) {
    return type >= VET_FLOAT1 && type <= VET_UBYTE4 ? static_cast<uint8_t>(type - 1) : uint8_t{GDECL_FLOAT1};
}
uint8_t VertexUsage_DeclUsage(int32_t usage) {
    // Codes 5 and 6 both declare a blend weight, 7 and 8 both a tangent.
    static const uint8_t kUsage[] = {GDECLUSAGE_POSITION,    GDECLUSAGE_COLOR,        GDECLUSAGE_NORMAL,
                                     GDECLUSAGE_TEXCOORD,    GDECLUSAGE_BLENDWEIGHT,  GDECLUSAGE_BLENDWEIGHT,
                                     GDECLUSAGE_TANGENT,     GDECLUSAGE_TANGENT,      GDECLUSAGE_BINORMAL,
                                     GDECLUSAGE_TESSFACTOR,  GDECLUSAGE_POSITIONT,    GDECLUSAGE_FOG,
                                     GDECLUSAGE_DEPTH,       GDECLUSAGE_SAMPLE};
    // Usage 4 reads kUsage[3], the texture coordinate. A code outside 1 to 14 falls back to
    // position instead of indexing past the array.
    return usage >= 1 && usage <= 14 ? kUsage[usage - 1] : uint8_t{GDECLUSAGE_POSITION};
}

// ----------------------------------------------------------------- formats

int32_t VertexFormat::AddElement(int32_t type, int32_t usage, uint32_t bit) {
    // The new element starts where the earlier ones end: a FLOAT3, a colour and a FLOAT2 get the
    // offsets 0, 12 and 16, and the stride finishes at 24.
    const int32_t offset = stride;
    // The block grows by one record per element and may move, so a pointer into elements must not
    // be kept across this call.
    elements = static_cast<VertexElement*>(
        MEM_REALLOC(elements, static_cast<int64_t>(elementCount + 1) * static_cast<int64_t>(sizeof(VertexElement))));
    elements[elementCount++] = VertexElement{offset, type, usage, bit};
    elementMask |= bit;
    stride = offset + VertexElement_Size(type);
    return stride;
}

std::vector<VertexDeclarationEntry> VertexFormat::DeclarationEntries() const {
    std::vector<VertexDeclarationEntry> list;
    list.reserve(static_cast<size_t>(elementCount) + 1);
    for (int32_t i = 0; i < elementCount; ++i) {
        const VertexElement& e = elements[i];
        // The usage index is the number of earlier elements with the same usage code: texcoord,
        // colour, texcoord get 0, 0 and 1.
        int32_t index = 0;
        for (int32_t j = 0; j < i; ++j)
            if (elements[j].usage == e.usage) ++index;
        // The narrowing loses nothing for formats built by the script: 32 elements of at most 16
        // bytes put the last offset at 496 or lower.
        list.push_back(VertexDeclarationEntry{0, static_cast<uint16_t>(e.offset), VertexElement_DeclType(e.type), 0,
                                              VertexUsage_DeclUsage(e.usage), static_cast<uint8_t>(index)});
    }
    list.push_back(VertexDeclarationEntry{0xFF, 0, 17, 0, 0, 0});
    return list;
}

void VertexFormat::CreateDeclaration() {
    const std::vector<VertexDeclarationEntry> list = DeclarationEntries();
    std::vector<GraphicsVertexElement> device;
    for (const VertexDeclarationEntry& e : list) {
        // The device call takes a count, so the end entry is not passed on. Real elements carry
        // stream 0 and can't be mistaken for it.
        if (e.stream == 0xFF) break;
        device.push_back(GraphicsVertexElement{e.offset, e.type, e.usage, e.usageIndex});
    }
    declaration = Graphics_CreateVertexDeclaration(device.data(), static_cast<int32_t>(device.size()));
}

void VertexFormat::ReleaseDeclaration() {
    if (declaration != 0) Graphics_ReleaseVertexDeclaration(declaration);
    // Clearing the handle makes a second call do nothing. That happens when a held format is
    // deleted: vertex_format_delete releases the declaration, then VertexFormat_Free calls here
    // again.
    declaration = 0;
}

void VertexFormat::SwapByteOrder(uint8_t* data, int32_t n, int32_t offset, int32_t size, bool wrap) const {
    // A format without elements has stride 0 and stops here, before the divisions by the stride
    // below.
    if (data == nullptr || (size < 0 && wrap) || n <= 0 || stride <= 0) return;
    // Counts and positions are 64-bit so that stride times count can't overflow for large n.
    int64_t count = n;
    int64_t at = offset;
    const int64_t st = stride;
    bool modulo = false;
    if (!wrap) {
        // Only whole vertices are kept: with stride 12, size 40, offset 10 and n 5, 10 + 60 passes
        // 40, so count becomes 30 / 12 = 2. An offset beyond size leaves none.
        if (size >= 0 && at + st * count > size) count = at > size ? 0 : (size - at) / st;
    } else {
        // One pass over the buffer is the limit, since swapping a component twice would restore
        // its old order. Stride 12 and size 40 allow 3 vertices.
        if (st * count > size) count = size / st;
        // Size 0 always ends here, which keeps the remainder below from dividing by zero.
        if (count == 0) return;
        at %= size;
        // The remainder of a negative offset is negative in C++: -4 in a buffer of 40 stays -4 and
        // becomes 36 here.
        if (at < 0) at += size;
        // The per-byte remainder is needed only if the run crosses the end: from 36, three
        // vertices of 12 bytes reach 72 in a buffer of 40.
        modulo = at + st * count > size;
    }
    for (int64_t v = 0; v < count; ++v, at += st) {
        for (int32_t e = 0; e < elementCount; ++e) {
            const int32_t components = VertexElement_Components(elements[e].type);
            for (int32_t c = 0; c < components; ++c) {
                const int64_t p = at + elements[e].offset + 4 * c;
                uint8_t* b[4];
                // Each byte is located separately because a component can straddle the end: with
                // size 42 and p 40, its bytes are 40, 41, 0 and 1.
                for (int k = 0; k < 4; ++k) b[k] = data + (modulo ? (p + k) % size : p + k);
                std::swap(*b[0], *b[3]);
                std::swap(*b[1], *b[2]);
            }
        }
    }
}

// ------------------------------------------------------------------ table

VertexFormat* VertexFormat_Find(int32_t id) {
    // Negative ids and plain FVF codes below the flag are refused here. An id with higher bits set
    // as well keeps them in index, which then normally fails the range check below.
    if (id < kVertexFormatIdFlag) return nullptr;
    const int32_t index = id & ~kVertexFormatIdFlag;
    if (index >= g_table.count) return nullptr;
    return g_table.slots[index];
}

VertexFormat* VertexFormat_Register(VertexFormat* format) {
    // Reusing the lowest free slot also reuses its id: with slot 1 of three empty, the next format
    // becomes 0x1000001. An id kept after deletion may therefore name another format.
    int32_t slot = 0;
    while (slot < g_table.count && g_table.slots[slot] != nullptr) ++slot;
    if (slot == g_table.count) {
        g_table.slots = static_cast<VertexFormat**>(
            MEM_REALLOC(g_table.slots, static_cast<int64_t>(g_table.count + 1) * static_cast<int64_t>(sizeof(void*))));
        ++g_table.count;
    }
    g_table.slots[slot] = format;
    format->id = slot | kVertexFormatIdFlag;
    return format;
}

// The declaration is released here only for a held format. For one without holders the caller does
// it first, as VertexFormat_FreeAll and vertex_format_delete do. The pointer must not be used
// afterwards, as the object may be gone.
void VertexFormat_Free(VertexFormat* format) {
    if (format == nullptr) return;
    Unlist(format);
    if (format->holders > 0) {
        // From here the holders alone keep the object alive, and the last VertexFormat_Drop
        // destroys it.
        format->deleted = true;
        format->ReleaseDeclaration();
        return;
    }
    Destroy(format);
}

void VertexFormat_FreeAll() {
    for (int32_t i = 0; i < g_table.count; ++i) {
        VertexFormat* f = g_table.slots[i];
        if (f == nullptr) continue;
        f->ReleaseDeclaration();
        // VertexFormat_Free empties the slot through Unlist, so the loop can't meet a freed format
        // later on. Held formats outlive the table and go with their last holder.
        VertexFormat_Free(f);
    }
    MEM_FREE(g_table.slots);
    g_table.slots = nullptr;
    g_table.count = 0;
}

void VertexFormat_Reset() {
    VertexFormat_FreeAll();
    // A format opened and never ended belongs to nobody else.
    if (g_builder.format != nullptr) Destroy(g_builder.format);
    g_builder = FormatBuilder{};
}

int32_t VertexFormat_TableCount() { return g_table.count; }

void VertexFormat_Hold(VertexFormat* format) {
    if (format != nullptr) ++format->holders;
}
void VertexFormat_Drop(VertexFormat* format) {
    if (format == nullptr) return;
    // The guard keeps the count from going below 0. The test after it needs deleted as well,
    // because a format still in the table stays alive with no holders.
    if (format->holders > 0) --format->holders;
    if (format->holders == 0 && format->deleted) Destroy(format);
}

const VertexFormat* VertexFormat_Building() { return g_builder.format; }

void VertexFormat_SetBatchFlush(void (*flush)()) { g_flush = flush; }

// ---------------------------------------------------------------- built-ins

namespace {

QUILL_VFORMAT_BUILTIN(F_VertexFormatBegin) {
    // Set before any check, so every early return leaves -1. It is also the result when the format
    // is opened.
    SetReal(result, -1);
    if (argc != 0) {
        Error_ReportNonFatal("vertex_format_begin(): Illegal argument count");
        return;
    }
    // An open format is kept as it is, so the script can go on adding to it and end it.
    if (g_builder.format != nullptr) {
        Error_ReportNonFatal("vertex_format_begin(): Can't start a new format, still creating another one.");
        return;
    }
    g_builder.format = new VertexFormat;
    g_builder.bit = 1;
}

QUILL_VFORMAT_BUILTIN(F_VertexFormatDelete) {
    SetReal(result, -1);
    if (argc != 1) {
        Error_ReportFatal("vertex_format_delete(): Illegal argument count");
        return;
    }
    if (!IsReal(args[0])) {
        Error_ReportFatal("vertex_format_delete(): Illegal argument type");
        return;
    }
    // An unusable number becomes INT32_MIN, which matches no id because ids are positive. An
    // unknown id falls out of the loop without a message.
    const int32_t id = Trunc(args[0].val);
    for (int32_t i = 0; i < g_table.count; ++i) {
        VertexFormat* f = g_table.slots[i];
        if (f == nullptr || f->id != id) continue;
        // A batch still open in this format is drawn while its id is valid.
        if (g_flush) g_flush();
        // Needed before the call below, which destroys an unheld format without releasing its
        // declaration. The return then keeps the loop from touching f again.
        f->ReleaseDeclaration();
        VertexFormat_Free(f);
        return;
    }
}

QUILL_VFORMAT_BUILTIN(F_VertexFormatEnd) {
    SetReal(result, -1);
    if (argc != 0) {
        Error_ReportNonFatal("vertex_format_end(): Illegal argument count");
        return;
    }
    if (g_builder.format == nullptr) {
        Error_ReportNonFatal("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    // Ownership passes to the table here; only then is the builder cleared, so a later
    // VertexFormat_Reset can't free the format twice.
    VertexFormat* f = VertexFormat_Register(g_builder.format);
    f->CreateDeclaration();
    g_builder = FormatBuilder{};
    SetReal(result, f->id);
}

// The checks of an add built-in after its argument count; false after the
// message.
bool CanAdd(const char* name) {
    char text[128];
    if (g_builder.format == nullptr) {
        std::snprintf(text, sizeof text, "%s(): haven't started a new format.", name);
        Error_ReportNonFatal(text);
        return false;
    }
    // The bit is 0 with no format open too, so this test follows the null check, and here 0 means
    // that 32 elements were added.
    if (g_builder.bit == 0) {
        std::snprintf(text, sizeof text, "%s(): Too many elements", name);
        Error_ReportNonFatal(text);
        return false;
    }
    return true;
}

void Add(int32_t type, int32_t usage) {
    g_builder.format->AddElement(type, usage, g_builder.bit);
    // The 32nd element gets 0x80000000, and this shift then leaves 0, which CanAdd refuses. The
    // caller must have passed CanAdd, since the format is used unchecked.
    g_builder.bit <<= 1;
}

// Type and usage are fixed at compile time, so these built-ins need no range check. The result
// stays -1 even when the element is added.
template <int32_t Type, int32_t Usage>
void AddFixed(const char* name, RValue& result, int32_t argc) {
    SetReal(result, -1);
    if (argc != 0) {
        char text[128];
        std::snprintf(text, sizeof text, "%s(): Illegal argument count", name);
        Error_ReportNonFatal(text);
        return;
    }
    if (!CanAdd(name)) return;
    Add(Type, Usage);
}

QUILL_VFORMAT_BUILTIN(F_VertexFormatAddPosition) {
    AddFixed<VET_FLOAT2, VU_POSITION>("vertex_format_add_position", result, argc);
}
QUILL_VFORMAT_BUILTIN(F_VertexFormatAddPosition3d) {
    AddFixed<VET_FLOAT3, VU_POSITION>("vertex_format_add_position_3d", result, argc);
}
QUILL_VFORMAT_BUILTIN(F_VertexFormatAddColour) {
    AddFixed<VET_COLOUR, VU_COLOUR>("vertex_format_add_colour", result, argc);
}
QUILL_VFORMAT_BUILTIN(F_VertexFormatAddNormal) {
    AddFixed<VET_FLOAT3, VU_NORMAL>("vertex_format_add_normal", result, argc);
}
QUILL_VFORMAT_BUILTIN(F_VertexFormatAddTextcoord) {
    AddFixed<VET_FLOAT2, VU_TEXCOORD>("vertex_format_add_textcoord", result, argc);
}

QUILL_VFORMAT_BUILTIN(F_VertexFormatAddCustom) {
    SetReal(result, -1);
    if (argc != 2) {
        Error_ReportNonFatal("vertex_format_add_custom(): Illegal argument count");
        return;
    }
    // A value that is not a real counts as 0, which no type or usage is.
    int32_t type = 0, usage = 0;
    // This message doesn't end the call. The argument stays 0, so with a format open and room
    // left, a string as type also draws "illegal types" and nothing is added.
    if (!IsReal(args[0]) || !IsReal(args[1])) Error_ReportNonFatal("vertex_format_add_custom(): incorrect formats.");
    if (IsReal(args[0])) type = Trunc(args[0].val);
    if (IsReal(args[1])) usage = Trunc(args[1].val);
    if (!CanAdd("vertex_format_add_custom")) return;
    if (type < VET_FLOAT1 || type > VET_UBYTE4) {
        Error_ReportNonFatal("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < VU_POSITION || usage > VU_SAMPLE) {
        Error_ReportNonFatal("vertex_format_add_custom(): illegal usage");
        return;
    }
    Add(type, usage);
}

struct FormatRecord {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
// One row per script function: the name, the code it runs and its argument count, which should
// agree with the argc check in the function itself.
constexpr FormatRecord kFormatFunctions[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTextcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
};
// Stops the build when a row is added or dropped without this count being changed on purpose.
static_assert(sizeof kFormatFunctions / sizeof kFormatFunctions[0] == 9);

}  // namespace

void InitVertexFormatFunctions() {
    // Registers in array order, so moving a row changes the order in which the functions are
    // registered.
    for (const FormatRecord& r : kFormatFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}
