// CStream: little-endian values, growth, hex text, seeks, copies, file
// loading through the reader seam, and inflate of streams made by Python's
// zlib, including damaged ones.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(const CStream& s) { return Bytes(s.GetData(), s.GetData() + s.GetSize()); }

std::string TakeText(char* p) {
    std::string s = p != nullptr ? p : "<null>";
    MEM_FREE(p);
    return s;
}

std::vector<std::string> g_console;
void Capture(const char* text) { g_console.emplace_back(text); }

}  // namespace

TEST(Stream, GrowsGeometricallyFromZero) {
    CStream s(0);
    EXPECT_EQ(s.GetData(), nullptr);
    EXPECT_EQ(s.GetSize(), 0);
    const int64_t sizes[] = {4, 8, 16, 16, 32};
    for (int64_t expect : sizes) {
        s.WriteInt32(1);
        EXPECT_EQ(s.GetSize(), expect);
    }
    CStream sized(10);
    EXPECT_EQ(Contents(sized), Bytes(10, 0));
    sized.Seek(0, 2);
    sized.Write("abc", 3);  // grows to twice the size
    EXPECT_EQ(sized.GetSize(), 20);
    sized.Seek(0, 0);
    sized.Write("x", 100 - 100);  // count 0 writes nothing
    EXPECT_EQ(sized.Write(nullptr, 5), 0);
    EXPECT_EQ(sized.Write("x", -1), 0);
    sized.Seek(0, 2);
    const std::string big(100, 'q');
    sized.Write(big.data(), 100);  // past twice the size: exactly what it needs
    EXPECT_EQ(sized.GetSize(), 120);
}

TEST(Stream, LittleEndianRoundTrips) {
    CStream s(0);
    s.WriteInt32(258);
    EXPECT_EQ(Bytes(s.GetData(), s.GetData() + 4), (Bytes{2, 1, 0, 0}));
    const int32_t ints[] = {0, -1, INT32_MIN, INT32_MAX, 0x12345678};
    const double doubles[] = {0.0, -0.0, 1.5, -1e300, 5e-324, std::numeric_limits<double>::infinity(), M_PI};
    for (int32_t v : ints) s.WriteInt32(v);
    for (double v : doubles) s.WriteDouble(v);
    s.WriteString("hello");
    s.WriteString("");
    s.WriteString(nullptr);
    s.WriteString("caf\xc3\xa9");
    s.SetPosition(0);
    EXPECT_EQ(s.ReadInt32(), 258);
    for (int32_t v : ints) EXPECT_EQ(s.ReadInt32(), v);
    for (double v : doubles) {
        double r = s.ReadDouble();
        EXPECT_EQ(std::memcmp(&r, &v, 8), 0) << v;
    }
    char* text = nullptr;
    s.ReadString(&text);
    EXPECT_EQ(TakeText(text), "hello");
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);  // length 0 gives null
    s.ReadString(&text);
    EXPECT_EQ(text, nullptr);
    s.ReadString(&text);
    EXPECT_EQ(TakeText(text), "caf\xc3\xa9");
    // The double's bytes are the IEEE little-endian bytes.
    CStream d(0);
    d.WriteDouble(1.0);
    EXPECT_EQ(Contents(d), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(Stream, ReadsPastTheEndStayInside) {
    // A block of 6 bytes: reads near the end give what is there and no more.
    CStream s(0);
    s.Write("\x01\x02\x03\x04\x05\x06", 6);
    ASSERT_EQ(s.GetSize(), 6);
    s.SetPosition(4);
    EXPECT_EQ(s.ReadInt32(), 0x0605);  // two bytes left: the rest count as zero
    EXPECT_EQ(s.GetPosition(), 6);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.ReadDouble(), 0.0);
    EXPECT_EQ(s.GetPosition(), 6);
    uint8_t buf[16];
    s.SetPosition(3);
    EXPECT_EQ(s.Read(buf, 16), 3);
    EXPECT_EQ(s.Read(buf, 16), 0);
    EXPECT_EQ(s.Read(nullptr, 16), 0);
    s.SetPosition(100);
    EXPECT_EQ(s.Read(buf, 16), 0);
    EXPECT_EQ(s.ReadInt32(), 0);
    EXPECT_EQ(s.GetPosition(), 100);
}

TEST(Stream, DamagedStringLengths) {
    struct Case {
        int32_t length;
        std::string tail;  // bytes after the length
        std::string expect;
    };
    const Case cases[] = {
        {5, "abc", "abc"},  // cut to the bytes that remain
        {INT32_MAX, "xy", "xy"},
        {-1, "abc", "<null>"},  // negative reads as empty
        {INT32_MIN, "abc", "<null>"},
        {3, "", "<null>"},  // nothing left: the empty text
    };
    for (const Case& c : cases) {
        CStream s(0);
        s.WriteInt32(c.length);
        s.Write(c.tail.data(), int64_t(c.tail.size()));
        CStream exact(0);
        exact.CopyFrom(&s, 0, false);  // s's block is grown: copy it and cut off the spare bytes
        CStream trimmed(0);
        exact.SetPosition(0);
        trimmed.CopyFrom(&exact, 4 + int64_t(c.tail.size()), false);
        trimmed.SetPosition(0);
        char* text = nullptr;
        trimmed.ReadString(&text);
        EXPECT_EQ(TakeText(text), c.expect) << c.length;
    }
    // A length cut short at the very end: missing bytes count as zero.
    CStream s(0);
    s.Write("\x02\x00", 2);
    CStream exact(0);
    exact.CopyFrom(&s, 0, false);
    exact.SetPosition(0);
    char* text = reinterpret_cast<char*>(1);
    exact.ReadString(&text);
    EXPECT_EQ(text, nullptr);
}

TEST(Stream, HexBothWays) {
    CStream s(0);
    s.WriteInt32(258);
    s.Write("\xab\xff", 2);
    char* text = nullptr;
    EXPECT_EQ(s.ToHex(&text), 6);
    EXPECT_EQ(TakeText(text), "02010000ABFF");
    CStream empty(8);
    EXPECT_EQ(empty.ToHex(&text), 0);
    EXPECT_EQ(text, nullptr);

    struct Case {
        const char* text;
        Bytes bytes;
    };
    const Case cases[] = {
        {"0A1b", {10, 27}},
        {"0a1B", {10, 27}},
        {"02010000ABFF", {2, 1, 0, 0, 0xAB, 0xFF}},
        {"zz1b", {uint8_t((('z' & 15) + 9) << 4 | ((('z' & 15) + 9) & 15))}},  // first pair counted as one, decoded
        {"0A1", {10}},                                                         // a lone last digit is no pair
        {"g0", {}},
        {"00", {0}},
    };
    for (const Case& c : cases) {
        CStream h(0);
        h.WriteInt32(77);
        h.FromHex(c.text);
        EXPECT_EQ(Contents(h), c.bytes) << c.text;
        EXPECT_EQ(h.GetPosition(), 0) << c.text;
    }
    CStream keep(0);
    keep.WriteInt32(77);
    keep.FromHex("");
    keep.FromHex(nullptr);
    EXPECT_EQ(keep.GetSize(), 4);
    EXPECT_EQ(keep.GetPosition(), 4);

    // Round trip: written values, out as hex, back in, read again.
    CStream a(0);
    a.WriteInt32(-5);
    a.WriteDouble(2.25);
    a.WriteString("ds");
    a.ToHex(&text);
    CStream b(0);
    std::string lower = text;
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    b.FromHex(lower.c_str());
    MEM_FREE(text);
    EXPECT_EQ(b.ReadInt32(), -5);
    EXPECT_EQ(b.ReadDouble(), 2.25);
    b.ReadString(&text);
    EXPECT_EQ(TakeText(text), "ds");
}

TEST(Stream, ToHexOfPositionPastSizeShowsOnlyTheBlock) {
    CStream s(0);
    s.Write("\x01\x02", 2);
    s.SetPosition(1000);
    char* text = nullptr;
    EXPECT_EQ(s.ToHex(&text), s.GetSize());
    EXPECT_EQ(std::string(text).size(), size_t(2 * s.GetSize()));
    MEM_FREE(text);
}

TEST(Stream, Seeks) {
    struct Case {
        int64_t start, offset;
        int origin;
        int64_t expect;
    };
    const Case cases[] = {
        {3, -4, 2, 6},
        {3, 2, 0, 2},
        {3, 2, 1, 5},
        {3, -9, 1, 0},  // never below 0
        {3, -20, 2, 0},
        {3, -1, 0, 0},
        {3, 7, 3, 3},                  // unknown origin leaves it
        {3, 7, 0x10000, 7},            // origin compared as 16 bits
        {3, INT64_MAX, 1, INT64_MAX},  // saturates instead of overflowing
        {3, INT64_MIN, 1, 0},
    };
    for (const Case& c : cases) {
        CStream s(10);
        s.SetPosition(c.start);
        EXPECT_EQ(s.Seek(c.offset, c.origin), c.expect) << c.offset << " " << c.origin;
        EXPECT_EQ(s.GetPosition(), c.expect);
    }
    CStream s(10);
    s.SetPosition(-5);
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST(Stream, CopyFromWholeBorrowAndCut) {
    CStream src(0);
    src.Write("0123456789", 10);
    src.SetPosition(7);
    CStream whole(0);
    EXPECT_EQ(whole.CopyFrom(&src, 0, false), 10);  // the whole block
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole.GetData()), 10), "0123456789");
    EXPECT_EQ(src.GetPosition(), src.GetSize());

    src.SetPosition(2);
    CStream view(4);
    EXPECT_EQ(view.CopyFrom(&src, 3, true), 3);
    EXPECT_TRUE(view.IsBorrowed());
    EXPECT_EQ(view.GetData(), src.GetData() + 2);
    EXPECT_EQ(view.GetSize(), 3);
    EXPECT_EQ(view.GetPosition(), 3);
    EXPECT_EQ(src.GetPosition(), 5);
    // Writing past a borrowed view takes a private copy; the source is untouched.
    view.Write("XYZ", 3);
    EXPECT_FALSE(view.IsBorrowed());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view.GetData()), 6), "234XYZ");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(src.GetData()), 10), "0123456789");

    src.SetPosition(8);  // 2 bytes left
    CStream cut(0);
    EXPECT_EQ(cut.CopyFrom(&src, 100, false), 2);
    EXPECT_EQ(src.GetPosition(), 10);
    CStream cutView(0);
    src.SetPosition(6);
    EXPECT_EQ(cutView.CopyFrom(&src, 100, true), 4);
    EXPECT_EQ(cutView.GetSize(), 4);
    CStream none(0);
    EXPECT_EQ(none.CopyFrom(&src, 5, true), 0);  // nothing left
    EXPECT_EQ(none.GetData(), nullptr);
    EXPECT_EQ(none.CopyFrom(nullptr, 5, false), 0);

    // FreeData of a borrowed stream leaves the source alone.
    src.SetPosition(0);
    CStream b(0);
    b.CopyFrom(&src, 4, true);
    b.FreeData();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_TRUE(MemoryManager::IsAllocated(src.GetData()));
    CStream::Delete(nullptr);
    CStream::Delete(new CStream(3));
}

namespace {
std::map<std::string, std::string> g_files;
uint8_t* FakeReader(const char* name, int64_t* length) {
    auto it = g_files.find(name);
    if (it == g_files.end()) return nullptr;
    *length = int64_t(it->second.size());
    auto* p = static_cast<uint8_t*>(MEM_ALLOC(int64_t(it->second.size()) + 1));
    std::memcpy(p, it->second.data(), it->second.size());
    return p;
}
}  // namespace

TEST(Stream, LoadFileThroughReader) {
    g_files = {{"data.bin", "HEADERpayload"}};
    CStream s(0);
    s.LoadFile("data.bin", 0);  // no reader installed yet: nothing found
    EXPECT_EQ(s.GetSize(), 0);
    Stream_SetFileReader(FakeReader);
    s.SetPosition(3);
    s.LoadFile("data.bin", 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(s.GetData()), size_t(s.GetSize())), "payload");
    EXPECT_EQ(s.GetPosition(), 3);  // position unchanged
    s.LoadFile("data.bin", 500);    // offset past the end: empty
    EXPECT_EQ(s.GetSize(), 0);
    s.LoadFile("data.bin", -3);  // negative offset: from the start
    EXPECT_EQ(s.GetSize(), 13);
    s.LoadFile("missing.bin", 0);
    EXPECT_EQ(s.GetSize(), 0);
    EXPECT_EQ(s.GetData(), nullptr);
    Stream_SetFileReader(nullptr);
}

namespace {

// Compresses each input with Python's zlib at the given level; returns the
// compressed bytes per input (empty on failure).
std::vector<Bytes> PythonCompress(const std::vector<Bytes>& inputs, int level, bool withDictionary = false) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("quill_zs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::ofstream f(dir / std::to_string(i), std::ios::binary);
        f.write(reinterpret_cast<const char*>(inputs[i].data()), std::streamsize(inputs[i].size()));
    }
    std::string script =
        "import sys,zlib\n"
        "d,n,lv,dic=sys.argv[1],int(sys.argv[2]),int(sys.argv[3]),sys.argv[4]=='1'\n"
        "for i in range(n):\n"
        "  raw=open(d+'/'+str(i),'rb').read()\n"
        "  c=zlib.compressobj(lv,zdict=b'dictionary') if dic else zlib.compressobj(lv)\n"
        "  open(d+'/'+str(i)+'.z','wb').write(c.compress(raw)+c.flush())\n";
    std::string cmd = "python3 -c \"" + script + "\" " + dir.string() + " " + std::to_string(inputs.size()) + " " +
                      std::to_string(level) + " " + (withDictionary ? "1" : "0");
    std::vector<Bytes> out(inputs.size());
    if (std::system(cmd.c_str()) == 0) {
        for (size_t i = 0; i < inputs.size(); ++i) {
            std::ifstream f(dir / (std::to_string(i) + ".z"), std::ios::binary);
            out[i] = Bytes(std::istreambuf_iterator<char>(f), {});
        }
    }
    fs::remove_all(dir);
    return out;
}

std::vector<Bytes> InflateCorpus() {
    std::vector<Bytes> v;
    v.emplace_back();
    v.push_back(Bytes{'x'});
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "ds_map entry " + std::to_string(i * 7919 % 1000) + "\n";
    v.emplace_back(text.begin(), text.end());  // compressible, several output chunks
    std::mt19937 gen(42);
    for (size_t n : {16383, 16384, 16385, 100000}) {
        Bytes b(n);
        for (auto& x : b) x = uint8_t(gen() % 7 == 0 ? gen() : 'a' + gen() % 3);
        v.push_back(std::move(b));
    }
    Bytes noise(70000);
    for (auto& x : noise) x = uint8_t(gen());  // incompressible, larger than the input chunk
    v.push_back(std::move(noise));
    return v;
}

// A source stream holding [int32 length][compressed bytes][trailer] in a
// block exactly that long (one write into an empty stream sizes it exactly),
// so a read past the end shows under AddressSanitizer.
CStream* Wrap(const Bytes& z, int32_t storedLength, const std::string& trailer = "TAIL") {
    Bytes all(4);
    for (int i = 0; i < 4; ++i) all[size_t(i)] = uint8_t(uint32_t(storedLength) >> (8 * i));
    all.insert(all.end(), z.begin(), z.end());
    all.insert(all.end(), trailer.begin(), trailer.end());
    auto* s = new CStream(0);
    s->Write(all.data(), int64_t(all.size()));
    s->SetPosition(0);
    return s;
}

}  // namespace

TEST(Stream, InflateMatchesPythonZlibAtEveryLevel) {
    std::vector<Bytes> inputs = InflateCorpus();
    Stream_SetDebugOutput(Capture);
    for (int level : {0, 1, 6, 9}) {
        std::vector<Bytes> packed = PythonCompress(inputs, level);
        for (size_t i = 0; i < inputs.size(); ++i) {
            ASSERT_FALSE(packed[i].empty()) << "python3 zlib did not run";
            g_console.clear();
            CStream* src = Wrap(packed[i], int32_t(packed[i].size()));
            CStream* out = CStream::Inflate(src);
            ASSERT_NE(out, nullptr) << "level " << level << " input " << i;
            EXPECT_EQ(out->GetPosition(), 0);
            ASSERT_GE(out->GetSize(), int64_t(inputs[i].size()));
            EXPECT_EQ(Bytes(out->GetData(), out->GetData() + inputs[i].size()), inputs[i])
                << "level " << level << " input " << i;
            EXPECT_EQ(src->GetPosition(), 4 + int64_t(packed[i].size()));  // the trailer is left
            EXPECT_EQ(g_console,
                      (std::vector<std::string>{"ZDecompressStream " + std::to_string(packed[i].size()) + "\n",
                                                "Done ZDecompressStream\n"}));
            CStream::Delete(out);
            CStream::Delete(src);
        }
    }
    Stream_SetDebugOutput(nullptr);
}

TEST(Stream, DamagedCompressedDataGivesNull) {
    std::vector<Bytes> inputs = InflateCorpus();
    const Bytes& sample = inputs[2];
    std::vector<Bytes> packed = PythonCompress({sample}, 6);
    std::vector<Bytes> dict = PythonCompress({sample}, 6, true);
    ASSERT_FALSE(packed[0].empty());
    ASSERT_FALSE(dict[0].empty());
    const Bytes& z = packed[0];
    Stream_SetDebugOutput(Capture);

    auto expectNull = [](CStream* src, const char* what) {
        CStream* out = CStream::Inflate(src);
        EXPECT_EQ(out, nullptr) << what;
        CStream::Delete(out);
        CStream::Delete(src);
    };
    expectNull(Wrap(Bytes(z.begin(), z.begin() + long(z.size() / 2)), int32_t(z.size() / 2), ""), "truncated");
    expectNull(Wrap(z, int32_t(z.size()) - 10), "stored length too short");
    Bytes flipped = z;
    flipped[0] ^= 0xFF;
    expectNull(Wrap(flipped, int32_t(flipped.size())), "bad header");
    Bytes body = z;
    for (size_t k = 10; k < body.size(); k += 7) body[k] ^= 0x5A;
    expectNull(Wrap(body, int32_t(body.size())), "damaged body");
    expectNull(Wrap(dict[0], int32_t(dict[0].size())), "needs a dictionary");
    expectNull(Wrap(z, 0), "length 0");
    expectNull(Wrap(z, -7), "negative length");
    expectNull(new CStream(0), "empty source");
    EXPECT_EQ(CStream::Inflate(nullptr), nullptr);

    // A stored length far past the data is cut to it: the stream inflates and
    // nothing beyond the block is read (ASan watches the exact-size block).
    CStream* src = Wrap(z, INT32_MAX, "");
    CStream* out = CStream::Inflate(src);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Bytes(out->GetData(), out->GetData() + sample.size()), sample);
    CStream::Delete(out);
    CStream::Delete(src);

    // Random garbage never crashes.
    std::mt19937 gen(7);
    for (int k = 0; k < 200; ++k) {
        Bytes junk(gen() % 300);
        for (auto& x : junk) x = uint8_t(gen());
        if (k % 2 == 0 && junk.size() > 2) {
            junk[0] = 0x78;
            junk[1] = 0x9C;
        }
        CStream* junkSource = Wrap(junk, int32_t(junk.size()), "");
        CStream::Delete(CStream::Inflate(junkSource));
        CStream::Delete(junkSource);
    }
    Stream_SetDebugOutput(nullptr);
}

TEST(Stream, UnscrambleIsASubstitutionWithinBounds) {
    uint8_t table[256];
    CStream::BuildScrambleTable(1234, table);
    bool seen[256] = {};
    for (uint8_t t : table) seen[t] = true;
    for (bool b : seen) ASSERT_TRUE(b);  // a permutation, so scrambled text can be restored

    CStream s(0);
    for (int i = 0; i < 256; ++i) {
        uint8_t b = uint8_t(i);
        s.Write(&b, 1);
    }
    s.Unscramble(1234, 0, 0);  // count below 1: up to the size
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s.GetData()[i], table[i]);

    CStream part(0);
    part.Write("abcdef", 6);
    const Bytes before = Contents(part);
    part.Unscramble(99, 2, 2);
    uint8_t t99[256];
    CStream::BuildScrambleTable(99, t99);
    Bytes expect = before;
    expect[2] = t99[expect[2]];
    expect[3] = t99[expect[3]];
    EXPECT_EQ(Contents(part), expect);
    part.Unscramble(99, 1000, 5);  // start past the end: nothing
    part.Unscramble(99, -5, 1);    // start below 0: from 0
    expect[0] = t99[expect[0]];
    EXPECT_EQ(Contents(part), expect);
    part.Unscramble(99, 4, INT64_MAX);  // cut at the size
    for (size_t i = 4; i < expect.size(); ++i) expect[i] = t99[expect[i]];
    EXPECT_EQ(Contents(part), expect);
}
