// Sound assets: SOND and AUDO from the asset writer, the kind table, names,
// lengths against sox's own reading, and damaged chunks.
#include <cmath>

#include "SoundFixture.h"

using namespace soundtest;
using assetwriter::AssetWriter;
using assetwriter::Sound;

namespace {

const char* kFiles[] = {"stereo1s.wav", "mono8.wav", "tone16.au", "ulaw.au", "speech.wav"};

// Sounds 0-4: the fixture files (kind 101); 5: a hole; 6 and 7: one name
// twice; 8-14: kinds 0, 50, 100, 101, 102, 103, 104.
AssetWriter MixedBlock() {
    AssetWriter w;
    int32_t i = 0;
    for (const char* f : kFiles) {
        w.AddAudio({Fixtures::Get().Bytes(f)});
        w.AddSound({.name = std::string("snd_") + f, .fileName = f, .volume = 0.8f, .audioIndex = i++});
    }
    w.AddEmptySoundSlot();
    w.AddSound({.name = "snd_twice", .audioIndex = 0});
    w.AddSound({.name = "snd_twice", .audioIndex = 1});
    for (uint32_t kind : {0u, 50u, 100u, 101u, 102u, 103u, 104u})
        w.AddSound({.name = "kind" + std::to_string(kind), .kind = kind, .fileName = "music.ogg",
                    .audioIndex = kind == 100 || kind == 50 ? -1 : 0});
    return w;
}

}  // namespace

TEST_F(AudioTest, LoadsEntriesWithHolesAndTheLastOfTwoNamesWins) {
    ASSERT_TRUE(Fixtures::Get().ok);
    ASSERT_TRUE(Boot(MixedBlock()));
    EXPECT_EQ(Audio_GetSoundCount(), 15);
    EXPECT_EQ(Audio_Find("snd_twice"), 7);
    EXPECT_EQ(Audio_Find("snd_stereo1s.wav"), 0);
    EXPECT_EQ(Audio_Find("nothing"), -1);
    EXPECT_EQ(Audio_GetSoundId(5), nullptr);
    EXPECT_FALSE(Audio_Exists(5));
    EXPECT_STREQ(Audio_GetName(5), "<undefined>");
    EXPECT_STREQ(Audio_GetName(6), "snd_twice");
    EXPECT_TRUE(Audio_Exists(6));
    EXPECT_NE(g_AudioLog.find("Audio_Load()\n"), std::string::npos);
    EXPECT_NE(g_AudioLog.find("Audio_WAVs()\n"), std::string::npos);
    ASSERT_NE(Audio_GetSoundId(0), nullptr);
    EXPECT_FLOAT_EQ(Audio_GetSoundId(0)->gain, 0.8f);
    EXPECT_EQ(Audio_GetSoundId(0)->fileName, "stereo1s.wav");
}

TEST_F(AudioTest, FlagsFollowTheKindTable) {
    ASSERT_TRUE(Boot(MixedBlock()));
    struct Case {
        int32_t index;
        uint32_t kind;
        bool streamed, compressed, decodeOnLoad;
        int32_t type;
    } cases[] = {
        {8, 0, false, false, false, 0},    {9, 50, true, true, false, 1},    {10, 100, true, true, false, 1},
        {11, 101, false, false, false, 0}, {12, 102, false, true, false, 0}, {13, 103, false, false, true, 0},
        {14, 104, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const CSoundAsset* a = Audio_GetSoundId(c.index);
        ASSERT_NE(a, nullptr) << c.kind;
        EXPECT_EQ(a->streamed, c.streamed) << "kind " << c.kind;
        EXPECT_EQ(a->compressed, c.compressed) << "kind " << c.kind;
        EXPECT_EQ(a->decodeOnLoad, c.decodeOnLoad) << "kind " << c.kind;
        EXPECT_EQ(Audio_GetType(c.index), c.type) << "kind " << c.kind;
    }
    // A streamed sound keeps no data and plays by path; the compressed one
    // points at its Ogg bytes.
    EXPECT_EQ(Audio_GetSoundId(10)->data, nullptr);
    EXPECT_NE(Audio_GetSoundId(12)->oggData, nullptr);
}

TEST_F(AudioTest, LengthsMatchSox) {
    ASSERT_TRUE(Boot(MixedBlock()));
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(0), 1.0f);
    for (int32_t i = 0; i < 5; ++i) {
        const double sox = Fixtures::Get().SoxSeconds(kFiles[i]);
        ASSERT_GT(sox, 0) << kFiles[i];
        EXPECT_NEAR(Audio_GetSoundLength(i), sox, 1e-4) << kFiles[i];
    }
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(5), -1.0f);     // hole
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(10), -1.0f);    // streamed, no Ogg reader yet
    EXPECT_FLOAT_EQ(Audio_GetSoundLength(99999), -1.0f);
}

TEST_F(AudioTest, TheNameOfAnEndedVoiceIsUndefined) {
    ASSERT_TRUE(Boot(MixedBlock()));
    const int32_t v = Audio_PlaySimpleSound(1, 1.0f, 0);
    ASSERT_GE(v, kFirstVoiceInstanceId);
    EXPECT_STREQ(Audio_GetName(v), "snd_mono8.wav");
    Audio_StopSound(v);
    Tick();
    EXPECT_STREQ(Audio_GetName(v), "<undefined>");
}

TEST_F(AudioTest, AnImageTheDecoderRefusesLeavesTheSoundSilent) {
    AssetWriter w;
    w.AddAudio({{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}});
    w.AddSound({.name = "snd_bad", .audioIndex = 0});
    ASSERT_TRUE(Boot(w));
    EXPECT_EQ(Audio_GetSoundId(0)->alBuffer, 0u);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1.0f, 0), -1);
    EXPECT_TRUE(AudioFake_Plays().empty());
}

// A refused sound is reported by name and reason. A WAV whose data chunk
// claims 4 GB never reaches the decoder (which would reserve the length it
// states before reading it); one the decoder itself refuses is reported with
// the decoder's words. Either stays silent, and the good sound beside them
// still loads.
TEST_F(AudioTest, ARefusedSoundIsReportedAndTheDecoderNeverSeesABogusLength) {
    ASSERT_TRUE(Fixtures::Get().ok);
    std::vector<uint8_t> bogus = Fixtures::Get().Bytes("mono8.wav");
    std::vector<uint8_t> threeChannels = bogus;
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(&bogus[40], &huge, 4);  // sox's data chunk length word
    threeChannels[22] = 3;
    AssetWriter w;
    w.AddAudio({bogus});
    w.AddAudio({threeChannels});
    w.AddAudio({Fixtures::Get().Bytes("mono8.wav")});
    w.AddSound({.name = "snd_bogus", .audioIndex = 0});
    w.AddSound({.name = "snd_three", .audioIndex = 1});
    w.AddSound({.name = "snd_good", .audioIndex = 2});
    ASSERT_TRUE(Boot(w));
    const std::string data = std::to_string(bogus.size() - 44);
    EXPECT_NE(g_AudioLog.find("Audio: sound snd_bogus refused: the WAV data chunk of 4294967280 bytes runs past the " +
                              data + " bytes after its header\n"),
              std::string::npos)
        << g_AudioLog;
    EXPECT_NE(g_AudioLog.find("Audio: sound snd_three refused: Unsupported mode within an otherwise usable file type\n"),
              std::string::npos)
        << g_AudioLog;
    EXPECT_EQ(Audio_GetSoundId(0)->alBuffer, 0u);
    EXPECT_EQ(Audio_GetSoundId(1)->alBuffer, 0u);
    EXPECT_GT(Audio_GetSoundId(2)->alBuffer, 0u);
    EXPECT_EQ(g_AudioLog.find("snd_good refused"), std::string::npos);
}

// Damaged chunks: each is refused with a message naming chunk and index, and
// the records loaded before stay.
TEST_F(AudioTest, DamagedChunksAreRefusedWithTheirMessages) {
    ASSERT_TRUE(Boot(OneSound("mono8.wav")));
    struct Case {
        const char* name;
        std::vector<uint32_t> words;  // chunk data
        bool sond;
        const char* message;
    } cases[] = {
        {"entry offset past the end", {2, 0, 0x7FFFFFF0u}, true, "SOND: entry 1 at offset"},
        {"count past the chunk", {1000}, true, "SOND: the entry count"},
        {"record length past the block", {1, 0}, false, "AUDO: record 0: its length"},
        {"record offset past the block", {1, 0x7FFFFFF0u}, false, "AUDO: record 0 at offset"},
        {"text outside the block", {1, 0}, true, "SOND: entry 0: the text at offset"},
    };
    for (const Case& c : cases) {
        // The chunk goes at the end of a copy of the block so that offsets can
        // point inside it.
        std::vector<uint8_t> image = block_;
        const uint32_t chunkStart = static_cast<uint32_t>(image.size());
        std::vector<uint32_t> words = c.words;
        if (std::string(c.name) == "record length past the block") {
            words[1] = chunkStart + 8;  // the record right after the table
            words.push_back(0x10000000u);
        } else if (std::string(c.name) == "text outside the block") {
            words[1] = chunkStart + 8;  // a 36-byte entry whose name is far away
            words.push_back(0x7FFFFFF0u);
            words.resize(words.size() + 8, 0);
        }
        for (uint32_t v : words)
            for (int b = 0; b < 4; ++b) image.push_back(static_cast<uint8_t>(v >> (8 * b)));
        AssetBlock block{image.data(), static_cast<uint32_t>(image.size())};
        AssetChunk chunk{&block, chunkStart, static_cast<uint32_t>(words.size() * 4)};
        g_AudioLog.clear();
        EXPECT_FALSE(c.sond ? SOND_Load(chunk) : AUDO_Load(chunk)) << c.name;
        EXPECT_NE(g_AudioLog.find(c.message), std::string::npos) << c.name << "\n" << g_AudioLog;
        EXPECT_EQ(Audio_GetSoundCount(), 1) << c.name;
        EXPECT_STREQ(Audio_GetName(0), "snd_mono8.wav") << c.name;
    }
}

TEST_F(AudioTest, WithTheNewAudioSwitchClearTheLoadersOnlyCheckTheChunks) {
    g_GameOptions.newAudio = false;
    ASSERT_TRUE(Boot(OneSound("mono8.wav")));
    EXPECT_EQ(Audio_GetSoundCount(), 0);
    EXPECT_EQ(Audio_IsNewSystem(), 0);
    EXPECT_EQ(Audio_PlaySimpleSound(0, 1, 0), -1);
}
