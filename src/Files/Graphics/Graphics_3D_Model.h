// 3D models: script-built lists of legacy 3D drawing commands (primitive
// begin and end, the eight vertex kinds, the six shapes), the table of models
// by id, and the model text file (version 100).
//
// A model keeps commands, not geometry. Its first draw with a texture value
// replays the commands through the 3D builder with a new GraphicsRecorder as
// the builder's recorder; later draws with that value draw the recorder's
// static buffers, translated by (x, y, z). Commands added after a texture's
// first draw do not reach that texture's recorder (until the model is
// cleared or loaded).
//
// The file: "100", the command count, then one line a command, the kind as
// "%d" and its ten values each as " %10.4f", every line ending CR LF; numbers
// are written and read in the C locale whatever the process locale.
//
// Ownership: the table owns its models, a model its commands and recorders.
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GraphicsRecorder;

// Command kinds.
enum : int32_t {
    MODEL_PRIMITIVE_BEGIN = 0,
    MODEL_PRIMITIVE_END,
    MODEL_VERTEX,
    MODEL_VERTEX_COLOUR,
    MODEL_VERTEX_TEXTURE,
    MODEL_VERTEX_TEXTURE_COLOUR,
    MODEL_VERTEX_NORMAL,
    MODEL_VERTEX_NORMAL_COLOUR,
    MODEL_VERTEX_NORMAL_TEXTURE,
    MODEL_VERTEX_NORMAL_TEXTURE_COLOUR,
    MODEL_BLOCK,
    MODEL_CYLINDER,
    MODEL_CONE,
    MODEL_ELLIPSOID,
    MODEL_WALL,
    MODEL_FLOOR,
};
constexpr int32_t kModelValues = 10;

// A kind and ten 32-bit values: floats, except the integer slots (colours,
// closed, steps), which hold an int32's bits. Unused values stay 0.
struct ModelCommand {
    int32_t kind = 0;
    uint32_t value[kModelValues] = {};

    float F(int i) const;
    int32_t I(int i) const;
    void SetF(int i, float f);
    void SetI(int i, int32_t n);
};
// Whether value i (0-based) of the kind is an integer slot: the colour of
// kinds 3, 5, 7, 9; closed and steps of 11 and 12; steps of 13.
bool Model3D_IsIntegerValue(int32_t kind, int i);

class C3DModel {
  public:
    C3DModel() = default;
    ~C3DModel() { Clear(); }
    C3DModel(const C3DModel&) = delete;
    C3DModel& operator=(const C3DModel&) = delete;

    void AddCommand(const ModelCommand& command);
    // Every command and every recorder go.
    void Clear();
    // See the file comment. texture: a texture id, a page-entry handle or
    // -1, the recorder's key as given; it binds the texture it resolves to
    // through the texture table at each draw (any other value: none).
    void Draw(float x, float y, float z, int64_t texture);

    // The file's bytes.
    std::string SaveText() const;
    // Writes SaveText into the file at path (a path in the save area) through
    // a temporary file renamed over it; false when that fails (the old file
    // stays).
    bool Save(const char* path) const;
    // Clears the model, then reads the file at path (as the sandbox resolved
    // it); false when there is no data or the first line is not "100".
    bool Load(const char* path);
    // Clears the model, then reads the file's bytes: lines skip leading CR,
    // LF and NUL and end at one of them or the data's end; line 2 is the
    // count; each command line is parsed as "%d %f %f ..." where values
    // missing from a short line keep the previous line's. Reading stops at the
    // end of the data, keeping what was read.
    bool LoadData(const uint8_t* data, int64_t size);

    const std::vector<ModelCommand>& Commands() const { return m_commands; }
    int32_t RecorderCount() const { return m_recorderCount; }
    GraphicsRecorder* FirstRecorder() const { return m_head; }

  private:
    std::vector<ModelCommand> m_commands;
    GraphicsRecorder* m_head = nullptr;
    GraphicsRecorder* m_tail = nullptr;
    int32_t m_recorderCount = 0;
};

// One line from *position: leading CR, LF and NUL are skipped; the line runs
// to the next of them or the end. False when no line is left.
bool Model3D_ReadLine(const uint8_t* data, int64_t size, int64_t* position, std::string* line);

// ---- the table: ids are slot indices; a new model takes the lowest free
// slot. Operations on an id that names no model do nothing.
int32_t Model3D_Create();
void Model3D_Destroy(int32_t id);
void Model3D_Clear(int32_t id);
// Null when the id names no model.
C3DModel* Model3D_Get(int32_t id);
// Every model destroyed and the table emptied (shutdown; before the device).
void Model3D_FreeAll();
