// Buffer digests and base64 against md5sum, sha1sum and base64 on the same
// bytes; saving and loading through the file sandbox; the pixel exchange
// with surfaces through the graphics seam.
#include <cstdio>
#include <fstream>
#include <random>

#include "BufferTestSupport.h"
#include "Files/IO/Win32/SandboxFixture.h"

using namespace buftest;

namespace {

std::string Run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
    return out;
}

std::string TempFileWith(const std::vector<uint8_t>& bytes) {
    const char* tmp = getenv("TMPDIR");
    std::string path = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/quill_buffer_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            ADD_FAILURE() << "short write";
        close(fd);
    }
    return path;
}

// The first word of a tool's output for the bytes.
std::string Tool(const char* tool, const std::vector<uint8_t>& bytes) {
    const std::string path = TempFileWith(bytes);
    std::string out = Run(std::string(tool) + " '" + path + "'");
    unlink(path.c_str());
    const size_t end = out.find_first_of(" \n");
    return end == std::string::npos ? out : out.substr(0, end);
}

std::string TextOf(RValue& v) {
    std::string s = v.Kind() == KIND_STRING && v.GetString() ? v.GetString() : "<not a string>";
    v.Free();
    return s;
}

std::vector<uint8_t> Sample(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

class BufferOpsTest : public BufferTest {};

}  // namespace

TEST_F(BufferOpsTest, DigestsAndBase64AgreeWithTheSystemTools) {
    // Lengths around the 64-byte block and the 3-byte group boundaries.
    for (size_t n : {size_t(1), size_t(2), size_t(3), size_t(55), size_t(56), size_t(64), size_t(65), size_t(1000)}) {
        const std::vector<uint8_t> bytes = Sample(n, static_cast<unsigned>(n));
        Buffer_Standard b(static_cast<int32_t>(n), buffer_fixed, 1);
        std::memcpy(b.data, bytes.data(), n);
        RValue out;
        b.MD5(&out, 0, -1);
        EXPECT_EQ(TextOf(out), Tool("md5sum", bytes)) << n;
        b.SHA1(&out, 0, -1);
        EXPECT_EQ(TextOf(out), Tool("sha1sum", bytes)) << n;
        b.Base64Encode(&out, 0, -1);
        EXPECT_EQ(TextOf(out), Tool("base64 -w0", bytes)) << n;
        // A range: clamped to the buffer.
        const size_t from = n / 3;
        const std::vector<uint8_t> tail(bytes.begin() + from, bytes.end());
        b.MD5(&out, static_cast<int32_t>(from), 1 << 30);
        EXPECT_EQ(TextOf(out), Tool("md5sum", tail)) << n;
        b.Base64Encode(&out, static_cast<int32_t>(from), -1);  // from the offset to the end
        EXPECT_EQ(TextOf(out), Tool("base64 -w0", tail)) << n;
    }
}

TEST_F(BufferOpsTest, DigestRangesClampOrWrap) {
    const std::vector<uint8_t> bytes = {'a', 'b', 'c', 'd', 'e', 'f'};
    Buffer_Standard fixed(6, buffer_fixed, 1);
    std::memcpy(fixed.data, bytes.data(), 6);
    RValue out;
    fixed.SHA1(&out, -4, 2);
    EXPECT_EQ(TextOf(out), Tool("sha1sum", {'a', 'b'}));
    fixed.SHA1(&out, 10, 5);
    EXPECT_EQ(TextOf(out), Tool("sha1sum", {'f'}));
    fixed.MD5(&out, 2, 0);
    EXPECT_EQ(TextOf(out), Tool("md5sum", {}));
    // A wrap buffer runs past its end and on from offset 0, for the whole count.
    Buffer_Standard wrap(6, buffer_wrap, 1);
    std::memcpy(wrap.data, bytes.data(), 6);
    wrap.MD5(&out, -2, 10);
    EXPECT_EQ(TextOf(out), Tool("md5sum", {'e', 'f', 'a', 'b', 'c', 'd', 'e', 'f', 'a', 'b'}));
    wrap.SHA1(&out, 4, -1);
    EXPECT_EQ(TextOf(out), Tool("sha1sum", {'e', 'f', 'a', 'b', 'c', 'd'}));
    // An empty range encodes as the empty string.
    Buffer_Standard none(0, buffer_grow, 1);
    RValue encoded = Real(3);
    none.Base64Encode(&encoded, 0, -1);
    EXPECT_EQ(TextOf(encoded), "");
}

TEST_F(BufferOpsTest, Base64DecodeIntoNewAndExistingBuffers) {
    const std::vector<uint8_t> bytes = Sample(100, 7);
    const std::string text = Tool("base64 -w0", bytes);
    // Into a new empty buffer: the decoded bytes, then zeros up to
    // length * 3 / 4 + 4.
    {
        IBuffer fresh;
        ASSERT_TRUE(fresh.Base64Decode(text.c_str(), 0, -1));
        const int32_t m = static_cast<int32_t>(text.size() * 3 / 4 + 4);
        EXPECT_EQ(fresh.size, m);
        EXPECT_EQ(Bytes(fresh, 0, 100), bytes);
        EXPECT_EQ(Bytes(fresh, 100), std::vector<uint8_t>(m - 100, 0));
    }
    {
        IBuffer fresh;
        ASSERT_TRUE(fresh.Base64Decode("AQID", 0, -1));  // 3 bytes
        EXPECT_EQ(Bytes(fresh), std::vector<uint8_t>({1, 2, 3, 0, 0, 0, 0}));
    }
    // Into an existing buffer at an offset: only the decoded bytes, the rest kept.
    Buffer_Standard existing(8, buffer_fixed, 1);
    std::memset(existing.data, 0xEE, 8);
    ASSERT_TRUE(existing.Base64Decode("AQID", 2, -1));
    EXPECT_EQ(Bytes(existing), std::vector<uint8_t>({0xEE, 0xEE, 1, 2, 3, 0xEE, 0xEE, 0xEE}));
    ASSERT_TRUE(existing.Base64Decode("AQID", 6, -1));  // cut at the end
    EXPECT_EQ(Bytes(existing, 6), std::vector<uint8_t>({1, 2}));
    ASSERT_TRUE(existing.Base64Decode("BAUG", 0, 2));  // a count limits it
    EXPECT_EQ(Bytes(existing, 0, 3), std::vector<uint8_t>({4, 5, 1}));
    ASSERT_TRUE(existing.Base64Decode("!!!!", 0, -1));  // nothing decodes: nothing written
    EXPECT_EQ(Bytes(existing, 0, 3), std::vector<uint8_t>({4, 5, 1}));
    EXPECT_FALSE(existing.Base64Decode(nullptr, 0, -1));
    // Round trip through our own encoder.
    Buffer_Standard source(100, buffer_fixed, 1);
    std::memcpy(source.data, bytes.data(), 100);
    RValue encoded;
    source.Base64Encode(&encoded, 0, -1);
    Buffer_Standard back(100, buffer_fixed, 1);
    ASSERT_TRUE(back.Base64Decode(encoded.GetString(), 0, -1));
    EXPECT_EQ(Bytes(back), bytes);
    encoded.Free();
}

// ------------------------------------------------------------ files

class BufferFileTest : public SandboxTest {};

TEST_F(BufferFileTest, SaveAndLoadThroughTheSandbox) {
    const int64_t before = MemoryManager::BytesInUse();
    {
        Buffer_Standard b(6, buffer_fixed, 1);
        b.WriteBlock("abcdef", 1, 6);
        ASSERT_TRUE(b.Save("out.bin", 1, 3));
        EXPECT_EQ(ReadText(save + "/out.bin"), "bcd");
        ASSERT_TRUE(b.Save("whole.bin", 0, -1));
        EXPECT_EQ(ReadText(save + "/whole.bin"), "abcdef");
        EXPECT_FALSE(b.Save("../../outside.bin", 0, -1));
        EXPECT_FALSE(Exists(root + "/outside.bin"));

        // Load: whole file into a new buffer gives a grow buffer exactly as long.
        IBuffer fresh;
        ASSERT_TRUE(fresh.Load("whole.bin", 0, -1, 0));
        EXPECT_EQ(fresh.size, 6);
        EXPECT_EQ(Bytes(fresh), std::vector<uint8_t>({'a', 'b', 'c', 'd', 'e', 'f'}));
        // Partial: source offset, count, destination offset.
        Buffer_Standard part(4, buffer_fixed, 1);
        ASSERT_TRUE(part.Load("whole.bin", 2, 2, 1));
        EXPECT_EQ(Bytes(part), std::vector<uint8_t>({0, 'c', 'd', 0}));
    }
    // The save area wins over the game folder; the game folder is read when
    // the save area has nothing.
    WriteText(game + "/both.bin", "game");
    WriteText(game + "/only.bin", "bundle");
    mkdir(save.c_str(), 0755);
    WriteText(save + "/both.bin", "save");
    {
        IBuffer b;
        ASSERT_TRUE(b.Load("both.bin", 0, -1, 0));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), b.size), "save");
        IBuffer c;
        ASSERT_TRUE(c.Load("only.bin", 0, -1, 0));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(c.data), c.size), "bundle");
        IBuffer missing;
        EXPECT_FALSE(missing.Load("missing.bin", 0, -1, 0));
        // URLs are refused without touching the buffer.
        Buffer_Standard kept(2, buffer_grow, 1);
        kept.data[0] = 9;
        EXPECT_FALSE(kept.Load("http://example.invalid/x", 0, -1, 0));
        EXPECT_FALSE(kept.Load("https://example.invalid/x", 0, -1, 0));
        EXPECT_EQ(kept.size, 2);
        EXPECT_EQ(kept.data[0], 9);
        // An empty file copies nothing and still succeeds.
        WriteText(save + "/empty.bin", "");
        IBuffer empty;
        EXPECT_TRUE(empty.Load("empty.bin", 0, -1, 0));
        EXPECT_EQ(empty.size, 0);
        EXPECT_FALSE(empty.Load(nullptr, 0, -1, 0));
    }
    EXPECT_EQ(MemoryManager::BytesInUse(), before);
}

// ------------------------------------------------------------ surfaces

namespace {

// One 3x2 surface, id 5; its pixels are 0xP0P1P2P3 with P the pixel number.
struct FakeSurface {
    static constexpr int32_t kId = 5, kW = 3, kH = 2;
    static inline uint32_t pixels[kW * kH];
    static inline int reads = 0, writes = 0;
    static void Reset() {
        for (int i = 0; i < kW * kH; ++i) pixels[i] = 0x01010101u * static_cast<uint32_t>(i + 1);
        reads = writes = 0;
    }
    static bool Exists(int32_t id) { return id == kId; }
    static int32_t Width(int32_t id) { return id == kId ? kW : -1; }
    static int32_t Height(int32_t id) { return id == kId ? kH : -1; }
    static uint32_t* Read(int32_t, int32_t w, int32_t h) {
        ++reads;
        auto* out = static_cast<uint32_t*>(MEM_ALLOC(int64_t(w) * h * 4));
        std::memcpy(out, pixels, sizeof pixels);
        return out;
    }
    static void Write(int32_t, const uint32_t* in, int32_t, int32_t) {
        ++writes;
        std::memcpy(pixels, in, sizeof pixels);
    }
};

class SurfaceTest : public BufferTest {
  protected:
    void SetUp() override {
        BufferTest::SetUp();
        FakeSurface::Reset();
        static const BufferSurfaceService service{FakeSurface::Exists, FakeSurface::Width, FakeSurface::Height,
                                                  FakeSurface::Read, FakeSurface::Write};
        Buffer_SetSurfaceService(&service);
    }
    void TearDown() override {
        Buffer_SetSurfaceService(nullptr);
        BufferTest::TearDown();
    }
};

}  // namespace

TEST_F(SurfaceTest, GetSurfaceCopiesRowsWithTheGap) {
    Buffer_Standard b(30, buffer_fixed, 1);
    b.GetSurface(FakeSurface::kId, 0, 1, 2);
    // Row 0 at 1..12, gap 13..14, row 1 at 15..26.
    EXPECT_EQ(b.data[0], 0);
    EXPECT_EQ(b.data[1], 1);
    EXPECT_EQ(b.data[12], 3);
    EXPECT_EQ(b.data[13], 0);
    EXPECT_EQ(b.data[15], 4);
    EXPECT_EQ(b.data[26], 6);
    EXPECT_EQ(b.data[27], 0);
}

TEST_F(SurfaceTest, SurfaceCopiesCheckTheWholeExtent) {
    struct Case {
        int32_t size, offset, gap;
        bool copies;
    };
    // Two rows of 12 bytes: the extent is offset + (12 + gap) + 12.
    const Case cases[] = {
        {24, 0, 0, true},   {23, 0, 0, false},           {26, 0, 2, true},  {25, 0, 2, false},
        {30, -1, 0, false}, {30, 0, -4, false},          {30, 6, 0, true},  {30, 7, 0, false},
        {30, INT32_MAX, 0, false}, {30, 0, INT32_MAX, false}, {30, 1, INT32_MAX - 20, false},
    };
    for (const Case& c : cases) {
        Buffer_Standard b(c.size, buffer_fixed, 1);
        FakeSurface::reads = 0;
        b.GetSurface(FakeSurface::kId, 0, c.offset, c.gap);
        EXPECT_EQ(FakeSurface::reads, c.copies ? 1 : 0) << c.size << " " << c.offset << " " << c.gap;
    }
    Buffer_Standard b(30, buffer_fixed, 1);
    b.GetSurface(4, 0, 0, 0);  // no such surface
    EXPECT_EQ(FakeSurface::reads, 0);
    b.SetSurface(FakeSurface::kId, 7, 0);  // 7 + 24 > 30
    b.SetSurface(FakeSurface::kId, -1, 0);
    b.SetSurface(4, 0, 0);
    EXPECT_EQ(FakeSurface::writes, 0);
}

TEST_F(SurfaceTest, SetSurfaceWritesPixelsFromAnyOffset) {
    Buffer_Standard b(40, buffer_fixed, 1);
    for (int i = 0; i < 40; ++i) b.data[i] = static_cast<uint8_t>(i);
    b.SetSurface(FakeSurface::kId, 3, 99);  // the gap is not used
    ASSERT_EQ(FakeSurface::writes, 1);
    EXPECT_EQ(FakeSurface::pixels[0], 0x06050403u);
    EXPECT_EQ(FakeSurface::pixels[5], 0x1A191817u);
    // Without a service there are no surfaces.
    Buffer_SetSurfaceService(nullptr);
    b.SetSurface(FakeSurface::kId, 0, 0);
    b.GetSurface(FakeSurface::kId, 0, 0, 0);
    EXPECT_EQ(FakeSurface::writes, 1);
    EXPECT_EQ(FakeSurface::reads, 0);
}
