#include "Files/Runner/Runner_Form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Base/IniFile.h"
#include "Files/Base/RunSettings.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_InstanceBase.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Load.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

RunnerLoadHooks g_RunnerLoadHooks;
LoadedGame g_Game;

namespace {

constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// The tag as text for the log (a zero byte would end it early).
struct TagText {
    char text[5];
    explicit TagText(uint32_t tag) {
        for (int i = 0; i < 4; ++i) {
            char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
            text[i] = c == 0 ? '?' : c;
        }
        text[4] = 0;
    }
};

// A whole FORM image: "FORM" and a length word that is the size minus 8.
bool FormHolds(const uint8_t* block, uint32_t size) {
    if (block == nullptr || size < 8 || std::memcmp(block, "FORM", 4) != 0) return false;
    uint32_t length;
    std::memcpy(&length, block + 4, 4);
    return uint64_t{length} + 8 == size;
}

// Walks the chunks of a whole FORM image, calling visit(tag, chunk) for each.
// False when a chunk header or its data runs past the image (the walk stops).
template <typename F>
bool WalkChunks(const AssetBlock& block, F visit) {
    uint32_t pos = 8;
    while (pos < block.size) {
        uint32_t tag, length;
        if (!block.U32(pos, &tag) || !block.U32(pos + 4, &length) || !block.Has(pos + 8, length)) return false;
        AssetChunk chunk{&block, pos + 8, length};
        if (!visit(tag, chunk)) return false;
        pos += 8 + length;
    }
    return true;
}

// Copy of the text at a string offset; false for a reference that does not
// hold (0 gives the empty text).
bool CopyString(const AssetBlock& block, uint32_t offset, std::string* out) {
    if (offset == 0) {
        out->clear();
        return true;
    }
    const char* s = block.String(offset);
    if (s == nullptr) return false;
    *out = s;
    return true;
}

bool ChunkString(const AssetChunk& chunk, uint32_t at, std::string* out) {
    uint32_t offset;
    return chunk.U32(at, &offset) && CopyString(*chunk.block, offset, out);
}

// Position of the room order count in GEN8 by byte-code version.
uint32_t RoomOrderPosition(uint8_t version) {
    if (version < 8) return 36;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

bool HeaderPassChunk(uint32_t tag, const AssetChunk& chunk) {
    LoadedGame& g = g_Game;
    if (tag == Tag("GEN7") || tag == Tag("GEN8") || tag == Tag("GENL")) {
        g_pDebugConsole->Output("Get Header Information\n");
        const AssetBlock& b = *chunk.block;
        if (chunk.length < 44) return false;
        g.headerOffset = chunk.start;
        g.debugFlag = b.base[chunk.start];
        uint8_t version = b.base[chunk.start + 1];
        std::string config, project, display;
        uint32_t gameId;
        if (!ChunkString(chunk, 8, &config) || !ChunkString(chunk, 40, &project) || !chunk.U32(20, &gameId))
            return false;
        g.configName = config;
        g.projectName = project;
        Runner_SetProjectName(project.c_str());
        g.gameId = gameId;
        g.storeOn = Runner_LaunchedFromPlayer();
        if (version >= 8) {
            if (!chunk.U32(60, &g.windowWidth) || !chunk.U32(64, &g.windowHeight) || !chunk.U32(68, &g.infoFlags))
                return false;
        }
        if ((g.infoFlags & 0x1000) != 0 && version >= 8) g.storeOn = true;
        if (version >= 10) {
            if (!ChunkString(chunk, 100, &display)) return false;
            g.displayName = display;
        }
        if (version >= 11 && (chunk.length < 112 || !b.U64(chunk.start + 104, &g.unusedHeaderWord))) return false;
        if (version >= 12) {
            if (chunk.length < 120 || !b.U64(chunk.start + 112, &g.featureFlags)) return false;
        } else {
            g.featureFlags = ~uint64_t{0};
        }
        if (version >= 13 && !chunk.S32(120, &g.storeAppId)) return false;
        if (version >= 14 && !chunk.U32(124, &g.keptHeaderWord)) return false;
        g.newCodeFormat = version >= 15;
        g.formatGeneration = FORMAT_GENERATION_GEN8;
        g_pDebugConsole->Output("InitQSLFunctions\n");
        if (g_RunnerLoadHooks.initFunctions) g_RunnerLoadHooks.initFunctions();
    } else if (tag == Tag("CODE")) {
        g_pDebugConsole->Output("Code_Load()\n");
        Code_SetCodePresent(true);
        g.codeOffset = chunk.start;
        if (chunk.length != 0 && !chunk.OffsetList(&g.codeCount)) return false;
        // The entries are known before any loader makes a code object.
        if (!VM_CodeChunk_Load(chunk, g.newCodeFormat ? 15 : 14)) return false;
    } else if (tag == Tag("STRG")) {
        g_pDebugConsole->Output("ID_STRG\n");
        g.strgOffset = chunk.start;
        if (chunk.length != 0 && !chunk.OffsetList(&g.strgCount)) return false;
        VM_NoteStringTable(chunk);
    } else if (tag == Tag("VARI")) {
        g.variOffset = chunk.start;
        g.variCount = chunk.length / 4;
        g.variLength = chunk.length;
    }
    return true;
}

// ROOM: the walk keeps the slot count to check the room order against.
bool RoomCount_Load(const AssetChunk& chunk) {
    uint32_t count;
    if (!chunk.OffsetList(&count) || count > INT32_MAX) return false;
    g_Game.roomCount = static_cast<int32_t>(count);
    g_Game.roomChunkSeen = true;
    return Room_Load(chunk);
}

// TXTR: the texture table makes the pages, through start-up's creator when
// it hands one over.
bool TXTR_Pages(const AssetChunk& chunk) {
    GR_Texture_SetPageCreator(g_RunnerLoadHooks.createTexture);
    return TXTR_Load(chunk);
}

bool GEN7_Load(const AssetChunk& chunk) {
    g_Game.formatGeneration = FORMAT_GENERATION_GEN7;
    return GEN8_Load(chunk);
}

bool Skip_Load(const AssetChunk&) { return true; }

// A refused OPTN form leaves the defaults; only a damaged one fails the load.
bool OPTN_Load(const AssetChunk& chunk) {
    bool damaged = false;
    Option_Load(chunk, &damaged);
    return !damaged;
}

// SOND and AUDO go to the legacy sound table when the game options' new-audio
// switch is clear, else to the new audio system.
bool Sound_Load(const AssetChunk& chunk) { return g_GameOptions.newAudio ? SOND_Load(chunk) : Sound_Init(chunk); }
bool Wave_Load(const AssetChunk& chunk) { return g_GameOptions.newAudio ? AUDO_Load(chunk) : Wave_Init(chunk); }

using ChunkLoader = bool (*)(const AssetChunk& chunk);
struct ChunkEntry {
    uint32_t tag;
    ChunkLoader loader;  // null: a known chunk whose loader belongs to a later subsystem
};

const ChunkEntry kChunkLoaders[] = {
    {Tag("GEN8"), GEN8_Load}, {Tag("GEN7"), GEN7_Load},     {Tag("GENL"), GEN7_Load},   {Tag("OPTN"), OPTN_Load},
    {Tag("EXTN"), Extension_Load}, {Tag("SOND"), Sound_Load},      {Tag("AGRP"), AGRP_Load},    {Tag("SPRT"), Sprite_Load},
    {Tag("BGND"), Background_Load}, {Tag("PATH"), Path_Load}, {Tag("SCPT"), Script_Load}, {Tag("SHDR"), nullptr},
    {Tag("FONT"), Font_Load},       {Tag("TMLN"), TimeLine_Load}, {Tag("OBJT"), Object_Load}, {Tag("ROOM"), RoomCount_Load},
    {Tag("TPAG"), TPAG_Load}, {Tag("TXTR"), TXTR_Pages},     {Tag("AUDO"), Wave_Load},    {Tag("CODE"), VM_PatchCodeChunk},
    {Tag("FUNC"), FUNC_Load}, {Tag("VARI"), Skip_Load},     {Tag("STRG"), Skip_Load},   {Tag("DAFL"), Skip_Load},
    {Tag("HELP"), Skip_Load}, {Tag("STAT"), Skip_Load},
};

// A whole FORM image whose CODE chunk lists at least one entry.
bool LinkedByteCode(const uint8_t* block, uint32_t size) {
    if (!FormHolds(block, size)) return false;
    AssetBlock view{block, size};
    bool code = false;
    WalkChunks(view, [&code](uint32_t tag, const AssetChunk& chunk) {
        uint32_t count = 0;
        if (tag == Tag("CODE") && chunk.U32(0, &count) && count != 0) code = true;
        return true;
    });
    return code;
}

const ChunkEntry* FindLoader(uint32_t tag) {
    for (const ChunkEntry& e : kChunkLoaders) {
        if (e.tag == tag) return &e;
    }
    return nullptr;
}

void ForgetImage() {
    if (g_Game.imageOwned) MEM_FREE(g_Game.image);
    g_Game.image = nullptr;
    g_Game.imageSize = 0;
    g_Game.imageOwned = false;
}

// Everything from the last of sep (else alt) replaced by suffix; empty when
// the name has neither.
std::string ReplaceFromLast(const std::string& name, char sep, char alt, const char* suffix) {
    size_t at = name.rfind(sep);
    if (at == std::string::npos && alt != 0) at = name.rfind(alt);
    if (at == std::string::npos) return std::string();
    return name.substr(0, at) + suffix;
}

void ReadOptionsIni() {
    const std::string& name = g_Game.dataFileName;
    std::string path = ReplaceFromLast(name, '/', '\\', "/options.ini");
    g_Game.optionsIniPath = path;
    if (path.empty()) return;
    g_pDebugConsole->Output("Checking if INIFile %s Exists\n", path.c_str());
    if (!LoadSave_FileExists(path.c_str())) {
        g_pDebugConsole->Output("!!!!No INI File %s\n", path.c_str());
        return;
    }
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFile(path.c_str(), &length);
    delete g_Game.ini;
    g_Game.ini = new IniFile();
    g_Game.ini->ParseBytes(bytes, bytes ? length : 0);
    MEM_FREE(bytes);
    ReadDefaultOptions(g_Game.ini);
}

void ForgetDebugInfo() {
    VM_DebugInfo_Forget();
    g_Game.debugImage = nullptr;
    g_Game.debugImageSize = 0;
    g_Game.debugInfo = g_Game.debugScripts = g_Game.debugInstances = nullptr;
    g_Game.debugInstanceCount = 0;
}

void ReadDebugFile() {
    std::string path = Runner_DebugFileName(g_Game.dataFileName);
    g_Game.debugFilePath = path;
    if (path.empty() || !LoadSave_FileExists(path.c_str())) return;
    int32_t length = 0;
    uint8_t* bytes = LoadSave_ReadFile(path.c_str(), &length);
    if (bytes == nullptr) return;
    if (!DebugInfo_Load(bytes, static_cast<uint32_t>(length))) {
        // The walk may have kept chunk pointers before it met the damage;
        // none may outlive the image.
        MEM_FREE(bytes);
        ForgetDebugInfo();
        g_pDebugConsole->Output("Damaged debug information file %s ignored\n", path.c_str());
    }
}

// No image: the message, then the end of the game for a player launch; the
// caller ends the process otherwise.
void NoImage() {
    char text[4200];
    std::snprintf(text, sizeof text, "Unable to find game!!: %s", g_Game.dataFileName.c_str());
    // Under -headless the start-up's own line on standard error says it.
    if (!g_CommandLineOptions.headless) ShowMessage(text);
}

}  // namespace

void Runner_LoadReport(const char* text) {
    if (g_RunnerLoadHooks.reportFatal) {
        g_RunnerLoadHooks.reportFatal(text);
        return;
    }
    const size_t length = std::strlen(text);
    const bool ended = length > 0 && text[length - 1] == '\n';
    g_pDebugConsole->Output("%s%s", text, ended ? "" : "\n");
    // Without a dialog the reason still reaches standard error.
    if (Option_ErrorDialogsShown()) {
        ShowMessage(text);
    } else {
        std::fprintf(stderr, "%s%s", text, ended ? "" : "\n");
    }
}

std::string Runner_DebugFileName(const std::string& dataFileName) {
    if (dataFileName.empty()) return std::string();
    const size_t folder = dataFileName.find_last_of("/\\");
    const size_t nameStart = folder == std::string::npos ? 0 : folder + 1;
    const size_t dot = dataFileName.rfind('.');
    // A '.' in a folder name, or one that starts the name (a hidden file
    // such as ".game"), is no extension.
    if (dot == std::string::npos || dot <= nameStart) return dataFileName + ".zzdebug";
    return dataFileName.substr(0, dot) + ".zzdebug";
}

AssetBlock Runner_Block() { return AssetBlock{g_Game.image, g_Game.imageSize}; }

bool RunnerLoadGame() {
    LoadedGame& g = g_Game;
    const char* current = Runner_GetDataFileName();
    g_pDebugConsole->Output("RunnerLoadGame: %s\n", current ? current : "");
    g.dataFileName.clear();  // stays empty when no game is found
    if (g_RunnerLoadHooks.fillLinkRecord) {
        delete g.link;
        g.link = new ZZLinkRecord();
        g_RunnerLoadHooks.fillLinkRecord(g.link);
    }

    bool fromSaveArea = false;
    std::string chosen;
    if (g.link != nullptr && g.link->block != nullptr) {
        chosen = GetModulePath();
    } else if (current != nullptr && current[0] != 0) {
        Variable_InitWorkingDirectory(current);
        char path[4096];
        LoadSave_BundlePath(path, sizeof path, current);
        if (path[0] != 0 && LoadSave_FileExists(path)) {
            chosen = path;
        } else {
            LoadSave_SavePath(path, sizeof path, current);
            chosen = path[0] != 0 ? path : current;
            fromSaveArea = true;
        }
        g_pDebugConsole->Output("RunnerLoadGame() - %s\n", chosen.c_str());
    } else {
        char* picked = SelectGameFile();
        if (picked == nullptr) return false;
        chosen = picked;
        MEM_FREE(picked);
        g_pDebugConsole->Output("RunnerLoadGame() - %s\n", chosen.c_str());
    }
    g.dataFileName = chosen;
    Runner_SetDataFileName(chosen.c_str());
    // working_directory: the first folder named here stays for the pass.
    Variable_InitWorkingDirectory(chosen.c_str());
    std::string folder = ReplaceFromLast(chosen, '/', 0, "/");
    if (!folder.empty()) LoadSave_SetWorkingDirectory(folder.c_str());

    ReadOptionsIni();
    ReadDebugFile();

    g_pDebugConsole->Output("Reading File %s\n", chosen.c_str());
    ForgetImage();
    if (g.link != nullptr && g.link->block != nullptr && LinkedByteCode(g.link->block, g.link->blockLength)) {
        // The byte-code fix-ups rewrite the block and cannot run twice on the
        // same words: a linked block, which outlives the pass (the restart
        // loop, a second boot in one process), is loaded from a copy.
        g.image = static_cast<uint8_t*>(MEM_ALLOC(g.link->blockLength));
        std::memcpy(g.image, g.link->block, g.link->blockLength);
        g.imageSize = g.link->blockLength;
        g.imageOwned = true;
    } else if (g.link != nullptr && g.link->block != nullptr) {
        g.image = g.link->block;
        g.imageSize = g.link->blockLength;
    } else {
        int32_t length = 0;
        uint8_t* bytes = LoadSave_ReadFile(chosen.c_str(), &length);
        (void)fromSaveArea;  // both areas were resolved to a full path above
        if (bytes != nullptr) {
            g_pDebugConsole->Output("Loaded File %s(%d)\n", chosen.c_str(), length);
            g.image = bytes;
            g.imageSize = static_cast<uint32_t>(length);
            g.imageOwned = true;
        } else {
            g_pDebugConsole->Output("FAILED to load File %s\n", chosen.c_str());
        }
    }
    if (g.image == nullptr) {
        NoImage();
        return false;
    }
    return true;
}

bool LoadGameHeader(uint8_t* block, uint32_t size) {
    // The variable names of an earlier game (a game switch) must not shift
    // this game's ids; the VARI pass below fills the tables afresh.
    Code_Variable_Reset();
    VM_Load_Reset();
    g_Game.variLength = 0;
    // Both passes say each reason they refuse the block on standard error
    // too: start-up's own line only says that the game could not be loaded.
    if (!FormHolds(block, size)) {
        Console_DebugAndStderr("The game data is not a whole FORM image (%u bytes)\n", size);
        return false;
    }
    AssetBlock view{block, size};
    bool damaged = false;
    const bool framed = WalkChunks(view, [&damaged](uint32_t tag, const AssetChunk& chunk) {
        if (chunk.length == 0 || HeaderPassChunk(tag, chunk)) return true;
        Console_DebugAndStderr("Damaged Chunk %s:%d\n", TagText(tag).text, static_cast<int>(chunk.length));
        damaged = true;
        return false;
    });
    if (!framed && !damaged) Console_DebugAndStderr("The game data's chunks run past its end\n");
    // The variable chains run through the byte code, so VARI waits for CODE
    // wherever the two chunks lie.
    if (framed && g_Game.variLength != 0) {
        const AssetChunk vari{&view, g_Game.variOffset, g_Game.variLength};
        g_pDebugConsole->Output("VARI_Load()\n");
        if (!VARI_Load(vari, g_Game.newCodeFormat ? 15 : 14)) {
            Console_DebugAndStderr("Damaged Chunk VARI:%d\n", static_cast<int>(g_Game.variLength));
            return false;
        }
    }
    return framed;
}

bool LoadGameData() {
    g_pDebugConsole->Output("LoadGameData()\n");
    return ProcessChunks(g_Game.image, g_Game.imageSize);
}

bool ProcessChunks(uint8_t* block, uint32_t size) {
    g_pDebugConsole->Output("initialise everything!\n");
    Script_Clear();
    Sound_Clear();
    Background_Init();
    TimeLine_Init();
    Font_Init();
    Object_Init();
    Room_Init();
    Option_Defaults();
    g_Game.headerLoaded = false;
    g_Game.roomCount = 0;
    g_Game.roomChunkSeen = false;
    Room_SetOrder({});
    g_Game.tpagOffset = g_Game.tpagLength = 0;
    g_Game.image = block;
    g_Game.imageSize = size;

    // The counts of the compiled code's link record, else those of the VARI
    // chunk that the byte code's ids index.
    const ZZLinkRecord* link = g_Game.link;
    const VMVariableCounts& vari = VM_VariableCounts();
    if (link != nullptr || vari.read) {
        const int32_t globalCount = link != nullptr ? link->globalCount : vari.globals;
        const int32_t slotCount = link != nullptr ? link->instanceSlotCount : vari.instances;
        const int32_t globals = globalCount > 0 ? globalCount : 0;
        const int32_t slots = slotCount > 0 ? slotCount : 0;
        // Every instance gets one slot per instance variable of the code.
        g_InstanceVariableCount = slots;
        if (g_pGlobal == nullptr) {
            g_Game.globalSlotCount = globals > slots ? globals : slots;
            // The outermost scope: it has no outer scope of its own.
            g_pGlobal = AllocObject(g_Game.globalSlotCount, KIND_UNSET);
            g_pGlobal->outerScope = nullptr;
            if (Variable_ScopeChain() == nullptr) Variable_SetScopeChain(g_pGlobal);
        }
    }

    // Code objects bind to the same name/function table; the room loader
    // makes code objects during the walk. Without a link record there is no
    // table, whatever an earlier game handed over.
    if (link != nullptr)
        Code_SetCompiledFunctions(link->functions, link->functions ? link->functionCount : 0);
    else
        Code_SetCompiledFunctions(nullptr, 0);

    if (!FormHolds(block, size)) {
        Console_DebugAndStderr("The game data is not a whole FORM image (%u bytes)\n", size);
        return false;
    }
    AssetBlock view{block, size};
    bool result = true;
    bool framed = WalkChunks(view, [&result](uint32_t tag, const AssetChunk& chunk) {
        TagText name(tag);
        g_pDebugConsole->Output("Process Chunk: %s   %d\n", name.text, static_cast<int>(chunk.length));
        if (chunk.length == 0) return true;
        const ChunkEntry* entry = FindLoader(tag);
        if (entry == nullptr) {
            Console_DebugAndStderr("unknown Chunk %s:%d\n", name.text, static_cast<int>(chunk.length));
            result = false;
        } else if (entry->loader != nullptr && !entry->loader(AssetChunk{chunk.block, chunk.start, chunk.length,
                                                                          g_Game.byteCodeVersion})) {
            Console_DebugAndStderr("Damaged Chunk %s:%d\n", name.text, static_cast<int>(chunk.length));
            result = false;
        }
        return true;
    });
    if (!framed) {
        Console_DebugAndStderr("The game data's chunks run past its end\n");
        result = false;
    }
    for (int32_t room : Room_Order()) {
        if (room < 0 || room >= g_Game.roomCount) {
            Console_DebugAndStderr("Room order names room %d of %d\n", room, g_Game.roomCount);
            result = false;
            break;
        }
    }
    if (g_Game.link != nullptr) Runner_ResolveReferences();
    if (ScriptObjectLayerOn && g_RunnerLoadHooks.createResourceObject != nullptr)
        g_RunnerLoadHooks.createResourceObject();
    return result;
}

bool GEN8_Load(const AssetChunk& chunk) {
    LoadedGame& g = g_Game;
    const AssetBlock& b = *chunk.block;
    if (chunk.length < 40) return false;
    g.headerOffset = chunk.start;
    g.debugFlag = b.base[chunk.start];
    g.byteCodeVersion = b.base[chunk.start + 1];
    chunk.U32(20, &g.gameId);
    std::memcpy(g.gameGuid, b.base + chunk.start + 24, 16);
    chunk.U32(12, &g.lastInstanceId);
    chunk.U32(16, &g.lastTileId);
    Room_SetInstanceIdCounter(static_cast<int32_t>(g.lastInstanceId));
    Room_SetTileIdCounter(static_cast<int32_t>(g.lastTileId));
    if (g.byteCodeVersion >= 8) {
        if (!chunk.U32(60, &g.windowWidth) || !chunk.U32(64, &g.windowHeight) || !chunk.U32(68, &g.infoFlags))
            return false;
    }
    uint32_t at = RoomOrderPosition(g.byteCodeVersion);
    uint32_t count;
    if (!chunk.U32(at, &count) || uint64_t{at} + 4 + uint64_t{count} * 4 > chunk.length) return false;
    std::vector<int32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) chunk.S32(at + 4 + 4 * i, &order[i]);
    Room_SetOrder(std::move(order));
    g.scriptObjectLayer = g.byteCodeVersion >= 8 && (g.infoFlags & 0x8000) != 0;
    g.headerLoaded = true;
    ScriptObjectLayerOn = false;
    if (g.scriptObjectLayer) {
        if (g_RunnerLoadHooks.startScriptObjectLayer == nullptr) {
            g_pDebugConsole->Output("The game header asks for the script object layer (info flag 0x8000); "
                               "this build has none, so it stays off\n");
        } else if (g_RunnerLoadHooks.startScriptObjectLayer()) {
            ScriptObjectLayerOn = true;
        } else {
            g_pDebugConsole->Output("The script object layer failed to start; it stays off\n");
        }
    }
    return true;
}

bool DebugInfo_Load(uint8_t* image, uint32_t size) {
    g_Game.debugImage = image;
    g_Game.debugImageSize = size;
    g_Game.debugInfo = g_Game.debugScripts = g_Game.debugInstances = nullptr;
    g_Game.debugInstanceCount = 0;
    if (!FormHolds(image, size)) return false;
    AssetBlock view{image, size};
    return WalkChunks(view, [](uint32_t tag, const AssetChunk& chunk) {
        TagText name(tag);
        g_pDebugConsole->Output("Process Chunk: %s   %d\n", name.text, static_cast<int>(chunk.length));
        if (chunk.length < 4) return true;
        const uint8_t* after = chunk.block->base + chunk.start + 4;
        if (tag == Tag("DBGI")) {
            g_Game.debugInfo = after;
            // Each code index's line table and source text, checked here: damaged
            // records leave the byte code without debug information (said on the
            // consoles), the file's other chunks stay.
            VM_DebugInfo_Load(chunk.block->base, chunk.block->size, chunk.start, chunk.length);
        } else if (tag == Tag("SCPT")) {
            g_Game.debugScripts = after;
        } else if (tag == Tag("INST")) {
            g_Game.debugInstances = after;
            chunk.U32(0, &g_Game.debugInstanceCount);
        }
        return true;
    });
}

void ReadDefaultOptions(const IniFile* ini) {
    if (ini == nullptr) return;
    ReadWindowsOptions(ini);
    static const char* const kOrientations[4] = {"OrientLandscape", "OrientLandscapeFlipped", "OrientPortrait",
                                                 "OrientPortraitFlipped"};
    for (int i = 0; i < 4; ++i) {
        g_Game.orientations[i] =
            ini->FindKey("DEFAULT", kOrientations[i]) == nullptr || ini->ReadInt("DEFAULT", kOrientations[i], 1) != 0;
    }
    if (ini->FindKey("DEFAULT", "Debug") != nullptr && ini->ReadInt("DEFAULT", "Debug", 0) != 0) {
        g_CommandLineOptions.debugOverlayFlags = 2;
        Runner_InstallPhysicsAssertHandler();
    }
    if (ini->FindKey("DEFAULT", "Trace") != nullptr)
        g_CommandLineOptions.byteCodeTrace = ini->ReadInt("DEFAULT", "Trace", 0) != 0;
}

namespace {

int32_t FunctionIdOf(const char* name) {
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

}  // namespace

void Runner_ResolveReferences() {
    const ZZLinkRecord* link = g_Game.link;
    if (link == nullptr) return;
    auto variableLookup = g_RunnerLoadHooks.variableLookup ? g_RunnerLoadHooks.variableLookup : Code_Variable_Lookup;
    auto functionFind = g_RunnerLoadHooks.functionFind ? g_RunnerLoadHooks.functionFind : FunctionIdOf;
    if (link->variableRefs != nullptr) {
        for (ZZLinkReference** r = link->variableRefs; *r != nullptr; ++r) {
            const char* name = (*r)->name;
            (*r)->id = name != nullptr ? variableLookup(name) : -1;
        }
    }
    g_Game.functionRefs.clear();
    if (link->functionRefs != nullptr) {
        // Each name that finds no callable gets an id of its own below 0 (-1,
        // -2, ... in table order): no callable id is negative, and the call
        // bridge names the function of an unresolved call by its id.
        int32_t unresolved = 0;
        for (ZZLinkReference** r = link->functionRefs; *r != nullptr; ++r) {
            const char* name = (*r)->name;
            int32_t id = name != nullptr ? functionFind(name) : -1;
            if (id < 0) id = -1 - unresolved++;
            (*r)->id = id;
            g_Game.functionRefs.push_back(ZZFunctionRef{name, id});
        }
    }
    ZZSetFunctionReferences(g_Game.functionRefs.data(), static_cast<int32_t>(g_Game.functionRefs.size()));
}

bool Runner_BindCreationCode() {
    for (int32_t i = 0; i < Room_Count(); ++i) {
        const CRoom* room = Room_Get(i);
        if (room == nullptr) continue;
        const CCode* code = room->m_creationCode.get();
        if (code != nullptr && code->entry == nullptr && code->byteCode == nullptr) {
            Runner_ReportFatal(
                "COMPILATION ERROR in Room: %s\ncode index %d of its creation code is outside the %d compiled "
                "functions",
                Room_GetName(i), code->index, Code_CompiledFunctionCount());
            return false;
        }
        for (const RoomInstanceDef& inst : room->m_definitionInstances) {
            const CCode* creation = Code_Get(inst.code);
            if (creation != nullptr && creation->entry == nullptr && creation->byteCode == nullptr) {
                Runner_ReportFatal(
                    "COMPILATION ERROR in Room: %s\ncode index %d of the creation code of instance %d is outside "
                    "the %d compiled functions",
                    Room_GetName(i), creation->index, inst.id, Code_CompiledFunctionCount());
                return false;
            }
        }
    }
    return true;
}

void Runner_FreeScriptObjects() {
    if (g_pGlobal != nullptr) {
        if (Variable_ScopeChain() == g_pGlobal) Variable_SetScopeChain(nullptr);
        FreeObject(g_pGlobal);
        g_pGlobal = nullptr;
    }
    g_Game.globalSlotCount = 0;
    FreeObjectPool();
}

void Runner_FreeGameData() {
    TimeLine_Free();
    ForgetImage();
    // The names live in the link record's tables, which go with it.
    ZZSetFunctionReferences(nullptr, 0);
    g_Game.functionRefs.clear();
    delete g_Game.link;
    g_Game.link = nullptr;
    delete g_Game.ini;
    g_Game.ini = nullptr;
    MEM_FREE(g_Game.debugImage);
    ForgetDebugInfo();
    // The code entries point into the image just forgotten.
    VM_Load_Reset();
    ScriptObjectLayerOn = false;
    g_InstanceVariableCount = 0;
}
