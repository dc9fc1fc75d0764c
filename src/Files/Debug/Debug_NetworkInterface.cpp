/*
 * Serves a remote debugger over one TCP connection. Debug_InitRemoteInterface opens the server,
 * writes the login file and hands callbacks to the socket layer, the VM and the console.
 * TickDebugger then polls the server, and packets reach ProcessDebugPacket, which either changes
 * the run state, steps or breakpoints, or builds a reply and sends it. While the game is held,
 * Debug_WaitWhilePaused does the polling, so commands still arrive. Nearly everything shares
 * g_state, where a null server means there is no debugger. Shutdown must withdraw the callbacks
 * before it deletes the server.
 */
#include "Files/Debug/Debug_NetworkInterface.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/VM_ExecDebug.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Code/VM_Load.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Matrix.h"
#include "Files/Graphics/Graphics_Primitive.h"
#include "Files/Graphics/RenderStateCache.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Protocol.h"
#include "Files/Networking/Winsock/zzSocketM.h"
#include "Files/Networking/zzServer.h"
#include "Files/Support/Support_DS_Tables.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kCaptureSize = 32768;
// The longest text the capture holds. Its terminator then lands at index 32766, inside the 32768
// bytes.
constexpr int32_t kCaptureLimit = 32766;
constexpr uint64_t kPingInterval = 500000;
// An array of exactly eight characters without a terminator, so sizeof gives the datagram's
// length.
constexpr char kPing[8] = {'Q', 'L', 'S', ':', 'P', 'i', 'n', 'g'};

// Reset as a whole when the interface starts and when it shuts down. The raw pointers are not
// freed by that assignment, so shutdown has to release them first.
struct DebuggerState {
    zzServer* server = nullptr;  // owned; null: no debugger
    bool paused = false;
    bool connected = false;
    bool captureConsole = false;
    bool waitAtStart = false;
    bool pingEnabled = false;
    std::string pingAddress;
    int32_t pingPort = 0;
    int32_t pingSocket = -1;
    uint64_t lastPingTime = 0;
    // When the server was last polled from the tick or the pause loop; the VM reads it through
    // LastPollTime.
    uint64_t lastPollTime = 0;
    float fpsSum = 0;
    int32_t fpsSamples = 0;
    char* captureText = nullptr;  // kCaptureSize bytes once used
    int32_t captureLength = 0;
    int32_t captureCapacity = 0;
    std::string pendingError;
    bool hasPendingError = false;
    // The instance last clicked on while paused, -1 for none; sent with each heartbeat.
    int32_t pickedInstance = -1;
    bool lastButtonState = false;
    CThread* serviceThread = nullptr;
    uint64_t token = 0;
    int32_t port = 0;
    // The connection whose packet is being served, and the request's
    // temporary buffer (its slot in the buffer table, -1 none).
    zzSocket* serving = nullptr;
    int32_t requestBuffer = -1;
    CInstance* watchInstance = nullptr;  // owned
    // While set, TickDebugger does nothing, so code run for the debugger cannot start another poll
    // from inside it.
    bool evaluating = false;
};
DebuggerState g_state;
DebuggerSources g_sources;

void ErrorLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorLine(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The finished text goes through "%s", so a percent sign in it is not taken as a format again.
    // Longer lines are cut to 1023 characters.
    g_pOutputConsole->Output("%s", text);
}

// Keeps the debugger's flag and the run loop's in step. Setting g_state.paused directly would
// leave the run loop with the old value.
void SetPausedFlag(bool paused) {
    g_state.paused = paused;
    if (g_sources.setRunPaused != nullptr) g_sources.setRunPaused(paused);
}

// A reply starts with magic, length and command, four bytes each, so the length sits at byte 4. It
// counts the header too: a heartbeat, with one more word, has length 16. The position is put back
// because SendReply uses it as the size.
void PatchLength(IBuffer* reply) {
    const int32_t len = reply->seekPos;
    reply->Seek(buffer_seek_start, 4);
    Debug_WriteU32(reply, static_cast<uint32_t>(len));
    reply->Seek(buffer_seek_start, len);
}

void SendReply(zzSocket* connection, IBuffer* reply) {
    PatchLength(reply);
    Debug_SendBytes(connection, reply->GetData(), reply->seekPos);
}

void PollServer() {
    if (g_state.server != nullptr) g_state.server->Process();
}

uint64_t LastPollTime() { return g_state.lastPollTime; }

// The break handler's stop: the profiler pauses, then the pause loop.
bool BreakStop() {
    // The profiler is paused first, so the time spent in the pause loop is not measured as the
    // game's.
    CProfiler::SetPaused(true);
    return Debug_WaitWhilePaused();
}

void SendPing() {
    const uint64_t now = Timing_Time();
    // Called from every unpaused or paused tick while pings are on, so this limits the rate. The
    // time is stored before the socket is checked, so a missing socket also waits out the
    // interval.
    if (now <= g_state.lastPingTime + kPingInterval) return;
    g_state.lastPingTime = now;
    ErrorLine("PingIP %s Port:%d\n", g_state.pingAddress.c_str(), g_state.pingPort);
    const NetworkSocketSlot* slot = Network_Slot(g_state.pingSocket);
    if (slot == nullptr || !slot->inUse || slot->socket == nullptr) return;
    const int32_t sent = Network_SendDatagram(g_state.pingSocket, g_state.pingAddress.c_str(), g_state.pingPort,
                                              reinterpret_cast<const uint8_t*>(kPing), sizeof kPing, true);
    g_pDebugConsole->Output("---sent= %d\n", sent);
}

void PickInstance() {
    const bool down = g_sources.leftButtonDown != nullptr && g_sources.leftButtonDown();
    // Only a change of the button counts. Holding it down picks once, and the release merely
    // records the new state.
    if (down == g_state.lastButtonState) return;
    g_state.lastButtonState = down;
    if (!down) return;
    // Cleared before the lookup, so that without an instanceAtMouse source a click leaves no
    // earlier pick behind.
    g_state.pickedInstance = -1;
    if (g_sources.instanceAtMouse != nullptr) g_state.pickedInstance = g_sources.instanceAtMouse();
}

// Command 9: {u32 count, count x {u64 handle, u32 flag}}.
void SetBreakpoints(DebugReader& request) {
    uint32_t count = 0;
    if (!request.U32(&count)) return;
    // The table changes only while the code holds its own words.
    const bool installed = VM_BreakpointsInstalled();
    // Installed breakpoints have replaced code in the byte code. With the original words back,
    // adding and removing entries cannot mistake a patch for the game's own code.
    VM_LiftBreakpoints();
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t handle = 0;
        uint32_t flag = 0;
        // A request shorter than its count ends the loop. The entries already read stay applied,
        // and the reinstall below still runs.
        if (!request.U64(&handle) || !request.U32(&flag)) break;
        uint8_t* address = Debug_ResolveCodeAddress(handle);
        if (address == nullptr) {
            ErrorLine("Breakpoint 0x%llx names no instruction of the loaded byte code: ignored\n",
                      static_cast<unsigned long long>(handle));
            continue;
        }
        if (flag != 0) {
            VM_AddBreakpoint(address);
        } else {
            VM_RemoveBreakpoint(address);
        }
    }
    // Reinstalls only if they were installed on entry. During a tick they are already lifted, and
    // TickDebugger installs them itself after the poll.
    if (installed) VM_InstallBreakpoints();
}

void SendReadReply(int32_t command, zzSocket* connection, IBuffer* reply, const uint8_t* packet, int64_t length) {
    // The request occupies a slot of the buffer table while it is served
    // (the buffers command answers it as absent).
    g_state.requestBuffer =
        Buffer_CreateFromMemory(const_cast<uint8_t*>(packet), static_cast<int32_t>(length), false);
    DebugReader request(packet, length);
    // The payload of a request begins behind its 16-byte header, whose last word, at byte 12, is
    // the command.
    request.Seek(16);
    reply->Seek(buffer_seek_start, 0);
    Debug_WriteU32(reply, DEBUG_MAGIC);
    Debug_WriteU32(reply, 0);
    Debug_WriteU32(reply, static_cast<uint32_t>(command));
    // Command 19 is a batch: a count, then sub-commands that read their arguments from the same
    // request in turn. The reply repeats the count and puts each sub-command's number before its
    // answer. A batch of 1 and 7 gives 2, 1, the status, 7, the instances.
    if (command == 19) {
        int32_t n = 0;
        if (request.S32(&n)) {
            Debug_WriteU32(reply, static_cast<uint32_t>(n));
            for (int32_t i = 0; i < n; ++i) {
                int32_t sub = 0;
                if (!request.S32(&sub)) break;
                Debug_WriteU32(reply, static_cast<uint32_t>(sub));
                // A batch inside a batch is refused, so the request cannot nest. Only its number
                // is echoed.
                if (sub == 19) {
                    g_pDebugConsole->Output("Debug_ReadCommand: unknown command %d\n", sub);
                    continue;
                }
                Debug_ReadCommand(sub, reply, request);
            }
        }
    } else {
        Debug_ReadCommand(command, reply, request);
    }
    SendReply(connection, reply);
    // The slot stays taken until the reply has been built and sent, because Debug_RequestBuffer
    // must name it while the commands run.
    if (g_state.requestBuffer >= 0) Buffer_Delete(g_state.requestBuffer);
    g_state.requestBuffer = -1;
}

// Writes a temporary file and renames it over the target, so a reader sees either the old file or
// the complete new one. The temporary file lies in the same folder because rename cannot cross
// file systems: for "a/b/login" it is made in "a/b", for a bare name in ".".
bool WriteTokenFile(const std::string& path, int32_t port, uint64_t token) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string temp = folder + "/.debugger-XXXXXX";
    // mkstemp replaces the six X characters in the string itself, so temp names the real file from
    // here on.
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    char text[96];
    const int n = std::snprintf(text, sizeof text, "port=%d\ntoken=%016llx\n", port,
                                static_cast<unsigned long long>(token));
    const bool written = fchmod(fd, 0600) == 0 && write(fd, text, static_cast<size_t>(n)) == n && fsync(fd) == 0;
    close(fd);
    if (!written || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

uint64_t NewToken() {
    uint64_t token = 0;
    // 0 doubles as the sign to draw again. A short or failed read and an unsuitable low byte both
    // set it, so the result is never 0.
    while (token == 0) {
        if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) token = 0;
        // A login that starts like a packet header would wait for more bytes.
        if ((token & 0xFF) == 0xDE) token = 0;
    }
    return token;
}

}  // namespace

// ---------------------------------------------------------------- reader

bool DebugReader::Take(void* out, int64_t n) {
    // Compares n with the bytes left, not pos_ + n with the length, so the sum cannot overflow. A
    // failure is sticky: every later read fails too, and out is left as it was. Callers can
    // therefore test just the last of several reads.
    if (failed_ || n < 0 || n > length_ - pos_) {
        failed_ = true;
        return false;
    }
    std::memcpy(out, bytes_ + pos_, static_cast<size_t>(n));
    pos_ += n;
    return true;
}
bool DebugReader::U32(uint32_t* out) { return Take(out, 4); }
bool DebugReader::S32(int32_t* out) { return Take(out, 4); }
bool DebugReader::U64(uint64_t* out) { return Take(out, 8); }
bool DebugReader::F64(double* out) { return Take(out, 8); }
bool DebugReader::Block(const uint8_t** out, uint32_t* length) {
    uint32_t n = 0;
    if (!U32(&n)) return false;
    // The length is compared as a 64-bit number, so a count such as 0xFFFFFFFF does not turn
    // negative. The block handed back points into the packet and lives only as long as the packet
    // does.
    if (static_cast<int64_t>(n) > length_ - pos_) {
        failed_ = true;
        return false;
    }
    *out = bytes_ + pos_;
    *length = n;
    pos_ += n;
    return true;
}
// The end itself is a valid position, from which only empty reads succeed. A valid seek does not
// clear an earlier failure.
void DebugReader::Seek(int64_t position) {
    if (position < 0 || position > length_) {
        failed_ = true;
        return;
    }
    pos_ = position;
}

// ---------------------------------------------------------------- set-up

void Debug_SetSources(const DebuggerSources& sources) { g_sources = sources; }

// A port of 0 or less means no debugger is wanted and counts as success. On failure the new server
// is deleted and g_state is untouched, so the game can go on without one.
bool Debug_InitRemoteInterface(const DebuggerSettings& settings) {
    if (settings.port <= 0) return true;
    if (settings.port > 65535) {
        Console_DebugAndStderr("The debugger's port %d is not a port number\n", settings.port);
        return false;
    }
    auto* server = new zzServer(false);
    server->bindAddress = settings.address;
    // One connection at a time: a second client is refused.
    if (server->Start(NET_TYPE_TCP, settings.port, 1, true) != 0) {
        delete server;
        Console_DebugAndStderr("The debugger cannot listen on %s port %d\n", settings.address.c_str(), settings.port);
        return false;
    }
    const uint64_t token = NewToken();
    if (!WriteTokenFile(settings.tokenFile, settings.port, token)) {
        delete server;
        Console_DebugAndStderr("The debugger's login file %s cannot be written: %s\n", settings.tokenFile.c_str(),
                               std::strerror(errno));
        return false;
    }
    // The state is replaced only once the server listens and the login file is written, since
    // nothing after this point makes the call fail.
    g_state = DebuggerState{};
    g_state.server = server;
    g_state.token = token;
    g_state.port = settings.port;
    g_state.waitAtStart = settings.waitAtStart;
    g_state.captureConsole = true;
    g_state.lastPollTime = Timing_Time();
    ErrorLine("Debugger listening on %s port %d; its login is in %s\n", settings.address.c_str(), settings.port,
              settings.tokenFile.c_str());
    if (settings.pingPort > 0) {
        g_state.pingEnabled = true;
        g_state.pingAddress = settings.address;
        g_state.pingPort = settings.pingPort;
        const int32_t id = Network_AllocSlot();
        // Pings are optional: with no free slot pingSocket stays -1, and SendPing finds no socket
        // to use.
        if (id >= 0) {
            auto* s = new zzSocket(NET_TYPE_UDP);
            s->id = id;
            s->OpenHandle();
            Network_Slot(id)->socket = s;
            g_state.pingSocket = id;
        }
    }
    NetworkDebuggerHooks hooks;
    hooks.processDebugPacket = ProcessDebugPacket;
    // Only a logged-in debugger's going clears and resumes: a client that
    // never logged in changes nothing.
    hooks.clearBreakpoints = [] {
        if (g_state.connected) Debug_ClearBreakpoints();
    };
    hooks.setPaused = [](bool paused) {
        if (g_state.connected) Debug_SetPaused(paused);
    };
    // The two hooks above look at g_state.connected, which this one clears on a disconnect. They
    // therefore have an effect only when they are called before it.
    hooks.setConnected = Debug_SetConnected;
    hooks.destroyIPSocket = DebuggerDestroyIPSocket;
    hooks.checkLogin = Debug_CheckLogin;
    Network_SetDebuggerHooks(hooks);
    // With these callbacks in place the VM can drive the tick and stop at a breakpoint through
    // BreakStop.
    VMDebugger vm;
    vm.present = Debug_ServerExists;
    vm.tick = TickDebugger;
    vm.waitWhilePaused = BreakStop;
    vm.lastPollTime = LastPollTime;
    VM_SetDebugger(vm);
    Console_SetDebuggerCapture(Debug_CaptureConsoleText);
    return true;
}

// The service thread goes first, as it polls the server that is deleted below. The callbacks go
// next, so neither the console nor the VM calls into state that is being taken down.
void Debug_ShutdownRemoteInterface() {
    if (g_state.server == nullptr) return;
    Debug_StopServiceThread();
    Console_SetDebuggerCapture(nullptr);
    VM_SetDebugger(VMDebugger{});
    Network_SetDebuggerHooks(NetworkDebuggerHooks{});
    if (g_state.pingSocket >= 0) Network_FreeSocketSlot(g_state.pingSocket);
    // The hooks are gone: closing the connection calls nothing back.
    delete g_state.server;
    MEM_FREE(g_state.captureText);
    delete g_state.watchInstance;
    g_state = DebuggerState{};
    VM_ResetDebugHandles();
}

bool Debug_ServerExists() { return g_state.server != nullptr; }
int32_t Debug_RequestBuffer() { return g_state.requestBuffer; }

// ---------------------------------------------------------------- the socket layer's calls

bool Debug_CheckLogin(const uint8_t* data, int64_t length) {
    // The login is exactly four words: the token's low half, its high half, 16 and 0. Fewer than
    // 16 bytes cannot match.
    if (g_state.server == nullptr || length < 16) return false;
    uint32_t words[4];
    std::memcpy(words, data, sizeof words);
    // Constant time: every word is looked at whatever the first differs in.
    uint32_t diff = words[0] ^ static_cast<uint32_t>(g_state.token);
    diff |= words[1] ^ static_cast<uint32_t>(g_state.token >> 32);
    diff |= words[2] ^ 16u;
    diff |= words[3];
    return diff == 0;
}

void Debug_SetConnected(bool connected) {
    // The end of a connection that never logged in is ignored, so it neither switches the profiler
    // off nor resets the handles.
    if (!connected && !g_state.connected) return;
    g_state.connected = connected;
    if (connected) {
        ErrorLine("Debugger connected\n");
        if (!CProfiler::Initialised()) CProfiler::Init(nullptr, 0);
        return;
    }
    ErrorLine("Debugger disconnected\n");
    // A status request may have turned frame sync off and the profiler on. Both are put back here,
    // since no debugger is left to do it.
    if (g_sources.setFrameSync != nullptr) g_sources.setFrameSync(true);
    CProfiler::SetEnabled(false);
    VM_ResetDebugHandles();
}

void Debug_SetPaused(bool paused) {
    CProfiler::SetPaused(paused);
    SetPausedFlag(paused);
    // A pause or a resume ends any step in progress, so the line and source it started from are
    // forgotten.
    VM_StepLine = -1;
    VM_StepSource = nullptr;
    if (!paused && g_sources.bringWindowToFront != nullptr) g_sources.bringWindowToFront();
}

void Debug_ClearBreakpoints() { VM_ClearBreakpoints(); }

void DebuggerDestroyIPSocket() {
    if (g_state.pingSocket >= 0) {
        ErrorLine("DebuggerDestroyIPSocket %d\n", g_state.pingSocket);
        Network_FreeSocketSlot(g_state.pingSocket);
        g_state.pingSocket = -1;
    }
    // Cleared even when no socket was open, so TickDebugger stops calling SendPing.
    g_state.pingEnabled = false;
}

// Runs one packet. Read commands go through SendReadReply, the game structure and the heartbeat
// build their own replies, and the others act without answering.
void ProcessDebugPacket(zzSocket* connection, IBuffer* reply, const uint8_t* packet, int64_t length) {
    if (g_state.server == nullptr || connection == nullptr || reply == nullptr || packet == nullptr) return;
    if (length < 16) {
        ErrorLine("Debugger packet of %lld bytes has no command: ignored\n", static_cast<long long>(length));
        return;
    }
    // The outer connection is kept and restored at the end, so a packet served inside another
    // leaves the outer one's connection in place for Debug_MemoryInUse.
    zzSocket* const outer = g_state.serving;
    g_state.serving = connection;
    uint32_t command = 0;
    std::memcpy(&command, packet + 12, 4);
    DebugReader request(packet, length);
    request.Seek(16);
    switch (command) {
        // These numbers must match the cases of Debug_ReadCommand, apart from 19, which
        // SendReadReply unpacks. A new read command has to be added in both places.
        case 1:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
        case 19:
            SendReadReply(static_cast<int32_t>(command), connection, reply, packet, length);
            break;
        case 2:
            Debug_SendGameStructure(connection, reply);
            break;
        case 3:
            CProfiler::SetPaused(true);
            VM_StepSource = nullptr;
            SetPausedFlag(true);
            VM_StepLine = -1;
            break;
        case 4:
            CProfiler::SetPaused(false);
            SetPausedFlag(false);
            VM_StepSource = nullptr;
            VM_StepLine = -1;
            if (g_sources.bringWindowToFront != nullptr) g_sources.bringWindowToFront();
            break;
        case 6: {
            uint32_t kind = 0;
            if (request.U32(&kind)) Debug_Step(static_cast<int32_t>(kind));
            break;
        }
        case 9:
            SetBreakpoints(request);
            break;
        case 14:
            if (g_sources.requestRestart != nullptr) g_sources.requestRestart();
            break;
        case 15:
            Debug_SendHeartbeat(connection, reply);
            break;
        default:
            ErrorLine("ProcessDebugPacket called with unknown command %d\n", static_cast<int32_t>(command));
            break;
    }
    g_state.serving = outer;
}

// ---------------------------------------------------------------- frame loop and pause

void TickDebugger() {
    // Serves one poll. Breakpoints are lifted around it so that commands see and change the
    // unpatched byte code, and they go back in before the game runs on.
    if (g_state.server == nullptr || g_state.evaluating) return;
    g_state.lastPollTime = Timing_Time();
    VM_LiftBreakpoints();
    PollServer();
    VM_InstallBreakpoints();
    // Tested again because the poll runs handlers, and the server may be gone after it.
    if (g_state.server == nullptr) return;
    // Debug_HoldFirstRoom set the pause. Once a command has cleared it, the held first room
    // starts. waitAtStart is cleared first, so this happens once.
    if (g_state.waitAtStart && !g_state.paused) {
        g_state.waitAtStart = false;
        if (g_sources.startFirstRoom != nullptr) g_sources.startFirstRoom();
        SetPausedFlag(false);
    }
    if (g_state.pingEnabled) SendPing();
    if (g_state.paused) {
        PickInstance();
        if (g_state.paused) return;
    }
    // Paused ticks do not get here, so they do not pull down the average that Debug_WriteStatus
    // reports.
    g_state.fpsSamples += 1;
    const double fps = g_sources.fpsReal != nullptr ? g_sources.fpsReal() : 0.0;
    g_state.fpsSum = static_cast<float>(static_cast<double>(g_state.fpsSum) + fps);
}

namespace {
int32_t g_stoppedDepth = 0;
// Counts the pause loops on the stack. The destructor also covers the return from inside the loop,
// and a counter, unlike a flag, survives one wait nested in another.
struct StoppedHere {
    StoppedHere() { ++g_stoppedDepth; }
    ~StoppedHere() { --g_stoppedDepth; }
    StoppedHere(const StoppedHere&) = delete;
    StoppedHere& operator=(const StoppedHere&) = delete;
};
}  // namespace

// Held in the pause loop and still paused: a run command handled in the same batch of messages ends the
// pause for the messages after it, though the loop only returns once the batch is done.
bool Debug_IsStopped() { return g_stoppedDepth > 0 && g_state.paused; }

// Blocks until a command ends the pause. Returns true when a step is pending and false for a plain
// resume or when there is no server.
bool Debug_WaitWhilePaused() {
    if (g_state.server == nullptr) return false;
    const StoppedHere stopped;
    VM_PauseRequested = false;
    SetPausedFlag(true);
    do {
        PickInstance();
        g_state.lastPollTime = Timing_Time();
        // The window's messages are handled here too, so the window keeps responding and
        // PickInstance sees clicks while the game stands still.
        ProcessMessages();
        PollServer();
        if (VM_StepKind >= 0) return true;
        // Sleeps only if still paused, so a resume takes effect without the extra delay.
        if (g_state.paused) CThread::Sleep(1);
    } while (g_state.paused);
    return false;
}

bool Debug_IsConnected() { return g_state.server != nullptr && g_state.connected; }
bool Debug_IsPaused() { return g_state.paused; }

// Returns true when the first room must wait for the debugger. TickDebugger starts it after the
// pause has been lifted.
bool Debug_HoldFirstRoom() {
    if (g_state.server == nullptr || !g_state.waitAtStart) return false;
    SetPausedFlag(true);
    if (!CProfiler::Initialised()) CProfiler::Init(nullptr, 0);
    ErrorLine("...Waiting for debugger to connect...\n");
    return true;
}

// Keeps the error text available to Debug_WriteErrorText for as long as the game is held. If
// nobody fetched it, it is dropped afterwards, so it cannot show up at a later stop.
void Debug_HoldOnError(const char* text) {
    g_state.pendingError = text != nullptr ? text : "";
    g_state.hasPendingError = true;
    Debug_WaitWhilePaused();
    g_state.pendingError.clear();
    g_state.hasPendingError = false;
}

namespace {
int ServiceThreadMain(CThread* thread) {
    for (;;) {
        // Polls before looking at the stop request, so messages that came in during the last sleep
        // are still served.
        PollServer();
        if (thread->IsStopRequested()) return 0;
        CThread::Sleep(16);
    }
}
}  // namespace

void Debug_StartServiceThread() {
    // Happens even if no thread is started; Debug_StopServiceThread undoes it just as
    // unconditionally.
    CProfiler::SetPaused(true);
    if (g_state.serviceThread != nullptr || g_state.server == nullptr) return;
    VM_PauseRequested = false;
    auto* thread = new CThread();
    if (!thread->Start(ServiceThreadMain, nullptr)) {
        ErrorLine("The debugger's service thread cannot start\n");
        delete thread;
        return;
    }
    g_state.serviceThread = thread;
}

void Debug_StopServiceThread() {
    CProfiler::SetPaused(false);
    if (g_state.serviceThread == nullptr) return;
    g_state.serviceThread->RequestStop();
    delete g_state.serviceThread;
    g_state.serviceThread = nullptr;
}

// ---------------------------------------------------------------- console capture

void Debug_CaptureConsoleText(const char* text) {
    if (!g_state.captureConsole || text == nullptr) return;
    // The buffer is allocated with the first text, so its capacity counts as 0 in
    // Debug_MemoryInUse until then.
    if (g_state.captureText == nullptr) {
        g_state.captureText = static_cast<char*>(MEM_ALLOC(kCaptureSize));
        g_state.captureText[0] = 0;
        g_state.captureCapacity = kCaptureSize;
        g_state.captureLength = 0;
    }
    const size_t n = std::strlen(text);
    // A text that does not fit is dropped whole, not cut. With 32760 bytes held, a line of 10 is
    // dropped, while one of 6 still fits. Room comes back when Debug_WriteConsoleText empties the
    // buffer.
    if (static_cast<size_t>(g_state.captureLength) + n > static_cast<size_t>(kCaptureLimit)) return;
    std::memcpy(g_state.captureText + g_state.captureLength, text, n);
    g_state.captureLength += static_cast<int32_t>(n);
    g_state.captureText[g_state.captureLength] = 0;
}

void Debug_WriteConsoleText(IBuffer* buffer) {
    if (g_state.captureText == nullptr) {
        Debug_WriteString(buffer, "");
        return;
    }
    // The length sent includes the terminator: five captured characters send 6 and then six bytes.
    // The capture is emptied afterwards, so each text goes out once.
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_state.captureLength + 1));
    buffer->WriteBlock(g_state.captureText, 1, g_state.captureLength + 1);
    g_state.captureLength = 0;
    g_state.captureText[0] = 0;
}

void Debug_WriteErrorText(IBuffer* buffer) {
    Debug_WriteString(buffer, g_state.hasPendingError ? g_state.pendingError.c_str() : "");
    // Handed over once: a second request during the same stop gets an empty text.
    g_state.pendingError.clear();
    g_state.hasPendingError = false;
}

// ---------------------------------------------------------------- commands

void Debug_Step(int32_t kind) {
    if (kind < STEP_INTO || kind > STEP_OUT) {
        ErrorLine("Debugger step of unknown kind %d: ignored\n", kind);
        return;
    }
    // The step is set up before the pause flag is cleared, so the pause loop finds it pending when
    // it next looks.
    VM_BeginStep(kind);
    SetPausedFlag(false);
}

void Debug_SendHeartbeat(zzSocket* connection, IBuffer* reply) {
    reply->Seek(buffer_seek_start, 0);
    Debug_WriteU32(reply, DEBUG_MAGIC);
    Debug_WriteU32(reply, 0);
    Debug_WriteU32(reply, 15);
    Debug_WriteU32(reply, static_cast<uint32_t>(g_state.pickedInstance));
    SendReply(connection, reply);
}

void Debug_SendBytes(zzSocket* connection, const uint8_t* bytes, int32_t length) {
    if (connection == nullptr || bytes == nullptr || length <= 0) return;
    // A short write is only logged; the remaining bytes are not sent again.
    if (connection->Write(bytes, length) < length) ErrorLine("Debugger reply of %d bytes not sent whole\n", length);
}

// mallinfo2 reports in size_t, so the figure does not wrap at 2 GiB as the int fields of mallinfo
// do.
uint64_t Debug_GetHeapUsed() { return mallinfo2().uordblks; }

// Takes the debugger's own buffers off the heap figure: the reply, the console capture and, while
// a packet is served, the connection's receive buffer. The result is cut to 32 bits.
uint32_t Debug_MemoryInUse(IBuffer* reply) {
    int64_t ours = reply->size + g_state.captureCapacity;
    if (g_state.serving != nullptr) ours += g_state.serving->receiveCapacity;
    return static_cast<uint32_t>(static_cast<int64_t>(Debug_GetHeapUsed()) - ours);
}

CInstance* Debug_WatchInstance() {
    // Made on first use and kept until shutdown, so later calls get the same instance.
    if (g_state.watchInstance == nullptr) g_state.watchInstance = new CInstance(0, 0, 0, 0, false);
    return g_state.watchInstance;
}

void Debug_SetEvaluating(bool evaluating) { g_state.evaluating = evaluating; }

void Debug_ReadCommand(int32_t command, IBuffer* reply, DebugReader& request) {
    switch (command) {
        case 1:
            Debug_WriteStatus(reply, request);
            break;
        case 7:
            Debug_WriteInstances(reply, request);
            break;
        case 8:
            Debug_WriteObjects(reply, request);
            break;
        case 10:
            Debug_WriteWatches(reply, request);
            break;
        case 11:
            Debug_WriteDebugState(reply, request);
            break;
        case 12:
            Debug_WriteArrays(reply, request);
            break;
        case 13:
            Debug_WriteDataStructures(reply, request);
            break;
        case 16:
            Debug_WriteBuffers(reply, request);
            break;
        case 17:
            Debug_SetDSValue(reply, request);
            break;
        case 18:
            Debug_WriteSurfacePixels(reply, request);
            break;
        default:
            g_pDebugConsole->Output("Debug_ReadCommand: unknown command %d\n", command);
            break;
    }
}

void Debug_WriteStatus(IBuffer* reply, DebugReader& request) {
    uint32_t echo = 0;
    int32_t flags = 0;
    // Both words are read before anything is written, so a short request adds nothing to the
    // reply.
    if (!request.U32(&echo) || !request.S32(&flags)) return;
    Debug_WriteU32(reply, g_state.paused ? 1 : 0);
    Debug_WriteU32(reply, echo);
    const int32_t average =
        g_state.fpsSamples > 0 ? static_cast<int32_t>(g_state.fpsSum / static_cast<float>(g_state.fpsSamples)) : 0;
    // Each status request starts a new average. Samples of 58, 60 and 62 report 180 / 3 = 60, and
    // no samples report 0.
    g_state.fpsSum = 0;
    g_state.fpsSamples = 0;
    Debug_WriteS32(reply, average);
    Debug_WriteU32(reply, Debug_MemoryInUse(reply));
    Debug_WriteU64(reply, 0);
    Debug_WriteConsoleText(reply);
    // Bit 0 of the flags turns the profiler on, and bit 1 turns frame sync off: flags of 3 do
    // both.
    CProfiler::SetEnabled((flags & 1) != 0);
    if (g_sources.setFrameSync != nullptr) g_sources.setFrameSync((flags & 2) == 0);
    std::vector<uint8_t> records;
    CProfiler::WriteRecords(&records);
    if (!records.empty()) reply->WriteBlock(records.data(), 1, static_cast<int32_t>(records.size()));
}

// ---------------------------------------------------------------- handles of byte code

uint64_t Debug_BodyHandle(const uint8_t* bytes) {
    if (bytes == nullptr) return 0;
    const int32_t count = VM_CodeCount();
    for (int32_t i = 0; i < count; ++i) {
        const VMCodeEntry* e = VM_GetCodeEntry(i);
        if (e == nullptr || e->body == nullptr || bytes < e->body || bytes > e->body + e->length) continue;
        return kDebugBodyHandleBase + e->bodyOffset + static_cast<uint64_t>(bytes - e->body);
    }
    return 0;
}

// The reverse of Debug_BodyHandle, but stricter: the end of a body is outside it, and the offset
// must be the start of an instruction. Only the low 32 bits count. kDebugBodyHandleBase + 112
// finds the body at offset 100 and gives its byte 12.
uint8_t* Debug_ResolveCodeAddress(uint64_t handle) {
    const uint64_t low = handle & 0xFFFFFFFFu;
    if (low < kDebugBodyHandleBase) return nullptr;
    const uint64_t offset = low - kDebugBodyHandleBase;
    const int32_t count = VM_CodeCount();
    for (int32_t i = 0; i < count; ++i) {
        const VMCodeEntry* e = VM_GetCodeEntry(i);
        if (e == nullptr || e->body == nullptr || offset < e->bodyOffset || offset >= e->bodyOffset + e->length)
            continue;
        const auto rel = static_cast<uint32_t>(offset - e->bodyOffset);
        const uint64_t* bits = VM_CodeBoundaries(i);
        if (bits == nullptr || !VM_IsBoundary(bits, rel)) continue;
        // The loaded block is writable memory: breakpoints patch it.
        return const_cast<uint8_t*>(e->body) + rel;
    }
    return nullptr;
}

// ---------------------------------------------------------------- state writers

void VM_WriteDSCounts(IBuffer* buffer) {
    // No names go with the six counts, so their order is the format.
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsLists.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsStacks.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsMaps.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsQueues.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsPriorities.count));
    Debug_WriteU32(buffer, static_cast<uint32_t>(g_DsGrids.count));
}

void VM_WriteGraphicsState(IBuffer* buffer, bool wanted) {
    if (!wanted) {
        Debug_WriteU32(buffer, 0);
        return;
    }
    // The number of words that follow: 32 render states, then the colour, its alpha and the 3D
    // mode. It must change with them.
    Debug_WriteU32(buffer, 35);
    uint32_t states[32];
    g_RenderStateCache.WriteStates(states);
    for (uint32_t s : states) Debug_WriteU32(buffer, s);
    const uint32_t abgr = GR_Draw_GetColour();
    const uint32_t alpha = abgr >> 24;
    // Swaps red and blue and leaves alpha and green in place: 0xFF0000FF becomes 0xFFFF0000.
    const uint32_t argb = (alpha << 24) | ((abgr & 0xFF) << 16) | (abgr & 0xFF00) | ((abgr >> 16) & 0xFF);
    Debug_WriteU32(buffer, argb);
    Debug_WriteU32(buffer, alpha);
    Debug_WriteU32(buffer, GR_3D_GetMode() ? 1 : 0);
}

DebuggerView Debug_View() {
    DebuggerView v{};
    v.connected = g_state.connected;
    v.paused = g_state.paused;
    v.waitAtStart = g_state.waitAtStart;
    v.pingEnabled = g_state.pingEnabled;
    v.pingSocket = g_state.pingSocket;
    v.captureLength = g_state.captureLength;
    v.pickedInstance = g_state.pickedInstance;
    v.lastPingTime = g_state.lastPingTime;
    v.lastPollTime = g_state.lastPollTime;
    v.token = g_state.token;
    v.port = g_state.port;
    return v;
}
