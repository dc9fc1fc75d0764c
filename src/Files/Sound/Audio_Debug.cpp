// The audio debug views: the list of playing sources (overlay flag 0x10) and
// the state of one sync group (0x20), drawn at the end of a displayed frame
// through the overlay seam. Colours are packed ARGB. Main thread.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Sound/Audio_Internal.h"
#include "Files/Sound/Audio_Ogg.h"
#include "Platform/Audio/Audio.h"

namespace {

// Draws two views of live audio state and holds the switches that choose between them. Both draw
// functions query the sources as they run and send text and rectangles through g_seam, a set of
// function pointers plus a pointer to the flag word. Until a caller installs another seam, the
// output collects in g_recorded, where it can be read back and cleared. The two switches write the
// flag word whole, so turning one view on turns the other off. The draw functions do not test the
// flags themselves, so that is left to their caller.
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kBlack = 0xff000000u;
constexpr uint32_t kBlue = 0xff0000ffu;
constexpr float kRowHeight = 14.0f;

// The recording default: its own flag word, every call kept.
uint32_t g_defaultFlags = 0;
std::vector<AudioOverlayCall> g_recorded;

void RecordText(float x, float y, uint32_t outline, uint32_t colour, const char* text) {
    AudioOverlayCall c;
    c.isText = true;
    c.x = x, c.y = y, c.outline = outline, c.colour = colour;
    c.text = text;
    g_recorded.push_back(std::move(c));
}
void RecordRect(float x, float y, float w, float h, uint32_t colour) {
    AudioOverlayCall c;
    c.x = x, c.y = y, c.w = w, c.h = h, c.colour = colour;
    g_recorded.push_back(std::move(c));
}
// The overlay's bitmap font is 8 pixels a character.
int32_t RecordWidth(const char* text, int32_t maxChars) {
    // Counts bytes, and a negative maxChars means no limit: "MMM" with -1 gives 24, with 2 it
    // gives 16.
    int32_t n = int32_t(std::strlen(text));
    if (maxChars >= 0 && n > maxChars) n = maxChars;
    return 8 * n;
}

const AudioOverlaySeam kDefaultSeam = {&g_defaultFlags, RecordText, RecordRect, RecordWidth};
// Held by value, so a caller's seam struct need not outlive the call that installs it; what its
// flags pointer refers to must.
AudioOverlaySeam g_seam = kDefaultSeam;

void Print(float x, float y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
// Formats into a fixed buffer, so text beyond 511 characters is cut rather than overrunning it.
// The outline is black for every caller.
void Print(float x, float y, uint32_t colour, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_seam.printOutlined(x, y, kBlack, colour, text);
}

}  // namespace

void Audio_SetOverlaySeam(const AudioOverlaySeam* seam) { g_seam = seam != nullptr ? *seam : kDefaultSeam; }
// Reads through the seam's pointer without a check, so an installed seam must supply a flag word.
uint32_t Audio_OverlayFlags() { return *g_seam.flags; }
std::vector<AudioOverlayCall> AudioOverlay_Recorded() { return g_recorded; }
void AudioOverlay_ClearRecorded() { g_recorded.clear(); }

void Audio_SetDebug(bool on) { *g_seam.flags = on ? kOverlayAudioSources : 0; }

// Group -1 means no group: it clears the whole flag word, the source list's flag included.
void Audio_SetSyncGroupDebug(int32_t group) {
    *g_seam.flags = group == -1 ? 0 : kOverlayAudioSyncGroup;
    Audio_Ogg().debugSyncGroup = group;
}

// Prints one row per playing source. With the default 8-pixel font the columns start at x = 10,
// 74, 138, 162, 186 and 226, and the buffer boxes at 290.
void AudioDebug_Draw() {
    const float w3 = float(g_seam.textWidth("MMM", -1));
    const float w5 = float(g_seam.textWidth("MMMMM", -1));
    const float w8 = float(g_seam.textWidth("MMMMMMMM", -1));
    float y = 100.0f;
    for (int32_t i = 0; i < Audio_SourceCount(); ++i) {
        const uint32_t s = Audio_SourceName(i);
        // Preset so that a query which writes nothing leaves the source counted as not playing.
        int32_t state = QAL_INITIAL;
        qalGetSourcei(s, QAL_SOURCE_STATE, &state);
        if (state != QAL_PLAYING) continue;
        int32_t bound = 0, processed = 0, queued = 0, offset = 0;
        float gain = 0.0f;
        qalGetSourcei(s, QAL_BUFFER, &bound);
        qalGetSourcei(s, QAL_BUFFERS_PROCESSED, &processed);
        qalGetSourcei(s, QAL_BUFFERS_QUEUED, &queued);
        qalGetSourcef(s, QAL_GAIN, &gain);
        qalGetSourcei(s, QAL_SAMPLE_OFFSET, &offset);
        float x = 10.0f;
        Print(x, y, kWhite, "%d", int32_t(s));
        x += w8;
        Print(x, y, kWhite, "%d", bound);
        x += w8;
        Print(x, y, kWhite, "%d", processed);
        x += w3;
        Print(x, y, kWhite, "%d", queued);
        x += w3;
        // Shown as 16.16 fixed point: a gain of 0.5 prints 32768.
        Print(x, y, kWhite, "%d", int32_t(gain * 65536.0f));
        x += w5;
        Print(x, y, kWhite, "%08x", uint32_t(offset));
        x += w8;
        int32_t bits = 0, channels = 0, size = 0;
        // With no buffer bound, size stays 0, and the size test below then skips the marker and
        // its division.
        if (bound != 0) {
            qalGetBufferi(uint32_t(bound), QAL_BITS, &bits);
            qalGetBufferi(uint32_t(bound), QAL_CHANNELS, &channels);
            qalGetBufferi(uint32_t(bound), QAL_SIZE, &size);
        }
        for (int32_t b = 0; b < queued; ++b) {
            const float bx = x + 105.0f * float(b);
            g_seam.addRect(bx, y, 100.0f, kRowHeight, kWhite);
            Print(bx + 40.0f, y, kBlue, "%d", b);
            if (b == 0 && size > 0) {
                // Turns the sample offset into bytes, then into a share of the 100-pixel box:
                // offset 8192 in a 16-bit stereo buffer of 65536 bytes gives 8192 * 100 * 2 * 2 /
                // 65536 = 50.
                const float at = float(double(offset) * 100.0 * (bits / 8) * channels / size);
                g_seam.addRect(bx + at, y, 1.0f, kRowHeight, kBlue);
            }
        }
        y += kRowHeight;
    }
    Audio_CheckALError();
}

void Audio_SyncGroupDebugDraw() {
    COggAudio& ogg = Audio_Ogg();
    COggSyncGroup* g = ogg.debugSyncGroup == -1 ? nullptr : ogg.SyncGroup(ogg.debugSyncGroup);
    if (g == nullptr || !g->created) return;
    Print(10.0f, 100.0f, kWhite, "Audio Sync Debug %d, %d channels, %d fails", ogg.debugSyncGroup, g->soundsAdded,
          g->underruns.load());
    int32_t queued = 0, offset = 0, state = QAL_INITIAL;
    qalGetSourcei(g->source, QAL_BUFFERS_QUEUED, &queued);
    qalGetSourcei(g->source, QAL_SAMPLE_OFFSET, &offset);
    qalGetSourcei(g->source, QAL_SOURCE_STATE, &state);
    // At least 1, so the marker still moves while the channel count is 0.
    const int32_t streamChannels = std::max(1, g->streamChannels.load());
    float y = 128.0f;
    for (int32_t b = 0; b < queued; ++b) {
        const float bx = 10.0f + 105.0f * float(b);
        g_seam.addRect(bx, y, 100.0f, kRowHeight, kWhite);
        if (b == 0) {
            // The same scale as in the source list, but with 2 bytes a sample and a buffer of
            // 65536 bytes taken as fixed.
            const float at = float(double(offset) * 100.0 * 2 * streamChannels / 65536.0);
            g_seam.addRect(bx + at, y, 1.0f, kRowHeight, kBlue);
        }
    }
    // Takes the place of the next box: with 3 queued buffers the text starts at 10 + 315 = 325.
    Print(10.0f + 105.0f * float(queued), y, kWhite, "%d buffers queued", queued);
    y += 28.0f;
    const int64_t counter = g->counter.load();
    // Keeps the member index below kCapacity even when soundsAdded is higher.
    const int32_t added = std::min(g->soundsAdded, COggSyncGroup::kCapacity);
    for (int32_t i = 0; i < added; ++i) {
        CSoundAsset* a = g->members[i];
        SOggChannel* ch = g->Channel(i);
        // The info is read on demand, so a sound whose sampleRate is still 0 can show its details.
        if (a != nullptr && a->sampleRate == 0) ogg.ReadInfo(a);
        const int64_t pcm = state == QAL_INITIAL ? 0 : ch->pcmTotal.load();
        const int64_t total = a != nullptr ? a->totalSamples : 0;
        uint32_t colour = a != nullptr && a->gain > 0.01f ? 0xff00ff00u : kBlue;
        // The group plays through one source, so these states override the gain colour on every
        // row alike: cyan for initial, red for paused, magenta for stopped.
        if (state == QAL_INITIAL) colour = 0xff00ffffu;
        if (state == QAL_PAUSED) colour = 0xffff0000u;
        if (state == QAL_STOPPED) colour = 0xffff00ffu;
        // The last figure is the group counter wrapped to this sound's length, such as 250000 %
        // 100000 = 50000; a total of 0 prints 0 and avoids dividing by it.
        Print(10.0f, y, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", i,
              a != nullptr ? a->fileName.c_str() : "NULL", static_cast<long long>(pcm), a != nullptr ? a->channels : 1,
              a != nullptr && a->sampleRate > 0 ? a->sampleRate : 44100, static_cast<long long>(total),
              static_cast<long long>(total > 0 ? counter % total : 0));
        y += kRowHeight;
    }
    Audio_CheckALError();
}
