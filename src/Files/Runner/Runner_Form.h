// The asset block: where it comes from (a block linked in by the compiled game
// through ZZLinkRecord, or a data file), the files beside it ("options.ini",
// the ".zzdebug" file), the header pass, the chunk walk with its loader per
// tag, the game header GEN8, the texture page hand-off, and the resolution of
// the link record's variable and function references.
//
// Ownership: the loaded block is used in place and must stay writable while
// the game runs (loaders keep pointers into it and TXTR rewrites page
// entries). A block read from a file is owned here; a linked block belongs to
// the game code. Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Files/Base/Runner_Block.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"

class CInstance;
class IniFile;
struct RValue;

// ---------------------------------------------------------------- link record

// A name the compiled code uses, with the id the loader fills in.
struct ZZLinkReference {
    const char* name;
    int32_t id;
};

// Filled by the compiled game code; allocated and freed by the loader. The
// tables it points at belong to the game code and must outlive the run.
struct ZZLinkRecord {
    uint8_t* block = nullptr;  // the linked image; null when the game has none
    uint32_t blockLength = 0;
    int32_t globalCount = 0;
    int32_t instanceSlotCount = 0;
    int32_t functionCount = 0;
    ZZLinkReference** variableRefs = nullptr;   // null-terminated
    ZZLinkReference** functionRefs = nullptr;   // null-terminated
    const ZZNameFunction* functions = nullptr;  // functionCount entries
};

// ---------------------------------------------------------------- seams

// The subsystems this loader calls that live elsewhere. Null members fall back
// to the behaviour noted beside each.
struct RunnerLoadHooks {
    // Lets the game code fill the link record. Null: no compiled game code, so
    // no link record is kept.
    void (*fillLinkRecord)(ZZLinkRecord* record) = nullptr;
    // Registers every built-in family at the end of the header pass. Null: none.
    void (*initFunctions)() = nullptr;
    // The variable id of a name. Start-up installs Code_Variable_Lookup; null
    // uses that same lookup.
    int32_t (*variableLookup)(const char* name) = nullptr;
    // The callable id of a name, -1 when none. Start-up installs
    // Code_Function_Find; null uses that same lookup.
    int32_t (*functionFind)(const char* name) = nullptr;
    // Creates a texture from the PNG bytes (length runs to the end of the TXTR
    // chunk) with flag bit 0; returns its id. Null: the texture table's own.
    int32_t (*createTexture)(const uint8_t* png, uint32_t length, bool flag) = nullptr;
    // Shows a fatal loading or binding error. Null: the debug console, and a
    // message box, or standard error when error dialogs are off.
    void (*reportFatal)(const char* text) = nullptr;
    // Starts the script object layer that GEN8 info flag 0x8000 asks for;
    // false when it cannot. Null: the layer is not in this build, so it stays
    // off and the loader says so on the debug console.
    bool (*startScriptObjectLayer)() = nullptr;
    // Builds the layer's "resource" object once every chunk has loaded, when
    // the layer is on. Null: none is built.
    void (*createResourceObject)() = nullptr;
};
extern RunnerLoadHooks g_RunnerLoadHooks;

// The asset loader's report of a fatal loading or binding error, which
// start-up installs as the load report of Runner_ReportFatal
// (Files/Code/Code_Error.h): reportFatal when set, else as described there.
void Runner_LoadReport(const char* text);

// ---------------------------------------------------------------- loaded game

// Format generations.
constexpr int32_t FORMAT_GENERATION_GEN8 = 800;
constexpr int32_t FORMAT_GENERATION_GEN7 = 700;

struct LoadedGame {
    uint8_t* image = nullptr;  // the block in use
    uint32_t imageSize = 0;
    bool imageOwned = false;  // read from a file (a MemoryManager block)
    ZZLinkRecord* link = nullptr;
    std::string dataFileName;
    std::string optionsIniPath;
    std::string debugFilePath;
    IniFile* ini = nullptr;         // options.ini, owned
    uint8_t* debugImage = nullptr;  // the .zzdebug file, owned
    uint32_t debugImageSize = 0;
    const uint8_t* debugInfo = nullptr;  // DBGI, SCPT, INST after their first word
    const uint8_t* debugScripts = nullptr;
    const uint8_t* debugInstances = nullptr;
    uint32_t debugInstanceCount = 0;

    // Header (GEN8/GEN7/GENL).
    uint32_t headerOffset = 0;  // 0: no header
    uint8_t debugFlag = 0;
    uint8_t byteCodeVersion = 0;
    std::string configName;
    std::string projectName;
    std::string displayName = "Made with Quillon";
    uint32_t gameId = 0;
    uint8_t gameGuid[16] = {};
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint64_t unusedHeaderWord = 0;  // read (version 11 on) and kept; the engine uses none of it
    uint64_t featureFlags = ~uint64_t{0};
    int32_t storeAppId = 0;       // the store client's application id, signed (version 13 on)
    uint32_t keptHeaderWord = 0;  // read (version 14 on) and kept, not used
    bool storeOn = false;         // the store client is asked for
    bool scriptObjectLayer = false;
    // Chunks the header pass notes.
    uint32_t strgOffset = 0;
    uint32_t strgCount = 0;
    uint32_t codeOffset = 0;
    uint32_t codeCount = 0;
    uint32_t variOffset = 0;
    uint32_t variCount = 0;
    uint32_t variLength = 0;
    int32_t formatGeneration = 0;
    bool newCodeFormat = false;
    // Texture pages.
    uint32_t tpagOffset = 0;  // the TPAG chunk's data
    uint32_t tpagLength = 0;
    std::vector<int32_t> textureIds;
    // The ROOM chunk's slot count (rooms are loaded elsewhere).
    int32_t roomCount = 0;
    bool roomChunkSeen = false;
    // Slot count of the global variables object: the larger of the two counts
    // of the link record.
    int32_t globalSlotCount = 0;
    // The chunk walk met a GEN8 (or GEN7/GENL) header.
    bool headerLoaded = false;
    // The link record's function references as the call bridge reads them to
    // name an unresolved call (copies; refreshed by Runner_ResolveReferences).
    std::vector<ZZFunctionRef> functionRefs;
    // options.ini [DEFAULT]: landscape, landscape flipped, portrait, portrait
    // flipped, for the orientation lock (which does nothing on this platform).
    bool orientations[4] = {true, true, true, true};
    // Set when start-up could not load the game.
    bool loadFailed = false;
};
extern LoadedGame g_Game;

// The block as a bounds-checked view.
AssetBlock Runner_Block();

// ---------------------------------------------------------------- loading

// Finds and reads the game, "options.ini" and the debug file. False when there
// is no image (the message is shown, and for a player launch the end of the
// game is requested); nothing may then touch the image.
bool RunnerLoadGame();
// The header pass. False when the block is not a whole FORM image or its
// header is damaged (nothing is set up then).
bool LoadGameHeader(uint8_t* block, uint32_t size);
// Logs "LoadGameData()" and walks the loaded image.
bool LoadGameData();
// The chunk walk. False when the framing does not hold, a chunk is damaged or
// refused, a tag is unknown (after the whole walk), or the room order names a
// room the ROOM chunk lacks.
bool ProcessChunks(uint8_t* block, uint32_t size);
bool GEN8_Load(const AssetChunk& chunk);
// Keeps the debug-information chunks of a ".zzdebug" image (owned by g_Game).
bool DebugInfo_Load(uint8_t* image, uint32_t size);
// The "DEFAULT" section of options.ini (and the "Windows" section).
void ReadDefaultOptions(const IniFile* ini);
// Sets every link-record reference's id and hands the function references to
// the call bridge (ZZSetFunctionReferences). A function name that finds no
// callable gets a negative id no other reference has, so a call through it
// is named by its own reference.
void Runner_ResolveReferences();
// Binds the rooms' creation code and their instances' creation code as the
// objects' events are bound: code that names no compiled function is the
// fatal "COMPILATION ERROR in Room" report and false, so start-up stops
// before any room is entered.
bool Runner_BindCreationCode();
// The debug-information file of a data file: the last path component's
// extension (from its last '.') replaced by ".zzdebug", or ".zzdebug"
// appended when that component has none. Empty for an empty name.
std::string Runner_DebugFileName(const std::string& dataFileName);
// Frees the global variables object (and leaves no scope chain on it), then
// the pool of free script objects. Run at the end of every pass (Run_Free).
void Runner_FreeScriptObjects();
// Frees the game data: timelines, the image, the link record, options.ini and
// the debug image.
void Runner_FreeGameData();
