// TBitmap: BMP files made by PIL load to PIL's own pixels; every header field
// is checked, and a file that fails a check leaves the bitmap empty; scan
// lines, Assign, AttachBlock and BitmapLoader keep to their blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/ImageTestSupport.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

using namespace imagetest;

namespace {

// Loads the bytes through a stream, as the sprite and background loaders do.
void Load(TBitmap* bitmap, const std::vector<uint8_t>& bytes) {
    // Every load gets a stream of its own. The write leaves the position behind the last byte, so
    // without the rewind LoadFromStream would start at the end and find nothing.
    CStream stream(0);
    if (!bytes.empty()) stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    bitmap->LoadFromStream(&stream);
}

// Block, size and scan line must all agree that nothing is held. The && chain runs left to right,
// so row is read only after GetScanLine has had its chance to set it. The cast is there because
// GetScanLine is not const: it may allocate the block.
bool IsEmpty(const TBitmap& b) {
    uint8_t* row = nullptr;
    int32_t stride = 0;
    return b.Block() == nullptr && b.GetWidth() == 0 && b.GetHeight() == 0 &&
           const_cast<TBitmap&>(b).GetScanLine(0, &row, &stride) == nullptr && row == nullptr;
}

// Stores x low byte first, as BMP fields are laid out: 78 becomes 4E 00 00 00. The vector must
// already reach at + 4 bytes, as nothing here grows it.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = uint8_t(x);
    v[at + 1] = uint8_t(x >> 8);
}

// A 3 x 2 8-bit BMP with a 6-entry palette (entry i = blue 10i, green 20i,
// red 30i... entry 5 = blue 10, green 20, red 30) and rows padded to 4 bytes.
// Bottom row first: indices {5, 0, 1} then the top row {2, 3, 4}.
std::vector<uint8_t> SmallBmp8() {
    // The pixels start at 14 + 40 + 6 * 4 = 78, and two rows of 4 bytes end the file at 86. The
    // damage cases are built around these two numbers. Fields not written below stay 0, among them
    // the compression field at 30.
    const uint32_t palette = 6, offset = 14 + 40 + palette * 4, stride = 4;
    std::vector<uint8_t> f(offset + stride * 2, 0);
    f[0] = 'B';
    f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, offset);
    Put32(f, 14, 40);
    Put32(f, 18, 3);
    Put32(f, 22, 2);
    Put16(f, 26, 1);
    Put16(f, 28, 8);
    Put32(f, 46, palette);
    // Three different factors make swapped channels show up: entry 2 is blue 22, green 26, red 34.
    // The fourth byte of an entry stays 0, so the 0xFF alpha expected after loading does not come
    // from the palette.
    for (uint32_t i = 0; i < palette; ++i) {
        f[54 + i * 4] = uint8_t(i * 11);
        f[54 + i * 4 + 1] = uint8_t(i * 13);
        f[54 + i * 4 + 2] = uint8_t(i * 17);
    }
    f[54 + 20] = 10;
    f[54 + 21] = 20;
    f[54 + 22] = 30;
    const uint8_t rows[2][4] = {{5, 0, 1, 0xEE}, {2, 3, 4, 0xEE}};  // padding bytes are not pixels
    std::memcpy(&f[offset], rows, sizeof rows);
    return f;
}

TEST(TBitmapBmp, PilFilesLoadToPilPixels) {
    TempDir dir;
    ASSERT_EQ(RunScript("Files/Platform/make_bmps.py", {dir.path()}), 0);
    std::ifstream manifest(dir / "manifest.txt");
    std::string line;
    int files = 0;
    // Each manifest line holds a file name, width, height and bit count. A line that does not
    // parse ends the test, not just that file's turn.
    while (std::getline(manifest, line)) {
        std::istringstream in(line);
        std::string name;
        int32_t w = 0, h = 0, bits = 0;
        ASSERT_TRUE(in >> name >> w >> h >> bits);
        SCOPED_TRACE(name);
        ++files;
        TBitmap bitmap;
        Load(&bitmap, ReadFile(dir / name));
        ASSERT_EQ(bitmap.GetWidth(), w);
        ASSERT_EQ(bitmap.GetHeight(), h);
        if (bits == 1) {
            // Kept as 1-bit rows of ceil(11 / 8) bytes; the converters refuse it.
            EXPECT_EQ(bitmap.GetPixelFormat(), kBitmapFormat1);
            // Rows in memory are not padded to 4 bytes as they are in the file: 11 pixels take 2
            // bytes.
            EXPECT_EQ(bitmap.Stride(), 2);
            CBitmap32 image;
            image.InitFromTBitmap(&bitmap, false, false);
            EXPECT_FALSE(image.IsValid());
            continue;
        }
        // 8-bit images become 32-bit.
        EXPECT_EQ(bitmap.GetPixelFormat(), bits == 24 ? kBitmapFormat24 : kBitmapFormat32);
        CBitmap32 image;
        image.InitFromTBitmap(&bitmap, false, false);
        ASSERT_TRUE(image.IsValid());
        const std::vector<uint8_t> want = ReadFile(dir / (name + ".rgba"));
        ASSERT_EQ(want.size(), size_t(w) * h * 4);
        // Pixels are compared top row first, so i % w is the column and i / w the row, whichever
        // way up the file stores them.
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            uint8_t got[4];
            WordToRgba(image.Pixels()[i], got);
            ASSERT_EQ(std::memcmp(got, &want[i * 4], 4), 0) << "pixel " << i % w << "," << i / w;
        }
        if (bits == 32) {
            // Keeping alpha gives back the RGBA image the file was saved from.
            const std::vector<uint8_t> alpha = ReadFile(dir / (name + ".alpha.rgba"));
            // The same bitmap is converted a second time into the same image, now by the call that
            // takes alpha from the pixels, and so it is held against a different reference file.
            image.InitFromTBitmap32(&bitmap, false, false);
            ASSERT_TRUE(image.IsValid());
            for (size_t i = 0; i < size_t(w) * h; ++i) {
                uint8_t got[4];
                WordToRgba(image.Pixels()[i], got);
                ASSERT_EQ(std::memcmp(got, &alpha[i * 4], 4), 0) << "pixel " << i;
            }
        }
    }
    // Without a manifest the loop body would never run and the test would pass having compared
    // nothing; the count rules that out.
    EXPECT_EQ(files, 5);
}

TEST(TBitmapBmp, PaletteEntryFiveGivesItsColourAndPaddingIsSkipped) {
    TBitmap bitmap;
    Load(&bitmap, SmallBmp8());
    ASSERT_EQ(bitmap.GetWidth(), 3);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    ASSERT_EQ(bitmap.GetPixelFormat(), kBitmapFormat32);
    ASSERT_EQ(bitmap.Stride(), 12);
    // Read as a little-endian word, the bytes blue, green, red, alpha become 0xAARRGGBB. Entry 5
    // (10, 20, 30) is therefore 0xFF1E140A. With 3 pixels to a row, px[3] starts the second row.
    const uint32_t* px = reinterpret_cast<const uint32_t*>(bitmap.Pixels());
    // Top row first in memory: indices 2, 3, 4, then 5, 0, 1.
    EXPECT_EQ(px[3], 0xFF1E140Au);
    // Index 2 gives red 34, green 26, blue 22, which is 0xFF221A16.
    EXPECT_EQ(px[0], 0xFF000000u | (2 * 17) << 16 | (2 * 13) << 8 | (2 * 11));
    EXPECT_EQ(px[4], 0xFF000000u);
    EXPECT_EQ(px[5], 0xFF000000u | 17 << 16 | 13 << 8 | 11);
}

TEST(TBitmapBmp, EveryHeaderFieldIsChecked) {
    // One edit to an otherwise good file, so a refusal can be put down to that field alone. The
    // lambdas capture nothing, which lets them convert to plain function pointers.
    struct Damage {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
    };
    // The values sit close to the limits of the 86-byte file. Offset 86 leaves no pixel bytes, and
    // 60 falls within the palette at 54 to 77. Height 3 needs 12 bytes of rows where 8 exist.
    // Height 0x80000000 has no positive counterpart in 32 bits. A palette of 5 entries ends at 74,
    // before the pixels, so only the pixel with index 5 is at fault. Cutting 2 bytes removes the
    // padding and one real pixel of the last row.
    const Damage damages[] = {
        {"not BM", [](std::vector<uint8_t>& f) { f[1] = 'A'; }},
        {"pixel offset past the end", [](std::vector<uint8_t>& f) { Put32(f, 10, uint32_t(f.size())); }},
        {"pixel offset inside the palette", [](std::vector<uint8_t>& f) { Put32(f, 10, 60); }},
        {"pixel offset huge", [](std::vector<uint8_t>& f) { Put32(f, 10, 0xFFFFFFF0u); }},
        {"rows run past the end", [](std::vector<uint8_t>& f) { Put32(f, 22, 3); }},
        {"width 0", [](std::vector<uint8_t>& f) { Put32(f, 18, 0); }},
        {"width negative", [](std::vector<uint8_t>& f) { Put32(f, 18, uint32_t(-3)); }},
        {"width huge", [](std::vector<uint8_t>& f) { Put32(f, 18, 0x7FFFFFFF); }},
        {"height 0", [](std::vector<uint8_t>& f) { Put32(f, 22, 0); }},
        {"height most negative", [](std::vector<uint8_t>& f) { Put32(f, 22, 0x80000000u); }},
        {"planes 2", [](std::vector<uint8_t>& f) { Put16(f, 26, 2); }},
        {"bit count 7", [](std::vector<uint8_t>& f) { Put16(f, 28, 7); }},
        {"bit count 0", [](std::vector<uint8_t>& f) { Put16(f, 28, 0); }},
        {"run-length compression", [](std::vector<uint8_t>& f) { Put32(f, 30, 1); }},
        {"palette of 300", [](std::vector<uint8_t>& f) { Put32(f, 46, 300); }},
        {"index beyond the palette", [](std::vector<uint8_t>& f) { Put32(f, 46, 5); }},
        {"header size 12", [](std::vector<uint8_t>& f) { Put32(f, 14, 12); }},
        {"header size past the end", [](std::vector<uint8_t>& f) { Put32(f, 14, 4000); }},
        {"cut inside the header", [](std::vector<uint8_t>& f) { f.resize(30); }},
        {"cut inside the last row", [](std::vector<uint8_t>& f) { f.resize(f.size() - 2); }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> f = SmallBmp8();
        d.apply(f);
        // A shortened vector keeps its capacity, so the cut bytes would still lie behind its end;
        // this asks for them to be dropped.
        f.shrink_to_fit();
        TBitmap bitmap;
        Load(&bitmap, SmallBmp8());
        ASSERT_EQ(bitmap.GetWidth(), 3);  // the old image goes too
        Load(&bitmap, f);
        EXPECT_TRUE(IsEmpty(bitmap));
    }
    // The padding of the last row may be missing: its pixels are all there.
    std::vector<uint8_t> f = SmallBmp8();
    // At 85 bytes the last row still has its 3 pixels and lacks only the padding byte; one byte
    // less is the refused case above.
    f.resize(f.size() - 1);
    TBitmap bitmap;
    Load(&bitmap, f);
    EXPECT_EQ(bitmap.GetWidth(), 3);
}

TEST(TBitmapBmp, TopDownFileKeepsItsRowOrder) {
    std::vector<uint8_t> f = SmallBmp8();
    // A negative height marks rows stored top first. The size is still reported as 2, and the
    // file's first row {5, 0, 1} now lands at px[0] instead of px[3].
    Put32(f, 22, uint32_t(-2));
    TBitmap bitmap;
    Load(&bitmap, f);
    ASSERT_EQ(bitmap.GetHeight(), 2);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(bitmap.Pixels())[0], 0xFF1E140Au);
}

TEST(TBitmapBmp, StreamAtItsEndOrEmptyLeavesTheBitmapEmpty) {
    TBitmap bitmap;
    Load(&bitmap, SmallBmp8());
    CStream stream(0);
    bitmap.LoadFromStream(&stream);
    EXPECT_TRUE(IsEmpty(bitmap));
    // The bitmap is already empty here, so this shows only that a null stream is accepted and
    // leaves it so.
    bitmap.LoadFromStream(nullptr);
    EXPECT_TRUE(IsEmpty(bitmap));
}

TEST(TBitmapBlock, ScanLinesStayInsideTheBlock) {
    TBitmap* b = TBitmap_Create();
    EXPECT_EQ(b->GetPixelFormat(), kBitmapFormat32);
    EXPECT_EQ(b->ChangeCounter(), -1);
    EXPECT_EQ(b->GetFlagWord(), 0);
    b->SetPixelFormat(kBitmapFormat24);
    b->SetWidth(5);
    b->SetHeight(3);
    // The counter starts at -1 and the three setters bring it to 2.
    EXPECT_EQ(b->ChangeCounter(), 2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    // The first scan line request makes the block, sized by the format, width and height set so
    // far, so the setters have to come first. The return value is the start of the pixels, while
    // row points at the line asked for: 2 * 15 = 30 bytes on. Rows of 5 * 3 bytes are not padded
    // to 16.
    uint8_t* first = b->GetScanLine(2, &row, &stride);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(stride, 15);
    EXPECT_EQ(row, first + 30);
    EXPECT_EQ(b->BlockSize(), 15 * 3 + kBitmapHeaderBytes);
    EXPECT_EQ(first, b->Block() + kBitmapHeaderBytes);
    // Byte 14 of row 2 is the last of the 45 pixel bytes, and a new block starts out zeroed.
    EXPECT_EQ(row[14], 0);
    b->GetScanLine(3, &row, &stride);
    EXPECT_EQ(row, nullptr);
    b->GetScanLine(-1, &row, &stride);
    EXPECT_EQ(row, nullptr);
    // Grown after the block was made: rows beyond the block are not handed out.
    b->SetWidth(50);
    b->GetScanLine(0, &row, &stride);
    EXPECT_EQ(row, nullptr);  // 150 bytes do not fit in the 45 of the block
    // The stride follows the current width, not the one the block was made for: 2 * 3 = 6 bytes,
    // so row 2 starts at 12 and fits in the same block.
    b->SetWidth(2);
    b->GetScanLine(2, &row, &stride);
    EXPECT_EQ(row, first + 12);  // narrower rows still do
    b->FreePixels();
    EXPECT_EQ(b->Block(), nullptr);
    delete b;

    TBitmap none;
    EXPECT_EQ(none.GetScanLine(0, &row, &stride), nullptr);  // 0 x 0: nothing to allocate
}

TEST(TBitmapBlock, AssignFromHeaderlessBlockTakesTheFields) {
    TBitmap src;
    src.SetPixelFormat(kBitmapFormat24);
    src.SetWidth(4);
    src.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* first = src.GetScanLine(1, &row, &stride);
    // Two rows of 4 * 3 bytes make 24. None of the values is 0, so a copy with untouched zeroed
    // pixels cannot pass.
    for (int i = 0; i < 24; ++i) first[i] = uint8_t(i + 1);
    TBitmap copy;
    copy.Assign(&src);
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(copy.GetHeight(), 2);
    EXPECT_EQ(copy.GetPixelFormat(), kBitmapFormat24);
    EXPECT_EQ(copy.Stride(), 12);
    ASSERT_NE(copy.Pixels(), nullptr);
    EXPECT_NE(copy.Pixels(), src.Pixels());
    EXPECT_EQ(std::memcmp(copy.Pixels(), first, 24), 0);
    // Assigning to itself must not release the block before reading from it.
    copy.Assign(&copy);  // itself: unchanged
    EXPECT_EQ(copy.GetWidth(), 4);
    TBitmap empty;
    copy.Assign(&empty);
    EXPECT_EQ(copy.Block(), nullptr);
    EXPECT_EQ(copy.GetWidth(), 0);
}

TEST(TBitmapBlock, LoaderHandsOutCopiesWithFullHeaders) {
    const uint32_t px[6] = {0xFF010203u, 0x80040506u, 0, 1, 2, 3};
    BitmapLoader* loader = BitmapLoader_Create(px, 3, 2);
    ASSERT_NE(loader, nullptr);
    EXPECT_FALSE(loader->HasFrames());
    EXPECT_EQ(loader->GetCount(), 1);
    EXPECT_EQ(loader->NewBitmap(1), nullptr);
    EXPECT_EQ(loader->NewBitmap(-1), nullptr);
    TBitmap* a = loader->NewBitmap(0);
    TBitmap* b = loader->NewBitmap(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each bitmap has a block of its own, so the two can be deleted separately, and before the
    // loader.
    EXPECT_NE(a->Block(), b->Block());
    EXPECT_EQ(a->GetWidth(), 3);
    EXPECT_EQ(a->GetHeight(), 2);
    EXPECT_EQ(a->GetPixelFormat(), kBitmapFormat32);
    EXPECT_EQ(a->Stride(), 12);
    EXPECT_EQ(std::memcmp(a->Pixels(), px, sizeof px), 0);
    // The header fields sit 2 bytes earlier than in a BMP file: pixel offset at 8, header size at
    // 12, planes at 24, bit count at 26. The pixels start at 12 + 40 = 52.
    const uint8_t* h = a->Block();
    EXPECT_EQ(h[8], 52);
    EXPECT_EQ(h[12], 40);
    EXPECT_EQ(h[24], 1);
    EXPECT_EQ(h[26], 32);
    delete a;
    delete b;
    delete loader;
    EXPECT_EQ(BitmapLoader_Create(px, 0, 2), nullptr);
    EXPECT_EQ(BitmapLoader_Create(nullptr, 3, 2), nullptr);
}

TEST(TBitmapBlock, AttachBlockRefusesAHeaderThatDoesNotFit) {
    const uint32_t px[4] = {1, 2, 3, 4};
    BitmapLoader* loader = BitmapLoader_Create(px, 2, 2);
    TBitmap* good = loader->NewBitmap(0);
    // The bytes are copied out first, because the block goes away with the bitmap.
    const std::vector<uint8_t> block(good->Block(), good->Block() + good->BlockSize());
    delete good;
    delete loader;
    for (int field : {16, 20, 8}) {
        SCOPED_TRACE(field);
        // AttachBlock takes the block over even when it refuses it, so each case needs a new one
        // from the memory manager and the test must not free it.
        uint8_t* copy = static_cast<uint8_t*>(MEM_ALLOC(int64_t(block.size())));
        std::memcpy(copy, block.data(), block.size());
        // Only the low byte changes, which makes the field 240. A width of 240 would need 960
        // bytes a row, while the whole 2 x 2 image has 16.
        copy[field] = 0xF0;  // width, height or pixel offset beyond the block
        TBitmap b;
        b.AttachBlock(copy, int32_t(block.size()));  // freed when refused
        EXPECT_EQ(b.Block(), nullptr);
        EXPECT_EQ(b.GetWidth(), 0);
    }
    // 20 bytes end before the header does, so the size has to be checked before fields such as the
    // bit count at 26 are read.
    uint8_t* shortBlock = static_cast<uint8_t*>(MEM_ALLOC(20));
    TBitmap b;
    b.AttachBlock(shortBlock, 20);
    EXPECT_EQ(b.Block(), nullptr);
}

}  // namespace
