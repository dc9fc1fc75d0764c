/*
 * Checks a sound file image before it is decoded, by walking its headers and comparing the lengths
 * they state with the bytes that are there. SoundImage_Check picks the WAV or AU rules from the
 * first four bytes, and passes an image of any other kind through. At the first mismatch it
 * returns through SoundImage_Refuse, which formats the reason and supplies the false result. The
 * tests build on one another: a field is read once an earlier test has shown that its bytes exist.
 */
#include "Platform/Audio/SoundImage.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Writes the reason (when reason is not null) and returns false.
bool SoundImage_Refuse(char* reason, size_t size, const char* format, ...) {
    if (reason != nullptr && size > 0) {
        va_list args;
        va_start(args, format);
        // A reason longer than the buffer is cut to size - 1 characters and still ends in a null.
        std::vsnprintf(reason, size, format, args);
        va_end(args);
    }
    return false;
}

// True when the image may go to the decoder. Otherwise false, with the
// reason written into reason (size bytes, may be null).
bool SoundImage_Check(const void* data, int64_t length, char* reason, size_t size) {
    using ull = unsigned long long;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // A negative length has to stop here, because the cast to unsigned below would turn it into a
    // huge size.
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
            // This cannot wrap: at + 8 was just found to be at most n.
            const uint64_t left = n - (at + 8);
            if (std::memcmp(p + at, "data", 4) == 0) {
                if (!format)
                    return SoundImage_Refuse(reason, size, "the WAV data chunk at byte %llu comes before its format",
                                             ull(at));
                // The data chunk is measured without its pad byte, so 5 data bytes that end the
                // image pass although the sixth is absent.
                if (chunk > left)
                    return SoundImage_Refuse(reason, size,
                                             "the WAV data chunk of %llu bytes runs past the %llu bytes after its "
                                             "header",
                                             ull(chunk), ull(left));
                return true;
            }
            if (std::memcmp(p + at, "fmt ", 4) == 0) {
                // A decoder reads the fixed format fields from these 16 bytes without asking for
                // the chunk size again.
                if (chunk < 16)
                    return SoundImage_Refuse(reason, size, "the WAV format chunk has %llu bytes, fewer than 16",
                                             ull(chunk));
                format = true;
            }
            // A chunk of 5 bytes takes 6, so the next header starts 14 bytes on. In 64 bits even
            // the largest stated size cannot overflow.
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
        // With offset at most n, the subtractions n - offset below cannot wrap.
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
