// The script random generator of the Common module (WELL512a). All arithmetic
// is unsigned 32-bit so that the wrapping the sequence depends on is defined.
#include <array>

#include "Files/Base/Common.h"

namespace {

struct RandomState {
    std::array<uint32_t, 16> words;
    uint32_t index;
    int32_t seed;
    uint32_t mask;
};

constexpr std::array<uint32_t, 16> SeedWords(int32_t seed) {
    std::array<uint32_t, 16> words{};
    uint32_t x = static_cast<uint32_t>(seed);
    for (auto& w : words) {
        // The shift of the signed original is arithmetic, but only bits 16-30
        // survive the mask, so the unsigned shift gives the same value.
        x = ((x * 214013u + 2531011u) >> 16) & 0x7FFFu;
        w = x;
    }
    return words;
}

// Constant-initialised with seed 0, so the state is ready before any static
// initialiser can draw from it.
constinit RandomState g_random{SeedWords(0), 0, 0, 0xDA442D24u};

}  // namespace

int32_t Random_SetSeed(int32_t seed) {
    g_random.seed = seed;
    g_random.words = SeedWords(seed);
    g_random.index = 0;
    return seed;
}

int32_t Random_GetSeed() { return g_random.seed; }

void Random_UseOldVersion(bool old) { g_random.mask = old ? 0xDA442D20u : 0xDA442D24u; }

uint32_t Random_Next() {
    auto& s = g_random.words;
    uint32_t i = g_random.index;
    const uint32_t M = g_random.mask;
    uint32_t a = s[i];
    uint32_t c = s[(i + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = s[(i + 9) & 15];
    c ^= c >> 11;
    a = s[i] = b ^ c;
    uint32_t d = a ^ ((a << 5) & M);
    i = (i + 15) & 15;
    a = s[i];
    s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    g_random.index = i;
    return s[i];
}

double Random_Real(double x) {
    double r = static_cast<double>(Random_Next()) / 4294967296.0;
    return x == 1.0 ? r : r * x;
}

uint32_t Random_Int(int32_t n) {
    uint32_t span = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (span == 0) return 0;
    return Random_Next() % span;
}
