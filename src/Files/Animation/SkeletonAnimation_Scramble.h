// The rolling byte transform that skeleton and atlas texts are stored under
// in SPRT entries: each byte is xor-ed with a key that starts afresh per
// text and rolls on every byte, so applying it twice gives the text back.
// The loader undoes it; the asset writer applies it. Header-only, so the
// writer (a tool without the engine) shares the one definition.
#pragma once

#include <cstddef>
#include <cstdint>

inline void Skeleton_Scramble(uint8_t* bytes, size_t length) {
    uint8_t key = 0x6D;
    for (size_t i = 0; i < length; ++i) {
        bytes[i] ^= key;
        // An affine step whose period is all 256 keys.
        key = static_cast<uint8_t>(key * 5u + 0x3Bu);
    }
}
