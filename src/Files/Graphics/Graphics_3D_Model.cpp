// 3D models: commands, the replay into a recorder, the table and the file.
#include "Files/Graphics/Graphics_3D_Model.h"

#include <clocale>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

// The builder's vertices are handed to the recorder as bytes of its layout.
static_assert(sizeof(SVertexNormalTex) == sizeof(RecordedVertex));
static_assert(offsetof(SVertexNormalTex, nx) == offsetof(RecordedVertex, nx));
static_assert(offsetof(SVertexNormalTex, colour) == offsetof(RecordedVertex, colour));
static_assert(offsetof(SVertexNormalTex, u) == offsetof(RecordedVertex, u));
static_assert(kRecorderFvf == kFvfVertexNormalTex);

namespace {

// ---------------------------------------------------------------- values

// Truncated toward zero, saturated; NaN gives 0.
int32_t TruncToInt(float f) {
    // NaN is the one value unequal to itself. It goes first because both range tests below are
    // false for it, and casting it to an integer is undefined.
    if (!(f == f)) return 0;
    if (f <= -2147483648.0f) return INT32_MIN;
    // 2147483648.0f is exactly 2^31 and the next float below it is 2147483520, so whatever reaches
    // the cast fits an int32.
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(f);
}
// Rounded to nearest, saturated; NaN gives 0.
int32_t RoundToInt(float f) { return TruncToInt(std::nearbyint(f)); }

// The C locale for the duration of a scope, on this thread only.
class CLocaleScope {
  public:
    CLocaleScope() {
        // Created on first use and shared by every later scope. If creation fails, m_old stays
        // null and the thread keeps its own locale, in the destructor too.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        m_old = c != static_cast<locale_t>(nullptr) ? uselocale(c) : static_cast<locale_t>(nullptr);
    }
    ~CLocaleScope() {
        if (m_old != static_cast<locale_t>(nullptr)) uselocale(m_old);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

  private:
    locale_t m_old;
};

// ---------------------------------------------------------------- the replay

// What a recorder draw needs of the batcher, the matrices, the render states
// and the device textures. One draw at a time: the saved values live here.
Matrix g_savedWorld;
bool g_savedRepeat = false;

// Runs before a recorder's buffers are drawn, with LeaveDraw as its counterpart. The flush comes
// first so that vertices already batched are drawn under the old world matrix and repeat setting.
void EnterDraw(float x, float y, float z, DeviceTexture* texture) {
    GraphicsFlush();
    GR_D3D_GetMatrix(MATRIX_WORLD, &g_savedWorld);
    Matrix t, tw;
    Matrix_Identity(&t);
    t.m[12] = x, t.m[13] = y, t.m[14] = z;
    // The offset is combined with the world matrix in force rather than replacing it, so a
    // transform set by the script still applies to the model.
    Matrix_Multiply(&tw, t, g_savedWorld);
    GR_D3D_SetMatrix(MATRIX_WORLD, tw);
    g_savedRepeat = GR_GetTextureRepeat();
    GR_SetTextureRepeat(true);
    const int32_t stage = GR_Batch_GetTextureStage();
    // A negative stage means there is nowhere to bind. A null texture is passed on as it is, for
    // an untextured draw.
    if (stage >= 0) GR_D3D_SetTexture(stage, texture);
    g_RenderStateCache.Flush();
}
// The recorder has drawn from its own buffers, so the batcher is told that its stream is no longer
// the bound one. The values saved by EnterDraw then go back; they have one slot each, so draws
// must not nest.
void LeaveDraw() {
    GR_Batch_StreamChanged();
    GR_SetTextureRepeat(g_savedRepeat);
    GR_D3D_SetMatrix(MATRIX_WORLD, g_savedWorld);
}
const GraphicsRecorderFrame kFrame{EnterDraw, LeaveDraw};

// Adapts AddPrimitive to the builder's callback type. The vertices go through without conversion,
// which relies on the layout asserts above.
void Record(GraphicsRecorder* recorder, int32_t kind, int32_t count, const SVertexNormalTex* vertices) {
    recorder->AddPrimitive(kind, count, vertices);
}

// A script texture value's device texture: a live id's, a registered page
// entry's page's, else none. Resolved at each draw, so a texture freed since
// the first draw is never bound.
DeviceTexture* DeviceOf(int64_t texture) {
    if (texture == -1) return nullptr;
    const int32_t id = GR_Texture_Resolve(texture);
    return id >= 0 ? GR_Texture_GetDeviceTexture(id) : nullptr;
}

// Whether the command's vertices take the current draw colour.
bool TakesCurrentColour(int32_t kind) {
    // Kinds that carry their own colour, and begin and end, give false. The range test in the
    // default case needs the shapes to stay contiguous in the enum, from MODEL_BLOCK to
    // MODEL_FLOOR.
    switch (kind) {
        case MODEL_VERTEX:
        case MODEL_VERTEX_TEXTURE:
        case MODEL_VERTEX_NORMAL:
        case MODEL_VERTEX_NORMAL_TEXTURE:
            return true;
        default:
            return kind >= MODEL_BLOCK && kind <= MODEL_FLOOR;
    }
}

// One command through the builder; false for a kind outside 0-15.
bool Replay(const ModelCommand& c, int64_t texture) {
    auto f = [&c](int i) { return c.F(i); };
    // Slots read with c.I here must be the ones Model3D_IsIntegerValue names; otherwise saving and
    // loading would convert the wrong slots.
    switch (c.kind) {
        // The primitive kind is held as a float, not in an integer slot, so it is rounded: 4.9999
        // begins kind 5, where truncation would give 4.
        case MODEL_PRIMITIVE_BEGIN: GR_3D_PrimitiveBegin(RoundToInt(f(0)), texture); break;
        case MODEL_PRIMITIVE_END: GR_3D_PrimitiveEnd(); break;
        case MODEL_VERTEX: GR_3D_Vertex(f(0), f(1), f(2)); break;
        case MODEL_VERTEX_COLOUR: GR_3D_VertexColour(f(0), f(1), f(2), c.I(3), f(4)); break;
        case MODEL_VERTEX_TEXTURE: GR_3D_VertexTexture(f(0), f(1), f(2), f(3), f(4)); break;
        case MODEL_VERTEX_TEXTURE_COLOUR:
            GR_3D_VertexTextureColour(f(0), f(1), f(2), f(3), f(4), c.I(5), f(6));
            break;
        case MODEL_VERTEX_NORMAL: GR_3D_VertexNormal(f(0), f(1), f(2), f(3), f(4), f(5)); break;
        case MODEL_VERTEX_NORMAL_COLOUR:
            GR_3D_VertexNormalColour(f(0), f(1), f(2), f(3), f(4), f(5), c.I(6), f(7));
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE:
            GR_3D_VertexNormalTexture(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7));
            break;
        case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR:
            GR_3D_VertexNormalTextureColour(f(0), f(1), f(2), f(3), f(4), f(5), f(6), f(7), c.I(8), f(9));
            break;
        case MODEL_BLOCK: GR_3D_DrawBlock(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        case MODEL_CYLINDER:
            GR_3D_DrawCylinder(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8) != 0, c.I(9));
            break;
        case MODEL_CONE:
            GR_3D_DrawCone(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8) != 0, c.I(9));
            break;
        case MODEL_ELLIPSOID:
            GR_3D_DrawEllipsoid(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7), c.I(8));
            break;
        case MODEL_WALL: GR_3D_DrawWall(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        case MODEL_FLOOR: GR_3D_DrawFloor(f(0), f(1), f(2), f(3), f(4), f(5), texture, f(6), f(7)); break;
        // A loaded file can hold any number as its kind. Such a command draws nothing, and Draw
        // leaves it out when deciding on the colour marker.
        default: return false;
    }
    return true;
}

// ---------------------------------------------------------------- the table

std::vector<C3DModel*> g_models;

}  // namespace

// ---------------------------------------------------------------- commands

float ModelCommand::F(int i) const {
    float f;
    // Copies the bits, with no numeric conversion; a pointer cast instead would break the aliasing
    // rules.
    std::memcpy(&f, &value[i], 4);
    return f;
}
int32_t ModelCommand::I(int i) const { return static_cast<int32_t>(value[i]); }
void ModelCommand::SetF(int i, float f) { std::memcpy(&value[i], &f, 4); }
void ModelCommand::SetI(int i, int32_t n) { value[i] = static_cast<uint32_t>(n); }

// SaveText and LoadData both use this to choose between converting a number and copying float
// bits. A colour of 255 taken for float bits would be about 3.6e-43 and be saved as 0.0000.
bool Model3D_IsIntegerValue(int32_t kind, int i) {
    switch (kind) {
        case MODEL_VERTEX_COLOUR: return i == 3;
        case MODEL_VERTEX_TEXTURE_COLOUR: return i == 5;
        case MODEL_VERTEX_NORMAL_COLOUR: return i == 6;
        case MODEL_VERTEX_NORMAL_TEXTURE_COLOUR: return i == 8;
        case MODEL_CYLINDER:
        case MODEL_CONE: return i == 8 || i == 9;
        case MODEL_ELLIPSOID: return i == 8;
        default: return false;
    }
}

// ---------------------------------------------------------------- the model

void C3DModel::AddCommand(const ModelCommand& command) {
    // Capacity starts at 32 and doubles when full: 32, 64, 128. After a load that reserved 5
    // slots, the sixth command makes it 10.
    if (m_commands.size() >= m_commands.capacity()) m_commands.reserve(m_commands.empty() ? 32 : m_commands.size() * 2);
    m_commands.push_back(command);
}

void C3DModel::Clear() {
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<ModelCommand>().swap(m_commands);
    for (GraphicsRecorder* r = m_head; r != nullptr;) {
        // Read before the delete, since r's link is gone afterwards.
        GraphicsRecorder* next = r->next;
        r->Free();
        delete r;
        r = next;
    }
    m_head = m_tail = nullptr;
    m_recorderCount = 0;
}

void C3DModel::Draw(float x, float y, float z, int64_t texture) {
    // Bit 0 separates the two colour sources: the builder clears it in vertices that take the
    // current colour and sets it in those given one. 0xFFFFFFFF becomes 0xFFFFFFFE here, to match
    // the former.
    const uint32_t current = GR_Draw_GetVertexColour() & ~1u;
    GraphicsRecorder* r = m_head;
    while (r != nullptr && r->textureKey != texture) r = r->next;
    if (r != nullptr) {
        // An even marker is the current colour the recorder was built with, so a different one now
        // calls for recolouring. An odd marker means that no vertex depends on the current colour.
        if ((r->colourMarker & 1) == 0 && r->colourMarker != current) r->Recolour(current);
    } else {
        r = new GraphicsRecorder;
        // The key is the texture value as given, not the id it resolves to, so two values that
        // resolve to one texture still get a recorder each.
        r->textureKey = texture;
        r->colourMarker = current;
        r->previous = m_tail;
        if (m_tail != nullptr)
            m_tail->next = r;
        else
            m_head = r;
        m_tail = r;
        ++m_recorderCount;
        // The replay: the builder hands every finished primitive to r.
        const Prim3DBuilder& b = GR_3D_Builder();
        // Copied out because b refers to the live builder, which SetRecorder is about to change.
        // Restoring the pair afterwards lets a recording that was already under way continue.
        GraphicsRecorder* const outerRecorder = b.recorder;
        const GR_3D_RecordPrimitive outerRecord = b.record;
        GR_3D_SetRecorder(r, Record);
        bool tookCurrent = false;
        for (const ModelCommand& c : m_commands)
            if (Replay(c, texture) && TakesCurrentColour(c.kind)) tookCurrent = true;
        // 1 is odd, so the test at the top skips this recorder from now on. An empty model ends up
        // here as well.
        if (!tookCurrent) r->colourMarker = 1;
        GR_3D_SetRecorder(outerRecorder, outerRecord);
    }
    r->deviceTexture = DeviceOf(texture);
    r->Draw(x, y, z, kFrame);
}

std::string C3DModel::SaveText() const {
    // Keeps the decimal separator a point; a locale that writes a comma would produce a file the
    // loader misreads.
    const CLocaleScope c;
    std::string out = "100\r\n";
    // The longest line is a kind of 11 characters and ten values of 46 (space, sign, 39 digits,
    // point, 4 decimals): 471 characters, within 512.
    char line[512];
    std::snprintf(line, sizeof line, "%d\r\n", static_cast<int>(m_commands.size()));
    out += line;
    for (const ModelCommand& cmd : m_commands) {
        int n = std::snprintf(line, sizeof line, "%d", cmd.kind);
        for (int i = 0; i < kModelValues; ++i) {
            // Integers pass through float, which is exact up to 2^24. The largest 24-bit colour,
            // 16777215, still survives; bigger values may be rounded.
            const double v = Model3D_IsIntegerValue(cmd.kind, i) ? static_cast<double>(static_cast<float>(cmd.I(i)))
                                                                 : static_cast<double>(cmd.F(i));
            // A finite float prints in at most 39 + 5 digits: the line has room.
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %10.4f", v);
        }
        out.append(line, static_cast<size_t>(n));
        out += "\r\n";
    }
    return out;
}

bool C3DModel::Save(const char* path) const {
    const std::string text = SaveText();
    // The size limit is there because the writer takes its length as an int32.
    if (path == nullptr || path[0] == 0 || text.size() > 0x7FFFFFFF) return false;
    return LoadSave_WriteFile(path, text.data(), static_cast<int32_t>(text.size()));
}

bool C3DModel::Load(const char* path) {
    // Comes before the read, so a failed load leaves the model empty rather than with its old
    // commands.
    Clear();
    int32_t length = 0;
    uint8_t* data = path != nullptr ? LoadSave_ReadFile(path, &length) : nullptr;
    if (data == nullptr) return false;
    const bool ok = LoadData(data, length);
    MEM_FREE(data);
    return ok;
}

bool Model3D_ReadLine(const uint8_t* data, int64_t size, int64_t* position, std::string* line) {
    int64_t p = *position;
    // Treating each of these bytes as an end makes CR LF, lone LF and blank lines equivalent:
    // "100\r\n\r\n2" reads as "100", then "2".
    auto ends = [](uint8_t b) { return b == '\r' || b == '\n' || b == 0; };
    while (p < size && ends(data[p])) ++p;
    if (p >= size) {
        *position = size;
        line->clear();
        return false;
    }
    const int64_t start = p;
    while (p < size && !ends(data[p])) ++p;
    // The position stays on the byte that ended the line; the next call skips it.
    line->assign(reinterpret_cast<const char*>(data + start), static_cast<size_t>(p - start));
    *position = p;
    return true;
}

bool C3DModel::LoadData(const uint8_t* data, int64_t size) {
    Clear();
    if (data == nullptr || size <= 0) return false;
    int64_t at = 0;
    std::string line;
    // The match is exact, so even a trailing space after 100 rejects the data.
    if (!Model3D_ReadLine(data, size, &at, &line) || line != "100") return false;
    // A header with no count, or with a count of zero or less, is a valid empty model.
    if (!Model3D_ReadLine(data, size, &at, &line)) return true;
    long count = std::strtol(line.c_str(), nullptr, 10);
    if (count <= 0) return true;
    // Each command takes a line of its own: no more slots than lines remain.
    int64_t lines = 0;
    // Counts with a copy of the position, so the parsing below still starts at the first command.
    // Overwriting line is harmless, as the count has already been taken from it.
    for (int64_t p = at; Model3D_ReadLine(data, size, &p, &line);) ++lines;
    // Bounds the reservation by the data: a stated count of 1000000 with three lines left reserves
    // 3.
    if (count > lines) count = static_cast<long>(lines);
    m_commands.reserve(static_cast<size_t>(count));
    const CLocaleScope c;
    int kind = 0;
    float v[kModelValues] = {};
    for (long i = 0; i < count && Model3D_ReadLine(data, size, &at, &line); ++i) {
        // A short line leaves the rest of kind and v as the line before set them.
        std::sscanf(line.c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &kind, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7], &v[8], &v[9]);
        ModelCommand cmd;
        cmd.kind = kind;
        for (int k = 0; k < kModelValues; ++k) {
            // The file writes every value as a decimal, so "255.0000" in an integer slot is read
            // as a float and stored as the integer 255.
            if (Model3D_IsIntegerValue(kind, k))
                cmd.SetI(k, TruncToInt(v[k]));
            else
                cmd.SetF(k, v[k]);
        }
        m_commands.push_back(cmd);
    }
    return true;
}

// ---------------------------------------------------------------- the table

int32_t Model3D_Create() {
    for (size_t i = 0; i < g_models.size(); ++i) {
        if (g_models[i] == nullptr) {
            g_models[i] = new C3DModel;
            return static_cast<int32_t>(i);
        }
    }
    if (g_models.size() >= g_models.capacity()) g_models.reserve(g_models.size() + 16);
    g_models.push_back(new C3DModel);
    return static_cast<int32_t>(g_models.size() - 1);
}

C3DModel* Model3D_Get(int32_t id) {
    // A destroyed model's id passes this test, and the null left in its slot is returned.
    if (id < 0 || static_cast<size_t>(id) >= g_models.size()) return nullptr;
    return g_models[static_cast<size_t>(id)];
}

void Model3D_Destroy(int32_t id) {
    C3DModel* m = Model3D_Get(id);
    if (m == nullptr) return;
    m->Clear();
    delete m;
    // The slot is emptied, not erased, so the other models keep their ids and Model3D_Create can
    // reuse this one.
    g_models[static_cast<size_t>(id)] = nullptr;
}

void Model3D_Clear(int32_t id) {
    if (C3DModel* m = Model3D_Get(id)) m->Clear();
}

void Model3D_FreeAll() {
    // Empty slots are null, which delete ignores; the destructor releases each model's recorders.
    for (C3DModel* m : g_models) delete m;
    std::vector<C3DModel*>().swap(g_models);
}
