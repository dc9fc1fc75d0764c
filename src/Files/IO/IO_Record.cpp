// The input recording file: one 3,034-byte record of the step copy a step,
// written under -record and read back in place of live input under
// -playback. The file is unbuffered; each record is written in one call and
// flushed, so a run that ends abruptly keeps every whole step it recorded.
//
// The file is opened without waiting and its type taken from the opened
// descriptor: a named pipe, a folder or a device is refused, never waited
// on. What goes wrong later (a file that is empty, cut inside a record,
// holds what no recording holds, or cannot be written) is said once on the
// debug console and on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunSettings.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_State.h"

namespace {

std::FILE* g_file = nullptr;
bool g_recording = false;
bool g_playback = false;
std::string g_name;            // the file's name as the command line gave it
long long g_records = 0;       // whole records read or written so far
bool g_playbackEnded = false;  // no further record is read
std::string g_refusal;         // why the last open refused the file; empty when it did not

// Field offsets of a record.
constexpr int kLastChar = 0, kText = 2, kLastKey = 2052, kCurrentKey = 2056, kKeyDown = 2060, kKeyReleased = 2316,
              kKeyPressed = 2572, kLastButton = 2828, kCurrentButton = 2868, kButtonDown = 2908,
              kButtonReleased = 2938, kButtonPressed = 2968, kWheelUp = 2998, kWheelDown = 3008, kCursor = 3018,
              kMouseX = 3026, kMouseY = 3030;

void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* at, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(u >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }
int32_t Get32(const uint8_t* at) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(u);
}

void FromRecord(const uint8_t* r) {
    IOStepState& s = g_IOStep;
    s.lastChar = Get16(r + kLastChar);
    for (int i = 0; i < IO_TEXT_UNITS; ++i) s.text[i] = Get16(r + kText + 2 * i);
    // A damaged record must not let the text run on past its end.
    s.text[IO_TEXT_UNITS - 1] = 0;
    s.lastKey = Get32(r + kLastKey);
    s.currentKey = Get32(r + kCurrentKey);
    std::memcpy(s.keyDown, r + kKeyDown, IO_KEYS);
    std::memcpy(s.keyReleased, r + kKeyReleased, IO_KEYS);
    std::memcpy(s.keyPressed, r + kKeyPressed, IO_KEYS);
    for (int d = 0; d < IO_DEVICES; ++d) {
        s.lastButton[d] = Get32(r + kLastButton + 4 * d);
        s.currentButton[d] = Get32(r + kCurrentButton + 4 * d);
    }
    std::memcpy(s.buttonDown, r + kButtonDown, sizeof s.buttonDown);
    std::memcpy(s.buttonReleased, r + kButtonReleased, sizeof s.buttonReleased);
    std::memcpy(s.buttonPressed, r + kButtonPressed, sizeof s.buttonPressed);
    std::memcpy(s.wheelUp, r + kWheelUp, sizeof s.wheelUp);
    std::memcpy(s.wheelDown, r + kWheelDown, sizeof s.wheelDown);
    s.cursorX = Get32(r + kCursor);
    s.cursorY = Get32(r + kCursor + 4);
    s.mouseX = Get32(r + kMouseX);
    s.mouseY = Get32(r + kMouseY);
    // The mouse position replays too, so a run that reads the mouse replays
    // exactly: pointer 0 and the mouse's pointer slot follow it.
    s.pointerX[0] = s.mouseX;
    s.pointerY[0] = s.mouseY;
    g_KeyStateBlock[0].x = s.mouseX;
    g_KeyStateBlock[0].y = s.mouseY;
    g_KeyStateBlock[0].word4 = 0;
}

// One line on the debug console and on standard error, which -headless
// leaves open.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_pDebugConsole->Output("%s\n", text);
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

const char* What() { return g_playback ? "Input playback" : "Input recording"; }

const char* KindOfFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

void Refuse(mode_t mode) {
    g_refusal =
        std::string(What()) + ": \"" + g_name + "\" is " + KindOfFile(mode) + ", not a regular file, and is refused";
}

// True when the first n bytes of a record hold only what IO_GetStepRecord
// writes: flags of 0 or 1, buttons 0-3, a current key 0-255. *at is the
// offset of the first field that does not.
bool Plausible(const uint8_t* r, size_t n, size_t* at) {
    auto flags = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < n; ++i) {
            if (r[i] > 1) {
                *at = i;
                return false;
            }
        }
        return true;
    };
    // A field the cut left out is not judged.
    auto int32In = [&](size_t offset, int32_t lo, int32_t hi) {
        if (offset + 4 > n) return true;
        const int32_t v = Get32(r + offset);
        if (v >= lo && v <= hi) return true;
        *at = offset;
        return false;
    };
    if (!int32In(kCurrentKey, 0, IO_KEYS - 1) || !flags(kKeyDown, kLastButton)) return false;
    for (int d = 0; d < 2 * IO_DEVICES; ++d)
        if (!int32In(kLastButton + 4 * d, 0, 3)) return false;
    return flags(kButtonDown, kCursor);
}

// Opens the playback file for reading or the recording file for writing
// (created, emptied), without waiting on it: a named pipe opens at once under
// O_NONBLOCK, and the type is read from the descriptor, so a name swapped
// after a check cannot slip one in. -1 when refused (g_refusal says why) or
// when it cannot be opened (reported here).
int OpenRegularFile() {
    const int flags = (g_playback ? O_RDONLY : O_RDWR | O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(g_name.c_str(), flags, 0666);
    struct stat st {};
    if (fd < 0) {
        const int error = errno;
        // A folder refuses O_RDWR itself: it is refused here too.
        if (stat(g_name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            Refuse(st.st_mode);
        } else {
            Report("%s: cannot open \"%s\" (%s); %s", What(), g_name.c_str(), std::strerror(error),
                   g_playback ? "nothing is played back" : "nothing is recorded");
        }
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Refuse(st.st_mode);
        close(fd);
        return -1;
    }
    if (!g_playback && ftruncate(fd, 0) != 0) {
        Report("%s: cannot empty \"%s\" (%s); nothing is recorded", What(), g_name.c_str(), std::strerror(errno));
        close(fd);
        return -1;
    }
    // Reads and writes of a regular file never wait anyway; the flag goes so
    // that nothing later depends on it.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (g_playback && st.st_size == 0) {
        Report("Input playback: \"%s\" is empty: it holds no records", g_name.c_str());
    } else if (g_playback && st.st_size % IO_RECORD_BYTES != 0) {
        Report("Input playback: \"%s\" ends inside record %lld (%lld of its %d bytes)", g_name.c_str(),
               static_cast<long long>(st.st_size / IO_RECORD_BYTES) + 1,
               static_cast<long long>(st.st_size % IO_RECORD_BYTES), IO_RECORD_BYTES);
    }
    return fd;
}

// The playback reads nothing from this step on; the input state stays as the
// last record left it.
void EndPlayback(const char* why) {
    Report("Input playback: %s; the playback ends at step %lld", why, g_records + 1);
    g_playbackEnded = true;
}

}  // namespace

void IO_GetStepRecord(uint8_t r[IO_RECORD_BYTES]) {
    const IOStepState& s = g_IOStep;
    Put16(r + kLastChar, s.lastChar);
    for (int i = 0; i < IO_TEXT_UNITS; ++i) Put16(r + kText + 2 * i, s.text[i]);
    Put32(r + kLastKey, s.lastKey);
    Put32(r + kCurrentKey, s.currentKey);
    std::memcpy(r + kKeyDown, s.keyDown, IO_KEYS);
    std::memcpy(r + kKeyReleased, s.keyReleased, IO_KEYS);
    std::memcpy(r + kKeyPressed, s.keyPressed, IO_KEYS);
    for (int d = 0; d < IO_DEVICES; ++d) {
        Put32(r + kLastButton + 4 * d, s.lastButton[d]);
        Put32(r + kCurrentButton + 4 * d, s.currentButton[d]);
    }
    std::memcpy(r + kButtonDown, s.buttonDown, sizeof s.buttonDown);
    std::memcpy(r + kButtonReleased, s.buttonReleased, sizeof s.buttonReleased);
    std::memcpy(r + kButtonPressed, s.buttonPressed, sizeof s.buttonPressed);
    std::memcpy(r + kWheelUp, s.wheelUp, sizeof s.wheelUp);
    std::memcpy(r + kWheelDown, s.wheelDown, sizeof s.wheelDown);
    Put32(r + kCursor, s.cursorX);
    Put32(r + kCursor + 4, s.cursorY);
    Put32(r + kMouseX, s.mouseX);
    Put32(r + kMouseY, s.mouseY);
}

bool IO_OpenRecording() {
    IO_CloseRecording();
    g_refusal.clear();
    const CommandLineOptions& o = g_CommandLineOptions;
    g_playback = o.inputPlayback && !o.playbackFile.empty();
    g_recording = !g_playback && o.inputRecording && !o.recordFile.empty();
    if (!g_playback && !g_recording) return true;
    g_name = g_playback ? o.playbackFile : o.recordFile;
    const int fd = OpenRegularFile();
    if (fd >= 0) g_file = fdopen(fd, g_playback ? "rb" : "w+b");
    if (g_file == nullptr) {
        if (fd >= 0) close(fd);
        // Recording: nothing is recorded. Playback: nothing replays, and the
        // live input stays shut out, so the input state stays as it is.
        g_recording = false;
        if (!g_refusal.empty()) g_playback = false;
        return g_refusal.empty();
    }
    std::setvbuf(g_file, nullptr, _IONBF, 0);
    return true;
}

const char* IO_RecordingRefusal() { return g_refusal.c_str(); }

void IO_CloseRecording() {
    if (g_file != nullptr) std::fclose(g_file);
    g_file = nullptr;
    g_recording = g_playback = false;
    g_records = 0;
    g_playbackEnded = false;
}

bool IO_PlayingBack() { return g_playback; }
bool IO_Recording() { return g_recording && g_file != nullptr; }

void IO_PlaybackFrame() {
    if (g_file == nullptr || g_playbackEnded) return;
    uint8_t record[IO_RECORD_BYTES];
    // A record cut short fills what it holds: the rest keeps the step's values.
    IO_GetStepRecord(record);
    const size_t got = std::fread(record, 1, sizeof record, g_file);
    char why[160];
    if (got == 0) {
        if (std::ferror(g_file)) {
            std::snprintf(why, sizeof why, "reading record %lld failed (%s)", g_records + 1, std::strerror(errno));
        } else {
            std::snprintf(why, sizeof why, "the recording holds no more records (%lld read)", g_records);
        }
        EndPlayback(why);
        return;
    }
    size_t at = 0;
    if (!Plausible(record, got, &at)) {
        std::snprintf(why, sizeof why, "record %lld is not an input record (byte %zu holds what no record holds)",
                      g_records + 1, at);
        EndPlayback(why);
        return;
    }
    FromRecord(record);
    ++g_records;
    if (got < sizeof record) {
        Report(
            "Input playback: record %lld is cut after %zu of its %d bytes: it is read as far as it goes and the "
            "playback ends with it",
            g_records, got, IO_RECORD_BYTES);
        g_playbackEnded = true;
    }
}

void IO_RecordFrame() {
    if (g_file == nullptr) return;
    uint8_t record[IO_RECORD_BYTES];
    IO_GetStepRecord(record);
    if (std::fwrite(record, 1, sizeof record, g_file) == sizeof record && std::fflush(g_file) == 0) {
        ++g_records;
        return;
    }
    const int error = errno;
    // A record written in part is cut away, so the file stays a recording of
    // the steps before this one.
    const bool trimmed = ftruncate(fileno(g_file), static_cast<off_t>(g_records) * IO_RECORD_BYTES) == 0;
    Report("Input recording: writing step %lld to \"%s\" failed (%s); the recording stops with %lld steps%s",
           g_records + 1, g_name.c_str(), std::strerror(error), g_records, trimmed ? "" : " and a part of the next");
    std::fclose(g_file);
    g_file = nullptr;
    g_recording = false;
}
