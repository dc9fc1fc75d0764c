/*
 * Supplies the time base with its sleep, and small text helpers such as UTF-8 and UTF-16
 * conversion. Time is a counter reading less the start stored by Timing_Init, scaled to
 * microseconds, so Timing_Init has to run before the first reading. The sleep reads the same
 * replaceable clock as other callers, waits coarsely and then polls. The two conversions go one
 * code point at a time through a private decoder and encoder.
 */
#include "Files/Base/Common.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "Platform/MemoryManager.h"

int g_SleepMargin = 10;

// ---------------------------------------------------------------- clock

namespace {

// Counter units per second; 0 when there is no high-resolution counter and the
// millisecond tick count is used. Written by Timing_Init before any worker
// starts, read-only afterwards.
uint64_t g_frequency = 0;
// In counter units while g_frequency is nonzero, otherwise in microseconds; RealTime subtracts it
// on the matching scale.
uint64_t g_start = 0;
uint64_t g_startCopy = 0;

// The hooks are stored with release and loaded with acquire, so a thread that sees a new hook also
// sees what its installer wrote before.
std::atomic<TimingClockFn> g_clock{nullptr};
std::atomic<TimingTimerWaitFn> g_timerWait{nullptr};
std::atomic<TimingPumpFn> g_pump{nullptr};

bool ReadCounter(uint64_t* out) {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *out = uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
    return true;
}

uint64_t TickCountMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

uint64_t RealTime() {
    if (g_frequency != 0) {
        uint64_t now = 0;
        ReadCounter(&now);
        // Split so that the scaling by 10^6 cannot overflow: a nanosecond
        // counter times 10^6 would wrap after about five hours.
        uint64_t elapsed = now - g_start;
        // Whole seconds and the remainder are scaled apart: 2,500,000,000 ns gives 2 * 1,000,000 +
        // 500,000,000 * 1,000,000 / 1,000,000,000 = 2,500,000. The remainder stays below the
        // frequency, so its product stays below 10^15.
        return elapsed / g_frequency * 1000000u + elapsed % g_frequency * 1000000u / g_frequency;
    }
    return TickCountMs() * 1000u - g_start;
}

void RealTimerWait(int64_t ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // A signal ends the wait early with the unslept time written back to ts, so the loop resumes
    // with the remainder instead of starting over.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) != 0) {
    }
}

}  // namespace

int32_t Timing_FrameCounter = 0;

void Timing_Init() {
    uint64_t counter = 0;
    if (ReadCounter(&counter)) {
        g_frequency = 1000000000u;
        g_start = counter;
    } else {
        g_frequency = 0;
        g_start = TickCountMs() * 1000u;
    }
    g_startCopy = g_start;
}

uint64_t Timing_Time() {
    TimingClockFn fn = g_clock.load(std::memory_order_acquire);
    return fn != nullptr ? fn() : RealTime();
}

uint64_t Timing_StartReading() { return g_startCopy; }

void Timing_SetClock(TimingClockFn fn) { g_clock.store(fn, std::memory_order_release); }
void Timing_SetTimerWait(TimingTimerWaitFn fn) { g_timerWait.store(fn, std::memory_order_release); }
void Timing_SetMessagePump(TimingPumpFn fn) { g_pump.store(fn, std::memory_order_release); }

void Timing_Sleep(int64_t microseconds) {
    if (microseconds <= 0) return;
    if (microseconds >= 3000000) microseconds = 3000000;
    const uint64_t start = Timing_Time();
    const int64_t margin = g_SleepMargin > 0 ? g_SleepMargin : 0;
    // With a 10 ms margin, 25,000 microseconds give a coarse wait of 15 ms and leave about 10 ms
    // to the loop below; anything under 11,000 gives 0 or less and is only polled.
    const int64_t coarseMs = (microseconds - margin * 1000) / 1000;
    if (coarseMs >= 1) {
        TimingTimerWaitFn wait = g_timerWait.load(std::memory_order_acquire);
        (wait != nullptr ? wait : RealTimerWait)(coarseMs);
    }
    const uint64_t end = start + uint64_t(microseconds);
    // The pump runs before the clock is checked, so even the shortest positive sleep pumps once. A
    // reading before start means the clock went back or was replaced, and ends the sleep at once.
    for (;;) {
        if (TimingPumpFn pump = g_pump.load(std::memory_order_acquire)) pump();
        uint64_t now = Timing_Time();
        if (now >= end || now < start) break;
    }
}

// ---------------------------------------------------------------- text and platform utilities

namespace {

char* CopyToBlock(const char* text, size_t length) {
    char* out = static_cast<char*>(MEM_ALLOC(int64_t(length) + 1));
    if (length != 0) std::memcpy(out, text, length);
    out[length] = '\0';
    return out;
}

// Decodes one UTF-8 sequence at p (end = one past the last byte). Malformed
// input (bad lead or continuation, overlong, surrogate, beyond U+10FFFF)
// consumes one byte and gives U+FFFD.
char32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end) {
    unsigned char b = *p;
    int extra;
    char32_t cp, min;
    if (b < 0x80) {
        ++p;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        ++p;
        return 0xFFFD;
    }
    // The sequence takes extra + 1 bytes from p; this check keeps the loop below from reading past
    // end. Callers must pass p < end, since the lead byte is read unchecked.
    if (end - p <= extra) {
        ++p;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return 0xFFFD;
        }
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives U+FFFD and the stray
    // 80 then gives another.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++p;
        return 0xFFFD;
    }
    p += extra + 1;
    return cp;
}

// Writes 1 to 4 bytes without a terminator and returns how many; out must have room for them.
// U+20AC becomes E2 82 AC.
int EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = char(0xE0 | (cp >> 12));
        out[1] = char(0x80 | ((cp >> 6) & 0x3F));
        out[2] = char(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (cp >> 18));
    out[1] = char(0x80 | ((cp >> 12) & 0x3F));
    out[2] = char(0x80 | ((cp >> 6) & 0x3F));
    out[3] = char(0x80 | (cp & 0x3F));
    return 4;
}

}  // namespace

char* Platform_GetEnv(const char* name) {
    if (name == nullptr) return nullptr;
    const char* value = std::getenv(name);
    if (value == nullptr) return nullptr;
    return CopyToBlock(value, std::strlen(value));
}

char* Common_WideToNarrow(const char16_t* text) {
    if (text == nullptr) return nullptr;
    size_t units = 0;
    while (text[units] != 0) ++units;
    // Each UTF-16 unit gives at most 3 bytes (a surrogate pair, 2 units, gives 4).
    char* out = static_cast<char*>(MEM_ALLOC(int64_t(units) * 3 + 1));
    size_t n = 0;
    for (size_t i = 0; i < units; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the extra step of i then
            // skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        n += size_t(EncodeUtf8(cp, out + n));
    }
    out[n] = '\0';
    return out;
}

char16_t* Common_NarrowToWide(const char* text) {
    if (text == nullptr) return nullptr;
    size_t bytes = std::strlen(text);
    // Each byte gives at most one unit (a 4-byte sequence gives 2).
    auto* out = static_cast<char16_t*>(MEM_ALLOC((int64_t(bytes) + 1) * int64_t(sizeof(char16_t))));
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + bytes;
    size_t n = 0;
    while (p < end) {
        char32_t cp = DecodeUtf8(p, end);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[n++] = char16_t(0xD800 + (cp >> 10));
            out[n++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = char16_t(cp);
        }
    }
    out[n] = 0;
    return out;
}

int String_HashToNewline(char* text) {
    if (text == nullptr) return 0;
    char* out = text;
    int codePoints = 0;
    // out never gets ahead of in, so unread text is not overwritten. "a\#b#c" becomes a, #, b,
    // carriage return, c and counts 5; a backslash before anything but "#" is kept.
    for (const char* in = text; *in != '\0'; ++in) {
        char ch = *in;
        if (ch == '\\' && in[1] == '#') {
            ch = '#';
            ++in;
        } else if (ch == '#') {
            ch = '\r';
        }
        *out++ = ch;
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++codePoints;
    }
    *out = '\0';
    return codePoints;
}

void String_TrimCopy(char** variable, const char* text) {
    if (variable == nullptr) return;
    // The old block is freed first, so text must not point into *variable.
    MEM_FREE(*variable);
    *variable = nullptr;
    if (text == nullptr) return;
    // Only ASCII controls and space are blanks: bytes 0x80-0xFF belong to
    // UTF-8 letters and must survive.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    size_t length = std::strlen(text);
    size_t first = 0;
    while (first < length && blank(text[first])) ++first;
    // last stops at first, so text made only of blanks gives an empty string, not null.
    size_t last = length;
    while (last > first && blank(text[last - 1])) --last;
    *variable = CopyToBlock(text + first, last - first);
}

bool Platform_NeedsByteSwap() { return false; }

// Positions from 2 GB up wrap: 0x80000000 comes out negative, and 0x100000005 comes out as 5.
int32_t FilePosToInt(int64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position)); }

bool Splash_ShowVideo(const char*, bool) { return true; }
bool Splash_ShowImage(const char*, int) { return true; }
bool Splash_ShowText(const char*, int) { return true; }
