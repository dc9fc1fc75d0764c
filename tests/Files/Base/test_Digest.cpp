// CRC-32, SHA-1, MD5 and base64 against independent oracles: zlib's crc32
// (linked) and Python's hashlib and base64 over a generated corpus that holds
// the standard test vectors, empty input and block-boundary lengths.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Digest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the same list on every call, because the generator has a fixed seed. Position matters:
// PythonOracle names its files by index, and the results are matched by that index.
std::vector<Bytes> Corpus() {
    std::vector<Bytes> out;
    auto text = [&](const std::string& s) { out.emplace_back(s.begin(), s.end()); };
    text("");
    text("a");
    text("abc");
    text("message digest");
    text("abcdefghijklmnopqrstuvwxyz");
    text("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
    text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    text("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    text("123456789");
    text("The quick brown fox jumps over the lazy dog");
    text(std::string(1000000, 'a'));  // FIPS 180-1 long vector
    std::mt19937 gen(1234);
    // SHA-1 and MD5 pad with one marker byte and an 8-byte length to a multiple of 64. So 55 bytes
    // still fit one block (55 + 1 + 8 = 64) and 56 need a second; 119 and 120 repeat that edge one
    // block later. Lengths 1 to 5 cover each base64 remainder.
    for (size_t n : {1, 2, 3, 4, 5, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 4097, 65536}) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(gen());
        out.push_back(std::move(b));
    }
    return out;
}

// Lower-case digits, high half of the byte first, which is the form Python's hexdigest prints.
std::string Hex(const uint8_t* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::string Sha1Hex(const Bytes& b) {
    SHA1Context c;
    SHA1Reset(&c);
    SHA1Input(&c, b.data(), b.size());
    // The digest words may be read only after this call, which pads the message and finishes the
    // last block.
    EXPECT_TRUE(SHA1Result(&c));
    char buf[41];
    // Each word is printed as a number, so byte order plays no part and leading zeros stay. A call
    // writes 8 digits and a NUL, and the next call overwrites that NUL; the last one lands at
    // index 40, hence the 41 bytes.
    for (int i = 0; i < 5; ++i) std::snprintf(buf + i * 8, 9, "%08x", c.Intermediate_Hash[i]);
    return buf;
}

std::string Md5Hex(const Bytes& b) {
    MD5Context c;
    MD5Init(&c);
    MD5Update(&c, b.data(), b.size());
    uint8_t d[16];
    MD5Final(d, &c);
    return Hex(d, 16);
}

std::string Base64(const Bytes& b) {
    // Four characters per started group of three bytes, plus the NUL: 4 bytes give (4 + 2) / 3 * 4
    // + 1 = 9. The filler is not a base64 character, so a place the encoder left alone can be told
    // apart.
    std::string out((b.size() + 2) / 3 * 4 + 1, '\x7f');
    Base64_Encode(b.data(), int64_t(b.size()), out.data());
    if (b.empty()) {
        EXPECT_EQ(out[0], '\x7f');  // nothing written
        return "";
    }
    // A text shorter than expected would leave the filler in this last place, so the check also
    // pins the length.
    EXPECT_EQ(out.back(), '\0');
    out.pop_back();
    return out;
}

// Runs Python over the corpus files; returns "sha1 md5 base64" per file index.
std::vector<std::string> PythonOracle(const std::vector<Bytes>& corpus) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that go on at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("quill_digest_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (size_t i = 0; i < corpus.size(); ++i) {
        std::ofstream f(dir / std::to_string(i), std::ios::binary);
        f.write(reinterpret_cast<const char*>(corpus[i].data()), std::streamsize(corpus[i].size()));
    }
    // Python prints "-" for an empty base64 text so that each line keeps three fields; the
    // comparing test makes the same substitution.
    std::string cmd =
        "python3 -c \"import sys,hashlib,base64\n"
        "for i in range(int(sys.argv[2])):\n"
        "  d=open(sys.argv[1]+'/'+str(i),'rb').read()\n"
        "  print(hashlib.sha1(d).hexdigest(),hashlib.md5(d).hexdigest(),base64.b64encode(d).decode() or '-')\" " +
        dir.string() + " " + std::to_string(corpus.size());
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    // If the command cannot be started, the list stays empty, and the caller notices by its size.
    if (p != nullptr) {
        std::string acc;
        char buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) acc.append(buf, n);
        pclose(p);
        std::istringstream in(acc);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    fs::remove_all(dir);
    return lines;
}

}  // namespace

TEST(Digest, CrcIsComplementOfZlibOverCorpus) {
    CRC32_InitTable();
    for (const Bytes& b : Corpus()) {
        uLong z = crc32(0L, b.data(), uInt(b.size()));
        // The engine's functions return the raw register, without the final inversion that zlib
        // applies, hence the complement. The cast drops the upper bits that ~ sets where uLong has
        // 64 bits.
        EXPECT_EQ(CRC32_Bytes(b.data(), int64_t(b.size())), uint32_t(~z)) << "length " << b.size();
        // Incremental use over two halves gives the same register.
        size_t half = b.size() / 2;
        EXPECT_EQ(CRC32_Update(CRC32_Bytes(b.data(), int64_t(half)), b.data() + half, int64_t(b.size() - half)),
                  uint32_t(~z));
        std::string s(b.begin(), b.end());
        // A C string ends at its first zero byte, so entries that contain one would hash only in
        // part and are left out.
        if (s.find('\0') == std::string::npos) {
            EXPECT_EQ(CRC32_String(s.c_str()), uint32_t(~z));
        }
    }
}

// Every length up to a few fold widths at every alignment, then lengths around
// the block sizes that callers hash, each continued from registers that the
// engine starts from or carries between calls.
TEST(Digest, CrcMatchesZlibAtEdgeLengthsAlignmentsAndStartingRegisters) {
    CRC32_InitTable();
    // The furthest read starts at offset 15 and takes 2^20 + 1 bytes, which ends at 2^20 + 16,
    // inside the 64 spare bytes.
    Bytes data((1u << 20) + 64);
    std::mt19937 gen(39);
    for (auto& x : data) x = uint8_t(gen());
    const uint32_t registers[] = {0xFFFFFFFFu, 0u, 1u, 0x80000000u, CRC32_String("player"), 0x5A5A5A5Au};
    // A failed ASSERT leaves only this lambda, so the loops below still go on to the next offset
    // and length.
    auto check = [&](size_t offset, size_t length) {
        const uint8_t* p = data.data() + offset;
        for (uint32_t start : registers) {
            // zlib inverts the value on entry and again on exit, so the start goes in inverted and
            // the result is inverted back. From 0xFFFFFFFF, zlib is given 0, its own starting
            // value; the mask clears the upper half of a 64-bit uLong.
            const uint32_t want = ~uint32_t(crc32(~uLong(start) & 0xFFFFFFFFu, p, uInt(length)));
            ASSERT_EQ(CRC32_Update(start, p, int64_t(length)), want)
                << "offset " << offset << " length " << length << " from " << std::hex << start;
        }
        ASSERT_EQ(CRC32_Bytes(p, int64_t(length)), ~uint32_t(crc32(0L, p, uInt(length))));
    };
    for (size_t length = 0; length <= 300; ++length)
        for (size_t offset = 0; offset < 16; ++offset) check(offset, length);
    for (size_t length : {511, 512, 513, 1023, 1024, 1025, 4095, 4096, 4097, 65535, 65536, 65537, (1 << 20) - 1,
                          1 << 20, (1 << 20) + 1})
        for (size_t offset : {0, 1, 15}) check(offset, length);
}

TEST(Digest, CrcEdgeValues) {
    EXPECT_EQ(CRC32_Bytes("abc", 3), ~0x352441C2u);
    EXPECT_EQ(CRC32_Bytes("abc", 0), 0xFFFFFFFFu);
    // Null data, a zero count and a negative count all hash nothing and give back the starting
    // register.
    EXPECT_EQ(CRC32_Bytes(nullptr, 5), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Bytes("abc", -1), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
}

TEST(Digest, Sha1Md5Base64MatchPythonOverCorpus) {
    std::vector<Bytes> corpus = Corpus();
    std::vector<std::string> oracle = PythonOracle(corpus);
    // Must stop the test here, since the loop indexes both lists with the same i.
    ASSERT_EQ(oracle.size(), corpus.size()) << "python3 oracle did not run";
    for (size_t i = 0; i < corpus.size(); ++i) {
        std::string b64 = Base64(corpus[i]);
        std::string mine = Sha1Hex(corpus[i]) + " " + Md5Hex(corpus[i]) + " " + (b64.empty() ? "-" : b64);
        EXPECT_EQ(mine, oracle[i]) << "corpus entry " << i << " length " << corpus[i].size();
    }
}

TEST(Digest, PublishedVectors) {
    // RFC 3174 and RFC 1321 values, independent of the Python oracle.
    EXPECT_EQ(Sha1Hex(Bytes{'a', 'b', 'c'}), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex(Bytes{}), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(Md5Hex(Bytes{}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex(Bytes{'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, Sha1InputSplitAcrossCallsAndCorruption) {
    std::string msg = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    SHA1Context c;
    SHA1Reset(&c);
    // One byte per call. The message has 56 bytes, so its padding also spills into a second block.
    for (char ch : msg) SHA1Input(&c, &ch, 1);
    ASSERT_TRUE(SHA1Result(&c));
    EXPECT_EQ(c.Intermediate_Hash[0], 0x84983E44u);
    EXPECT_EQ(c.Intermediate_Hash[4], 0xE54670F1u);
    EXPECT_TRUE(SHA1Result(&c));  // a second result keeps the digest
    EXPECT_EQ(c.Intermediate_Hash[0], 0x84983E44u);

    SHA1Input(&c, "x", 1);  // input after the result
    // Late input spoils the context, and only the SHA1Reset below makes it usable again.
    EXPECT_FALSE(SHA1Result(&c));

    SHA1Reset(&c);
    SHA1Input(&c, "x", 0);  // count 0 does nothing
    EXPECT_TRUE(SHA1Result(&c));
    EXPECT_EQ(c.Intermediate_Hash[0], 0xda39a3eeu);

    SHA1Reset(&c);  // bit length overflow
    // The two halves count bits and stand 8 short of 2^64. One more byte carries out of the low
    // half and then out of the high half, so the message is too long and no result is given.
    c.Length_Low = 0xFFFFFFF8u;
    c.Length_High = 0xFFFFFFFFu;
    SHA1Input(&c, "x", 1);
    EXPECT_FALSE(SHA1Result(&c));
}

TEST(Digest, Base64EncodePadding) {
    char out[16];
    Base64_Encode("M", 1, out);
    EXPECT_STREQ(out, "TQ==");
    Base64_Encode("Ma", 2, out);
    EXPECT_STREQ(out, "TWE=");
    Base64_Encode("Man", 3, out);
    EXPECT_STREQ(out, "TWFu");
}

TEST(Digest, Base64DecodeStopsAndNeverOverruns) {
    struct Case {
        const char* text;
        int64_t capacity;
        bool terminate;
        std::string expect;
    };
    const Case cases[] = {
        {"TWFu", 16, true, "Man"},
        {"TWE=", 16, true, "Ma"},
        {"TQ==", 16, true, "M"},
        {"TWE", 16, true, "Ma"},         // partial group of 3 gives 2 bytes
        {"TQ", 16, true, "M"},           // partial group of 2 gives 1 byte
        {"T", 16, true, ""},             // a lone character gives nothing
        {"TWFu TWFu", 16, true, "Man"},  // a space ends the text
        {"TWFuTWFu", 4, true, "Man"},    // capacity 4: three bytes and the NUL
        {"TWFuTWFu", 4, false, "Man"},
        {"TWFuTWFu", 1, true, ""},
        {"", 16, true, ""},
        {"aGVsbG8=ignored", 16, true, "hello"},
    };
    for (const Case& c : cases) {
        uint8_t buf[32];
        // The filler shows which bytes the decoder touched, both past the capacity and at the
        // place of an unrequested NUL.
        std::memset(buf, 0xEE, sizeof buf);
        int64_t n = Base64_Decode(c.text, c.capacity, buf, c.terminate);
        // Built from the returned count, not up to a NUL, so a wrong count fails even when the
        // bytes are right.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size_t(n)), c.expect) << c.text;
        if (c.terminate && n < c.capacity) {
            EXPECT_EQ(buf[n], 0) << c.text;
        }
        for (int64_t i = c.capacity; i < 32; ++i) ASSERT_EQ(buf[i], 0xEE) << c.text << " wrote past capacity";
        // Without the terminator the byte after the text stays untouched, even where the capacity
        // would have had room for it: with capacity 4, three bytes are written and the fourth
        // keeps its filler.
        if (!c.terminate) {
            EXPECT_EQ(buf[n], 0xEE);
        }
    }
    EXPECT_EQ(Base64_Decode(nullptr, 8, nullptr, true), 0);
}

TEST(Digest, Base64RoundTripsCorpus) {
    for (const Bytes& b : Corpus()) {
        // Leaves out the million-byte entry only; the next largest has 65536 bytes.
        if (b.size() > 70000) continue;
        std::string enc = Base64(b);
        // The spare bytes keep the capacity above the decoded length, so the terminator fits and
        // does not cost any data.
        Bytes back(b.size() + 2);
        int64_t n = Base64_Decode(enc.c_str(), int64_t(back.size()), back.data(), true);
        ASSERT_EQ(n, int64_t(b.size()));
        back.resize(b.size());
        EXPECT_EQ(back, b);
    }
}
