// MCI music and CD audio, and their cd_* and MCI_command built-ins, over the
// Platform/Music command interpreter.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/IO/Win32/LoadSave_Folders.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Sound/Sound_Main.h"
#include "Platform/Music/Music.h"

namespace {

// ------------------------------------------------------------ music player

int32_t g_Alias = 0;
// One buffer serves all error lookups, so the text stays valid only until the next call of
// ErrorText. The callers here print it at once and keep no pointer to it.
char g_ErrorText[1024];

const char* ErrorText(uint32_t error) {
    qmciGetErrorString(error, g_ErrorText, sizeof g_ErrorText);
    return g_ErrorText;
}

// Formats and sends a music command without reply; the error code.
uint32_t Send(char* reply, uint32_t replyLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Commands whose answer is not needed pass nullptr and 0 for the reply. The text is built in a
// fixed buffer and vsnprintf cuts what does not fit; the callers add no more than an alias number
// and a volume to a short text, so they stay far below that limit.
uint32_t Send(char* reply, uint32_t replyLength, const char* format, ...) {
    char command[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(command, sizeof command, format, ap);
    va_end(ap);
    return qmciSendString(command, reply, replyLength);
}

// The mode the device reports for the open alias; empty after an error.
void MusicMode(char* reply, uint32_t length) {
    // The alias number in the command selects the file that MP3_Play opened last.
    const uint32_t e = Send(reply, length, "status MediaFile%d mode", g_Alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error getting mp3 status - %s\n", ErrorText(e));
}

// -------------------------------------------------------------- CD player

constexpr uint32_t kCdReplyLength = 20;
// Shared by the CD functions below. Cd hands this buffer to each command, so an answer has to be
// read before the next command goes out, and also before CDAudio_IsPresent is called, since that
// sends two commands of its own.
char g_CdReply[256];

// Sends a CD command (the reply lands in g_CdReply); codes are not looked at.
void Cd(const char* command) { qmciSendString(command, g_CdReply, kCdReplyLength); }

// The leading decimal integer of text; 0 when there is none.
int32_t LeadingNumber(const char* text) {
    // The sum is kept in 64 bits and the loop stops once it reaches a million million, so a long
    // run of digits cannot overflow it. The result is then limited to the 32-bit range:
    // "3000000000" gives 2147483647, and "-12x" gives -12 because reading ends at the first
    // character that is no digit.
    int64_t v = 0;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    while (*text >= '0' && *text <= '9' && v < 1000000000000LL) v = v * 10 + (*text++ - '0');
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<int32_t>(negative ? -v : v);
}

// Characters [from, from + 2) of text as a number (0 when text is shorter).
int32_t Field(const char* text, size_t from) {
    // In "03:02:15:40" the fields start at 0, 3, 6 and 9, so from = 3 yields 2. The length check
    // keeps both characters inside the text and turns an empty reply into 0.
    if (std::strlen(text) < from + 2) return 0;
    const char two[3] = {text[from], text[from + 1], '\0'};
    return LeadingNumber(two);
}

// ----------------------------------------------------------------- built-ins

void SetReal(RValue& result, double v) {
    // What the result held is released first, while its old kind is still in place; writing the
    // kind before that would make Free work on the wrong type.
    result.Free();
    result.kind = KIND_REAL;
    result.val = v;
}

void F_CdInit(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_Init(); }
void F_CdPresent(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_IsPresent() ? 1 : 0); }
void F_CdNumber(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_GetTrackCount()); }
void F_CdPlaying(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_IsPlaying() ? 1 : 0); }
void F_CdPaused(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_IsPaused() ? 1 : 0); }
void F_CdTrack(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_GetTrack()); }
void F_CdLength(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_GetLength()); }
// The script's number is passed on as it is; CDAudio_GetTrackLength does the range check.
void F_CdTrackLength(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) {
    SetReal(r, CDAudio_GetTrackLength(ZZGetInt32(args, 0)));
}
void F_CdPosition(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { SetReal(r, CDAudio_GetPosition()); }
void F_CdTrackPosition(RValue& r, CInstance*, CInstance*, int32_t, RValue*) {
    SetReal(r, CDAudio_GetTrackPosition());
}
void F_CdPlay(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CDAudio_Play(ZZGetInt32(args, 0), ZZGetInt32(args, 1));
}
void F_CdStop(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_Stop(); }
void F_CdPause(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_Pause(); }
void F_CdResume(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_Resume(); }
void F_CdSetPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CDAudio_SetPosition(ZZGetInt32(args, 0));
}
void F_CdSetTrackPosition(RValue&, CInstance*, CInstance*, int32_t, RValue* args) {
    CDAudio_SetTrackPosition(ZZGetInt32(args, 0));
}
void F_CdOpenDoor(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_OpenDoor(); }
void F_CdCloseDoor(RValue&, CInstance*, CInstance*, int32_t, RValue*) { CDAudio_CloseDoor(); }

// Runs the script's text as it is and gives the reply (at most kMCIReplyMax
// characters; empty when nothing was written). A text over kMCICommandMax is
// refused, not cut: a cut command could mean something else.
void F_MCICommand(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) {
    const char* command = ZZGetString(args, 0);
    // Filled with zeros, so a refused command still hands the script a valid empty string. The
    // extra byte holds the terminator.
    char reply[kMCIReplyMax + 1] = {};
    // A missing string becomes an empty command, because strlen below must not be given a null
    // pointer.
    if (command == nullptr) command = "";
    if (std::strlen(command) > static_cast<size_t>(kMCICommandMax)) {
        g_pDebugConsole->Output("MCI_command: command of %zu characters refused (at most %d)\n", std::strlen(command),
                                kMCICommandMax);
    } else {
        qmciSendString(command, reply, sizeof reply);
    }
    ZZSetString(&r, reply);
}

struct Record {
    const char* name;
    BuiltinProc function;
    int32_t argCount;
};
constexpr Record kFunctions[] = {
    {"cd_init", F_CdInit, 0},
    {"cd_present", F_CdPresent, 0},
    {"cd_number", F_CdNumber, 0},
    {"cd_playing", F_CdPlaying, 0},
    {"cd_paused", F_CdPaused, 0},
    {"cd_track", F_CdTrack, 0},
    {"cd_length", F_CdLength, 0},
    {"cd_track_length", F_CdTrackLength, 1},
    {"cd_position", F_CdPosition, 0},
    {"cd_track_position", F_CdTrackPosition, 0},
    {"cd_play", F_CdPlay, 2},
    {"cd_stop", F_CdStop, 0},
    {"cd_pause", F_CdPause, 0},
    {"cd_resume", F_CdResume, 0},
    {"cd_set_position", F_CdSetPosition, 1},
    {"cd_set_track_position", F_CdSetTrackPosition, 1},
    {"cd_open_door", F_CdOpenDoor, 0},
    {"cd_close_door", F_CdCloseDoor, 0},
    {"MCI_command", F_MCICommand, 1},
};
// The number has to be changed together with the table, so an entry added or dropped by mistake
// stops the build.
static_assert(std::size(kFunctions) == 19, "18 cd_* built-ins and MCI_command");

}  // namespace

void Function_Sound_RegisterMusic() {
    for (const Record& r : kFunctions) Code_Function_Register(r.name, r.function, r.argCount, 1);
}

// ------------------------------------------------------------ music player

void MP3_Play(const char* fileName, bool loop, float musicVolume) {
    // Both length checks come before the alias is advanced, so a refused name leaves g_Alias and
    // an open track as they were.
    if (fileName == nullptr) fileName = "";
    const size_t nameLength = std::strlen(fileName);
    if (nameLength > static_cast<size_t>(kMusicNameMax)) {
        g_pDebugConsole->Output("error opening mp3 file - name of %zu characters refused (at most %d)\n", nameLength,
                                kMusicNameMax);
        return;
    }
    char path[kMusicPathMax + 2];
    // A name that begins with a slash or backslash is used as it stands. Others get the game
    // directory put in front, joined without a separator of their own.
    const bool absolute = fileName[0] == '\\' || fileName[0] == '/';
    const int n = std::snprintf(path, sizeof path, "%s%s", absolute ? "" : GetGameDirectory(), fileName);
    // snprintf returns the length the full path would have, so a path that was cut is noticed here
    // and not opened under a shortened name. A negative value means that formatting failed.
    if (n < 0 || n > kMusicPathMax) {
        g_pDebugConsole->Output("error opening mp3 file - path of %d characters refused (at most %d)\n", n,
                                kMusicPathMax);
        return;
    }
    // Each play gets a new alias number. An earlier track is not closed here, so the caller has to
    // call MP3_Stop first; after this line its number is no longer known.
    ++g_Alias;
    // The path goes to the open as data, never inside command text.
    char alias[32];
    std::snprintf(alias, sizeof alias, "MediaFile%d", g_Alias);
    uint32_t e = qmciOpenMedia(path, alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error opening mp3 file %s - %s\n", path, ErrorText(e));
    // An error in one of these steps is logged and the next command is still sent, so one failed
    // play can leave several lines in the log.
    e = Send(nullptr, 0, "set MediaFile%d time format milliseconds", g_Alias);
    if (e != QMCI_NO_ERROR)
        g_pDebugConsole->Output("error opening set file time format for %s - %s\n", path, ErrorText(e));
    e = Send(nullptr, 0, "set MediaFile%d seek exactly on", g_Alias);
    if (e != QMCI_NO_ERROR)
        g_pDebugConsole->Output("error opening set file seek exactly for %s - %s\n", path, ErrorText(e));
    e = loop ? Send(nullptr, 0, "play MediaFile%d repeat", g_Alias) : Send(nullptr, 0, "play MediaFile%d", g_Alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error playing file for %s - %s\n", path, ErrorText(e));
    // The volume command names the alias, so it has to be sent again for each newly opened file,
    // after g_Alias has its new value.
    MP3_SetVolume(musicVolume);
}

void MP3_Stop() {
    // Closed whatever the device's mode: a track that reached its end is
    // still open and would otherwise keep its device and push the alias on.
    if (g_Alias == 0) return;
    // Seek, stop and close are sent in turn whatever the earlier ones return, so a failed seek
    // does not keep the file from being closed.
    uint32_t e = Send(nullptr, 0, "seek MediaFile%d to start", g_Alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error stopping mp3 file seeking - %s\n", ErrorText(e));
    e = Send(nullptr, 0, "stop MediaFile%d", g_Alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error stopping mp3 - %s\n", ErrorText(e));
    e = Send(nullptr, 0, "close MediaFile%d", g_Alias);
    if (e != QMCI_NO_ERROR) g_pDebugConsole->Output("error closing mp3 - %s\n", ErrorText(e));
    // Zero means that nothing is open: a second MP3_Stop and MP3_SetVolume then return at once,
    // and the next play starts again at MediaFile1.
    g_Alias = 0;
}

// A paused track counts as active here, while MP3_IsPlaying below reports false for it. The
// comparison ignores upper and lower case.
bool MP3_IsActive() {
    char mode[1024];
    MusicMode(mode, sizeof mode);
    return strcasecmp(mode, "playing") == 0 || strcasecmp(mode, "paused") == 0;
}

bool MP3_IsPlaying() {
    char mode[1024];
    MusicMode(mode, sizeof mode);
    return strcasecmp(mode, "playing") == 0;
}

void MP3_SetVolume(float volume) {
    if (g_Alias == 0) return;
    // The device takes thousandths: 0.5 becomes 500 and 1.0 becomes 1000. The fraction is cut, not
    // rounded.
    const int32_t value = static_cast<int32_t>(volume * 1000.0f);
    const uint32_t e = Send(nullptr, 0, "setaudio MediaFile%d volume to %d", g_Alias, value);
    if (e != QMCI_NO_ERROR)
        g_pDebugConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), value,
                                ErrorText(e));
}

void MP3_Tick() {}

int32_t MP3_AliasNumber() { return g_Alias; }

// The library is linked into the program, so its process-wide state needs no
// start of its own; the music player starts with nothing open.
void SoundPlatform_Init() {
    qmciReset();
    g_Alias = 0;
}

void SoundPlatform_Quit() {
    // The track is closed before the reset, while the interpreter still knows its alias.
    MP3_Stop();
    qmciReset();
}

// -------------------------------------------------------------- CD player

void CDAudio_Init() {
    // An earlier open is closed first so that the device starts afresh. When nothing was open the
    // error does no harm, as Cd drops the code.
    Cd("close cdaudio");
    Cd("open cdaudio");
}

bool CDAudio_IsPresent() {
    // The open is repeated before queries, so scripts need not call cd_init first; an error
    // because the device is already open is ignored by Cd. On return g_CdReply holds the media
    // answer, which is why callers send their own query after this call.
    Cd("open cdaudio");
    Cd("status cdaudio media present");
    return std::strcmp(g_CdReply, "true") == 0;
}

int32_t CDAudio_GetTrackCount() {
    Cd("open cdaudio");
    if (!CDAudio_IsPresent()) return 0;
    Cd("status cdaudio number of tracks");
    // The presence check has overwritten the reply, so the number read here comes from the query
    // just above.
    return LeadingNumber(g_CdReply);
}

bool CDAudio_IsPlaying() {
    Cd("open cdaudio");
    if (!CDAudio_IsPresent()) return false;
    Cd("status cdaudio mode");
    return std::strcmp(g_CdReply, "playing") == 0;
}

bool CDAudio_IsPaused() {
    Cd("open cdaudio");
    if (!CDAudio_IsPresent()) return false;
    Cd("status cdaudio mode");
    // A stopped disc is reported as paused too, so cd_paused is true before the first cd_play when
    // a disc is in and its mode is "stopped".
    return std::strcmp(g_CdReply, "paused") == 0 || std::strcmp(g_CdReply, "stopped") == 0;
}

int32_t CDAudio_GetTrack() {
    Cd("open cdaudio");
    // In tmsf format a position reads track:minute:second:frame, so the first two characters are
    // the track number.
    Cd("set cdaudio time format tmsf wait");
    if (!CDAudio_IsPresent()) return 0;
    Cd("status cdaudio position");
    return g_CdReply[0] != '\0' ? Field(g_CdReply, 0) : 0;
}

int32_t CDAudio_GetTrackPosition() {
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CDAudio_IsPresent()) return 0;
    Cd("status cdaudio position");
    // Only the minute and second fields are used and the frames are dropped: "03:02:15:40" gives 2
    // * 60000 + 15 * 1000 = 135000 milliseconds.
    return Field(g_CdReply, 3) * 60000 + Field(g_CdReply, 6) * 1000;
}

int32_t CDAudio_GetLength() {
    Cd("open cdaudio");
    // The length is wanted as one number of milliseconds, which LeadingNumber can read whole; a
    // tmsf or similar text would end at its first colon.
    Cd("set cdaudio time format ms wait");
    int32_t length = 0;
    if (CDAudio_IsPresent()) {
        Cd("status cdaudio length wait");
        length = LeadingNumber(g_CdReply);
    }
    // The format goes back to tmsf with or without a disc, so the device is not left in
    // milliseconds.
    Cd("set cdaudio time format tmsf wait");
    return length;
}

int32_t CDAudio_GetTrackLength(int32_t track) {
    Cd("open cdaudio");
    // The track is checked against the disc before the format is changed, so this early return has
    // nothing to restore. Without a disc the count is 0 and every track is refused.
    if (track < 1 || track > CDAudio_GetTrackCount()) return 0;
    Cd("set cdaudio time format milliseconds wait");
    int32_t length = 0;
    if (CDAudio_IsPresent()) {
        char command[256];
        std::snprintf(command, sizeof command, "status cdaudio length track %d", track);
        Cd(command);
        length = LeadingNumber(g_CdReply);
    }
    Cd("set cdaudio time format tmsf wait");
    return length;
}

int32_t CDAudio_GetPosition() {
    Cd("open cdaudio");
    // Milliseconds are measured from the start of the disc here, whereas CDAudio_GetTrackPosition
    // counts inside the current track.
    Cd("set cdaudio time format milliseconds wait");
    int32_t position = 0;
    if (CDAudio_IsPresent()) {
        Cd("status cdaudio position");
        position = LeadingNumber(g_CdReply);
    }
    Cd("set cdaudio time format tmsf wait");
    return position;
}

void CDAudio_Play(int32_t first, int32_t last) {
    if (!CDAudio_IsPresent()) return;
    // In tmsf format a bare number in the play command means the start of that track; in
    // milliseconds it would be a point in time.
    Cd("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first < 1) first = 1;
    char command[256];
    // The end point is the start of the track after the last one: tracks 2 to 4 of 10 give "from 2
    // to 5". When last is the final track or beyond, no such start exists and the disc plays to
    // its end.
    if (last < CDAudio_GetTrackCount())
        std::snprintf(command, sizeof command, "play cdaudio from %d to %d", first, last + 1);
    else
        std::snprintf(command, sizeof command, "play cdaudio from %d", first);
    Cd(command);
}

void CDAudio_Stop() {
    if (CDAudio_IsPresent()) Cd("stop cdaudio");
}

void CDAudio_Pause() {
    if (CDAudio_IsPresent()) Cd("pause cdaudio");
}

void CDAudio_Resume() {
    // A play without a start point goes on from the current position.
    if (CDAudio_IsPresent()) Cd("play cdaudio");
}

void CDAudio_SetPosition(int32_t milliseconds) {
    if (!CDAudio_IsPresent()) return;
    Cd("set cdaudio time format milliseconds wait");
    char command[256];
    // A playing disc jumps and plays on, any other is only moved. The mode query inside this call
    // changes g_CdReply but not the time format set above.
    std::snprintf(command, sizeof command, CDAudio_IsPlaying() ? "play cdaudio from %d" : "seek cdaudio to %d",
                  milliseconds);
    Cd(command);
    Cd("set cdaudio time format tmsf");
}

void CDAudio_SetTrackPosition(int32_t milliseconds) {
    if (!CDAudio_IsPresent()) return;
    // The current track is read first and kept as a number, since later queries overwrite the
    // reply. A result of 0 means there is no usable position to move within.
    const int32_t track = CDAudio_GetTrack();
    if (track <= 0) return;
    const int32_t minutes = milliseconds / 60000;
    // For 135500 milliseconds in track 3 this gives 2 minutes and 15 seconds, so the position is
    // "3:2:15"; the remaining 500 milliseconds are dropped.
    const int32_t seconds = (milliseconds - minutes * 60000) / 1000;
    char position[64];
    std::snprintf(position, sizeof position, "%d:%d:%d", track, minutes, seconds);
    Cd("set cdaudio time format tmsf wait");
    char command[256];
    std::snprintf(command, sizeof command, "%s%s", CDAudio_IsPlaying() ? "play cdaudio from " : "seek cdaudio to ",
                  position);
    Cd(command);
    Cd("set cdaudio time format tmsf");
}

void CDAudio_OpenDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door open");
}

void CDAudio_CloseDoor() {
    Cd("open cdaudio");
    Cd("set cdaudio door closed");
}
