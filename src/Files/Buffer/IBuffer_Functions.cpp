// The buffer built-ins and their one registration table. Each converts its
// arguments and calls the buffer or the table; the asynchronous group
// built-ins are in IBuffer_Async.cpp.
#include <cstring>

#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/IBuffer_Internal.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"

// Connects script calls to buffers: each built-in checks its arguments, finds the buffer by its
// index in the buffer table, and hands the work to a method of that buffer or to
// Buffer_CopyMemory. Most built-ins first store a fallback in result, so an early return after a
// failed check leaves a defined value. Those that take checked arguments pass a text of kind
// letters to CheckArgs, and only after it succeeds may Int read a number. The vertex built-ins get
// their source through a lookup function that has to be installed first. The table at the end is
// what InitBufferFunctions registers, including the asynchronous built-ins.
#define QUILL_BUFFER_BUILTIN(name)                                                                                  \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] RValue* args)

namespace {

// Null until Buffer_SetVertexBufferLookup is called; VertexSource then treats every index as a
// missing vertex buffer.
BufferVertexLookup g_vertexLookup = nullptr;

// The three texts of the common checks; most built-ins use the plain ones,
// a few carry their own name in them.
struct Messages {
    const char* count;
    const char* type;
    // Read by ArgBuffer only. A built-in that calls CheckArgs without ArgBuffer never shows this
    // text, so its set can leave it empty.
    const char* index;
};
constexpr Messages kPlain{"Illegal argument count", "Illegal argument type", "Illegal Buffer Index"};
constexpr Messages kCreate{"buffer_create: Illegal argument count", "buffer_create: Illegal argument type", ""};
constexpr Messages kAddress{"buffer_get_address: Illegal argument count", "buffer_get_address: Illegal argument type",
                            "buffer_get_address: Illegal Buffer Index"};
constexpr Messages kGetSurface{"Error in buffer_get_surface(): Illegal argument count",
                               "Error in buffer_get_surface(): Illegal argument type",
                               "Error in buffer_get_surface(): Illegal Buffer Index"};
constexpr Messages kSetSurface{"Error in buffer_set_surface(): Illegal argument count",
                               "Error in buffer_set_surface(): Illegal argument type",
                               "Error in buffer_set_surface(): Illegal Buffer Index"};

// A real argument: the whole kind word, marks included, is KIND_REAL.
bool IsReal(const RValue& v) { return v.kind == KIND_REAL; }
// Compares the whole kind word too, so a string whose kind carries extra marks does not pass.
bool IsString(const RValue& v) { return v.kind == KIND_STRING; }

// Argument n of a checked real, truncated toward zero.
int32_t Int(const RValue* args, int n) { return bufferdetail::TruncInt32(args[n].val); }

void SetReal(RValue& result, double d) {
    // Free has to come before the kind changes: it releases what the old kind owned, and once kind
    // says real, a string held here could no longer be recognised. This also makes a second
    // SetReal on the same result fine.
    result.Free();
    result.kind = KIND_REAL;
    result.val = d;
}

// The count and kind checks: kinds holds one letter per argument, 'r' a
// real, 's' a string, '*' anything. False after the message.
bool CheckArgs(const Messages& m, int32_t argc, const RValue* args, const char* kinds) {
    // The length of kinds is the required argument count, so "rr*" demands exactly three. Testing
    // it first keeps the loop inside both args and kinds.
    if (argc != static_cast<int32_t>(std::strlen(kinds))) {
        Error_ReportNonFatal(m.count);
        return false;
    }
    for (int32_t i = 0; i < argc; ++i) {
        // No conversion takes place: a bool, int32 or int64 value fails an 'r', because IsReal
        // accepts the real kind alone. That is what lets Int read val directly afterwards.
        const bool ok = kinds[i] == 'r' ? IsReal(args[i]) : kinds[i] == 's' ? IsString(args[i]) : true;
        if (!ok) {
            Error_ReportNonFatal(m.type);
            return false;
        }
    }
    return true;
}

// The buffer that checked argument n names, or null after the message.
IBuffer* ArgBuffer(const Messages& m, const RValue* args, int n = 0) {
    // Argument n must already have passed as 'r'; Int reads its val without looking at the kind.
    // An index of 2.9 is cut to 2.
    IBuffer* b = Buffer_Get(Int(args, n));
    if (b == nullptr) Error_ReportNonFatal(m.index);
    return b;
}

// The checks and the buffer in one step; null when any check failed.
IBuffer* Checked(const Messages& m, int32_t argc, const RValue* args, const char* kinds) {
    // The buffer is taken from argument 0, so kinds has to begin with 'r'. The message has been
    // given by the time null comes back, and callers just return.
    return CheckArgs(m, argc, args, kinds) ? ArgBuffer(m, args) : nullptr;
}

// ----------------------------------------------------------- vertex buffers

// Looks the vertex buffer up; the message names the built-in. False after
// the matching message: missing, frozen or empty.
bool VertexSource(int32_t index, BufferVertexSource* out, const char* missing, const char* frozen, const char* empty) {
    // The lookup fills out only as part of a successful call, so the tests below must follow it.
    // Callers may use out only after true is returned.
    if (g_vertexLookup == nullptr || !g_vertexLookup(index, out)) {
        Error_ReportNonFatal(missing);
        return false;
    }
    if (out->frozen) {
        Error_ReportNonFatal(frozen);
        return false;
    }
    // Past this point the vertex count and stride are at least 1 and data is not null. VertexRange
    // and the size products rely on that and do not test it again.
    if (out->vertexCount <= 0 || out->stride <= 0 || out->data == nullptr) {
        Error_ReportNonFatal(empty);
        return false;
    }
    return true;
}

// Start and count against the vertex count; the count is cut to the
// vertices after the start. False after the message.
bool VertexRange(const BufferVertexSource& vb, int32_t start, int32_t* count, const char* badCount,
                 const char* badStart) {
    // Zero is refused as well as negative counts, so an accepted range holds at least one vertex.
    if (*count <= 0) {
        Error_ReportNonFatal(badCount);
        return false;
    }
    if (start < 0 || start >= vb.vertexCount) {
        Error_ReportNonFatal(badStart);
        return false;
    }
    // With 10 vertices, start 7 and count 5, the count becomes 3. Comparing with the difference
    // avoids start + count, which could overflow for a huge count; the difference itself is at
    // least 1 because start was checked above.
    if (*count > vb.vertexCount - start) *count = vb.vertexCount - start;
    return true;
}

// A new buffer with count vertices from start; the index, or -1 after a
// message (prefix: the built-in's name and ": ").
double CreateFromVertices(const BufferVertexSource& vb, int32_t start, int32_t count, int32_t type, int32_t alignment) {
    // Widened before multiplying, since count times stride may exceed 32 bits. For start 2, count
    // 3 and stride 20 this gives 60 bytes from byte 40.
    const int64_t bytes = static_cast<int64_t>(count) * vb.stride;
    const int64_t from = static_cast<int64_t>(start) * vb.stride;
    const int64_t total = static_cast<int64_t>(vb.vertexCount) * vb.stride;
    // bytes must be a size that a buffer can hold, while total only has to fit the 32-bit source
    // length of Buffer_CopyMemory. from needs no test of its own: start lies below the vertex
    // count, so from is below total.
    if (bytes > BUFFER_MAX_SIZE || total > INT32_MAX) {
        Error_ReportNonFatal("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    // The buffer is made at its final size, which is why the copy below passes false for grow.
    const int32_t index = Buffer_Create(static_cast<int32_t>(bytes), type, alignment);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        Error_ReportNonFatal("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return -1;
    }
    // The platform keeps the vertices' byte order: no conversion follows.
    Buffer_CopyMemory(b, vb.data, static_cast<int32_t>(total), static_cast<int32_t>(from), static_cast<int32_t>(bytes),
                      0, false, false, false);
    return index;
}

// Both ends are included, and powers of two are not required: 3 passes as well as 4.
// BUFFER_MAX_SIZE reserves room for the upper limit, so raising one means adjusting the other.
bool AlignmentOk(int32_t alignment) { return alignment >= 1 && alignment <= BUFFER_MAX_ALIGNMENT; }

// ------------------------------------------------------------- built-ins

QUILL_BUFFER_BUILTIN(F_BUFFER_Create) {
    // Stays the result on each early return below, so a script can tell a failure from an index.
    SetReal(result, -1);
    if (!CheckArgs(kCreate, argc, args, "rrr")) return;
    const int32_t size = Int(args, 0);
    const int32_t type = Int(args, 1);
    const int32_t alignment = Int(args, 2);
    // Creation needs at least one byte, although an existing buffer may be resized to 0.
    if (size < 1) {
        Error_ReportNonFatal("buffer_create: Illegal size");
        return;
    }
    if (!AlignmentOk(alignment)) {
        Error_ReportNonFatal("buffer_create: Illegal alignment size");
        return;
    }
    SetReal(result, Buffer_Create(size, type, alignment));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Delete) {
    SetReal(result, 0);
    if (!CheckArgs(kPlain, argc, args, "r")) return;
    const int32_t index = Int(args, 0);
    IBuffer* b = Buffer_Get(index);
    // An index without a buffer gives no message here, unlike in the other built-ins, so deleting
    // twice is silent.
    if (b == nullptr) return;
    // A raised count means that other code still works with this buffer; deleting it now would
    // leave that code with a dangling pointer.
    if (b->inUseCount > 0) {
        Error_ReportNonFatal("Cannot delete buffer, it's in use");
        return;
    }
    Buffer_Delete(index);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Write) {
    SetReal(result, -1);
    IBuffer* b = Checked(kPlain, argc, args, "rr*");
    if (b == nullptr) return;
    const int32_t type = Int(args, 1);
    const RValue& value = args[2];
    // A string value goes only into types 11 and 13.
    const bool text = (type == buffer_string || type == buffer_text) && IsString(value);
    // Type 13 also accepts a number, but type 11 does not. Integer kinds match neither test and
    // are refused, even though IBuffer::Write itself can read them.
    const bool number = type != buffer_string && (IsReal(value) || value.kind == KIND_BOOL);
    if (!text && !number) {
        Error_ReportNonFatal("Wrong qsl type for buffer type");
        return;
    }
    // The script receives the status code: 0 on success, otherwise a negative BUFFER_ code. The -1
    // from a failed check equals BUFFER_UNSUPPORTED.
    SetReal(result, b->Write(type, &value));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Read) {
    SetReal(result, 0);
    IBuffer* b = Checked(kPlain, argc, args, "rr");
    if (b == nullptr) return;
    // Success has to be decided by the status first: a value of -3 read correctly from the buffer
    // looks the same in result as the BUFFER_OUTSIDE mark.
    if (b->Read(Int(args, 1), &result) == BUFFER_OK) return;
    // Read returns -1 for every failure, so the out value is the only sign that the position lay
    // outside the buffer. Other failures give 0 without a message.
    if (result.kind == KIND_REAL && result.val == BUFFER_OUTSIDE)
        Error_ReportNonFatal("Attempting to read from outside the buffer, returning 0");
    // Replaces the status that Read left in result, so the script sees 0 and not -3.
    SetReal(result, 0);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Peek) {
    SetReal(result, 0);
    // The script's order is buffer, offset, type, unlike buffer_write, where the type follows the
    // buffer directly.
    if (IBuffer* b = Checked(kPlain, argc, args, "rrr")) b->Peek(Int(args, 1), Int(args, 2), &result);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Poke) {
    SetReal(result, 0);
    // The value must be a real here: the last 'r' turns away the texts and bools that buffer_write
    // accepts.
    if (IBuffer* b = Checked(kPlain, argc, args, "rrrr")) b->Poke(Int(args, 1), Int(args, 2), &args[3]);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Seek) {
    SetReal(result, -1);
    if (IBuffer* b = Checked(kPlain, argc, args, "rrr")) SetReal(result, b->Seek(Int(args, 1), Int(args, 2)));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Tell) {
    SetReal(result, -1);
    // The position before any alignment: with alignment 4, a result of 1 means that the next value
    // is placed at 4.
    if (IBuffer* b = Checked(kPlain, argc, args, "r")) SetReal(result, b->seekPos);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Get_Size) {
    SetReal(result, -1);
    if (IBuffer* b = Checked(kPlain, argc, args, "r")) SetReal(result, b->size);
}

// A size below 1 leaves an empty buffer (size 0), never a negative size.
QUILL_BUFFER_BUILTIN(F_BUFFER_Resize) {
    SetReal(result, 0);
    IBuffer* b = Checked(kPlain, argc, args, "rr");
    if (b == nullptr) return;
    const int32_t size = Int(args, 1);
    // Both 0 and -5 arrive as 0, so Resize gets no negative size from scripts.
    b->Resize(size < 1 ? 0 : size);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Copy) {
    SetReal(result, 0);
    if (!CheckArgs(kPlain, argc, args, "rrrrr")) return;
    const int32_t from = Int(args, 0);
    const int32_t to = Int(args, 3);
    IBuffer* source = Buffer_Get(from);
    IBuffer* dest = Buffer_Get(to);
    // One text serves for a missing source and a missing destination. This comes before the
    // comparison below, so two equal but unknown indices get the index message.
    if (source == nullptr || dest == nullptr) {
        Error_ReportNonFatal("Illegal Source Buffer Index");
        return;
    }
    if (from == to) {
        Error_ReportNonFatal("Source and Destination buffers can't be the same");
        return;
    }
    // Arguments 1 and 2 are the source offset and count, argument 4 the destination offset;
    // argument 3 was the destination's index.
    source->Copy(Int(args, 1), Int(args, 2), dest, Int(args, 4));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Fill) {
    SetReal(result, 0);
    // No stride: each copy starts on an alignment boundary, the bytes
    // between copies zeroed.
    if (IBuffer* b = Checked(kPlain, argc, args, "rrrrr"))
        b->Fill(Int(args, 1), Int(args, 4), Int(args, 2), &args[3], -1, true);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_MD5) {
    // Set before the checks so that a failed one still gives the script a string rather than a
    // number.
    ZZSetString(&result, "");
    if (IBuffer* b = Checked(kPlain, argc, args, "rrr")) b->MD5(&result, Int(args, 1), Int(args, 2));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_SHA1) {
    ZZSetString(&result, "");
    if (IBuffer* b = Checked(kPlain, argc, args, "rrr")) b->SHA1(&result, Int(args, 1), Int(args, 2));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Base64_Encode) {
    SetReal(result, -1);
    if (IBuffer* b = Checked(kPlain, argc, args, "rrr")) b->Base64Encode(&result, Int(args, 1), Int(args, 2));
}

// A new grow buffer filled by fill; it takes a table slot only when fill
// succeeded.
template <typename Fill>
void NewFilledBuffer(RValue& result, Fill fill) {
    // The default constructor leaves a buffer of type grow and size 0, so fill can extend it to
    // whatever length the data needs.
    auto* b = new Buffer_Standard();
    if (!fill(b)) {
        // The buffer is not in the table yet, so it is deleted directly. The result keeps the -1
        // that the caller stored.
        delete b;
        Error_ReportNonFatal("Cannot load buffer file");
        return;
    }
    // From here the table holds the buffer, and scripts release it through buffer_delete.
    SetReal(result, Buffer_Add(b));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Base64_Decode) {
    SetReal(result, -1);
    if (!CheckArgs(kPlain, argc, args, "s")) return;
    const char* text = args[0].GetString();
    // The lambda keeps only the pointer to the argument's text, which is enough because
    // NewFilledBuffer calls it before returning.
    NewFilledBuffer(result, [text](IBuffer* b) { return b->Base64Decode(text, 0, -1); });
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Base64_Decode_Ext) {
    SetReal(result, 0);
    if (IBuffer* b = Checked(kPlain, argc, args, "rsr")) b->Base64Decode(args[1].GetString(), Int(args, 2), -1);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Save) {
    SetReal(result, 0);
    if (IBuffer* b = Checked(kPlain, argc, args, "rs")) b->Save(args[1].GetString(), 0, -1);
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Save_Ext) {
    SetReal(result, 0);
    if (IBuffer* b = Checked(kPlain, argc, args, "rsrr")) b->Save(args[1].GetString(), Int(args, 2), Int(args, 3));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Load) {
    SetReal(result, -1);
    if (!CheckArgs(kPlain, argc, args, "s")) return;
    const char* name = args[0].GetString();
    NewFilledBuffer(result, [name](IBuffer* b) { return b->Load(name, 0, -1, 0); });
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Load_Ext) {
    SetReal(result, 0);
    // Argument 2 is the destination offset, Load's last parameter; the source offset is fixed at
    // 0. buffer_load_partial passes all of them, in Load's own order.
    if (IBuffer* b = Checked(kPlain, argc, args, "rsr")) b->Load(args[1].GetString(), 0, -1, Int(args, 2));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Load_Partial) {
    SetReal(result, 0);
    if (IBuffer* b = Checked(kPlain, argc, args, "rsrrr"))
        b->Load(args[1].GetString(), Int(args, 2), Int(args, 3), Int(args, 4));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Sizeof) {
    SetReal(result, -1);
    // 0 is a real answer here, for types 11 and 13 and for unknown codes; -1 means that the
    // argument check failed.
    if (CheckArgs(kPlain, argc, args, "r")) SetReal(result, Buffer_DataTypeSize(Int(args, 0)));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Get_Address) {
    // Whatever result held is freed before it becomes a pointer, and null remains the answer if a
    // check fails.
    result.Free();
    result.kind = KIND_PTR;
    result.ptr = nullptr;
    // This is the buffer's own memory and not a copy, so it must not be used once the buffer is
    // deleted.
    if (IBuffer* b = Checked(kAddress, argc, args, "r")) result.ptr = b->data;
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Get_Surface) {
    SetReal(result, -1);
    IBuffer* b = Checked(kGetSurface, argc, args, "rrrrr");
    if (b == nullptr) return;
    const int32_t surface = Int(args, 1);
    // Tested here so that the script gets a message; without an installed surface service every
    // surface counts as missing.
    if (!Buffer_SurfaceExists(surface)) {
        Error_ReportNonFatal("Error in buffer_get_surface(): surface does not exist");
        return;
    }
    b->GetSurface(surface, Int(args, 2), Int(args, 3), Int(args, 4));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Set_Surface) {
    SetReal(result, -1);
    IBuffer* b = Checked(kSetSurface, argc, args, "rrrrr");
    if (b == nullptr) return;
    const int32_t surface = Int(args, 1);
    if (!Buffer_SurfaceExists(surface)) {
        Error_ReportNonFatal("Error in buffer_set_surface(): surface does not exist");
        return;
    }
    b->SetSurface(surface, Int(args, 3), Int(args, 4));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer) {
    SetReal(result, -1);
    constexpr Messages m{"buffer_create_from_vertex_buffer: Illegal argument count",
                         "buffer_create_from_vertex_buffer: Illegal argument type", ""};
    if (!CheckArgs(m, argc, args, "rrr")) return;
    BufferVertexSource vb;
    if (!VertexSource(Int(args, 0), &vb, "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.",
                      "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer.",
                      "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."))
        return;
    const int32_t alignment = Int(args, 2);
    if (!AlignmentOk(alignment)) {
        Error_ReportNonFatal("buffer_create_from_vertex_buffer: Illegal alignment size");
        return;
    }
    // The whole vertex buffer is taken, and VertexSource has made sure that it holds at least one
    // vertex, so VertexRange is not needed.
    SetReal(result, CreateFromVertices(vb, 0, vb.vertexCount, Int(args, 1), alignment));
}

QUILL_BUFFER_BUILTIN(F_BUFFER_Create_From_Vertex_Buffer_Ext) {
    SetReal(result, -1);
    constexpr Messages m{"buffer_create_from_vertex_buffer_ext: Illegal argument count",
                         "buffer_create_from_vertex_buffer_ext: Illegal argument type", ""};
    if (!CheckArgs(m, argc, args, "rrrrr")) return;
    BufferVertexSource vb;
    if (!VertexSource(Int(args, 0), &vb, "buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist.",
                      "buffer_create_from_vertex_buffer_ext: Can't create buffer from frozen vertex buffer.",
                      "buffer_create_from_vertex_buffer_ext: Can't create buffer from empty vertex buffer."))
        return;
    const int32_t alignment = Int(args, 2);
    if (!AlignmentOk(alignment)) {
        Error_ReportNonFatal("buffer_create_from_vertex_buffer_ext: Illegal alignment size");
        return;
    }
    const int32_t start = Int(args, 3);
    // Not const, because VertexRange may shorten it; the buffer made below is sized from the
    // shortened count.
    int32_t count = Int(args, 4);
    if (!VertexRange(vb, start, &count, "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid.",
                     "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."))
        return;
    SetReal(result, CreateFromVertices(vb, start, count, Int(args, 1), alignment));
}

// Arguments go through the engine's conversions; the count is checked only
// so that no argument is read beyond those passed.
QUILL_BUFFER_BUILTIN(F_BUFFER_Copy_From_Vertex_Buffer) {
    if (argc != 5) {
        Error_ReportNonFatal("buffer_copy_from_vertex_buffer: Illegal argument count");
        return;
    }
    const int32_t vertexBuffer = ZZGetInt32(args, 0);
    const int32_t start = ZZGetInt32(args, 1);
    int32_t count = ZZGetInt32(args, 2);
    const int32_t destIndex = ZZGetInt32(args, 3);
    const int32_t destOffset = ZZGetInt32(args, 4);
    BufferVertexSource vb;
    if (!VertexSource(vertexBuffer, &vb, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index",
                      "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer.",
                      "buffer_copy_from_vertex_buffer: Can't copy from empty vertex buffer."))
        return;
    if (!VertexRange(vb, start, &count, "buffer_copy_from_vertex_buffer: Specified number of verts invalid.",
                     "buffer_copy_from_vertex_buffer: Specified start vertex out of range."))
        return;
    // Looked up after the source checks, so when both are wrong the script hears about the vertex
    // buffer.
    IBuffer* dest = Buffer_Get(destIndex);
    if (dest == nullptr) {
        Error_ReportNonFatal("buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index");
        return;
    }
    const int64_t total = static_cast<int64_t>(vb.vertexCount) * vb.stride;
    // Also covers the 32-bit products below: start + count is at most the vertex count, so neither
    // start * stride nor count * stride can exceed total.
    if (total > INT32_MAX) return;
    // The same rule as IBuffer::CopyIn: a grow buffer or an empty one may be enlarged, and a wrap
    // buffer continues at offset 0. The source never wraps.
    Buffer_CopyMemory(dest, vb.data, static_cast<int32_t>(total), start * vb.stride, count * vb.stride, destOffset,
                      dest->type == buffer_grow || dest->size == 0, dest->type == buffer_wrap, false);
}

// ------------------------------------------------------------ registration

struct BufferRecord {
    const char* name;
    BuiltinProc function;
    // For a built-in with a kinds text this equals its length, as with buffer_fill: 5 here and
    // five letters there. Change both together.
    int32_t argCount;
};

// The fixed order of the family: callable ids depend on it.
constexpr BufferRecord kBufferFunctions[] = {
    {"buffer_create", F_BUFFER_Create, 3},
    {"buffer_delete", F_BUFFER_Delete, 1},
    {"buffer_write", F_BUFFER_Write, 3},
    {"buffer_read", F_BUFFER_Read, 2},
    {"buffer_poke", F_BUFFER_Poke, 4},
    {"buffer_peek", F_BUFFER_Peek, 3},
    {"buffer_seek", F_BUFFER_Seek, 3},
    {"buffer_save", F_BUFFER_Save, 2},
    {"buffer_save_ext", F_BUFFER_Save_Ext, 4},
    {"buffer_load", F_BUFFER_Load, 1},
    {"buffer_load_ext", F_BUFFER_Load_Ext, 3},
    {"buffer_load_partial", F_BUFFER_Load_Partial, 5},
    {"buffer_save_async", F_BUFFER_Save_Async, 4},
    {"buffer_load_async", F_BUFFER_Load_Async, 4},
    {"buffer_async_group_begin", F_BUFFER_Async_Group_Begin, 1},
    {"buffer_async_group_end", F_BUFFER_Async_Group_End, 0},
    {"buffer_async_group_option", F_BUFFER_Async_Group_Option, 2},
    {"buffer_copy", F_BUFFER_Copy, 5},
    {"buffer_fill", F_BUFFER_Fill, 5},
    {"buffer_get_size", F_BUFFER_Get_Size, 1},
    {"buffer_tell", F_BUFFER_Tell, 1},
    {"buffer_resize", F_BUFFER_Resize, 2},
    {"buffer_md5", F_BUFFER_MD5, 3},
    {"buffer_sha1", F_BUFFER_SHA1, 3},
    {"buffer_base64_encode", F_BUFFER_Base64_Encode, 3},
    {"buffer_base64_decode", F_BUFFER_Base64_Decode, 1},
    {"buffer_base64_decode_ext", F_BUFFER_Base64_Decode_Ext, 3},
    {"buffer_sizeof", F_BUFFER_Sizeof, 1},
    {"buffer_get_address", F_BUFFER_Get_Address, 1},
    {"buffer_get_surface", F_BUFFER_Get_Surface, 5},
    {"buffer_set_surface", F_BUFFER_Set_Surface, 5},
    {"buffer_create_from_vertex_buffer", F_BUFFER_Create_From_Vertex_Buffer, 3},
    {"buffer_create_from_vertex_buffer_ext", F_BUFFER_Create_From_Vertex_Buffer_Ext, 5},
    {"buffer_copy_from_vertex_buffer", F_BUFFER_Copy_From_Vertex_Buffer, 5},
};
// Stops the build when a row is added or dropped without changing this number. As ids depend on
// the order, a row inserted in the middle would shift those after it.
static_assert(sizeof kBufferFunctions / sizeof kBufferFunctions[0] == 34);

}  // namespace

void InitBufferFunctions() {
    // Registers in table order, which is what fixes the callable ids.
    for (const BufferRecord& r : kBufferFunctions) Code_Function_Register(r.name, r.function, r.argCount, 0);
}

void Buffer_Shutdown() {
    // Has to come before the buffers are freed: pending loads still hold theirs, and the reset
    // releases them.
    BufferAsync_Reset();
    Buffer_FreeAll();
}

// Passing null switches the vertex built-ins back to reporting a missing vertex buffer.
void Buffer_SetVertexBufferLookup(BufferVertexLookup lookup) { g_vertexLookup = lookup; }
