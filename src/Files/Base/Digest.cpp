/*
 * Computes CRC-32 registers, SHA-1 and MD5 digests and base64 text over memory the caller owns.
 * The CRC calls over bytes and text meet in CRC32_Update, which makes sure the shared tables are
 * built and then takes the carry-less fold or the table loop; both give the same register. SHA-1
 * and MD5 keep their progress in the caller's context: a reset or init call first, then input in
 * pieces of any size, then one call that pads and finishes. The CRC tables and the fold flag are
 * shared between calls and do not change once published.
 */
#include "Files/Base/Digest.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// ---------------------------------------------------------------- CRC-32

namespace {

constexpr uint32_t kCrcPolynomial = 0xEDB88320u;  // reflected: bit 31 - i holds x^i

// g_crcTable[0] is the standard byte table; tables 1-7 let the bulk loop
// consume eight bytes per step (slicing-by-8), which gives the same register.
uint32_t g_crcTable[8][256];
// Guards the tables and g_crcFold: both are plain data, so a reader may use them only after seeing
// true here with acquire order.
std::atomic<bool> g_crcReady{false};
// Set with the tables when the processor multiplies carry-less (PCLMULQDQ).
bool g_crcFold = false;

// Table 0 runs each byte value through eight single-bit steps; table t gives the effect of the
// same byte followed by t zero bytes. For n = 128 seven shifts bring the bit down to 1 and the
// eighth step gives the polynomial, so g_crcTable[0][128] is 0xEDB88320.
void BuildCrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? kCrcPolynomial ^ (c >> 1) : c >> 1;
        g_crcTable[0][n] = c;
    }
    for (int t = 1; t < 8; ++t)
        for (int n = 0; n < 256; ++n)
            g_crcTable[t][n] = (g_crcTable[t - 1][n] >> 8) ^ g_crcTable[0][g_crcTable[t - 1][n] & 0xFF];
#if defined(__x86_64__)
    g_crcFold = __builtin_cpu_supports("pclmul");
#endif
}

inline void EnsureCrcTable() {
    if (!g_crcReady.load(std::memory_order_acquire)) CRC32_InitTable();
}

// Joins the bytes one by one, so p needs no alignment and the byte order of the machine does not
// matter. The first byte lands in the low bits, where the reflected register takes its next byte.
inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t CrcTables(uint32_t crc, const uint8_t* p, int64_t count) {
    const uint32_t(&T)[8][256] = g_crcTable;
    for (; count >= 8; count -= 8, p += 8) {
        crc ^= Load32(p);
        const uint32_t hi = Load32(p + 4);
        // The register reaches only into the first four bytes, so hi goes in unmixed. The first
        // byte has seven more behind it in this step and uses table 7; the last has none and uses
        // table 0.
        crc = T[7][crc & 0xFF] ^ T[6][(crc >> 8) & 0xFF] ^ T[5][(crc >> 16) & 0xFF] ^ T[4][crc >> 24] ^
              T[3][hi & 0xFF] ^ T[2][(hi >> 8) & 0xFF] ^ T[1][(hi >> 16) & 0xFF] ^ T[0][hi >> 24];
    }
    for (; count > 0; --count, ++p) crc = T[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)

// Below this the tables are as fast as setting up the fold.
constexpr int64_t kCrcFoldMinimum = 64;

// x^n mod P in the reflected form. Multiplying by x moves each coefficient one
// bit down; x^32 leaving bit 0 comes back as P's lower terms.
constexpr uint32_t XPowerModP(int n) {
    uint32_t r = 0x80000000u;  // x^0
    for (int i = 0; i < n; ++i) r = (r & 1) ? (r >> 1) ^ kCrcPolynomial : r >> 1;
    return r;
}

// The pair of multipliers that carries a 128-bit block of the message `bits`
// further along, modulo P. Bit m of a block (the byte order of the message,
// low bit first) is the coefficient of x^(127 - m); its low 64 bits are the
// block's high half and take x^(bits + 32), its high 64 bits x^(bits - 32).
// Each is shifted up one bit because a carry-less product of two reflected
// operands lands one bit low.
struct FoldPair {
    uint64_t low, high;
};
// bits must be at least 32, or the second exponent turns negative. FoldBy(128) takes x^160 for the
// low half and x^96 for the high one. Widening comes before the shift, so the top bit is not lost.
constexpr FoldPair FoldBy(int bits) {
    return {uint64_t{XPowerModP(bits + 32)} << 1, uint64_t{XPowerModP(bits - 32)} << 1};
}

// Selector 0x00 multiplies the two low halves, 0x11 the two high ones, and XOR adds the products.
// The sum is congruent modulo P to the block moved ahead; it is not fully reduced but fits 128
// bits.
[[gnu::target("pclmul")]] inline __m128i Fold(__m128i block, __m128i by) {
    return _mm_xor_si128(_mm_clmulepi64_si128(block, by, 0x00), _mm_clmulepi64_si128(block, by, 0x11));
}

// The register over count >= kCrcFoldMinimum bytes: four 128-bit blocks are
// folded 512 bits ahead onto the next four, then into one, which is carried
// 128 bits at a time to the last whole block. That block, as 16 bytes of
// message, gives the register when run through the tables from zero; the
// initial register rides in by being added to the first four bytes.
[[gnu::target("pclmul")]] uint32_t CrcFold(uint32_t crc, const uint8_t* p, int64_t count) {
    constexpr FoldPair k512 = FoldBy(512), k128 = FoldBy(128);
    const __m128i by512 = _mm_set_epi64x(int64_t(k512.high), int64_t(k512.low));
    const __m128i by128 = _mm_set_epi64x(int64_t(k128.high), int64_t(k128.low));
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };

    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int32_t(crc)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    count -= 64;
    // For 100 bytes the first 64 are loaded above and this loop does not run; after the merge two
    // steps of 16 follow, and the last 4 bytes go through the tables.
    for (; count >= 64; count -= 64, p += 64) {
        x0 = _mm_xor_si128(Fold(x0, by512), load(p));
        x1 = _mm_xor_si128(Fold(x1, by512), load(p + 16));
        x2 = _mm_xor_si128(Fold(x2, by512), load(p + 32));
        x3 = _mm_xor_si128(Fold(x3, by512), load(p + 48));
    }
    // The blocks lie 16 bytes apart, so each merge carries the sum 128 bits on to meet its
    // neighbour; x0 to x3 must stay in message order.
    __m128i x = _mm_xor_si128(Fold(x0, by128), x1);
    x = _mm_xor_si128(Fold(x, by128), x2);
    x = _mm_xor_si128(Fold(x, by128), x3);
    for (; count >= 16; count -= 16, p += 16) x = _mm_xor_si128(Fold(x, by128), load(p));

    alignas(16) uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x);
    // The inner call starts from zero because the initial register is already in the block. Its
    // result continues over the fewer than 16 bytes left, possibly none.
    return CrcTables(CrcTables(0, last, 16), p, count);
}

#endif

}  // namespace

void CRC32_InitTable() {
    // Idempotent and safe to race: the flag publishes the finished tables.
    static std::atomic_flag building = ATOMIC_FLAG_INIT;
    if (g_crcReady.load(std::memory_order_acquire)) return;
    // One thread builds; others spin here until the flag is cleared, and then find the tables
    // ready in the second test.
    while (building.test_and_set(std::memory_order_acquire)) {
    }
    if (!g_crcReady.load(std::memory_order_relaxed)) {
        BuildCrcTable();
        g_crcReady.store(true, std::memory_order_release);
    }
    building.clear(std::memory_order_release);
}

uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t count) {
    if (bytes == nullptr || count <= 0) return crc;
    // Must come before g_crcFold is read, which holds its real value only once the tables are
    // ready.
    EnsureCrcTable();
    const auto* p = static_cast<const uint8_t*>(bytes);
#if defined(__x86_64__)
    // CrcFold loads 64 bytes before it tests count, so the lower bound keeps it inside the data
    // and is not only a matter of speed.
    if (count >= kCrcFoldMinimum && g_crcFold) return CrcFold(crc, p, count);
#endif
    return CrcTables(crc, p, count);
}

uint32_t CRC32_Bytes(const void* bytes, int64_t count) { return CRC32_Update(0xFFFFFFFFu, bytes, count); }

uint32_t CRC32_String(const char* text) {
    if (text == nullptr) return 0xFFFFFFFFu;
    return CRC32_Update(0xFFFFFFFFu, text, int64_t(std::strlen(text)));
}

// ---------------------------------------------------------------- SHA-1

namespace {

// n must lie in 1 to 31: at 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
inline uint32_t Rol(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Mixes the full 64-byte block into the five running words and sets the index back to 0, which
// SHA1Input and SHA1PadMessage rely on to go on filling.
void SHA1ProcessMessageBlock(SHA1Context* c) {
    static const uint32_t K[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};
    uint32_t W[80];
    for (int t = 0; t < 16; ++t)
        W[t] = (uint32_t(c->Message_Block[t * 4]) << 24) | (uint32_t(c->Message_Block[t * 4 + 1]) << 16) |
               (uint32_t(c->Message_Block[t * 4 + 2]) << 8) | uint32_t(c->Message_Block[t * 4 + 3]);
    for (int t = 16; t < 80; ++t) W[t] = Rol(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
    uint32_t A = c->Intermediate_Hash[0], B = c->Intermediate_Hash[1], C = c->Intermediate_Hash[2],
             D = c->Intermediate_Hash[3], E = c->Intermediate_Hash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        if (t < 20)
            f = (B & C) | (~B & D);
        else if (t < 40)
            f = B ^ C ^ D;
        else if (t < 60)
            f = (B & C) | (B & D) | (C & D);
        else
            f = B ^ C ^ D;
        uint32_t temp = Rol(A, 5) + f + E + W[t] + K[t / 20];
        E = D;
        D = C;
        C = Rol(B, 30);
        B = A;
        A = temp;
    }
    c->Intermediate_Hash[0] += A;
    c->Intermediate_Hash[1] += B;
    c->Intermediate_Hash[2] += C;
    c->Intermediate_Hash[3] += D;
    c->Intermediate_Hash[4] += E;
    c->Message_Block_Index = 0;
}

void SHA1PadMessage(SHA1Context* c) {
    c->Message_Block[c->Message_Block_Index++] = 0x80;
    // The last eight bytes are for the length. With 55 bytes waiting the 0x80 marker brings the
    // index to 56 and one block is enough; with 56 it becomes 57, so this block is filled up and
    // processed, and a second one carries the length.
    if (c->Message_Block_Index > 56) {
        while (c->Message_Block_Index < 64) c->Message_Block[c->Message_Block_Index++] = 0;
        SHA1ProcessMessageBlock(c);
    }
    while (c->Message_Block_Index < 56) c->Message_Block[c->Message_Block_Index++] = 0;
    for (int i = 0; i < 4; ++i) {
        c->Message_Block[56 + i] = uint8_t(c->Length_High >> (24 - 8 * i));
        c->Message_Block[60 + i] = uint8_t(c->Length_Low >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(c);
}

}  // namespace

void SHA1Reset(SHA1Context* c) {
    if (c == nullptr) return;
    c->Length_Low = 0;
    c->Length_High = 0;
    c->Message_Block_Index = 0;
    std::memset(c->Message_Block, 0, sizeof c->Message_Block);
    c->Intermediate_Hash[0] = 0x67452301u;
    c->Intermediate_Hash[1] = 0xEFCDAB89u;
    c->Intermediate_Hash[2] = 0x98BADCFEu;
    c->Intermediate_Hash[3] = 0x10325476u;
    c->Intermediate_Hash[4] = 0xC3D2E1F0u;
    c->Computed = 0;
    c->Corrupted = 0;
}

void SHA1Input(SHA1Context* c, const void* bytes, size_t count) {
    if (c == nullptr || count == 0) return;
    if (bytes == nullptr || c->Computed || c->Corrupted) {
        c->Corrupted = 1;
        return;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i) {
        c->Message_Block[c->Message_Block_Index++] = p[i];
        c->Length_Low += 8;
        // The low word grows in steps of 8 and so meets 0 exactly when it wraps, after 2^32 bits
        // or 512 MiB; the carry then goes to the high word.
        if (c->Length_Low == 0) {
            c->Length_High++;
            if (c->Length_High == 0) {
                c->Corrupted = 1;
                return;
            }
        }
        if (c->Message_Block_Index == 64) SHA1ProcessMessageBlock(c);
    }
}

bool SHA1Result(SHA1Context* c) {
    if (c == nullptr || c->Corrupted) return false;
    // Padding changes the words, so it may run only once; a second call finds Computed set and
    // leaves the digest as it is.
    if (!c->Computed) {
        SHA1PadMessage(c);
        std::memset(c->Message_Block, 0, sizeof c->Message_Block);
        c->Length_Low = 0;
        c->Length_High = 0;
        c->Computed = 1;
    }
    return true;
}

// ---------------------------------------------------------------- MD5

namespace {

inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void MD5Transform(uint32_t state[4], const uint8_t block[64]) {
    static const uint32_t T[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int S[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    uint32_t X[16];
    for (int i = 0; i < 16; ++i) X[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            // Each round visits all sixteen words in its own order: step 16 reads word 1, step 17
            // word 6, step 32 word 5 and step 48 word 0.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The roles move round by one each step: the old b, c and d become c, d and a. d is saved
        // first because it is overwritten before a takes it.
        uint32_t t = d;
        d = c;
        c = b;
        b = b + Rol(a + f + T[i] + X[g], S[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

}  // namespace

void MD5Init(MD5Context* c) {
    c->bits = 0;
    c->state[0] = 0x67452301u;
    c->state[1] = 0xefcdab89u;
    c->state[2] = 0x98badcfeu;
    c->state[3] = 0x10325476u;
    std::memset(c->buffer, 0, sizeof c->buffer);
}

// Completes the waiting block, transforms whole blocks straight from the input and keeps the rest.
// With 10 bytes waiting and 150 new ones, 54 complete the buffer, 64 are taken directly and 32
// stay waiting.
void MD5Update(MD5Context* c, const void* bytes, size_t count) {
    if (bytes == nullptr || count == 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The number of waiting bytes is not stored but derived from the bit count, so it must be read
    // before bits is raised.
    size_t index = size_t((c->bits >> 3) & 63);
    c->bits += uint64_t(count) << 3;
    size_t room = 64 - index;
    size_t i = 0;
    if (count >= room) {
        std::memcpy(c->buffer + index, p, room);
        MD5Transform(c->state, c->buffer);
        for (i = room; i + 63 < count; i += 64) MD5Transform(c->state, p + i);
        index = 0;
    }
    std::memcpy(c->buffer + index, p + i, count - i);
}

void MD5Final(uint8_t digest[16], MD5Context* c) {
    uint8_t length[8];
    // The length is saved before padding, because the MD5Update calls below raise bits too.
    for (int i = 0; i < 8; ++i) length[i] = uint8_t(c->bits >> (8 * i));
    static const uint8_t kPadding[64] = {0x80};
    size_t index = size_t((c->bits >> 3) & 63);
    // Pads to 56 modulo 64 and by at least the 0x80 byte: 55 waiting bytes take 1, 56 take 64.
    // kPadding is therefore long enough, and the eight length bytes complete the last block.
    size_t padLen = index < 56 ? 56 - index : 120 - index;
    MD5Update(c, kPadding, padLen);
    MD5Update(c, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) digest[i * 4 + k] = uint8_t(c->state[i] >> (8 * k));
    // This wipes the start values too, so the context needs MD5Init before it is used again.
    std::memset(c, 0, sizeof *c);
}

// ---------------------------------------------------------------- base64

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char ch) {
    if (ch >= 'A' && ch <= 'Z') return ch - 'A';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') return ch - '0' + 52;
    if (ch == '+') return 62;
    if (ch == '/') return 63;
    return -1;
}

}  // namespace

void Base64_Encode(const void* bytes, int64_t count, char* out) {
    if (bytes == nullptr || out == nullptr || count <= 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    int64_t i = 0;
    char* o = out;
    // Three bytes become four characters of six bits each, highest bits first: "Man" gives "TWFu".
    for (; i + 2 < count; i += 3) {
        uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = kAlphabet[(v >> 6) & 63];
        *o++ = kAlphabet[v & 63];
    }
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=". Missing bytes count as zero bits.
    if (i < count) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < count) v |= uint32_t(p[i + 1]) << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = (i + 1 < count) ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
    *o = '\0';
}

int64_t Base64_Decode(const char* text, int64_t capacity, uint8_t* out, bool terminate) {
    if (out == nullptr) return 0;
    int64_t stored = 0;
    // One byte is held back even when terminate is false. Bytes beyond the bound are dropped while
    // reading goes on, so the returned count does not show that any were lost.
    auto put = [&](uint8_t b) {
        if (stored < capacity - 1) out[stored++] = b;
    };
    if (text != nullptr) {
        int values[4];
        int n = 0;
        for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
            int v = Base64Value(*p);
            if (v < 0) break;  // "=", a blank or any other stranger ends the text
            values[n++] = v;
            if (n == 4) {
                put(uint8_t((values[0] << 2) | (values[1] >> 4)));
                put(uint8_t((values[1] << 4) | (values[2] >> 2)));
                put(uint8_t((values[2] << 6) | values[3]));
                n = 0;
            }
        }
        // A group cut short still gives its whole bytes: "TWE=" leaves n = 3 and yields "Ma". A
        // single left-over character holds only six bits and yields nothing.
        if (n >= 2) put(uint8_t((values[0] << 2) | (values[1] >> 4)));
        if (n >= 3) put(uint8_t((values[1] << 4) | (values[2] >> 2)));
    }
    if (terminate && stored < capacity) out[stored] = 0;
    return stored;
}
