// The remote debugger's transport: the debugger's own server (a TCP
// zzServer with the debugger flag, loopback unless told otherwise, one
// client at a time, a per-run login token), the packet dispatcher, the
// frame-end poll, the pause loop, single steps and breakpoints as the peer
// asks for them, the discovery ping, the status reply, console capture and
// the service thread that keeps the link answered while a modal dialog
// holds the main thread.
//
// Every reference the runner sends is a handle: a byte-code body's is
// kDebugBodyHandleBase plus its offset in the loaded block (room for the
// peer's + instruction offset), other things' come from VM_DebugHandle. A
// breakpoint is taken only at an instruction start of a loaded body.
//
// Requests are read through a bounded reader: a field past the packet's end
// is never read, the command stops there and its reply ends where it got to.
//
// Nothing here runs unless Debug_InitRemoteInterface made a server. Thread:
// the main thread; the service thread polls the server (and so serves
// packets) only while the main thread waits in a dialog.
#pragma once

#include <cstdint>
#include <string>

class CInstance;
class IBuffer;
class zzSocket;
struct RValue;

constexpr uint32_t DEBUG_MAGIC = 0xBE11C0DE;
constexpr uint64_t kDebugBodyHandleBase = 0x10000000;

// ---- set-up (the command line's options)
struct DebuggerSettings {
    int32_t port = 0;                    // 0: no debugger
    std::string address = "127.0.0.1";  // the server's and the ping's
    bool waitAtStart = false;            // the first room waits for the first run or step
    int32_t pingPort = 0;                // 0: no discovery ping
    std::string tokenFile;               // where the port and the login token are written (mode 0600)
};
// The start-up step: makes the server, the token file, the ping socket and
// the console capture. False, with the reason on the error console and
// standard error, when the server cannot listen or the token file cannot be
// written (nothing is left half made then).
bool Debug_InitRemoteInterface(const DebuggerSettings& settings);
// Closes the connection and the server, stops the service thread and forgets
// every state (shutdown, and between boots).
void Debug_ShutdownRemoteInterface();
bool Debug_ServerExists();

// What the debugger needs of the frame loop and the window; installed by
// start-up (Top/Quillon_Debugger). Null members do nothing.
struct DebuggerSources {
    void (*setRunPaused)(bool paused) = nullptr;  // the frame loop skips step and drawing
    void (*setFrameSync)(bool on) = nullptr;
    void (*bringWindowToFront)() = nullptr;
    void (*requestRestart)() = nullptr;   // the frame loop's restart request
    void (*startFirstRoom)() = nullptr;   // the held game start
    float (*fpsReal)() = nullptr;
    bool (*leftButtonDown)() = nullptr;   // the input layer's copy of this frame
    int32_t (*instanceAtMouse)() = nullptr;  // the first live instance under the mouse, -1 none
};
void Debug_SetSources(const DebuggerSources& sources);

// ---- the socket layer's calls
void ProcessDebugPacket(zzSocket* connection, IBuffer* reply, const uint8_t* packet, int64_t length);
// The login of a debugger client: {token low word, token high word, 16, 0}.
bool Debug_CheckLogin(const uint8_t* data, int64_t length);
void Debug_SetConnected(bool connected);
void Debug_SetPaused(bool paused);
void Debug_ClearBreakpoints();
void DebuggerDestroyIPSocket();

// ---- the frame loop, the interpreter, the dialogs and the error report
void TickDebugger();
// The blocking pause loop: true when a step was asked for.
bool Debug_WaitWhilePaused();
bool Debug_IsConnected();
bool Debug_IsPaused();
// True while the game waits paused in the pause loop (at a break, a step, an
// error or a pause): only then is the running code's frame the one it
// stopped in. Packets served by the poll of code that runs on, and those
// after a run command in the batch that ends the pause, are not stopped there.
bool Debug_IsStopped();
// The start-up wait: holds the first room back (paused, the profiler in
// debugger mode) until the debugger runs or steps the game; false without it.
bool Debug_HoldFirstRoom();
// The error report's pause while connected: the text goes out with the next
// paused-state reply.
void Debug_HoldOnError(const char* text);
void Debug_StartServiceThread();
void Debug_StopServiceThread();
void Debug_CaptureConsoleText(const char* text);

// ---- commands and replies
void Debug_Step(int32_t kind);
void Debug_SendHeartbeat(zzSocket* connection, IBuffer* reply);
void Debug_SendBytes(zzSocket* connection, const uint8_t* bytes, int32_t length);
void Debug_WriteConsoleText(IBuffer* buffer);
void Debug_WriteErrorText(IBuffer* buffer);
uint64_t Debug_GetHeapUsed();
// The byte address of a loaded body's word for the peer's u64, or null when
// it names no instruction start of a loaded body.
uint8_t* Debug_ResolveCodeAddress(uint64_t handle);
// The handle of loaded byte code at bytes; 0 outside the loaded block.
uint64_t Debug_BodyHandle(const uint8_t* bytes);

// A bounded reader over one request.
class DebugReader {
  public:
    DebugReader(const uint8_t* bytes, int64_t length) : bytes_(bytes), length_(length < 0 ? 0 : length) {}
    // False, and *out untouched, when the field runs past the end; every
    // later read then fails too.
    bool U32(uint32_t* out);
    bool S32(int32_t* out);
    bool U64(uint64_t* out);
    bool F64(double* out);
    // A request block: u32 L, then L bytes; *out points into the packet.
    bool Block(const uint8_t** out, uint32_t* length);
    void Seek(int64_t position);
    int64_t Position() const { return pos_; }
    int64_t Remaining() const { return failed_ ? 0 : length_ - pos_; }
    bool Failed() const { return failed_; }

  private:
    bool Take(void* out, int64_t n);
    const uint8_t* bytes_;
    int64_t length_;
    int64_t pos_ = 0;
    bool failed_ = false;
};

// A count written as u32 0 where the list starts and patched by Finish with
// the items that were written.
class DebugCountedList {
  public:
    explicit DebugCountedList(IBuffer* buffer);
    void Finish();
    uint32_t n = 0;

  private:
    IBuffer* buffer_;
    int32_t at_;
};

// One read command's payload (status here); unknown ids log and add nothing.
void Debug_ReadCommand(int32_t command, IBuffer* reply, DebugReader& request);
void Debug_WriteStatus(IBuffer* reply, DebugReader& request);
// Commands 16 and 13 (Files/Debug/Debug_ReadCommands): buffer chunks of
// 1024 bytes, and pages of the six data-structure kinds (0 list, 1 map,
// 2 stack, 3 queue, 4 priority, 5 grid).
void Debug_WriteBuffers(IBuffer* reply, DebugReader& request);
// Command 7: {u32 id, u32 1, the 316-byte record and the user variables}
// for each live instance id, {u32 id, u32 0} for any other.
class CInstance;
struct RValue;
void Debug_WriteInstances(IBuffer* reply, DebugReader& request);
void Debug_WriteInstance(IBuffer* reply, CInstance* instance);
// A slot list: u32 n (patched), then {s32 base + i, value} for every set
// slot i below count; just u32 0 when not wanted.
void Debug_WriteSlots(IBuffer* reply, bool wanted, int32_t base, const RValue* slots, int32_t count);
void Debug_WriteDataStructures(IBuffer* reply, DebugReader& request);
// Command 17: {u32 kind, u32 index, u32 position, u32 grid row, u32 form,
// then a text block (form 1) or an f64}; answers u32 1 when stored, 0 when
// the position names no element.
void Debug_SetDSValue(IBuffer* reply, DebugReader& request);
// Command 8: {u64 handle as received, then u32 1 and the property list
// {u32 k, k x {name, value}} of a live object, else u32 0}.
void Debug_WriteObjects(IBuffer* reply, DebugReader& request);
// Command 10 (Files/Debug/Debug_Watches): each watch's byte code gets its
// fix-ups (every offset checked against the code first), runs muted under an
// instruction budget, and answers {u32 id, value}; a watch that cannot run
// or errs answers the string "Unable to evaluate".
void Debug_WriteWatches(IBuffer* reply, DebugReader& request);
// One watch's code (fixed up) with its string table: the value it leaves,
// or "Unable to evaluate".
void Debug_EvaluateWatch(const uint8_t* code, int32_t length, RValue* result);
// Command 11: the running- or paused-state block by the request's flags.
void Debug_WriteDebugState(IBuffer* reply, DebugReader& request);
// Command 12: {u64 handle, u32 rows R, u32 start S, u32 sent K, K rows of
// {u32 length, values}} for each {u64 handle, s32 start}; at most 10 rows.
void Debug_WriteArrays(IBuffer* reply, DebugReader& request);
// Command 18: {s32 texture, s32 surface, u32 W, u32 H, u32 W*H*4, pixels}
// for each {u32 id, u32 0 surface / other texture}, or s32 -1.
void Debug_WriteSurfacePixels(IBuffer* reply, DebugReader& request);
// The memory figure of the replies: heap in use minus the debugger's own
// buffers (the connection's receive buffer, reply, capture block).
uint32_t Debug_MemoryInUse(IBuffer* reply);
// The scratch instance watches run on when no byte code is paused: made on
// first use, at (0, 0), id 0, object 0, in no list; freed at shutdown.
CInstance* Debug_WatchInstance();
// While set, the debugger's poll does nothing (a watch run must not serve
// packets from inside a packet).
void Debug_SetEvaluating(bool evaluating);
// The buffer-table slot of the request being served (-1 none): the buffers
// command answers it as absent.
int32_t Debug_RequestBuffer();
// Command 2, Files/Debug/Debug_GameData.
void Debug_SendGameStructure(zzSocket* connection, IBuffer* reply);
void Debug_WriteGameStructure(IBuffer* reply);

// The sizes of the six ds index tables and the 35-word graphics state.
void VM_WriteDSCounts(IBuffer* buffer);
void VM_WriteGraphicsState(IBuffer* buffer, bool wanted);

// ---- what tests read
struct DebuggerView {
    bool connected, paused, waitAtStart, pingEnabled;
    int32_t pingSocket;
    int32_t captureLength;
    int32_t pickedInstance;
    uint64_t lastPingTime, lastPollTime;
    uint64_t token;
    int32_t port;
};
DebuggerView Debug_View();
