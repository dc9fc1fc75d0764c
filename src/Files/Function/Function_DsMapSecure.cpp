/*
 * Saves a ds_map as a header plus base64 JSON and loads it back only when the header matches the
 * one built on this machine. DsMapSecure_Install hands SecureSave and SecureLoad to the map
 * built-ins. Both depend on DsMapSecure_BuildHeader, which derives its 80 characters from
 * MachineIdentity alone, so the identity must come out the same on every call or earlier files
 * stop loading. g_idFile and g_unkeptId are the only state kept between calls.
 */
#include "Files/Function/Function_DsMapSecure.h"

#include <sys/random.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "Files/Base/Digest.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kHeaderLength = 80;
// The identity character whose code picks the insertion point, and the masks
// of the code text for an even and an odd insertion point.
constexpr size_t kPickIndex = 7;
constexpr uint8_t kMaskEven = 0x5C;
constexpr uint8_t kMaskOdd = 0x36;
constexpr const char* kSystemIdFile = "/etc/machine-id";
constexpr const char* kKeptIdName = ".machine_identity";

// The place read first for the identity; DsMapSecure_SetMachineIdFile replaces it.
std::string g_idFile = kSystemIdFile;
// A random identity for this process when none could be read or kept, so
// that saving and loading in one run still agree.
std::string g_unkeptId;

std::string Trimmed(const uint8_t* bytes, int32_t length) {
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    // The text ends at the first zero byte, then loses blanks at both ends. A trailing line end in
    // the identity file therefore does not change the header.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    const char* blank = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

// The trimmed text of a whole-file read (the reader's block is freed here).
std::string ReadIdentity(uint8_t* (*read)(const char*, int32_t*), const char* name) {
    int32_t length = 0;
    uint8_t* bytes = read(name, &length);
    if (bytes == nullptr) return {};
    std::string text = Trimmed(bytes, length);
    MEM_FREE(bytes);
    return text;
}

std::string RandomIdentity() {
    uint8_t random[16] = {};
    size_t got = 0;
    while (got < sizeof random) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped.
        const ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof random) {
        // No kernel randomness: the clock's and the address space's bits
        // still differ between machines and runs.
        uint64_t mix = reinterpret_cast<uintptr_t>(&got) ^ static_cast<uint64_t>(std::time(nullptr));
        for (uint8_t& b : random) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            // The top byte of the mixed number is taken, and the xor keeps whatever the kernel did
            // deliver.
            b ^= static_cast<uint8_t>(mix >> 56);
        }
    }
    char hex[sizeof random * 2 + 1];
    // Each call writes two digits and a zero byte that the next pair overwrites; the last zero
    // lands in the 33rd byte.
    for (size_t k = 0; k < sizeof random; ++k) std::snprintf(hex + 2 * k, 3, "%02x", random[k]);
    return hex;
}

// The order decides which identity wins: the configured file, the kept one, the one held by this
// process, and only then a new one. A new identity is stored in memory only when it could not be
// written, since otherwise the next call reads it from the save area.
std::string MachineIdentity() {
    std::string id = ReadIdentity(LoadSave_ReadFile, g_idFile.c_str());
    if (!id.empty()) return id;
    id = ReadIdentity(LoadSave_ReadSaveFile, kKeptIdName);
    if (!id.empty()) return id;
    if (!g_unkeptId.empty()) return g_unkeptId;
    id = RandomIdentity();
    if (!LoadSave_WriteFile(kKeptIdName, id.data(), static_cast<int32_t>(id.size()))) g_unkeptId = id;
    return id;
}

void Sha1Words(const char* text, uint32_t words[5]) {
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, text, std::strlen(text) + 1);  // with its zero byte
    SHA1Result(&context);
    for (int i = 0; i < 5; ++i) words[i] = context.Intermediate_Hash[i];
}

// ------------------------------------------------------------ the handlers

void SecureSave(RValue& result, int32_t, RValue* args) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = 0.0;
    const int32_t index = ZZGetInt32(args, 0);
    const char* name = ZZGetString(args, 1);
    char* json = nullptr;
    Json_EncodeDsMap(index, &json);
    const char* text = json != nullptr ? json : "{ }";
    const int64_t count = static_cast<int64_t>(std::strlen(text)) + 1;  // the zero byte travels too
    // Base64 turns each started group of three bytes into four characters: "{ }" with its zero
    // byte is 4 bytes, hence 8 characters.
    const int64_t encoded = 4 * ((count + 2) / 3);
    // The write takes a 32-bit length, so a larger text is not written at all.
    if (kHeaderLength + encoded <= INT32_MAX) {
        char* header = DsMapSecure_BuildHeader();
        auto* file = static_cast<char*>(MEM_ALLOC(kHeaderLength + encoded + 1));
        std::memcpy(file, header, kHeaderLength);
        Base64_Encode(text, count, file + kHeaderLength);
        LoadSave_WriteFile(name, file, static_cast<int32_t>(kHeaderLength + encoded));
        MEM_FREE(file);
        MEM_FREE(header);
    }
    if (json != nullptr) MEM_FREE(json);
}

void SecureLoad(RValue& result, int32_t, RValue* args) {
    result.Free();
    result.kind = KIND_REAL;
    result.val = -1.0;
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadSaveFile(ZZGetString(args, 0), &size);
    if (bytes == nullptr) return;
    // The size is tested first because the header check compares 80 bytes.
    if (size >= kHeaderLength && DsMapSecure_CheckHeader(reinterpret_cast<const char*>(bytes))) {
        const int32_t rest = size - kHeaderLength;
        auto* text = static_cast<char*>(MEM_ALLOC(int64_t{rest} + 1));
        std::memcpy(text, bytes + kHeaderLength, static_cast<size_t>(rest));
        text[rest] = '\0';
        // For 8 characters this gives 27 / 4 + 4 = 10 bytes, while at most 6 are decoded. The
        // block is zeroed, so the JSON text ends even if the file's zero byte is absent.
        const int64_t capacity = (3 * (int64_t{rest} + 1)) / 4 + 4;
        auto* json = static_cast<uint8_t*>(MEM_ALLOC_ZERO(capacity));
        Base64_Decode(text, capacity, json, true);
        const int32_t map = Json_DecodeToDsMap(reinterpret_cast<const char*>(json), -1);
        result.val = map;
        MEM_FREE(json);
        MEM_FREE(text);
    }
    MEM_FREE(bytes);
}

}  // namespace

void DsMapSecure_Install() {
    DsMapSecureHandlers handlers;
    handlers.save = SecureSave;
    handlers.load = SecureLoad;
    DsMapSecure_SetHandlers(handlers);
}

void DsMapSecure_SetMachineIdFile(const char* path) {
    g_idFile = path != nullptr ? path : kSystemIdFile;
    // The identity held by this process is dropped too, so the next lookup starts afresh from the
    // new path.
    g_unkeptId.clear();
}

void Platform_GetMachineId(char** out) { *out = ZZStrDup(MachineIdentity().c_str()); }

char* DsMapSecure_BuildHeader() {
    char* id = nullptr;
    Platform_GetMachineId(&id);
    const std::string identity = id;
    MEM_FREE(id);
    const size_t length = identity.size();
    // The remainders keep both indexes inside a short identity, and the unsigned cast keeps the
    // code from being negative. For "0123456789" the character at 7 is '7', code 55, so p is 5.
    const size_t p = static_cast<uint8_t>(identity[kPickIndex % length]) % length;
    const uint8_t mask = (p % 2 == 0) ? kMaskEven : kMaskOdd;
    char code[8];
    // An 8-bit number always fills exactly three digits. With p = 5 above, '5' is 0x35, the odd
    // mask gives 3, the code is "003" and the marked text is "0123400356789".
    std::snprintf(code, sizeof code, "%03d", static_cast<uint8_t>(identity[p]) ^ mask);
    const std::string marked = identity.substr(0, p) + code + identity.substr(p);
    uint32_t a[5], b[5];
    Sha1Words(marked.c_str(), a);
    Sha1Words(code, b);
    auto* header = static_cast<char*>(MEM_ALLOC(kHeaderLength + 1));
    // Each round writes one word of both digests, 16 characters, so five rounds fill 80. The zero
    // byte of one round is overwritten by the next.
    for (int i = 0; i < 5; ++i) std::snprintf(header + 16 * i, 17, "%08x%08x", a[i], b[i]);
    header[kHeaderLength] = '\0';
    return header;
}

uint8_t DsMapSecure_CheckHeader(const char* header) {
    char* mine = DsMapSecure_BuildHeader();
    const bool same = std::memcmp(mine, header, kHeaderLength) == 0;
    MEM_FREE(mine);
    return same ? 1 : 0;
}
