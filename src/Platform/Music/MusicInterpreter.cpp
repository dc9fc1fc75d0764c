// The Music layer's command interpreter, shared by both back ends: parses a
// command's words, keeps the alias table of open media and the CD player's
// time format, and calls the back end (MusicBackend.h) for the playing.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Platform/Music/Music.h"
#include "Platform/Music/MusicBackend.h"

namespace {

// Ties an alias to a handle that the back end owns. Erasing an entry from g_Media does not release
// that handle, so musicbackend::Close has to be called first, as close, close all and qmciReset
// do.
struct Media {
    int32_t handle = 0;
    bool milliseconds = true;  // the only time format media have here
};

// Aliases are kept in lower case; device names compare without regard to case.
std::map<std::string, Media> g_Media;
bool g_CdOpen = false;
bool g_CdTmsf = true;  // false: milliseconds

std::string Lower(std::string s) {
    // The cast matters where char is signed: tolower has no defined result for a negative value,
    // which bytes above 127 would become.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Words of the command; a double-quoted word keeps its spaces.
uint32_t Split(const char* text, std::vector<std::string>* words) {
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '\0') break;
        std::string w;
        if (*p == '"') {
            const char* end = std::strchr(p + 1, '"');
            if (end == nullptr) return QMCIERR_NO_CLOSING_QUOTE;
            w.assign(p + 1, end);
            p = end + 1;
        } else {
            while (*p != '\0' && *p != ' ' && *p != '\t') w += *p++;
        }
        words->push_back(w);
    }
    // Text that is empty or only blanks ends up here without a word. Success therefore promises at
    // least one word, and Run relies on that when it reads w[0].
    return words->empty() ? QMCIERR_MISSING_COMMAND_STRING : QMCI_NO_ERROR;
}

// Zero length has to be caught first, because length - 1 would wrap around to a huge count. With
// length 4, "stopped" is cut to "sto" and the NUL takes the last byte.
void Reply(const std::string& text, char* reply, uint32_t length) {
    if (reply == nullptr || length == 0) return;
    const size_t n = std::min<size_t>(text.size(), length - 1);
    std::memcpy(reply, text.data(), n);
    reply[n] = '\0';
}

// Accepts a word only if strtoll reads it to its end, so "12" passes and "12ms" fails. The empty
// word needs its own check, since strtoll would stop at its NUL and it would pass as 0. On failure
// *out keeps its value.
bool Integer(const std::string& w, int64_t* out) {
    if (w.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(w.c_str(), &end, 10);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// The flags every command may carry; they change nothing here.
bool Ignorable(const std::string& w) { return w == "wait" || w == "notify"; }

// ------------------------------------------------------------------- media

uint32_t OpenMedia(const std::string& path, std::string alias) {
    alias = Lower(alias.empty() ? path : alias);
    // Run gives these two words a meaning of their own before it looks in g_Media: cdaudio goes to
    // CdCommand, and close all closes the whole table. Media under either name would clash with
    // that.
    if (alias == "cdaudio" || alias == "all") return QMCIERR_DUPLICATE_ALIAS;
    if (g_Media.count(alias) != 0) return QMCIERR_DUPLICATE_ALIAS;
    int32_t handle = 0;
    const uint32_t e = musicbackend::Open(path, &handle);
    if (e != QMCI_NO_ERROR) return e;
    // Added only after Open has succeeded, so an alias in the table has a handle behind it and a
    // failed open leaves the name free.
    g_Media[alias].handle = handle;
    return QMCI_NO_ERROR;
}

std::string Number(int64_t v) { return std::to_string(v); }

// Runs one verb on media that Run has already looked up. w[0] is the verb and w[1] the device, so
// parameters start at w[2]. Only status writes to *out. After close has erased the entry, m refers
// to nothing and must not be used.
uint32_t MediaCommand(const std::string& verb, const std::vector<std::string>& w, Media& m, const std::string& alias,
                      std::string* out) {
    const int32_t h = m.handle;
    if (verb == "close") {
        musicbackend::Close(h);
        g_Media.erase(alias);
        return QMCI_NO_ERROR;
    }
    if (verb == "play") {
        bool repeat = false;
        // Options may come in any order. The extra ++i consumes a number along with its from or
        // to; without a valid number, either word ends up as an unrecognized keyword.
        for (size_t i = 2; i < w.size(); ++i) {
            int64_t v = 0;
            if (w[i] == "repeat") {
                repeat = true;
            } else if ((w[i] == "from" || w[i] == "to") && i + 1 < w.size() && Integer(w[i + 1], &v)) {
                // Seek also stops the media, so it has to come before the Play below: "play song
                // from 5000" moves to 5000 ms, then starts.
                if (w[i] == "from") musicbackend::Seek(h, v);
                ++i;
            } else if (!Ignorable(w[i])) {
                return QMCIERR_UNRECOGNIZED_KEYWORD;
            }
        }
        musicbackend::Play(h, repeat);
        return QMCI_NO_ERROR;
    }
    if (verb == "stop" || verb == "pause" || verb == "resume") {
        if (verb == "stop") musicbackend::Stop(h);
        if (verb == "pause") musicbackend::Pause(h);
        if (verb == "resume") musicbackend::Resume(h);
        return QMCI_NO_ERROR;
    }
    if (verb == "seek") {
        int64_t v = 0;
        if (w.size() < 4 || w[2] != "to") return QMCIERR_MISSING_PARAMETER;
        if (w[3] == "start") v = 0;
        else if (w[3] == "end") v = musicbackend::Length(h);
        else if (!Integer(w[3], &v)) return QMCIERR_OUTOFRANGE;
        musicbackend::Seek(h, v);
        return QMCI_NO_ERROR;
    }
    if (verb == "set") {
        // Nothing is stored, because milliseconds are the one format media accept; the command
        // only confirms it, and tmsf is refused.
        if (w.size() >= 5 && w[2] == "time" && w[3] == "format") {
            if (w[4] != "milliseconds" && w[4] != "ms") return QMCIERR_BAD_TIME_FORMAT;
            return QMCI_NO_ERROR;
        }
        if (w.size() >= 5 && w[2] == "seek" && w[3] == "exactly" && (w[4] == "on" || w[4] == "off"))
            return QMCI_NO_ERROR;
        return QMCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "setaudio") {
        int64_t v = 0;
        if (w.size() < 5 || w[2] != "volume" || w[3] != "to") return QMCIERR_MISSING_PARAMETER;
        // The range is checked on the 64-bit value, before the cast, so a huge number is refused
        // instead of being cut down to one that looks valid.
        if (!Integer(w[4], &v) || v < 0 || v > 1000) return QMCIERR_OUTOFRANGE;
        musicbackend::SetVolume(h, static_cast<int32_t>(v));
        return QMCI_NO_ERROR;
    }
    if (verb == "status") {
        const std::string item = w.size() > 2 ? w[2] : "";
        if (item == "mode") *out = musicbackend::Mode(h);
        else if (item == "position") *out = Number(musicbackend::Position(h));
        else if (item == "length") *out = Number(musicbackend::Length(h));
        else if (item == "ready") *out = "true";
        else if (item == "time" && w.size() > 3 && w[3] == "format") *out = "milliseconds";
        else return item.empty() ? QMCIERR_MISSING_PARAMETER : QMCIERR_UNRECOGNIZED_KEYWORD;
        return QMCI_NO_ERROR;
    }
    return QMCIERR_UNRECOGNIZED_COMMAND;
}

// --------------------------------------------------------------------- CD

int32_t TrackCount(const MusicDisc& d) { return static_cast<int32_t>(d.trackLengths.size()); }

// Sums the lengths of the tracks before the given one. With tracks of 60000 and 90000 ms, track 2
// starts at 60000, and track 3, one past the end, gives 150000, the length of the disc. The second
// loop condition keeps larger numbers from reading beyond the vector.
int64_t TrackStart(const MusicDisc& d, int32_t track) {
    int64_t at = 0;
    for (int32_t t = 1; t < track && t <= TrackCount(d); ++t) at += d.trackLengths[t - 1];
    return at;
}

std::string Two(int64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "%02lld", static_cast<long long>(v));
    return b;
}

// A position in the current time format: "t[:m[:s[:f]]]" (tmsf) or
// milliseconds from the start of the disc; turned into track and offset.
bool CdPosition(const MusicDisc& d, const std::string& text, int32_t* track, int32_t* offset) {
    // In milliseconds, t moves on while the next track has already begun. With tracks of 60000 and
    // 90000 ms, 70000 becomes track 2, offset 10000. The search ends at the last track, whatever
    // the position.
    if (!g_CdTmsf) {
        int64_t ms = 0;
        if (!Integer(text, &ms) || ms < 0) return false;
        int32_t t = 1;
        while (t < TrackCount(d) && ms >= TrackStart(d, t + 1)) ++t;
        *track = t;
        *offset = static_cast<int32_t>(ms - TrackStart(d, t));
        return true;
    }
    // Track, minutes, seconds and frames, at 75 frames a second. Fields left out stay 0, so "2" is
    // the start of track 2, while "2:01:30:15" is track 2 at 60000 + 30000 + 200 = 90200 ms.
    int64_t f[4] = {0, 0, 0, 0};
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t colon = text.find(':', at);
        const std::string part = text.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        if (!Integer(part, &f[i]) || f[i] < 0) return false;
        if (colon == std::string::npos) break;
        at = colon + 1;
        // A colon after the fourth field means a fifth one follows, and the position is refused.
        if (i == 3) return false;
    }
    *track = static_cast<int32_t>(f[0]);
    *offset = static_cast<int32_t>(f[1] * 60000 + f[2] * 1000 + f[3] * 1000 / 75);
    return true;
}

// Carries out cdaudio commands by changing the MusicDisc that the back end owns. The checks
// tighten in order: a drive must exist, then the player must be open, then a disc must be in a
// closed drive. Verbs are placed according to how much they need, so moving one changes when it
// fails.
uint32_t CdCommand(const std::string& verb, const std::vector<std::string>& w, std::string* out) {
    MusicDisc* drive = musicbackend::Drive();
    if (drive == nullptr) return QMCIERR_DEVICE_NOT_INSTALLED;
    MusicDisc& d = *drive;
    // With wait and notify removed, the size checks below count only the words that matter:
    // "status cdaudio mode wait" leaves one.
    std::vector<std::string> rest;
    for (size_t i = 2; i < w.size(); ++i)
        if (!Ignorable(w[i])) rest.push_back(w[i]);
    if (verb == "open") {
        g_CdOpen = true;
        return QMCI_NO_ERROR;
    }
    if (!g_CdOpen) return QMCIERR_INVALID_DEVICE_NAME;
    if (verb == "close") {
        g_CdOpen = false;
        return QMCI_NO_ERROR;
    }
    if (verb == "set") {
        if (rest.size() == 3 && rest[0] == "time" && rest[1] == "format") {
            if (rest[2] == "tmsf") g_CdTmsf = true;
            else if (rest[2] == "milliseconds" || rest[2] == "ms") g_CdTmsf = false;
            else return QMCIERR_BAD_TIME_FORMAT;
            return QMCI_NO_ERROR;
        }
        if (rest.size() == 2 && rest[0] == "door" && (rest[1] == "open" || rest[1] == "closed")) {
            // Opening the door replaces whatever mode was set. Closing changes only "open" to
            // "stopped", so closing a door that is already shut does not disturb a playing disc.
            d.doorOpen = rest[1] == "open";
            if (d.doorOpen) d.mode = "open";
            else if (d.mode == "open") d.mode = "stopped";
            return QMCI_NO_ERROR;
        }
        return QMCIERR_UNRECOGNIZED_KEYWORD;
    }
    if (verb == "status") {
        const std::string item = rest.empty() ? "" : rest[0];
        if (rest.size() == 2 && item == "media" && rest[1] == "present") {
            *out = d.present && !d.doorOpen ? "true" : "false";
            return QMCI_NO_ERROR;
        }
        if (item == "mode") {
            *out = d.present || d.doorOpen ? d.mode : "not ready";
            return QMCI_NO_ERROR;
        }
        // Media present and mode are answered above this check because they must work without a
        // disc; the items below read its tracks and position.
        if (!d.present || d.doorOpen) return QMCIERR_DEVICE_NOT_READY;
        if (rest.size() == 3 && item == "number" && rest[1] == "of" && rest[2] == "tracks") {
            *out = Number(TrackCount(d));
        } else if (rest.size() == 1 && item == "position") {
            // Track 2 at 90200 ms reads 02:01:30:15 in tmsf. In milliseconds the start of the
            // track is added, because such a position counts from the start of the disc.
            if (g_CdTmsf) {
                const int32_t p = d.position;
                *out = Two(d.track) + ":" + Two(p / 60000) + ":" + Two(p / 1000 % 60) + ":" + Two(p % 1000 * 75 / 1000);
            } else {
                *out = Number(TrackStart(d, d.track) + d.position);
            }
        } else if (item == "length") {
            // One past the last track makes TrackStart sum the whole disc. A tmsf length has no
            // track field, so 150000 ms reads 02:30:00.
            int64_t ms = TrackStart(d, TrackCount(d) + 1);
            if (rest.size() == 3 && rest[1] == "track") {
                int64_t t = 0;
                // Checked at both ends before it is used as an index; tracks count from 1, the
                // vector from 0.
                if (!Integer(rest[2], &t) || t < 1 || t > TrackCount(d)) return QMCIERR_OUTOFRANGE;
                ms = d.trackLengths[t - 1];
            } else if (rest.size() != 1) {
                return QMCIERR_UNRECOGNIZED_KEYWORD;
            }
            *out = g_CdTmsf ? Two(ms / 60000) + ":" + Two(ms / 1000 % 60) + ":" + Two(ms % 1000 * 75 / 1000)
                            : Number(ms);
        } else {
            return QMCIERR_UNRECOGNIZED_KEYWORD;
        }
        return QMCI_NO_ERROR;
    }
    if (!d.present || d.doorOpen) return QMCIERR_DEVICE_NOT_READY;
    if (verb == "play" || verb == "seek") {
        // Play without from continues at the current place. The new place stays in these locals
        // until the loop has accepted the words, so a refused command leaves the disc as it was.
        int32_t track = d.track, offset = d.position;
        for (size_t i = 0; i < rest.size(); ++i) {
            const bool from = rest[i] == (verb == "play" ? "from" : "to");
            if ((from || (verb == "play" && rest[i] == "to")) && i + 1 < rest.size()) {
                int32_t t = 0, o = 0;
                if (!CdPosition(d, rest[i + 1], &t, &o) || t < 1 || t > TrackCount(d) + 1) return QMCIERR_OUTOFRANGE;
                if (from) track = t, offset = o;
                ++i;
            } else {
                return QMCIERR_UNRECOGNIZED_KEYWORD;
            }
        }
        // The check above lets a number one past the last track through; this brings it back to
        // the last track.
        d.track = std::min(track, TrackCount(d));
        d.position = offset;
        d.mode = verb == "play" ? "playing" : "stopped";
        return QMCI_NO_ERROR;
    }
    if (verb == "stop" || verb == "pause" || verb == "resume") {
        d.mode = verb == "stop" ? "stopped" : verb == "pause" ? "paused" : "playing";
        return QMCI_NO_ERROR;
    }
    return QMCIERR_UNRECOGNIZED_COMMAND;
}

// Sends a command to the code for its device: cdaudio to CdCommand, open to OpenMedia, other verbs
// to MediaCommand through the alias table. A scripted answer is taken before the text is split, so
// it can also cover text that would not parse.
uint32_t Run(const std::string& text, std::string* out) {
    uint32_t scriptedError = 0;
    if (musicbackend::Scripted(text, &scriptedError, out)) return scriptedError;
    std::vector<std::string> w;
    const uint32_t e = Split(text.c_str(), &w);
    if (e != QMCI_NO_ERROR) return e;
    // Keywords compare without regard to case; a quoted path keeps its own.
    for (size_t i = 0; i < w.size(); ++i)
        if (!(i == 1 && w[0] == "open")) w[i] = Lower(w[i]);
    w[0] = Lower(w[0]);
    const std::string& verb = w[0];
    if (w.size() < 2) return QMCIERR_MISSING_PARAMETER;
    // For open, w[1] still has its own case because it may be a path. This copy lets "open
    // CDAudio" reach the CD player all the same.
    const std::string device = Lower(w[1]);
    if (device == "cdaudio") return CdCommand(verb, w, out);
    if (verb == "open") {
        std::string alias;
        for (size_t i = 2; i < w.size(); ++i) {
            if ((w[i] == "type" || w[i] == "alias") && i + 1 < w.size()) {
                if (w[i] == "type" && w[i + 1] != "mpegvideo") return QMCIERR_INVALID_DEVICE_NAME;
                if (w[i] == "alias") alias = w[i + 1];
                ++i;
            } else if (!Ignorable(w[i]) && w[i] != "shareable") {
                return QMCIERR_UNRECOGNIZED_KEYWORD;
            }
        }
        return OpenMedia(w[1], alias);
    }
    // Succeeds with nothing open too, and leaves the CD player as it is.
    if (device == "all" && verb == "close") {
        for (auto& [name, m] : g_Media) musicbackend::Close(m.handle);
        g_Media.clear();
        return QMCI_NO_ERROR;
    }
    auto it = g_Media.find(device);
    if (it == g_Media.end()) return QMCIERR_INVALID_DEVICE_NAME;
    return MediaCommand(verb, w, it->second, device, out);
}

struct ErrorText {
    uint32_t code;
    const char* text;
};
// qmciGetErrorString searches this table and returns false for a code without a row, so a code
// added to Music.h needs one here.
constexpr ErrorText kErrors[] = {
    {QMCI_NO_ERROR, "The specified command was carried out."},
    {QMCIERR_INVALID_DEVICE_ID, "Invalid device ID. Use the ID given to the device when the device was opened."},
    {QMCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
    {QMCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
    {QMCIERR_HARDWARE, "The sound output device is not available; no music can be played."},
    {QMCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized."},
    {QMCIERR_MISSING_COMMAND_STRING, "No command was specified."},
    {QMCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
    {QMCIERR_FILE_NOT_FOUND, "Cannot find the specified file. Make sure the path and filename are correct."},
    {QMCIERR_DEVICE_NOT_READY, "The device is not ready (no disc in the drive)."},
    {QMCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command."},
    {QMCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application. Use a unique alias."},
    {QMCIERR_BAD_TIME_FORMAT, "The specified parameter value is invalid for this time format."},
    {QMCIERR_NO_CLOSING_QUOTE, "A closing double-quotation mark is missing from the parameter value."},
    {QMCIERR_INVALID_FILE,
     "The file's format cannot be played here: only Ogg Vorbis, WAV and AU music files are supported."},
    {QMCIERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system (there is no CD audio)."},
};

}  // namespace

uint32_t qmciSendString(const char* command, char* reply, uint32_t replyLength) {
    // Clearing first covers the failing paths: out is copied to the caller only on success,
    // whatever a failed command left in it.
    Reply("", reply, replyLength);
    if (command == nullptr) return QMCIERR_MISSING_COMMAND_STRING;
    musicbackend::Record(command, "");
    std::string out;
    const uint32_t e = Run(command, &out);
    if (e == QMCI_NO_ERROR) Reply(out, reply, replyLength);
    return e;
}

uint32_t qmciOpenMedia(const char* path, const char* alias) {
    if (path == nullptr || alias == nullptr || *alias == '\0') return QMCIERR_MISSING_PARAMETER;
    // Built only for Record and Scripted, so that the back end sees this open in the form of a
    // command. OpenMedia gets the path and alias directly.
    std::string text = "open \"";
    text += path;
    text += "\" type mpegvideo alias ";
    text += alias;
    musicbackend::Record(text, path);
    uint32_t scriptedError = 0;
    std::string ignored;
    if (musicbackend::Scripted(text, &scriptedError, &ignored)) return scriptedError;
    // Later commands name the media by one word, and a space or quote would break an unquoted one.
    if (std::strchr(alias, ' ') != nullptr || std::strchr(alias, '"') != nullptr) return QMCIERR_INVALID_DEVICE_NAME;
    return OpenMedia(path, alias);
}

bool qmciGetErrorString(uint32_t error, char* text, uint32_t length) {
    for (const ErrorText& e : kErrors) {
        if (e.code == error) {
            Reply(e.text, text, length);
            return true;
        }
    }
    Reply("Unknown error code " + std::to_string(error) + ".", text, length);
    return false;
}

void qmciReset() {
    // The handles must be closed before the table is cleared, since nothing else here remembers
    // them. The disc's track, position and mode belong to the back end and stay.
    for (auto& [name, m] : g_Media) musicbackend::Close(m.handle);
    g_Media.clear();
    g_CdOpen = false;
    g_CdTmsf = true;
}
