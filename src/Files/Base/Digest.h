// The engine's CRC-32, SHA-1, MD5 and base64.
//
// CRC-32 convention: the reflected table of polynomial 0xEDB88320, register
// started at 0xFFFFFFFF and returned WITHOUT the final complement, so every
// value here is the bitwise complement of the usual CRC-32. String hashes,
// map keys and the reliable-datagram checksum all carry this raw register, so
// it must not change.
//
// All functions are pure over caller-owned data and contexts. The CRC table is
// filled by CRC32_InitTable at start-up, before any thread starts; the CRC
// routines also fill it on first use so early callers (static initialisers,
// tests) get correct values. Runs of 64 bytes and more are folded with
// carry-less multiplication where the processor has it (same register).
#pragma once

#include <cstddef>
#include <cstdint>

void CRC32_InitTable();
// Raw register over a NUL-terminated text; null gives 0xFFFFFFFF.
uint32_t CRC32_String(const char* text);
// Raw register over count bytes; count 0 (or null bytes) gives 0xFFFFFFFF.
uint32_t CRC32_Bytes(const void* bytes, int64_t count);
// Continues a raw register over more bytes: CRC32_Bytes(a+b) ==
// CRC32_Update(CRC32_Bytes(a), b).
uint32_t CRC32_Update(uint32_t crc, const void* bytes, int64_t count);

// SHA-1 (FIPS 180-1), in the shape of the RFC 3174 sample code.
enum { SHA1HashSize = 20 };
struct SHA1Context {
    uint32_t Intermediate_Hash[SHA1HashSize / 4];  // the digest words after SHA1Result
    uint32_t Length_Low;                           // message length in bits
    uint32_t Length_High;
    int16_t Message_Block_Index;
    uint8_t Message_Block[64];
    int Computed;
    int Corrupted;
};
void SHA1Reset(SHA1Context* context);
// Input after the result, into a corrupted context, or past 2^64 bits marks
// the context corrupted.
void SHA1Input(SHA1Context* context, const void* bytes, size_t count);
// False for a corrupted context (the words are then not a digest).
bool SHA1Result(SHA1Context* context);

// MD5 (RFC 1321).
struct MD5Context {
    uint64_t bits;      // message length in bits
    uint32_t state[4];  // A, B, C, D
    uint8_t buffer[64];
};
void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const void* bytes, size_t count);
void MD5Final(uint8_t digest[16], MD5Context* context);

// Base64 (RFC 4648 standard alphabet, "=" padding, no line breaks).
// out must hold 4 * ceil(count / 3) + 1 chars; it is NUL-terminated unless
// count is 0, in which case nothing is written.
void Base64_Encode(const void* bytes, int64_t count, char* out);
// Decodes groups of four until the first "=", the first character outside the
// alphabet, or the end. Stores bytes only while fewer than capacity - 1 have
// been stored (never overruns out); with terminate a NUL follows within the
// same bound. Returns the number of bytes stored (without the NUL).
int64_t Base64_Decode(const char* text, int64_t capacity, uint8_t* out, bool terminate);
