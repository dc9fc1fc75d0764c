// Sound file images through qalutCreateBufferFromFileImage: sox-made WAV and
// AU files, whole and with their lengths, formats and headers damaged. The
// same program is built on the test back end and (test_sound_images_real) on
// the OpenAL back end, with one table of what each image gives; the figures
// are freealut's own, so the test back end answers as the library does. An
// image whose stated lengths run past its bytes is refused as truncated by
// both, before the library can reserve or read what is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Platform/Audio/Audio.h"
#include "Platform/Audio/SoundImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The files, made by sox once per program.
class SoxFiles {
  public:
    static SoxFiles& Get() {
        static SoxFiles f;
        return f;
    }
    Bytes Read(const std::string& name) const {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    ~SoxFiles() { std::filesystem::remove_all(dir_); }
    bool ok = true;

  private:
    SoxFiles() {
        char pattern[] = "/tmp/quill-images-XXXXXX";
        dir_ = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const char* made[] = {
            "sox -n -r 8000 -c 1 -b 8 mono8.wav synth 0.01 sine 300",
            "sox -n -r 8000 -c 2 -b 16 stereo16.wav synth 0.01 sine 440",
            "sox -n -r 8000 -c 1 -b 16 -e signed-integer tone16.au synth 0.01 sine 500",
            "sox -n -r 8000 -c 1 -e u-law ulaw.au synth 0.01 sine 600",
            "sox -n -r 8000 -c 1 -e a-law alaw.au synth 0.01 sine 600",
        };
        for (const char* command : made)
            ok = ok && std::system(("cd " + dir_ + " && " + command + " 2>/dev/null").c_str()) == 0;
    }
    std::string dir_;
};

void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void PutBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t Be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// sox's WAV files here are RIFF, a 16-byte format chunk, then the data chunk
// whose length word is at byte 40 and whose samples start at byte 44.
constexpr size_t kWavDataLength = 40;
constexpr size_t kWavChannels = 22, kWavBits = 34, kWavTag = 20;

struct Case {
    const char* name;
    const char* file;
    std::function<void(Bytes&)> damage;  // null: the file as sox made it
    int32_t error;                       // the alut error; no error: a buffer was made
    int32_t size = 0, bits = 0, channels = 0;  // the buffer's, when one was made
};

const Case kCases[] = {
    {"WavMono8", "mono8.wav", nullptr, QALUT_ERROR_NO_ERROR, 80, 8, 1},
    {"WavStereo16", "stereo16.wav", nullptr, QALUT_ERROR_NO_ERROR, 320, 16, 2},
    {"AuPcm16", "tone16.au", nullptr, QALUT_ERROR_NO_ERROR, 160, 16, 1},
    {"AuMuLawWidens", "ulaw.au", nullptr, QALUT_ERROR_NO_ERROR, 160, 16, 1},
    {"AuALawWidens", "alaw.au", nullptr, QALUT_ERROR_NO_ERROR, 160, 16, 1},
    // An unknown AU size takes what follows the offset, less 24 bytes more.
    {"AuUnknownSize", "tone16.au", [](Bytes& b) { PutBe32(b, 8, 0xFFFFFFFFu); }, QALUT_ERROR_NO_ERROR, -1, 16, 1},
    {"WavDataOneBytePastTheEnd", "mono8.wav", [](Bytes& b) { PutLe32(b, kWavDataLength, 81); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavDataOf4GB", "mono8.wav", [](Bytes& b) { PutLe32(b, kWavDataLength, 0xFFFFFFF0u); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavCutInsideItsData", "mono8.wav", [](Bytes& b) { b.resize(b.size() - 10); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavCutAfterItsDataHeader", "mono8.wav", [](Bytes& b) { b.resize(44); }, QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavCutInsideItsDataHeader", "mono8.wav", [](Bytes& b) { b.resize(40); }, QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavFormatChunkPastTheEnd", "mono8.wav", [](Bytes& b) { PutLe32(b, 16, 0x7FFFFFF0u); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"WavThreeChannels", "mono8.wav", [](Bytes& b) { b[kWavChannels] = 3; }, QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
    {"Wav24Bits", "mono8.wav", [](Bytes& b) { b[kWavBits] = 24; }, QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
    {"WavFloat", "mono8.wav", [](Bytes& b) { b[kWavTag] = 3; }, QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
    {"AuSizePastTheEnd", "tone16.au", [](Bytes& b) { PutBe32(b, 8, 0x7FFFFFF0u); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"AuOffsetInsideItsHeader", "tone16.au", [](Bytes& b) { PutBe32(b, 4, 20); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"AuOffsetAtTheEnd", "tone16.au", [](Bytes& b) { PutBe32(b, 4, uint32_t(b.size())); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"AuOffsetPastTheEnd", "tone16.au", [](Bytes& b) { PutBe32(b, 4, 0x7FFFFFF0u); },
     QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"AuFloatEncoding", "tone16.au", [](Bytes& b) { PutBe32(b, 12, 6); }, QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
    {"AuThreeChannels", "tone16.au", [](Bytes& b) { PutBe32(b, 20, 3); }, QALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE},
    {"AuRateZero", "tone16.au", [](Bytes& b) { PutBe32(b, 16, 0); }, QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
    {"NeitherForm", "mono8.wav", [](Bytes& b) { std::memcpy(b.data(), "JUNK", 4); }, QALUT_ERROR_UNSUPPORTED_FILE_TYPE},
    {"ThreeBytes", "mono8.wav", [](Bytes& b) { b.resize(3); }, QALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA},
};

class SoundImageTest : public ::testing::TestWithParam<Case> {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(qalutInit()); }
    static void TearDownTestSuite() { qalutExit(); }
};

TEST_P(SoundImageTest, GivesTheLibrarysBufferOrError) {
    const Case& c = GetParam();
    ASSERT_TRUE(SoxFiles::Get().ok);
    Bytes image = SoxFiles::Get().Read(c.file);
    ASSERT_GT(image.size(), 44u);
    if (c.damage) c.damage(image);
    // A block of exactly the image's size: a read past it shows under
    // AddressSanitizer.
    std::vector<uint8_t> exact(image);
    qalutGetError();
    qalGetError();
    const uint32_t buffer = qalutCreateBufferFromFileImage(exact.data(), static_cast<int32_t>(exact.size()));
    EXPECT_EQ(qalutGetError(), c.error) << qalutGetErrorString(c.error);
    if (c.error != QALUT_ERROR_NO_ERROR) {
        EXPECT_EQ(buffer, 0u);
        return;
    }
    ASSERT_NE(buffer, 0u);
    int32_t size = 0, bits = 0, channels = 0, frequency = 0;
    qalGetBufferi(buffer, QAL_SIZE, &size);
    qalGetBufferi(buffer, QAL_BITS, &bits);
    qalGetBufferi(buffer, QAL_CHANNELS, &channels);
    qalGetBufferi(buffer, QAL_FREQUENCY, &frequency);
    const int32_t expected =
        c.size >= 0 ? c.size : static_cast<int32_t>(image.size() - Be32(image, 4) - 24);  // the unknown size's rule
    EXPECT_EQ(size, expected);
    EXPECT_EQ(bits, c.bits);
    EXPECT_EQ(channels, c.channels);
    EXPECT_EQ(frequency, 8000);
    qalDeleteBuffers(1, &buffer);
    EXPECT_EQ(qalGetError(), QAL_NO_ERROR);
}

INSTANTIATE_TEST_SUITE_P(SoxFiles, SoundImageTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check's own words, which the engine's report of a refused sound gives.
TEST(SoundImageCheck, NamesTheLengthThatDoesNotFit) {
    ASSERT_TRUE(SoxFiles::Get().ok);
    Bytes wav = SoxFiles::Get().Read("mono8.wav");
    PutLe32(wav, kWavDataLength, 0xFFFFFFF0u);
    char why[160] = "";
    EXPECT_FALSE(SoundImage_Check(wav.data(), static_cast<int64_t>(wav.size()), why, sizeof why));
    EXPECT_STREQ(why, "the WAV data chunk of 4294967280 bytes runs past the 80 bytes after its header");
    Bytes au = SoxFiles::Get().Read("tone16.au");
    PutBe32(au, 8, 1000);
    EXPECT_FALSE(SoundImage_Check(au.data(), static_cast<int64_t>(au.size()), why, sizeof why));
    EXPECT_EQ(std::string(why).rfind("the AU data of 1000 bytes runs past the ", 0), 0u) << why;
    const Bytes stereo = SoxFiles::Get().Read("stereo16.wav");
    EXPECT_TRUE(SoundImage_Check(stereo.data(), static_cast<int64_t>(stereo.size()), nullptr, 0));
}

}  // namespace
