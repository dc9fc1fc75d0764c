// The loader fuzz target's seed corpus: blocks written by the asset writer.
// The committed seeds must be what the writer makes now and must load; run
// with QUILL_WRITE_SEEDS=1 to rewrite them after a change of the writer.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "AudioGroupChunk.h"
#include "LoadFixture.h"
#include "support/LoaderSeeds.h"
#include "support/Png.h"
#include "support/SourceTree.h"

using namespace loadtest;
using assetwriter::AssetWriter;

namespace {

// A committed file of the source tree (the fuzz targets' own seeds, made by
// Debian's tools).
std::vector<uint8_t> SourceFile(const std::string& path) {
    std::ifstream in(support::SourceDir() + "/" + path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A game with a sound of every kind: a WAV and an AU image in AUDO (kind 101,
// and kind 0 which counts as 101), an Ogg image streamed from memory (102)
// and one decoded on load (103), a streamed file beside the game (100, and
// legacy kind 1 which counts as 100), an empty slot, and a second audio
// group that holds one sound.
AssetWriter EverySound(bool newAudio) {
    AssetWriter w;
    if (newAudio) w.options().flags |= assetwriter::optionflag::kNewAudio;
    w.AddAudio({.bytes = SourceFile("fuzz/Files/Sound/sound_image_corpus/mono8.wav")});
    w.AddAudio({.bytes = SourceFile("fuzz/Files/Sound/sound_image_corpus/tone16.au")});
    w.AddAudio({.bytes = SourceFile("fuzz/Files/Sound/ogg_corpus/mono8k.ogg")});
    w.AddAudio({.bytes = SourceFile("fuzz/Files/Sound/ogg_corpus/stereo11k.ogg")});
    w.AddEmptyAudioSlot();
    w.AddSound({.name = "snd_wav", .kind = 101, .audioIndex = 0});
    w.AddSound({.name = "snd_au", .kind = 101, .extension = ".au", .audioIndex = 1});
    w.AddSound({.name = "snd_ogg_stream", .kind = 102, .extension = ".ogg", .audioIndex = 2});
    w.AddSound({.name = "snd_ogg_decoded", .kind = 103, .extension = ".ogg", .audioIndex = 3});
    w.AddSound({.name = "snd_music", .kind = 100, .extension = ".mp3", .fileName = "music.ogg"});
    w.AddSound({.name = "snd_legacy", .kind = 1, .fileName = "legacy.ogg"});
    w.AddSound({.name = "snd_zero", .kind = 0, .audioIndex = 0});
    w.AddEmptySoundSlot();
    w.AddSound({.name = "snd_grouped", .kind = 101, .group = 1, .audioIndex = 0});
    assetwriter::AddAudioGroups(w, {"audiogroup_default", "audiogroup_music"});
    w.AddRoom({.name = "rm_a"});
    return w;
}

// A game whose one texture page is the image given, used by a background.
AssetWriter OnePage(std::vector<uint8_t> image) {
    AssetWriter w;
    w.AddTexture({.png = std::move(image)});
    w.AddTexturePageEntry({.width = 2, .height = 2, .cropWidth = 2, .cropHeight = 2, .fullWidth = 2, .fullHeight = 2});
    w.AddBackground({.name = "bg_page", .pageEntry = 0});
    w.AddRoom({.name = "rm_a"});
    return w;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Seeds() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    {
        AssetWriter w;
        w.options().constants = {{"VersionMajor", "1"}, {"VersionMinor", "2"}};
        w.AddScript({.name = "scr_a", .codeIndex = 0});
        w.AddEmptyScriptSlot();
        w.AddScript({.name = "scr_b", .codeIndex = 1});
        w.AddObject({.name = "obj_a",
                     .events = {{.type = 0, .subtype = 0, .codeIndex = 2}, {.type = 4, .subtype = 1, .codeIndex = 3}}});
        w.AddObject({.name = "obj_b", .parent = 0, .events = {{.type = 3, .subtype = 0, .codeIndex = 4}}});
        w.AddEmptyObjectSlot();
        w.AddTimeline({.name = "tl_a", .moments = {{.step = 5, .codeIndex = 5}, {.step = 9, .codeIndex = 6}}});
        w.AddRoom({.name = "rm_a"});
        w.AddTexture({.flags = 1, .png = {0x89, 'P', 'N', 'G'}});
        w.AddTexturePageEntry({.width = 4, .page = 0});
        w.AddTexturePageEntry({.width = 4, .page = 3});
        seeds.emplace_back("full.win", w.Build());
    }
    {
        AssetWriter w;
        w.header().bytecodeVersion = 8;
        w.options().oldForm = true;
        w.AddObject({.name = "obj_p",
                     .physics = {.enabled = true, .points = {{0, 0}, {4, 4}}},
                     .events = {{.type = 8, .subtype = 0, .codeIndex = 7}}});
        w.AddRoom({.name = "rm_a"});
        seeds.emplace_back("version8.win", w.Build());
    }
    {
        AssetWriter w;
        w.AddRawChunk("DAFL", {});
        w.AddRawChunk("ZZZZ", {1, 2, 3, 4});
        seeds.emplace_back("unknown.win", w.Build());
    }
    seeds.emplace_back("sounds.win", EverySound(true).Build());
    seeds.emplace_back("sounds_legacy.win", EverySound(false).Build());
    // Every format a texture page is made from.
    const std::pair<const char*, std::vector<uint8_t>> pages[] = {
        {"page_png.win", support::EncodePng(std::vector<uint8_t>(2 * 2 * 4, 0x80), 2, 2)},
        {"page_jpeg.win", SourceFile("fuzz/Files/Graphics_API/jpeg_corpus/grey.jpg")},
        {"page_bmp.win", SourceFile("fuzz/Files/Platform/bmp_corpus/rgba32.bmp")},
        {"page_dds.win", SourceFile("fuzz/Files/Graphics_API/dds_corpus/dxt1.dds")},
        {"page_raw.win", SourceFile("fuzz/Files/Graphics_API/raw_corpus/kind0")},
        {"page_raw16.win", SourceFile("fuzz/Files/Graphics_API/raw_corpus/kind1")},
    };
    for (const auto& [name, image] : pages) {
        EXPECT_FALSE(image.empty()) << name;
        seeds.emplace_back(name, OnePage(image).Build());
    }
    return seeds;
}

using SeedTest = LoaderTest;

TEST_F(SeedTest, CorpusIsTheWritersCurrentOutput) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    for (auto& [name, bytes] : Seeds()) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        EXPECT_EQ(Load(bytes), name != "unknown.win");
    }
}

}  // namespace
