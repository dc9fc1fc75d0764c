// The shape a sound file image must have before a back end's
// qalutCreateBufferFromFileImage decodes it: every length the image states
// is checked against the bytes it really has, so the decoder never reserves
// memory for data the image does not hold and never reads past its end
// (freealut's memory reader bounds its reads by the whole image, not by what
// is left of it, and reserves a stated data length before reading it).
//
// WAV ("RIFF" ... "WAVE"): the chunks from byte 12 on, each an 8-byte header
// and its data padded to an even length, must lie inside the image up to a
// "data" chunk, and a "fmt " chunk of at least 16 bytes must come before it.
// AU (".snd"): the 24-byte header, a data offset from 24 to the image's end,
// and a data size (unless it is 0xFFFFFFFF, unknown) that fits after the
// offset. Any other image of at least 4 bytes is the decoder's to refuse (it
// reads its first four bytes only). What the decoder then makes of a
// well-formed image (channels, bits, encodings) is its own business.
//
// Shared by both back ends and by the engine, which names the refusal in its
// report. No state; any thread.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Writes the reason (when reason is not null) and returns false.
inline bool SoundImage_Refuse(char* reason, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
inline bool SoundImage_Refuse(char* reason, size_t size, const char* format, ...) {
    if (reason != nullptr && size > 0) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(reason, size, format, args);
        va_end(args);
    }
    return false;
}

// True when the image may go to the decoder. Otherwise false, with the
// reason written into reason (size bytes, may be null).
inline bool SoundImage_Check(const void* data, int64_t length, char* reason, size_t size) {
    using ull = unsigned long long;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (p == nullptr || length < 4)
        return SoundImage_Refuse(reason, size, "the image has %lld bytes, fewer than a sound file's first four",
                                 static_cast<long long>(p == nullptr || length < 0 ? 0 : length));
    const uint64_t n = static_cast<uint64_t>(length);
    auto le32 = [p](uint64_t at) {
        return uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 3]) << 24;
    };
    auto be32 = [p](uint64_t at) {
        return uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | uint32_t(p[at + 3]);
    };
    if (std::memcmp(p, "RIFF", 4) == 0) {
        if (n < 12) return SoundImage_Refuse(reason, size, "the WAV header needs 12 bytes, the image has %llu", ull(n));
        if (std::memcmp(p + 8, "WAVE", 4) != 0) return true;  // another RIFF form: the decoder refuses it
        bool format = false;
        for (uint64_t at = 12;;) {
            if (at + 8 > n)
                return SoundImage_Refuse(reason, size, "the WAV image ends at byte %llu before its data chunk", ull(n));
            const uint64_t chunk = le32(at + 4);
            const uint64_t left = n - (at + 8);
            if (std::memcmp(p + at, "data", 4) == 0) {
                if (!format)
                    return SoundImage_Refuse(reason, size, "the WAV data chunk at byte %llu comes before its format",
                                             ull(at));
                if (chunk > left)
                    return SoundImage_Refuse(reason, size,
                                             "the WAV data chunk of %llu bytes runs past the %llu bytes after its "
                                             "header",
                                             ull(chunk), ull(left));
                return true;
            }
            if (std::memcmp(p + at, "fmt ", 4) == 0) {
                if (chunk < 16)
                    return SoundImage_Refuse(reason, size, "the WAV format chunk has %llu bytes, fewer than 16",
                                             ull(chunk));
                format = true;
            }
            const uint64_t padded = chunk + (chunk & 1);
            if (padded > left)
                return SoundImage_Refuse(reason, size, "a WAV chunk of %llu bytes runs past the %llu bytes after its header",
                                         ull(chunk), ull(left));
            at += 8 + padded;
        }
    }
    if (std::memcmp(p, ".snd", 4) == 0) {
        if (n < 24) return SoundImage_Refuse(reason, size, "the AU header needs 24 bytes, the image has %llu", ull(n));
        const uint64_t offset = be32(4), bytes = be32(8);
        if (offset < 24 || offset > n)
            return SoundImage_Refuse(reason, size, "the AU data offset %llu lies outside bytes 24 to %llu", ull(offset),
                                     ull(n));
        // Of an unknown size the decoder takes what follows the offset, less
        // 24 bytes; none left would be a negative length to it.
        if (bytes == 0xFFFFFFFFu && n - offset < 24)
            return SoundImage_Refuse(reason, size, "the AU data of unknown size has %llu bytes, fewer than 24",
                                     ull(n - offset));
        if (bytes != 0xFFFFFFFFu && bytes > n - offset)
            return SoundImage_Refuse(reason, size, "the AU data of %llu bytes runs past the %llu bytes after its offset",
                                     ull(bytes), ull(n - offset));
        return true;
    }
    return true;
}
