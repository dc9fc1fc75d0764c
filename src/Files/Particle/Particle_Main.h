// Particle types, particle systems with their particles and emitters, their
// update once a step and their drawing among the room's instances.
//
// Types and systems live in two process-wide tables addressed by id (the
// slot index); a destroyed slot is free and handed out again, lowest first.
// Every operation on an invalid id (negative, past the table or a free slot)
// does nothing and queries answer false, 0 or -1; only the creation of
// particles and ParticleEmitter_Stream say so on the debug console.
//
// A system keeps its live particles in one contiguous array, oldest first;
// an update ages them (spawning per their type), removes the dead by moving
// the live ones down in order, moves them, recolours them and then fires the
// streams of its emitters. A particle names its type by id and reads it at
// every step, so changing a type changes its live particles at once, and a
// particle whose type no longer exists still ages and dies but neither moves
// nor draws until a new type takes the slot.
//
// Units: positions pixels, speeds pixels per step, angles degrees counter-
// clockwise (0 = right, y down on screen), ages and lives steps. Colours are
// script colours 0x00BBGGRR. Random draws use the engine's one generator
// (Random_Real, Random_Int), so a seed fixes every particle.
//
// Ownership: the tables own their records; a system owns its particles and
// emitters; the module owns the 14 shape textures from
// Particle_InitShapeTextures until Particle_Shutdown. Thread: main thread.
#pragma once

#include <cstdint>
#include <vector>

struct DeviceTexture;

// pt_shape_pixel 0 .. pt_shape_snow 13: entries 1-14 of the built-in pack.
constexpr int32_t kParticleShapeCount = 14;

// ps_shape_*, ps_distr_*.
enum : int32_t { PS_SHAPE_RECTANGLE = 0, PS_SHAPE_ELLIPSE, PS_SHAPE_DIAMOND, PS_SHAPE_LINE };
enum : int32_t { PS_DISTR_LINEAR = 0, PS_DISTR_GAUSSIAN, PS_DISTR_INVGAUSSIAN };

// Colour modes of a type: what its six colour values mean.
enum : int32_t {
    PT_COLOUR_ONE = 0,  // c1, fixed at birth
    PT_COLOUR_TWO,      // c1 to c2 over the life
    PT_COLOUR_THREE,    // c1 to c2 over the first half, c2 to c3 over the second
    PT_COLOUR_RGB,      // {red, green, blue} {min, max} ranges, drawn at birth
    PT_COLOUR_HSV,      // {hue, saturation, value} {min, max} ranges (0-255), drawn at birth
    PT_COLOUR_MIX,      // a random mix of c1 and c2 at birth
};

// The template particles are made from. Setters store their arguments
// unchanged; nothing is limited to a range.
struct CParticleType {
    int32_t sprite;  // drawn with this sprite when it names one, else with the shape
    bool animate, stretch, random;
    int32_t shape;  // 0-13; any other value stops the drawing of its system
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;  // negative number: one with a chance of 1 in its magnitude
    int32_t stepType, stepNumber;    // likewise, every step
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    bool orientationRelative;      // the direction of motion is added to the angle at drawing
    int32_t colourMode;            // PT_COLOUR_*
    int32_t colour[6];             // read as unsigned when turned into reals
    float alpha1, alpha2, alpha3;  // at birth, half life and death
    bool additive;
};

struct CParticle {
    bool alive;
    int32_t type;
    int32_t age, life;  // steps
    float x, y;
    float xprevious, yprevious;  // before the last motion step; the birth position at first
    float speed, direction, angle;
    int32_t colour;
    float alpha, size;
    int32_t image;   // start frame, 0-9999
    int32_t random;  // phase of the wiggles, 0-99999
};

// A region particles are made in, once (burst) or every step (stream).
struct CParticleEmitter {
    bool exists;
    int32_t number;  // streamed per step; negative: one with a chance of 1 in its magnitude
    float xmin, xmax, ymin, ymax;
    int32_t distribution;  // PS_DISTR_*
    int32_t shape;         // PS_SHAPE_*; other values act as a rectangle
    int32_t type;
};

struct CParticleSystem {
    // The live particles, oldest first (between updates every one is alive).
    std::vector<CParticle> particles;
    // Slots in use, existing or destroyed; a destroyed one keeps its slot.
    std::vector<CParticleEmitter> emitters;
    bool oldToNew = true;  // drawing order: the newest on top
    float depth = 0;       // among the room's instances
    float x = 0, y = 0;    // added to every particle at drawing
    bool automaticUpdate = true;
    bool automaticDraw = true;
};

// ---------------------------------------------------------------- types
int32_t ParticleType_Create();
bool ParticleType_Exists(int32_t id);
// The record of a valid id, else null.
const CParticleType* ParticleType_Get(int32_t id);
// part_type_clear: the defaults, keeping colour values 4-6 and additive.
void ParticleType_Reset(int32_t id);
void ParticleType_Destroy(int32_t id);
// Frees every type and the table (count 0).
void ParticleType_DeleteAll();
// Also sets the sprite to -1.
void ParticleType_Shape(int32_t id, int32_t shape);
// The shape is left as it is.
void ParticleType_Sprite(int32_t id, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t id, float xscale, float yscale);
void ParticleType_Life(int32_t id, int32_t min, int32_t max);
void ParticleType_Step(int32_t id, int32_t number, int32_t type);
void ParticleType_Death(int32_t id, int32_t number, int32_t type);
void ParticleType_Speed(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t id, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t id, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Gravity(int32_t id, float amount, float direction);
// Each sets its colour mode and the values it names from the first colour
// value on; the other values keep what they held.
void ParticleType_Color1(int32_t id, int32_t c1);
void ParticleType_Color2(int32_t id, int32_t c1, int32_t c2);
void ParticleType_Color3(int32_t id, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_ColorMix(int32_t id, int32_t c1, int32_t c2);
void ParticleType_ColorRGB(int32_t id, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                           int32_t bmax);
void ParticleType_ColorHSV(int32_t id, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                           int32_t vmax);
// Alpha1 sets all three; Alpha2 sets the middle one to the mean of the two.
void ParticleType_Alpha1(int32_t id, float a);
void ParticleType_Alpha2(int32_t id, float a1, float a2);
void ParticleType_Alpha3(int32_t id, float a1, float a2, float a3);
void ParticleType_Blend(int32_t id, bool additive);

// A value from min to max in single precision: min when max - min is not
// above 0 (no draw is made then); otherwise linear, gaussian (clustered in
// the middle) or inverse gaussian (clustered at both ends) by distribution;
// other distributions are linear.
float Particle_Random(float min, float max, int32_t distribution);
// The particle's colour from its type, age and life: the birth colour at age
// 0 (or a life not above 0), else the two- and three-colour blends; the other
// modes keep the colour. Nothing when the type does not exist.
void Particle_ComputeColour(CParticle* particle);
// The alpha of a particle of that age and life under the type's three alphas.
float Particle_ComputeAlpha(const CParticleType& type, int32_t age, int32_t life);
// The wiggles' triangle wave: from -1 to 1 and back over period steps, k
// steps in; divisor = period / 4.
float Particle_Wave(int64_t k, int32_t period, int32_t divisor);

// ---------------------------------------------------------------- systems
// Ids of a new system: the first free slot, else the table grows by one.
int32_t ParticleSystem_Create();
bool ParticleSystem_Exists(int32_t id);
// The record of a valid id, else null.
const CParticleSystem* ParticleSystem_Get(int32_t id);
// Frees the particles and emitters and sets every field to its default.
void ParticleSystem_Clear(int32_t id);
void ParticleSystem_Destroy(int32_t id);
void ParticleSystem_DeleteAll();
void ParticleSystem_DrawOrder(int32_t id, bool oldToNew);
void ParticleSystem_Depth(int32_t id, float depth);
void ParticleSystem_Position(int32_t id, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t id, bool on);
void ParticleSystem_AutomaticDraw(int32_t id, bool on);
// n particles of the type at (x, y); n of 0 or less, or a count that would
// pass 2^31 - 1 particles, makes none. The colour variant then gives each
// new particle that colour.
void ParticleSystem_CreateParticles(int32_t id, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t id, float x, float y, int32_t type, int32_t colour, int32_t n);
// Frees every particle and the array.
void ParticleSystem_ClearParticles(int32_t id);
int32_t ParticleSystem_ParticleCount(int32_t id);
// One update of the system, whatever its automatic flag.
void ParticleSystem_Update(int32_t id);
// Once a step after the end-step events: every system with automatic update,
// in id order.
void ParticleSystem_UpdateAll();
// Draws the particles with the current drawing depth as z; leaves the
// texture interpolation setting as it found it and normal blending behind.
void ParticleSystem_Draw(int32_t id);

// The room renderer's depth walk over the automatically drawn systems: the
// greatest depth, the greatest strictly below a depth (-1e9 when none), and
// drawing those whose depth equals it, in id order.
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepth(float depth);
void ParticleSystem_DrawAtDepth(float depth);

// ---------------------------------------------------------------- emitters
// The first slot whose emitter does not exist, else a new slot; -1 for an
// invalid system. A new emitter is an empty rectangle at 0, linear, type 0,
// number 0.
int32_t ParticleEmitter_Create(int32_t id);
bool ParticleEmitter_Exists(int32_t id, int32_t emitter);
void ParticleEmitter_Clear(int32_t id, int32_t emitter);
void ParticleEmitter_Destroy(int32_t id, int32_t emitter);
void ParticleEmitter_DestroyAll(int32_t id);
void ParticleEmitter_Region(int32_t id, int32_t emitter, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                            int32_t distribution);
// number particles of the type inside the region at once (negative: one with
// a chance of 1 in its magnitude).
void ParticleEmitter_Burst(int32_t id, int32_t emitter, int32_t type, int32_t number);
// What the emitter streams every update; any index of the system's slots,
// existing or not.
void ParticleEmitter_Stream(int32_t id, int32_t emitter, int32_t type, int32_t number);

// ---------------------------------------------------------------- module
// The 14 shape textures from the built-in pack, once the device exists.
void Particle_InitShapeTextures();
// The texture of a shape (null before Particle_InitShapeTextures, after
// Particle_Shutdown, outside 0-13, or when the device made none).
DeviceTexture* Particle_ShapeTexture(int32_t shape);
// Deletes every type and system (subsystem initialisation).
void Particle_ClearAll();
// Deletes every type and system and releases the shape textures (shutdown).
void Particle_Shutdown();
