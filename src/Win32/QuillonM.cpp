/*
 * Takes the program from its argument vector to its exit code. WinMain keeps the arguments in
 * g_CommandLine, and a pass of its loop parses them into the option record, settles the data
 * file's full path and drives the engine through g_RunnerHooks. After the shutdown hook,
 * RunnerGameSwitch may put a new vector in g_CommandLine and ask for a restart, so another game
 * starts through the same parse. A pending switch, the exit path and the launch argument live in
 * file-level variables and so outlast a pass.
 */
#include "Win32/QuillonM.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/GraphicsOptions.h"
#include "Files/Base/IniFile.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

RunnerHooks g_RunnerHooks;

namespace {

// ---------------------------------------------------------------- module state

char g_TokenBuffer[kMaxTokenBytes + 1];
std::vector<std::string> g_Tokens;  // CommandLineTokens, at most 100

// Starts as a copy of argv, program name included; the vectors RunnerGameSwitch builds begin with
// "-game" instead.
std::vector<std::string> g_CommandLine;

bool g_FirstPass = true;
bool g_HaveSwitch = false;
GameSwitchRequest g_Switch;
// Kept apart from the text because an empty path still counts as set: "-exit" as the last token
// stores "", while only a null path clears the flag.
bool g_HaveExitPath = false;
std::string g_ExitPath;
std::string g_LaunchArgument;
bool g_AtFilesMoved = false;

// Appends a token to the table while it has room. Callers keep over-long
// tokens out.
void StoreToken(const std::string& token) {
    // Tokens past the hundredth are missing from the table but still take effect, because the
    // parse hands them to ApplyOption either way.
    if (g_Tokens.size() < static_cast<size_t>(kMaxCommandLineTokens)) g_Tokens.push_back(token);
}

bool TooLong(const std::string& token) { return token.size() > static_cast<size_t>(kMaxTokenBytes); }

// Says on stderr why a command line is not used. A token is never cut to the
// kept length: its first bytes could name another file.
void ReportLongToken(const std::string& token) {
    std::fprintf(stderr, "Command-line argument refused: %zu bytes long, at most %d are allowed (begins \"%.60s\")\n",
                 token.size(), kMaxTokenBytes, token.c_str());
}

// Whether every token of the command line fits the kept length; the first one
// that does not is reported.
bool AllTokensFit(const std::vector<std::string>& tokens) {
    for (const std::string& t : tokens) {
        if (TooLong(t)) {
            ReportLongToken(t);
            return false;
        }
    }
    return true;
}

// Options not listed here, such as headless and byteCodeTrace, keep their value from an earlier
// pass, so a restart with a rebuilt command line does not switch them off.
void ResetOptionsForParse() {
    CommandLineOptions& o = g_CommandLineOptions;
    o.debugOverlayFlags = 0;
    o.extensionCallsSuppressed = false;
    o.inputRecording = false;
    o.inputPlayback = false;
    o.codeExecutionEnabled = true;
    o.audioOff = false;
    o.windowedOverride = false;
    o.gameArgumentMissing = false;
}

// Applies one token; next() yields the following token ("" at the end).
void ApplyOption(const std::string& token, const std::function<std::string()>& next) {
    // Apart from the "qlplayer:" prefix, names must match exactly, and a token that matches
    // nothing is ignored, which is how the program name passes through. An option with a value
    // takes the following token whatever it looks like: "-game -debug" names a data file "-debug"
    // and leaves debugging alone.
    CommandLineOptions& o = g_CommandLineOptions;
    const char* t = token.c_str();
    if (token == "-debug") {
        // Order matters here: the option acts only while no data file name is set, so "-game x
        // -debug" has no overlay where "-debug -game x" can have one. A data.win beside the
        // program also sets the name before the parse.
        if (!Runner_GetDataFileName()) {
            o.debugOverlayFlags = 2;
            Runner_InstallPhysicsAssertHandler();
        }
    } else if (token == "-trace") {
        o.byteCodeTrace = true;
    } else if (token == "-ext") {
        o.extensionCallsSuppressed = true;
    } else if (token == "-noerrors") {
        o.errorDialogsShown = false;
    } else if (token == "-oldexec") {
        o.codeExecutionEnabled = false;
    } else if (token == "-noaudio") {
        o.audioOff = true;
    } else if (token == "-inawindow") {
        o.windowedOverride = true;
    } else if (token == "-game") {
        const std::string file = next();
        o.gameArgumentMissing = file.empty();
        Runner_SetDataFileName(file.c_str());
    } else if (token == "-exit") {
        Runner_SetExitPath(next().c_str());
    } else if (token == "-dir") {
        o.dir = next();
    } else if (token == "-record") {
        o.inputRecording = true;
        o.recordFile = next();
    } else if (token == "-steam") {
        o.store = true;
    } else if (token == "-software") {
        o.softwareVertexProcessing = true;
    } else if (token == "-intel") {
        o.adapterWorkarounds = true;
    } else if (token == "-audiodebug") {
        // Adds its bit to what an earlier -debug stored: 2 becomes 0x12.
        o.debugOverlayFlags |= 0x10;
    } else if (token == "-networkdebug") {
        o.networkDebug = true;
    } else if (token == "-vanillaGFX") {
        o.noAdapterCheck = true;
    } else if (token == "-playback") {
        o.inputPlayback = true;
        o.playbackFile = next();
    } else if (token == "-output") {
        o.outputFile = next();
    } else if (token == "-debugoutput") {
        o.debugOutputFile = next();
    } else if (token == "-headless") {
        o.headless = true;
    } else if (token == "-profiledump") {
        o.profileDumpFile = next();
        o.profileDumpInterval = std::atoi(next().c_str());
    } else if (std::strncmp(t, "qlplayer:", 9) == 0) {
        std::string arg = std::strncmp(t, "qlplayer://", 11) == 0 ? token.substr(11) : token.substr(9);
        if (!arg.empty() && arg.back() == '/') arg.pop_back();
        g_LaunchArgument = arg;
    } else if (token == "-sleepmargin") {
        g_SleepMargin = std::atoi(next().c_str());
        o.sleepMarginFromCommandLine = true;
    } else if (token == "-multivb") {
        o.vertexBufferMethodGiven = true;
        o.singleVertexBuffer = false;
    } else if (token == "-novb") {
        o.vertexBufferMethodGiven = true;
        o.noVertexBuffers = true;
    } else if (token == "-debugger") {
        o.debuggerPort = std::atoi(next().c_str());
    } else if (token == "-debuggerwait") {
        o.debuggerWait = true;
    } else if (token == "-debuggerping") {
        o.debuggerPingPort = std::atoi(next().c_str());
    } else if (token == "-debuggeraddress") {
        o.debuggerAddress = next();
    } else if (token == "-compresstextures") {
        o.compressTextures = true;
    } else if (token == "-manualvsync") {
        o.manualVsync = true;
        g_GraphicsOptions.alternateSync = true;
    }
}

// Runs inside signal handlers, so it keeps to write and _exit, which are async-signal-safe; printf
// or exit could hang on a lock the crashed code holds.
[[noreturn]] void HeadlessCrash() {
    static const char kMessage[] = "Exception detected during the unit tests!\n";
    ssize_t ignored = write(STDOUT_FILENO, kMessage, sizeof kMessage - 1);
    (void)ignored;
    _exit(1);
}

void HeadlessSignal(int) { HeadlessCrash(); }

// Under -headless a crash prints one line and ends the process with code 1
// instead of leaving a core dump prompt or an abort message.
void InstallHeadlessHandlers() {
    struct sigaction sa {};
    sa.sa_handler = HeadlessSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(sig, &sa, nullptr);
    // Catches uncaught exceptions before the library's default handler can print its own message
    // and abort.
    std::set_terminate([] { HeadlessCrash(); });
}

// Keeps the closing slash so that a file name can be appended directly: "/opt/game/run" gives
// "/opt/game/". A path without a slash gives "", which leaves the name relative to the working
// folder.
std::string ProgramFolder() {
    std::string path = GetModulePath();
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// realpath resolves links and ".." but needs the file to exist. Otherwise an absolute name is
// returned as given and a relative one is joined to the working folder as it stands: "../a" in
// "/home" becomes "/home/../a".
std::string FullPath(const std::string& name) {
    if (char* real = realpath(name.c_str(), nullptr)) {
        std::string result = real;
        free(real);
        return result;
    }
    if (!name.empty() && name[0] == '/') return name;
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return name;
    return std::string(cwd) + "/" + name;
}

// Opens (without following a link) or creates the folder name inside dirfd.
int OpenOrMakeFolder(int dirfd, const char* name) {
    if (mkdirat(dirfd, name, 0755) != 0 && errno != EEXIST) return -1;
    return openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Moves name (in the current folder) to target inside dirfd unless something
// of that name is there already; 0, or the errno of the failure (EEXIST when
// the target exists). Where the file system cannot rename without replacing,
// a hard link and an unlink do the same; without either the move is refused
// rather than risk replacing the target.
int MoveWithoutReplacing(const char* name, int dirfd, const char* target) {
    if (renameat2(AT_FDCWD, name, dirfd, target, RENAME_NOREPLACE) == 0) return 0;
    // These two errors mean that the flag or the call is not supported here. Others, EEXIST among
    // them, are the real outcome and must not lead to a second attempt.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // Like the rename above, linkat fails with EEXIST when the target is there, so the fallback
    // cannot replace a file either.
    if (linkat(AT_FDCWD, name, dirfd, target, 0) != 0) return errno;
    if (unlinkat(AT_FDCWD, name, 0) != 0) {
        const int error = errno;
        unlinkat(dirfd, target, 0);  // undo the link: the file stays only where it was
        return error;
    }
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- tokens

int CommandLineTokens_Count() { return static_cast<int>(g_Tokens.size()); }

const char* CommandLineTokens_Get(int i) {
    if (i < 0 || i >= CommandLineTokens_Count()) return nullptr;
    return g_Tokens[i].c_str();
}

void CommandLineTokens_Clear() { g_Tokens.clear(); }

int NextCommandLineToken(int pos, const char* text) {
    std::string token;
    bool found = false;
    pos = ScanCommandLineToken(pos, text, &token, &found);
    if (found && TooLong(token)) {
        ReportLongToken(token);
        found = false;
        token.clear();
    }
    // The length check above must come first: a token of 4095 bytes plus its closing zero fills
    // the 4096-byte buffer exactly.
    std::memcpy(g_TokenBuffer, token.c_str(), token.size() + 1);
    if (found) StoreToken(token);
    return pos;
}

const char* CommandLineTokenBuffer() { return g_TokenBuffer; }

bool ParseCommandLine(const char* text) {
    if (!text) return true;
    return ParseCommandLine(SplitCommandLine(text));
}

bool ParseCommandLine(const std::vector<std::string>& args) {
    ResetOptionsForParse();
    g_Tokens.clear();
    // Checked before the first option is applied, so a refused line sets none. By then the reset
    // has been done and the old tokens are gone.
    if (!AllTokensFit(args)) return false;
    size_t i = 0;
    // The loop and ApplyOption advance the same i through this, so a value is not read again as an
    // option. For {"-game", "a.win", "-debug"} the loop takes "-game", ApplyOption takes "a.win",
    // and the loop goes on with "-debug".
    auto take = [&]() -> std::string {
        if (i >= args.size()) return std::string();
        const std::string& a = args[i++];
        StoreToken(a);
        return a;
    };
    while (i < args.size()) {
        std::string token = take();
        ApplyOption(token, take);
    }
    return true;
}

// ---------------------------------------------------------------- '@' files

bool MoveAtFile(const char* name) {
    if (!name || !std::strchr(name, '@')) return false;
    auto refuse = [name](const char* why) {
        std::fprintf(stderr, "Not moving '%s': %s\n", name, why);
        return false;
    };
    if (std::strlen(name) >= 2048) return refuse("the name is too long");
    // The parts below are made and opened as single folder names; a slash would bring in folders
    // that the walk does not check one by one.
    if (std::strchr(name, '/')) return refuse("it is not in the working folder");
    std::vector<std::string> segments;
    // "one@two@three" gives the folders "one" and "two" and the file name "three". "a@@b" gives an
    // empty middle part and "a@" an empty last one, so both are refused.
    std::string rest = name;
    for (size_t at; (at = rest.find('@')) != std::string::npos; rest.erase(0, at + 1))
        segments.push_back(rest.substr(0, at));
    segments.push_back(rest);
    for (const std::string& s : segments) {
        if (s.empty() || s == "." || s == "..") return refuse("a part between '@'s is empty, \".\" or \"..\"");
    }
    // One folder is held open at a time and the next is opened relative to it, so the path is not
    // looked up again from the top.
    int dirfd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0) return refuse(std::strerror(errno));
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        int child = OpenOrMakeFolder(dirfd, segments[i].c_str());
        // Saved before close, which may change errno; it has a meaning only when child is
        // negative.
        const int error = errno;
        close(dirfd);
        if (child < 0) {
            return refuse(error == ELOOP ? "a folder on the way is a link"
                                         : (std::string("a folder on the way: ") + std::strerror(error)).c_str());
        }
        dirfd = child;
    }
    const int error = MoveWithoutReplacing(name, dirfd, segments.back().c_str());
    close(dirfd);
    if (error == EEXIST) return refuse("a file of the target name already exists");
    if (error != 0) return refuse(std::strerror(error));
    return true;
}

void MoveAtFiles() {
    DIR* dir = opendir(".");
    if (!dir) return;
    // The names are collected first because moving files and making folders during readdir could
    // make it miss or repeat entries.
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' || !std::strchr(n, '@')) continue;  // hidden files stay
        struct stat st;
        if (lstat(n, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // folders, links, devices stay
        if ((st.st_mode & S_IWUSR) == 0) continue;                 // read-only files stay
        names.emplace_back(n);
    }
    closedir(dir);
    for (const std::string& n : names) MoveAtFile(n.c_str());
}

// ---------------------------------------------------------------- restart loop

void Runner_RequestGameSwitch(const GameSwitchRequest& request) {
    // Only records the request, replacing an earlier one; it takes effect when the current pass
    // ends.
    g_Switch = request;
    g_HaveSwitch = true;
}

void Runner_SetExitPath(const char* path) {
    g_HaveExitPath = path != nullptr;
    g_ExitPath = path ? path : "";
}

const char* Runner_GetExitPath() { return g_HaveExitPath ? g_ExitPath.c_str() : nullptr; }
const char* Runner_GetLaunchArgument() { return g_LaunchArgument.c_str(); }
bool Runner_IsFirstPass() { return g_FirstPass; }
const std::vector<std::string>& Runner_CommandLine() { return g_CommandLine; }
void Runner_SetCommandLine(const std::vector<std::string>& args) { g_CommandLine = args; }

void RunnerGameSwitch() {
    // A switch goes before an exit path. Without a return path, an exit path stored earlier stays
    // set and can still be followed when the new game ends.
    if (g_HaveSwitch && !g_Switch.gamePath.empty()) {
        if (!g_Switch.returnPath.empty()) {
            // Each path is an element of its own, so spaces and quotes in it need no escaping.
            g_CommandLine = {"-game", g_Switch.gamePath, "-exit", g_Switch.returnPath};
            std::printf("-game \"%s\" -exit \"%s\"\n", g_Switch.gamePath.c_str(), g_Switch.returnPath.c_str());
            Runner_SetLaunchedFromPlayer(true);
        } else {
            g_CommandLine = {"-game", g_Switch.gamePath};
        }
        Runner_SetRestartRequested(true);
        Runner_SetSavePrePend(g_Switch.saveDirectory.c_str());
        g_Switch = GameSwitchRequest{};
        g_HaveSwitch = false;
    } else if (g_HaveExitPath) {
        if (g_RunnerHooks.clearFatalErrorLatch) g_RunnerHooks.clearFatalErrorLatch();
        // Must come before Runner_SetExitPath(nullptr), which empties g_ExitPath; the other way
        // round the next pass would get an empty game name.
        g_CommandLine = {"-game", g_ExitPath};
        Runner_SetLaunchedFromPlayer(false);
        Runner_SetRestartRequested(true);
        // Makes the return happen once: when that game ends too, no exit path is left to cause
        // another restart.
        Runner_SetExitPath(nullptr);
        Runner_SetSavePrePend(nullptr);
        Runner_SetProjectName(nullptr);
    }
}

void Platform_InitShell() {
    std::memset(g_KeyStateBlock, 0, sizeof g_KeyStateBlock);
    std::memset(g_KeyStatePrevious, 0, sizeof g_KeyStatePrevious);
}

void Platform_StopGdiPlus() {}

namespace {

// Stands in for the start-up while it is not linked: a game must still be
// found (or chosen), else the process ends with code 1.
int DefaultStartUp() {
    // The chooser is skipped when a data file is already named or the asset block is linked.
    if (!g_RunnerHooks.assetBlockLinked && !Runner_GetDataFileName()) {
        char* chosen = SelectGameFile();
        if (!chosen) {
            std::fprintf(stderr, "No game found: name a data file with -game, or place data.win beside the program.\n");
            return 1;
        }
        Runner_SetDataFileName(chosen);
        MEM_FREE(chosen);
    }
    std::fprintf(stderr, "The engine start-up is not available in this build.\n");
    return 0;
}

bool AnyTokenIs(const char* word) {
    for (const std::string& t : g_Tokens) {
        if (t == word) return true;
    }
    return false;
}

}  // namespace

int WinMain(int argc, char** argv) {
    g_CommandLine.clear();
    // A null element becomes "", since a std::string cannot be built from a null pointer.
    for (int i = 0; i < argc; ++i) g_CommandLine.emplace_back(argv[i] ? argv[i] : "");
    if (!g_AtFilesMoved) {
        MoveAtFiles();
        g_AtFilesMoved = true;
    }
    do {
        Runner_SetRestartRequested(false);
        // Set before the parse so that -game can replace it.
        const std::string beside = ProgramFolder() + "data.win";
        if (LoadSave_FileExists(beside.c_str())) {  // a regular file; never waits on a FIFO
            Runner_SetDataFileName(beside.c_str());
        }
        if (!ParseCommandLine(std::vector<std::string>(g_CommandLine))) return 1;
        // The stored tokens are walked again rather than re-tokenized, so each
        // token is kept once.
        if (AnyTokenIs("-headless")) InstallHeadlessHandlers();
        // An empty name, as "-game" without a file passes on, is left alone; FullPath would turn
        // it into the working folder with a slash after it.
        if (const char* name = Runner_GetDataFileName(); name && name[0])
            Runner_SetDataFileName(FullPath(name).c_str());

        // Without this hook the fallback decides the exit code. A hook that returns false ends the
        // program with code 0, and the end and shutdown hooks below do not run.
        if (!g_RunnerHooks.initSubsystems) return DefaultStartUp();
        if (!g_RunnerHooks.initSubsystems()) return 0;
        if (g_RunnerHooks.runnerStartup) g_RunnerHooks.runnerStartup();
        // With a null isRunning no frame runs, but the end hooks below still do.
        while (g_RunnerHooks.isRunning && g_RunnerHooks.isRunning()) {
            std::memcpy(g_KeyStatePrevious, g_KeyStateBlock, sizeof g_KeyStateBlock);
            if (g_RunnerHooks.runFrame) g_RunnerHooks.runFrame();
            ProcessMessages();
        }
        if (g_RunnerHooks.runEndGame) g_RunnerHooks.runEndGame();
        if (g_RunnerHooks.endOfRun) g_RunnerHooks.endOfRun();
        PostQuit();
        if (g_RunnerHooks.shutdownSubsystems) g_RunnerHooks.shutdownSubsystems();
        RunnerGameSwitch();
        if (g_RunnerHooks.runFree) g_RunnerHooks.runFree();
        // Keeps the finished game's file from passing into the next pass, where it would also stop
        // -debug from acting.
        Runner_SetDataFileName(nullptr);
        g_FirstPass = false;
    } while (Runner_RestartRequested());
    return 0;
}

void Runner_ResetForTests() {
    g_CommandLineOptions = CommandLineOptions{};
    g_GraphicsOptions = GraphicsOptions{};
    // Empties the hooks too, so a test must install its own before WinMain or it gets
    // DefaultStartUp.
    g_RunnerHooks = RunnerHooks{};
    Console_SetDebugSink(nullptr);
    Console_SetQuiet(false);
    g_Tokens.clear();
    g_CommandLine.clear();
    Runner_SetDataFileName(nullptr);
    Runner_SetProjectName(nullptr);
    Runner_SetSavePrePend(nullptr);
    Runner_SetRestartRequested(false);
    Runner_SetMessagePump(nullptr);
    Runner_SetQuitPoster(nullptr);
    Runner_SetPhysicsAssertHandlerInstaller(nullptr);
    g_FirstPass = true;
    Runner_SetLaunchedFromPlayer(false);
    g_HaveSwitch = false;
    g_Switch = GameSwitchRequest{};
    Runner_SetExitPath(nullptr);
    g_LaunchArgument.clear();
    g_SleepMargin = 10;
}
