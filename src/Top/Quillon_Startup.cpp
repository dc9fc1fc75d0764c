#include "Top/Quillon_Startup.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/Digest.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_VariableList.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Debug/Profiler.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_DsMapSecure.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Math.h"
#include "Files/Javascript/Javascript_Math.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Network.h"
#include "Files/Function/Function_Particle.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Platform_Services.h"
#include "Files/Function/Zuzu_Functions.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_DisplayM.h"
#include "Files/Graphics/Graphics_Main.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/Graphics_Room.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_VertexBatch.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Win32/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Win32/ShaderM.h"
#include "Files/Graphics_API/Win32/TexturesM.h"
#include "Files/Graphics_API/Win32/VertexFormat.h"
#include "Files/IO/Function/Gamepad_Functions.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Motion/Motion_Functions.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Win8.h"
#include "Files/Object/Object_Async.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Object/Object_Passes.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Effect_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/Physics_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/Run_Score.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Draw.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS_Builder.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Instance.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Files/Code/VM_ExecRun.h"
#include "Platform/MemoryManager.h"
#include "Platform/Window/Window.h"
#include "Top/Quillon.h"
#include "Top/Quillon_Dialogs.h"
#include "Top/Quillon_Extensions.h"
#include "Top/Quillon_Http.h"
#include "Top/Quillon_Installs.h"
#include "Top/Quillon_Debugger.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Top/Quillon_Network.h"
#include "Top/Quillon_Physics.h"
#include "Top/Quillon_PlatformServices.h"
#include "Top/Quillon_Skeleton.h"
#include "Top/Quillon_Vector.h"
#include "Top/Quillon_Store.h"
#include "Top/Quillon_IAP.h"
#include "Top/Quillon_D3D.h"
#include "Top/Quillon_Shaders.h"
#include "Top/Quillon_VertexBuffers.h"
#include "Win32/QuillonM.h"

namespace {

bool g_releaseMode = true;
uint8_t* g_splashImage = nullptr;
int g_splashFrames = 0;

void Log(const char* text) { g_pDebugConsole->Output("%s", text); }

}  // namespace

StartupSeams g_StartupSeams;

void Runner_StartupFailed(const char* format, ...) {
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Console_DebugAndStderr("%s", text);
    g_Game.loadFailed = true;
}

void SetReleaseMode(bool checks) {
    // The flag asks for the checked forms: false in release mode, where the
    // grid accessors and the vertex writers take their unchecked forms.
    g_releaseMode = checks;
    DS_SetReleaseMode(checks);
    VertexBuffer_SelectWriters(checks);
}
bool GetReleaseMode() { return g_releaseMode; }

bool InitSubsystems() {
    GR_D3D_RegisterBuiltinTextures();
    Timing_Init();
    CRC32_InitTable();
    Platform_InitShell();
    File_InitTempDirectory();
    GR_Draw_InitCirclePrecision();
    Code_Constant_Init(g_CommandLineOptions.store || Runner_LaunchedFromPlayer());
    GR_Window_Init();
    GR_AppSurface_Reset();
    GR_WindowView_ClearAll();
    Particle_ClearAll();
    Effect_SetFrameRate([] { return g_Run.fps; });
    Run_Init();
    SoundFrontEnd_Init();
    Variable_BuiltIn_Free();  // the per-instance names take ids from 0
    Variable_Instance_Register();
    Variable_Global_Register(Quillon_GlobalVariableSources());
    Path_Init();
    Platform_ResetServices();
    Interaction_Reset();  // the default name the reset writes
    Highscore_Reset();
    Quillon_ResetDialogs();
    Instance_PendingObjectChanges().count = 0;
    Instance_PendingDepthChanges().count = 0;
    // What a game switched on in an earlier pass of the restart loop starts
    // off again: the game's header and options chunk set them for this one.
    ScriptObjectLayerOn = false;
    ScriptObjectLayer_SetHooks(ScriptObjectLayerHooks{});
    Quillon_ResetScriptObjectLayer();
    VariableList_SetUnsetReadsFail(false);
    Error_SetAllErrorsFatal(false);
    // Each pass counts its own event passes and looks for joysticks afresh.
    g_InstancePassCounter = 0;
    Event_RequestJoystickDetection();
    ProcessMessages();
    return true;
}

void InitQSLFunctions() {
    Log("HighScore..");
    Highscore_Load();
    Log("Game..");
    Function_Instance_Register();
    Motion_Functions_Register();
    Function_SaveGame_Register();
    Log("Math..");
    InitMathFunctions();
    Log("Graphic..");
    Graphics_InitFunctions();
    Log("Action..");
    InitActionFunctions();
    Log("File..");
    InitFileFunctions();
    Log("Resource..");
    InitResourceFunctions();
    Log("Interaction..");
    InitInteractionFunctions(g_Game.displayName.c_str());
    Log("3D..");
    InitD3DFunctions();
    Log("Particle..");
    Function_Particle_Register();
    Log("Misc..");
    InitMiscFunctions();
    Log("DS..");
    InitDataStructureFunctions();
    DsMapSecure_Install();
    Log("Sound..");
    Function_Sound_Register();
    Log("Physics..");
    Function_Physics_Register();
    Log("Gamepad..");
    InitGamepadFunctions();
    Log("Buffers..");
    InitBufferFunctions();
    InitVertexBufferFunctions();
    Log("Networking..");
    Function_Network_Register();
    Log("Shaders..");
    Shader_InitFunctions();
    InitVertexFormatFunctions();
    Function_Steam_Register();
    InitPushFunctions();
    Log("Zuzu..");
    Zuzu_Functions_Register();
    Log("Fini\n");
}

bool Runner_InitGraphics() {
    if (g_GameOptions.changeDisplayMode) {
        static const int kDepth[] = {255, 16, 32};
        static const int kWidth[] = {-1, 320, 640, 800, 1024, 1280, 1600};
        static const int kHeight[] = {-1, 240, 480, 600, 768, 1024, 1200};
        static const int kFrequency[] = {255, 60, 70, 85, 100, 120};
        const int d = g_GameOptions.colourDepth, r = g_GameOptions.resolution, f = g_GameOptions.frequency;
        GR_SetDisplayMode(r >= 1 && r <= 6 ? kWidth[r] : -1, r >= 1 && r <= 6 ? kHeight[r] : -1,
                          f >= 1 && f <= 5 ? kFrequency[f] : 255, d >= 1 && d <= 2 ? kDepth[d] : 255);
    }
    Log("GR_D3D_Init()\n");
    if (!GR_D3D_Init(static_cast<int32_t>(g_Game.windowWidth), static_cast<int32_t>(g_Game.windowHeight),
                     g_Game.infoFlags))
        return false;
    GR_D3D_TexturesInit();
    Log("Background_InitTextures()\n");
    Background_InitTextures();
    Log("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    Log("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

bool SplashAvailable() { return LoadSave_BundleFileExists("splash.png"); }

void DrawSplash(int frame) {
    if (frame < 0) {
        MEM_FREE(g_splashImage);
        g_splashImage = nullptr;
        return;
    }
    if (g_splashImage == nullptr) {
        int32_t length = 0;
        g_splashImage = LoadSave_ReadBundleFile("splash.png", &length);
        if (g_splashImage == nullptr) return;
    }
    // The quad itself waits for the texture and sprite drawing of the
    // graphics subsystem; the frame is counted.
    ++g_splashFrames;
}

namespace {

// Names each service that start-up must hand on and finds empty; run in the
// first pass of the process, whose seams the later passes share.
void ReportEmptySeams() {
    const StartupSeams& s = g_StartupSeams;
    struct Entry {
        bool empty;
        const char* text;
    };
    const Entry entries[] = {
        {s.extensionFunctionFind == nullptr, "extension function lookup: extension names resolve to nothing"},
        {s.extensionCall == nullptr, "extension calls: an extension function call does nothing"},
        {s.dsNestedTables == nullptr, "ds index tables: nested maps and lists are not destroyed with their holder"},
        {s.startScriptObjectLayer == nullptr, "script object layer: it stays off for a game whose header asks for it"},
        {s.pumpWindowMessages == nullptr, "window event pump: no window messages are read"},
        {s.postQuitToWindow == nullptr, "window quit message: nothing is posted"},
        {s.createTexture == nullptr, "texture creation: texture pages keep their page index"},
        {s.shaderFind == nullptr, "shader lookup: asset_get_index finds no shader by name"},
    };
    for (const Entry& e : entries) {
        if (e.empty) g_pDebugConsole->Output("Start-up: no %s\n", e.text);
    }
}

}  // namespace

namespace {
GR_RunSettings GraphicsRunSettings();
}  // namespace

void RunnerStartup() {
    g_pDebugConsole->Output(
        "\n***************************************\n*     Zuzu Games Runner v%d.%d(%d)[r%d]    "
        "*\n***************************************\t \n",
        kRunnerVersionMajor, kRunnerVersionMinor, kRunnerVersionBuild, kRunnerVersionRevision);
    if (Runner_IsFirstPass()) ReportEmptySeams();
    g_Game.loadFailed = false;
    if (g_CommandLineOptions.gameArgumentMissing) {
        Runner_StartupFailed("-game needs the name of a data file\n");
        return;
    }
    if (!RunnerLoadGame()) {
        if (g_Game.dataFileName.empty()) {
            Runner_StartupFailed("No game to run: name a data file with -game, or place data.win beside the program\n");
        } else {
            Runner_StartupFailed("Unable to find game!!: %s\n", g_Game.dataFileName.c_str());
        }
        // A player launch only ends this game.
        g_Game.loadFailed = !Runner_LaunchedFromPlayer();
        return;
    }
    Log("Get Resolution\n");
    if (!LoadGameHeader(g_Game.image, g_Game.imageSize)) {
        Runner_StartupFailed("Failed to load the game\n");
        return;
    }
    GR_SetRunSettings(GraphicsRunSettings());
    Log("Create Window\n");
    GR_Window_Create(static_cast<int32_t>(g_Game.windowWidth), static_cast<int32_t>(g_Game.windowHeight));
    GR_AppSurface_SetGameSize(static_cast<int32_t>(g_Game.windowWidth), static_cast<int32_t>(g_Game.windowHeight));
    Log("Init Graphics\n");
    if (!Runner_InitGraphics()) {
        Runner_StartupFailed("Failed to create the graphics device\n");
        return;
    }
    Log("IO Init\n");
    // A -record or -playback file that is not a regular file would block the
    // run (a named pipe) or fail it later: the run stops here and says why.
    if (!IO_Init()) {
        Runner_StartupFailed("%s\n", IO_RecordingRefusal());
        return;
    }
    IO_LoadVirtualButtons(g_Game.ini);
    Log("Process Messages\n");
    ProcessMessages();
    Log("Splash!\n");
    if (!g_CommandLineOptions.headless && SplashAvailable()) {
        const bool interpolation = GR_GetTextureInterpolation();
        GR_SetTextureInterpolation(true);
        for (int i = 0; i < 5; ++i) {
            Start_Frame();
            GR_Draw_Clear(0xFF000000);
            DrawSplash(i);
            End_Frame(true);
            ProcessMessages();
        }
        GR_SetTextureInterpolation(interpolation);
        DrawSplash(-1);
    }
    Log("Start Frame\n");
    Start_Frame();
    Log("Part Create Textures\n");
    Particle_InitShapeTextures();
    Log("Debug Init Remote Interface\n");
    if (!Quillon_StartDebugger()) {
        Runner_StartupFailed("Failed to start the remote debugger\n");
        return;
    }
    Log("VM Init\n");
    VM_Init();
    Log("Create Score Form\n");
    Log("Create Load Form\n");
    Log("Create Error Form\n");
    ErrorDialog_Init();
    Log("Do The Work\n");
    DoTheWork();
}

bool DoTheWork() {
    std::srand(2101988);
    JS_SeedRandom(2101988);  // Math.random's own copy of that generator
    if (!LoadGameData()) {
        Runner_StartupFailed("Failed to load the game\n");
        return false;
    }
    if (!g_Game.headerLoaded) {
        Runner_StartupFailed("Failed to load the game: it has no GEN8 header\n");
        return false;
    }
    Variable_InitArrayFlags();
    Log("PrepareGame()\n");
    if (!PrepareGame()) {
        g_Game.loadFailed = true;
        return false;
    }
    Log("Run_Start\n");
    Run_Start();
    // Run_Start leaves the running flag clear only when the game could not
    // start (no first room, a failed extension start).
    if (!g_Run.running && !g_Game.loadFailed) {
        if (Room_Order().empty()) {
            Runner_StartupFailed(
                "Failed to start the game: its room order is empty, so there is no room to start in\n");
        } else {
            Runner_StartupFailed("Failed to start the game\n");
        }
        return false;
    }
    return true;
}

namespace {

bool Step(const char* log, bool (*step)(), const char* failure) {
    Log(log);
    if (step()) return true;
    // Under -headless the message box would only repeat the line on stderr.
    if (!g_CommandLineOptions.headless) ShowMessage(failure);
    Runner_StartupFailed("%s\n", failure);
    return false;
}

bool PrepareObjects() {
    if (!Object_Prepare()) return false;
    Instance_InstallObjectTable();
    Instance_InstallBridgeWorld();
    return true;
}

bool PrepareRooms() { return Room_Prepare() && Runner_BindCreationCode(); }
bool PrepareSounds() { return Audio_Startup() && Sound_Prepare(); }
bool PrepareConstants() { return Code_Constant_Prepare(g_GameOptions.constants); }

}  // namespace

bool PrepareGame() {
    if (!Step("Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages.") ||
        !Step("Code_Constant_Prepare() \n", PrepareConstants, "Failed to define the constants.") ||
        !Step("Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts.") ||
        !Step("TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines.") ||
        !Step("Object_Prepare() \n", PrepareObjects, "Failed to compile the actions in the objects.") ||
        !Step("Room_Prepare() \n", PrepareRooms, "Failed to compile the actions in the objects.") ||
        !Step("Sound_Prepare() \n", PrepareSounds, "Failed to prepare the sounds."))
        return false;
    Audio_Prepare();
    // The options chunk of this load gives the colour the window clears to.
    GR_Window_SetColour(g_GameOptions.windowColour);
    // Binding set the current event to each event it compiled; no event runs
    // now, so an error report before the first one names none.
    Event_SetCurrent(-1, -1, -1);
    Log("InitGraphics() \n");
    Log("Finished PrepareGame() \n");
    return true;
}

void Runner_EndOfRun() {
    CProfiler::DumpAtExit();
    IO_Shutdown();
    SoundHardware_Quit();
}

void ShutdownSubsystems() {
    DebugOverlay_ReportFPS();
    // The debugger's connection and ping slot go before the socket table.
    Debug_ShutdownRemoteInterface();
    CProfiler::Free();
    Zuzu_Functions_Quit();
    Network_FreeAll();
    MPGrid_FreeAll();
    Steam_Shutdown();
    Highscore_Save();
    Extension_Free();
    Code_Constant_Free();
    Code_Function_Free();
    Code_Shutdown();
    VM_Shutdown();
    // The compiled-function table is the link record's, freed below.
    Code_SetCompiledFunctions(nullptr, 0);
    Code_Variable_Shutdown();
    Code_Variable_Reset();
    Room_Free();
    Instance_DeleteAll();
    // The worlds went with the rooms; templates and joint entries go now.
    Physics_Shutdown();
    Code_Table_Free();
    ObjectLists_Free();
    Object_Free();
    // The instances' view of the object table and the with-blocks' view of
    // the instances read what was freed above.
    Instance_SetObjectModel(nullptr);
    ZZSetInstanceWorld(nullptr);
    Particle_Shutdown();
    Background_Shutdown();
    Sprite_Shutdown();
    Font_Shutdown();
    File_RemoveTempDirectory();
    // Models hold static device buffers.
    Model3D_FreeAll();
    // Buffers hold the formats they use: they go first.
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    // Shader records point into the asset block of this pass.
    Shader_FreeAll();
    // The default font names a texture slot: it goes before the table.
    GR_Text_Shutdown();
    GR_Texture_Shutdown();
    Script_FreeAll();
    Variable_BuiltIn_Free();
    // Closing the files ends the asynchronous requests with them; none is
    // delivered, and each is freed (nothing else owns them). The dialogs go
    // first: none may answer a request being freed.
    Quillon_ResetDialogs();
    AsyncRequests_Clear();
    File_CloseAll(Error_EndedOnError());
    // Buffers live until deleted or the end of the pass: a new pass of the
    // restart loop starts with an empty table and no open group.
    Buffer_Shutdown();
    Runner_FreeGameData();
    // The function reference table belongs to the game just freed.
    ZZSetFunctionReferences(nullptr, 0);
    Path_Init();
    Sound_FreeAll();
    // Every texture goes before the device: the table's, then any record
    // made outside it (the built-in pack's users).
    GR_Texture_Shutdown();
    GR_D3D_TexturesShutdown();
    GR_D3D_Finish();
    GR_AppSurface_Reset();
    // The next pass hands out surface ids from 0 again.
    GR_Surface_ResetState();
    if (GR_Window_Exists()) GR_Window_Destroy();
    Platform_StopGdiPlus();
}

// ---------------------------------------------------------------- wiring

namespace {

uint8_t* StreamReader(const char* name, int64_t* length) {
    int32_t n = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(name, &n);
    if (bytes == nullptr) bytes = LoadSave_ReadBundleFile(name, &n);
    *length = bytes ? n : 0;
    return bytes;
}

// A timeline moment's code is a CEvent of the object module.
bool LoadMomentEvent(const uint8_t* base, uint32_t size, uint32_t actions, MomentEntry* out) {
    auto* e = new CEvent();
    if (!e->Load(base, size, actions)) {
        delete e;
        return false;
    }
    *out = reinterpret_cast<MomentEntry>(e);
    return true;
}
void DropMomentEvent(MomentEntry event) { delete reinterpret_cast<CEvent*>(event); }
bool CompileMomentEvent(MomentEntry event, int32_t timeline, int32_t step, int32_t* codeIndex) {
    Event_SetCurrent(timeline, EVENT_TIMELINE_MOMENT, step);
    auto* e = reinterpret_cast<CEvent*>(event);
    const bool bound = e->Compile();
    *codeIndex = e->m_codeIndex;
    return bound;
}

// An object's number for the argument getters, by the script object layer.
double ObjectNumber(const RValue* object) {
    RValue out;
    out.kind = KIND_REAL;
    out.val = std::numeric_limits<double>::quiet_NaN();
    JS_ToNumber(&out, object);
    const double d = out.Kind() == KIND_REAL ? out.val : std::numeric_limits<double>::quiet_NaN();
    out.Free();
    return d;
}

void DebugOut(const char* text) { g_pDebugConsole->Output("%s", text); }
void ErrorConsoleOut(const char* text) { g_pOutputConsole->Output("%s", text); }
void ContainerError(const char* text) { Error_Report(text, false); }

void EndGameAfterError() {
    New_Room = ROOM_REQUEST_ABORT;
    PostQuit();
}

int32_t VariableLookup(const char* name) { return Code_Variable_Lookup(name); }

int32_t FunctionLookup(const char* name) {
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

int32_t ExtensionFunctionLookup(const char* name) {
    return g_StartupSeams.extensionFunctionFind ? g_StartupSeams.extensionFunctionFind(name) : -1;
}

// What the graphics back end reads of the command line, the game header and
// options: taken after the header pass, before the window is made.
GR_RunSettings GraphicsRunSettings() {
    const CommandLineOptions& o = g_CommandLineOptions;
    GR_RunSettings s;
    s.infoFlags = g_Game.infoFlags;
    s.softwareVertexProcessing = o.softwareVertexProcessing;
    s.adapterWorkarounds = o.adapterWorkarounds;
    s.noAdapterCheck = o.noAdapterCheck;
    s.manualVsync = g_GraphicsOptions.alternateSync;
    // The batcher lets -novb and -multivb win over options.ini's method.
    s.noVertexBuffers = o.noVertexBuffers;
    s.multiVertexBuffers = !o.singleVertexBuffer;
    s.vertexBufferMethod = g_GraphicsOptions.vertexBufferMethod;
    s.showCursorOption = g_GameOptions.showCursor;
    s.fullScreenKeyOption = g_GameOptions.altEnterFullScreen;
    s.returnGame = Runner_GetExitPath() != nullptr;
    s.defaultCaption = g_Game.displayName;
    s.debugLog = DebugOut;
    return s;
}

// The settings the pass's command line gives, then the subsystems.
bool HookInit() {
    const CommandLineOptions& o = g_CommandLineOptions;
    Console_SetQuiet(o.headless);
    Console_SetDebugLogFile(o.debugOutputFile.c_str());
    Console_SetOutputLogFile(o.outputFile.c_str());
    Error_SetSilent(o.headless);
    Error_SetDialogsEnabled(o.errorDialogsShown);
    // With -exit a fatal run-time error ends this game, and the pass switches
    // to the named one, instead of ending the process.
    ZZError_SetReturnGame(Runner_GetExitPath() != nullptr ? Command_GameEnd : nullptr);
    Audio_SetRunSettings({.audioOff = o.audioOff, .audioDebug = (o.debugOverlayFlags & 0x10) != 0});
    Audio_SetDebugOutput(DebugOut);
    Quillon_ExtensionRunSettings(o);
    Quillon_InstallNetwork(o);
    return InitSubsystems();
}

// A pass that ended on a fatal error, or whose game could not start, ends the
// process with code 1, unless the pass hands over to another game.
bool PassFailed() { return (g_Game.loadFailed || Error_EndedOnError()) && !Runner_RestartRequested(); }

// -headless ends the process after the first room's creation code; the
// subsystems are shut down first so the run's temporary folder goes too.
void HeadlessExit() {
    const bool failed = Error_EndedOnError();
    CProfiler::DumpAtExit();
    ShutdownSubsystems();
    Run_Free();
    if (failed) Error_ExitOnFatal();
    std::exit(0);
}

// ---- input: the window procedure's messages into the input state, and the
// gamepads' connection events into the asynchronous pass (subtype 75).
void WindowMousePosition(int32_t* x, int32_t* y) {
    *x = GR_WindowState().mouseX;
    *y = GR_WindowState().mouseY;
}
uint64_t GameFeatureMask() { return g_Game.featureFlags; }
// The mouse pass's window point (pointer 0's) through the views, as
// GR_Window_MouseRoomX/Y give it for device 0.
void MouseToRoomThroughViews(int32_t windowX, int32_t windowY, float* roomX, float* roomY) {
    int32_t x = 0, y = 0;
    GR_Window_MouseToRoom(windowX, windowY, &x, &y);
    *roomX = static_cast<float>(x);
    *roomY = static_cast<float>(y);
}

// Delivered as a system event whose async_load map is {"event_type",
// "pad_index"}.
void PostGamepadEvent(const char* eventType, int32_t padIndex) {
    Async_PostMapEvent(DsMap_CreateFromEntries(2, "event_type", 0.0, eventType, "pad_index",
                                               static_cast<double>(padIndex), static_cast<const char*>(nullptr)),
                       75);
}

// The visible virtual keys go into the batch as one untextured triangle list
// (the key vertex is the batcher's textured vertex, byte for byte), drawn in
// window pixels over the frame with 3D off, as the cursor is: whatever
// camera the frame left, the keys land where the window-to-GUI mapping puts
// them. The next frame sets its own matrices.
void DrawVirtualKeyVertices(const IOVertex* vertices, int32_t count) {
    static_assert(sizeof(IOVertex) == sizeof(SVertexTex), "one vertex layout");
    const float bw = static_cast<float>(GR_DeviceState().backWidth);
    const float bh = static_cast<float>(GR_DeviceState().backHeight);
    const bool mode3D = GR_3D_GetMode();
    GR_3D_SetMode(false);
    GR_SetViewport(0, 0, GR_DeviceState().backWidth, GR_DeviceState().backHeight);
    Matrix projection, view;
    Matrix_Ortho(&projection, bw, -bh, 1, 32000);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection);
    Matrix_Identity(&view);
    view.m[12] = -bw / 2;
    view.m[13] = -bh / 2;
    view.m[14] = 16000.0f;
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    GR_MarkMatrixChanged();
    void* p = GR_AllocVerts(PR_TRIANGLELIST, nullptr, 24, count);
    if (p != nullptr) std::memcpy(p, vertices, sizeof(IOVertex) * static_cast<size_t>(count));
    GraphicsFlush();
    GR_3D_SetMode(mode3D);
}

// The room renderer's window-to-GUI matrix as its last GUI pass built it;
// before the first pass, built from the present sizes.
bool WindowToGuiMatrix(float m[16]) {
    Matrix inverse = GR_GUI().inverse;
    if (inverse.m[15] == 0.0f) {
        Matrix view;
        GR_GUI_BuildMatrices(&view, &inverse);
    }
    std::memcpy(m, inverse.m, sizeof inverse.m);
    return true;
}

void InstallInput() {
    GR_WindowHooks w;
    w.keyDown = IO_OnKeyDown;
    w.keyUp = IO_OnKeyUp;
    w.charEvent = IO_OnChar;
    w.mouseDown = IO_MouseDownEvent;
    w.mouseUp = IO_MouseUpEvent;
    w.wheelUp = IO_OnWheelUp;
    w.wheelDown = IO_OnWheelDown;
    w.joystickRefresh = Event_RequestJoystickDetection;
    // Losing the activation to another program is the pause event.
    w.signalPause = Platform_SignalPauseEvent;
    w.gamepadScan = Gamepad_ScanXInput;
    // The window's close request (Alt+F4 where the game allows it, a quit
    // message) ends the game.
    w.gameEnd = Command_GameEnd;
    GR_SetWindowHooks(w);
    IO_SetMousePositionSource(WindowMousePosition);
    Event_SetMouseToRoom(MouseToRoomThroughViews);
    IOWindowSeam keys;
    keys.windowToGui = WindowToGuiMatrix;
    keys.draw = DrawVirtualKeyVertices;
    IO_SetWindowSeam(keys);
    Gamepad_SetFeatureMask(GameFeatureMask);
    Gamepad_SetEventPoster(PostGamepadEvent);
}

// What the room renderer draws with: sprites, backgrounds, the particle
// systems among the instances, the cursor, the step counter and pointer 0.
void InstallRoomRenderer() {
    RoomRendererHooks h;
    h.spriteExists = Sprite_Exists;
    h.drawSpriteSimple = [](int32_t sprite, int32_t frame, float x, float y) {
        if (const CSprite* s = Sprite_Data(sprite)) s->DrawSimple(frame, x, y);
    };
    h.drawSprite = [](int32_t sprite, int32_t frame, float x, float y, float xscale, float yscale, float angle,
                      int32_t colour, float alpha) {
        if (const CSprite* s = Sprite_Data(sprite)) s->Draw(frame, x, y, xscale, yscale, angle, colour, alpha);
    };
    h.backgroundExists = Background_Exists;
    h.drawBackgroundTiled = [](int32_t index, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                               float left, float top, float width, float height, int32_t colour, float alpha) {
        if (const CBackground* b = Background_Data(index))
            b->DrawTiled(x, y, xscale, yscale, htiled, vtiled, left, top, width, height, colour, alpha);
    };
    h.drawBackgroundPart = [](int32_t index, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, int32_t colour, float alpha) {
        if (const CBackground* b = Background_Data(index))
            b->DrawPart(left, top, width, height, x, y, xscale, yscale, colour, alpha);
    };
    h.particleMaxDepth = ParticleSystem_GetMaxDepth;
    h.particleNextDepth = ParticleSystem_GetNextDepth;
    h.particleDrawAtDepth = ParticleSystem_DrawAtDepth;
    h.cursorSprite = [] { return g_Run.cursorSprite; };
    h.stepCounter = [] { return g_Run.stepCounter; };
    h.pointerPosition = [](int32_t* x, int32_t* y) {
        *x = IO_GetPointerX(0);
        *y = IO_GetPointerY(0);
    };
    GR_SetRoomRendererHooks(h);
    GR_Surface_SetGUICamera(GR_GUI_Begin);
}

// ---- surfaces: the layers above them, and the seams that read them
void SurfaceReport(const char* text) { Error_Report(text, false); }
void SurfaceShow(const char* text) { Error_Show(text, false); }
uint32_t* SurfaceBufferRead(int32_t id, int32_t width, int32_t height) {
    return GR_Surface_ReadPixels(id, 0, 0, width, height);
}
void SurfaceBufferWrite(int32_t id, const uint32_t* pixels, int32_t width, int32_t height) {
    GR_Surface_WritePixels(id, pixels, 0, 0, width, height);
}

}  // namespace

void Quillon_InstallSurfaces() {
    GR_SurfaceHost host;
    host.flush = GraphicsFlush;
    host.getViewport = GR_GetViewport;
    host.setViewport = GR_SetViewport;
    host.getViewArea = GR_GetViewArea;
    host.setViewArea = GR_SetViewArea;
    host.getOrthographic = GR_3D_IsOrthographic;
    host.setOrthographic = GR_3D_SetOrthographic;
    host.markMatrixChanged = GR_MarkMatrixChanged;
    host.textureCreate = GR_Texture_Create;
    host.textureFree = GR_Texture_Free;
    host.textureDevice = GR_Texture_GetDeviceTexture;
    host.draw = GR_Texture_Draw;
    host.drawExt = GR_Texture_DrawExt;
    host.drawPart = GR_Texture_DrawPart;
    host.drawGeneral = GR_Texture_DrawGeneral;
    host.drawTiled = GR_Texture_DrawTiled;
    host.reportError = SurfaceReport;
    host.showError = SurfaceShow;
    GR_Surface_SetHost(&host);
    // A released texture leaves the target slots and the render-target stack.
    GR_D3D_AddTextureForget(GR_D3D_ForgetRenderTarget);
    // The texture table's free-all has released the surfaces' textures.
    GR_Texture_SetFreeAllHook(GR_Surface_ClearMap);
    Sprite_SetSurfaceTargetQuery(GR_Surface_IsTarget);
    static const BufferSurfaceService kSurfaces{GR_Surface_Exists, GR_Surface_GetWidth, GR_Surface_GetHeight,
                                                SurfaceBufferRead, SurfaceBufferWrite};
    Buffer_SetSurfaceService(&kSurfaces);
}

namespace {

bool HookRunning() { return g_Run.running; }
void HookFrame() { Run_Frame(); }


void HookFree() {
    Run_Free();
    if (!PassFailed()) return;
    // A load failure said why when it happened; a fatal error says it now.
    if (Error_EndedOnError()) Error_ExitOnFatal();
    std::exit(1);
}

}  // namespace

GR_TextFontOps Quillon_TextFontOps() {
    GR_TextFontOps ops;
    ops.find = [](int32_t index) { return Font_Exists(index) ? Font_Data(index) : nullptr; };
    ops.makeDefault = Font_CreateDefault;
    ops.destroy = [](CFontQL* font) { delete font; };
    ops.charWidth = [](CFontQL* font, uint16_t code) { return font->CharWidth(code); };
    ops.textWidth = [](CFontQL* font, const uint16_t* text) { return font->TextWidth(text); };
    ops.lineHeight = [](CFontQL* font) { return font->TextHeight(nullptr); };
    ops.draw = [](CFontQL* font, float x, float y, const uint16_t* text, int32_t colour, float alpha) {
        font->Draw(x, y, text, colour, alpha);
    };
    ops.drawTransformed = [](CFontQL* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                             float angle, int32_t colour,
                             float alpha) { font->DrawTransformed(x, y, text, xscale, yscale, angle, colour, alpha); };
    ops.drawColour = [](CFontQL* font, float x, float y, const uint16_t* text, int32_t c1, int32_t c2, int32_t c3,
                        int32_t c4, float alpha) { font->DrawColour(x, y, text, c1, c2, c3, c4, alpha); };
    ops.drawColourTransformed = [](CFontQL* font, float x, float y, const uint16_t* text, float xscale, float yscale,
                                   float angle, int32_t c1, int32_t c2, int32_t c3, int32_t c4, float alpha) {
        font->DrawColourTransformed(x, y, text, xscale, yscale, angle, c1, c2, c3, c4, alpha);
    };
    return ops;
}

void Quillon_InstallRunnerHooks() {
    // The window layer's pump and quit message, unless a caller gave its own.
    if (g_StartupSeams.pumpWindowMessages == nullptr) g_StartupSeams.pumpWindowMessages = GR_Window_ProcessMessages;
    if (g_StartupSeams.postQuitToWindow == nullptr) g_StartupSeams.postQuitToWindow = Window_PostQuit;
    if (g_StartupSeams.dsNestedTables == nullptr) g_StartupSeams.dsNestedTables = DsTables_Nested();
    if (g_StartupSeams.createTexture == nullptr) g_StartupSeams.createTexture = GR_Texture_CreatePage;
    if (g_StartupSeams.startScriptObjectLayer == nullptr)
        g_StartupSeams.startScriptObjectLayer = Quillon_StartScriptObjectLayer;
    Quillon_InstallExtensions();
    Quillon_InstallShaders();
    const StartupSeams& seams = g_StartupSeams;
    g_RunnerHooks.initSubsystems = HookInit;
    g_RunnerHooks.runnerStartup = RunnerStartup;
    g_RunnerHooks.isRunning = HookRunning;
    g_RunnerHooks.runFrame = HookFrame;
    g_RunnerHooks.runEndGame = Run_EndGame;
    g_RunnerHooks.endOfRun = Runner_EndOfRun;
    g_RunnerHooks.shutdownSubsystems = ShutdownSubsystems;
    g_RunnerHooks.runFree = HookFree;
    Runner_SetMessagePump(seams.pumpWindowMessages);
    Runner_SetQuitPoster(seams.postQuitToWindow);
    g_RunnerHooks.clearFatalErrorLatch = Error_ClearEndedOnError;
    g_RunHooks.headlessExit = HeadlessExit;

    g_RunnerLoadHooks.initFunctions = InitQSLFunctions;
    g_RunnerLoadHooks.variableLookup = VariableLookup;
    g_RunnerLoadHooks.functionFind = FunctionLookup;
    g_RunnerLoadHooks.startScriptObjectLayer = seams.startScriptObjectLayer;
    g_RunnerLoadHooks.createResourceObject = Quillon_CreateResourceObject;
    g_RunnerLoadHooks.createTexture = seams.createTexture;

    // A script hides an extension function, which hides a built-in.
    Code_Function_SetScriptLookup(Script_Find);
    Code_Function_SetExtensionLookup(ExtensionFunctionLookup);
    ZZSetExtensionCall(seams.extensionCall);
    DsNested_SetTables(seams.dsNestedTables);
    Async_SetBufferTable(Buffer_AsyncTable());
    Audio_SetBufferAccess({Buffer_Get, Buffer_Create});
    File_SetCommandLineTokens(CommandLineTokens_Count, CommandLineTokens_Get);
    Quillon_InstallHttp();
    Quillon_InstallDialogs();
    Quillon_InstallStore();
    Quillon_InstallIAP();
    Quillon_InstallPlatformServices();

    InstallInput();
    InstallRoomRenderer();
    Quillon_InstallSurfaces();
    // The texture table behind the primitive builder and the batch's binds.
    GR_Draw_SetPrimitiveTextures(GR_Texture_PrimitiveTextures());
    GR_Batch_SetTextureBinder(GR_Texture_BindForBatch);
    GR_D3D_AddTextureForget(GR_Texture_ForgetInBatch);
    // Glyph-sheet cells are stamped with the displayed-frame counter; text
    // is laid out and drawn with the font table's fonts.
    Font_SetFrameCounter([] { return static_cast<uint32_t>(Timing_FrameCounter); });
    GR_Text_SetFontOps(Quillon_TextFontOps());

    ErrorHooks hooks{};
    hooks.clearInput = IO_Clear;
    hooks.endGameAfterError = EndGameAfterError;
    hooks.pumpMessages = ProcessMessages;
    hooks.debuggerConnected = Debug_IsConnected;
    hooks.debuggerHoldOnError = Debug_HoldOnError;
    Error_SetHooks(hooks);
    Error_SetReportSink(Error_Report);
    Error_SetLoadReport(Runner_LoadReport);
    Error_InstallOutOfMemoryBox();
    Timing_SetMessagePump(ProcessMessages);

    RValue_SetObjectNumberHandler(ObjectNumber);
    TimeLine_SetMomentCode({LoadMomentEvent, DropMomentEvent, CompileMomentEvent});
    Code_Variable_SetBuiltinNames(
        {Variable_BuiltIn_Find, Variable_BuiltIn_Name, [] { return g_BuiltinVariableCount; }});
    static const IniFileAccess kSandboxedIni{LoadSave_ReadSaveOrBundleFile, LoadSave_WriteFile};
    IniFile_SetFileAccess(&kSandboxedIni);
    Memory_SetDebugOutput(DebugOut);
    Stream_SetDebugOutput(DebugOut);
    Stream_SetFileReader(StreamReader);
    Ds_SetErrorConsole(ErrorConsoleOut);
    Ds_SetErrorReport(ContainerError);

    // What instances need of sprites, paths and physics.
    InstanceAssetHooks assets = Instance_DefaultAssetHooks();
    Sprite_FillInstanceHooks(&assets);
    Path_FillInstanceHooks(&assets);
    Physics_FillInstanceHooks(&assets);
    Instance_SetAssetHooks(assets);
    Quillon_InstallSkeletonSprites();
    Quillon_InstallVectorSprites();
    Quillon_InstallPhysics();
    Quillon_InstallVertexBuffers();
    Quillon_InstallD3D();
    // The rooms read the background table for sizes and valid indices.
    g_RoomHooks.backgroundSize = Background_Size;

    Variable_Instance_SetDeltaTimeSource([] { return g_Run.deltaTime; });
    IO_SetConstantLookup(Code_Constant_LookupReal);
    Quillon_InstallConstantFinders();
    Quillon_InstallDebug();
    Quillon_InstallInterpreter();
    Quillon_InstallDebugger();
}
