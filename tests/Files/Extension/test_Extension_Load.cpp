// The extension chunk through the program's loading: the game's two packages
// and a "ZuzuGames" package written by the asset writer read back record by
// record, the per-id tables and the callable lookup after preparing, the
// generator draw each package makes, and damaged chunks refused as a whole.
// The fuzz target's EXTN seeds are checked against the writer's output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ExtensionChunk.h"
#include "ExtensionTestSupport.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Function.h"
#include "Files/Extension/Extension_Class.h"
#include "Files/Extension/Extension_Main.h"
#include "support/Chunks.h"
#include "support/LoaderSeeds.h"
#include "support/MiniWorld.h"

namespace {

using assetwriter::ExtensionFile;
using assetwriter::ExtensionFunction;
using assetwriter::ExtensionPackage;

// A package the loader must drop: its functions would bind a library and
// its init function names nothing, which would end the game if it ran.
ExtensionPackage Zuzu() {
    ExtensionFile file{.fileName = "zuzu.dll", .initFunction = "zz_missing_init"};
    file.functions.push_back({.name = "zz_one", .id = 21, .externalName = "zz_one", .argTypes = {2}});
    file.functions.push_back({.name = "zz_two", .id = 22, .callType = 0, .returnType = 1, .externalName = "zz_two"});
    return {.folderName = "ZuzuGames", .name = "Zuzu", .thirdText = std::nullopt, .files = {file}};
}

std::vector<std::optional<ExtensionPackage>> Packages() {
    auto packages = assetwriter::NebulaRaidExtensionPackages();
    packages.push_back(std::nullopt);  // an empty slot
    packages.push_back(Zuzu());
    return packages;
}

assetwriter::AssetWriter Game(const std::vector<std::optional<ExtensionPackage>>& packages) {
    assetwriter::AssetWriter w;
    w.header().projectName = "ExtLoad";
    w.AddRoom(miniworld::EmptyRoom());
    assetwriter::SetExtensionChunk(w, packages);
    return w;
}

std::string Text(const char* t) { return t != nullptr ? t : "<null>"; }
std::string Text(const std::optional<std::string>& t) { return t ? *t : "<null>"; }

class ExtensionLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        miniworld::g_Code.assign(miniworld::kCodeSlots, nullptr);
        miniworld::g_Link = miniworld::Link{};
    }
    miniworld::MiniWorld world_;
};

// Every record as the writer described it, the ZuzuGames package dropped by
// the preparation, and the tables sized by the packages kept.
TEST_F(ExtensionLoad, TheGamesPackagesReadBackAndZuzuGamesIsDropped) {
    const auto packages = Packages();
    ASSERT_TRUE(world_.Load(Game(packages).Build())) << miniworld::g_Log;
    ASSERT_EQ(Extension_PackageCount(), 4);
    EXPECT_EQ(Extension_Package(2), nullptr);  // the empty slot
    EXPECT_EQ(Extension_Package(3), nullptr);  // dropped
    for (int32_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const ExtensionPackage& want = *packages[static_cast<size_t>(p)];
        const CExtensionPackage* got = Extension_Package(p);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(Text(got->m_pName), want.name);
        EXPECT_EQ(Text(got->m_pFolderName), Text(want.folderName));
        EXPECT_EQ(Text(got->m_pThirdText), Text(want.thirdText));
        ASSERT_EQ(got->m_files.size(), want.files.size());
        const CExtensionFile* file = got->m_files[0];
        EXPECT_EQ(Text(file->m_pFileName), want.files[0].fileName);
        EXPECT_EQ(file->m_kind, 1);
        EXPECT_EQ(file->m_pInitFunction, nullptr);
        EXPECT_EQ(file->m_pFinalFunction, nullptr);
        ASSERT_EQ(file->m_functions.size(), want.files[0].functions.size());
        for (size_t i = 0; i < file->m_functions.size(); ++i) {
            const ExtensionFunction& wf = want.files[0].functions[i];
            const CExtensionFunction* f = file->m_functions[i];
            SCOPED_TRACE(wf.name);
            EXPECT_EQ(Text(f->m_pName), wf.name);
            EXPECT_EQ(Text(f->m_pExternalName), wf.externalName);
            EXPECT_EQ(f->m_id, wf.id);
            EXPECT_EQ(f->m_callType, 12);
            EXPECT_EQ(f->m_returnType, 2);
            ASSERT_EQ(f->m_argCount, static_cast<int32_t>(wf.argTypes.size()));
            for (int32_t k = 0; k < EXTENSION_MAX_ARGUMENTS; ++k)
                EXPECT_EQ(f->m_argTypes[k], k < f->m_argCount ? wf.argTypes[static_cast<size_t>(k)] : 2) << k;
            EXPECT_EQ(f->m_pPackage, got);
            EXPECT_EQ(Extension_Function(f->m_id), f);
        }
    }
    EXPECT_EQ(Extension_MaxId(), 20);
    // Neither library is beside the game: nothing is bound.
    for (int32_t id = 0; id <= 22; ++id) EXPECT_EQ(Extension_Binding(id), -1) << id;
    EXPECT_EQ(Extension_Kind(21), -1);  // past the tables
    int32_t callable = -1;
    EXPECT_TRUE(Code_Function_Find("GArx_Shutdown", &callable));
    EXPECT_EQ(callable, 500020);
    EXPECT_TRUE(Code_Function_Find("AlienFX_InitializeDLL", &callable));
    EXPECT_EQ(callable, 500001);
    EXPECT_EQ(Extension_FindFunction("zz_one"), -1);
    EXPECT_EQ(Extension_FindFunction("lightbridge_Light"), -1);  // an external name is no function name
}

// The whole start-up: the game enters its first room, so the dropped
// package's init function (which names nothing) did not run, and no library
// of it was looked for.
TEST_F(ExtensionLoad, ZuzuGamesTakesNoPartInTheStart) {
    exttest::OutputCapture output;
    ASSERT_TRUE(world_.Start(Game(Packages()))) << miniworld::g_Log;
    const std::string out = output.Take();
    EXPECT_EQ(out.find("zz_missing_init"), std::string::npos) << out;
    // Twenty functions of the two libraries that are not there: one load line each.
    size_t lines = 0;
    for (size_t at = out.find("LoadLibraryA failed with error code 126\n"); at != std::string::npos;
         at = out.find("LoadLibraryA failed with error code 126\n", at + 1))
        ++lines;
    EXPECT_EQ(lines, 20u) << out;
    EXPECT_EQ(miniworld::g_Log.find("zuzu"), std::string::npos);
}

// Each package record draws one number from the script generator (its
// folder's first name); an empty slot draws none.
TEST_F(ExtensionLoad, EachPackageDrawsOneRandomNumber) {
    const std::vector<uint8_t> bytes = Game(Packages()).Build();
    const AssetBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    const AssetChunk chunk = support::FindChunk(block, "EXTN");
    ASSERT_GT(chunk.length, 0u);
    Random_SetSeed(20240611);
    ASSERT_TRUE(Extension_Load(chunk));
    const uint32_t after = Random_Next();
    Random_SetSeed(20240611);
    for (int i = 0; i < 3; ++i) Random_Int(999);
    EXPECT_EQ(after, Random_Next());
    Extension_Free();
}

// ------------------------------------------------------------ damaged chunks

uint32_t WordAt(const std::vector<uint8_t>& b, uint32_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void SetWord(std::vector<uint8_t>* b, uint32_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }

// Where the records of the game chunk are: the chunk body, the first
// package, its file, and the file's last function (AlienFX_Light).
struct Layout {
    uint32_t body, package, file, function;
};
Layout Find(const std::vector<uint8_t>& bytes) {
    const AssetBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
    Layout l{};
    l.body = support::FindChunk(block, "EXTN").start;
    l.package = WordAt(bytes, l.body + 4);
    l.file = WordAt(bytes, l.package + 16);
    const uint32_t count = WordAt(bytes, l.file + 16);
    l.function = WordAt(bytes, l.file + 20 + 4 * (count - 1));
    return l;
}

struct Damage {
    const char* what;
    void (*apply)(std::vector<uint8_t>* b, const Layout& l);
};

const Damage kDamages[] = {
    {"package count past the chunk", [](auto* b, const Layout& l) { SetWord(b, l.body, 0x40000000); }},
    {"package offset past the block",
     [](auto* b, const Layout& l) { SetWord(b, l.body + 4, static_cast<uint32_t>(b->size()) + 64); }},
    {"package record cut by the block's end",
     [](auto* b, const Layout& l) { SetWord(b, l.body + 4, static_cast<uint32_t>(b->size()) - 8); }},
    {"file count past the block", [](auto* b, const Layout& l) { SetWord(b, l.package + 12, 0x3FFFFFFF); }},
    {"file offset past the block", [](auto* b, const Layout& l) { SetWord(b, l.package + 16, 0xFFFFFFF0); }},
    {"function count past the block", [](auto* b, const Layout& l) { SetWord(b, l.file + 16, 0x7FFFFFFF); }},
    {"argument types past the block", [](auto* b, const Layout& l) { SetWord(b, l.function + 20, 0x20000000); }},
    {"a name that is no string", [](auto* b, const Layout& l) { SetWord(b, l.function, 1); }},
    {"a file name past the block", [](auto* b, const Layout& l) { SetWord(b, l.file, 0xFFFFFFFF); }},
    {"an init name inside another record", [](auto* b, const Layout& l) { SetWord(b, l.file + 8, l.file + 2); }},
    {"a negative id", [](auto* b, const Layout& l) { SetWord(b, l.function + 4, 0xFFFFFFFF); }},
    {"an id past the callable range",
     [](auto* b, const Layout& l) { SetWord(b, l.function + 4, 0x7FFFFFFF - 499999); }},
};

TEST_F(ExtensionLoad, DamagedChunksFailTheLoadAndKeepNothing) {
    const std::vector<uint8_t> whole = Game(Packages()).Build();
    const Layout layout = Find(whole);
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = whole;
        d.apply(&bytes, layout);
        miniworld::MiniWorld world;
        EXPECT_FALSE(world.Load(bytes));
        EXPECT_NE(miniworld::g_Log.find("Damaged Chunk EXTN:"), std::string::npos) << miniworld::g_Log;
        EXPECT_EQ(Extension_PackageCount(), 0);
        EXPECT_EQ(Extension_FindFunction("GArx_Shutdown"), -1);
        world.Stop();
    }
}

// A package whose 2,000 file slots all name one file of 2,000 functions
// names four million function records in a block of a few hundred
// kilobytes: refused as damaged rather than read four million times.
TEST_F(ExtensionLoad, OffsetsNamingOneRecordManyTimesAreDamage) {
    ExtensionPackage big{.name = "Big"};
    big.files.resize(2000, ExtensionFile{.fileName = "big.dll"});
    for (int32_t i = 0; i < 2000; ++i) big.files[0].functions.push_back({.name = "f", .id = i, .externalName = "f"});
    std::vector<uint8_t> bytes = Game({big}).Build();
    const Layout l = Find(bytes);
    for (uint32_t i = 1; i < 2000; ++i) SetWord(&bytes, l.package + 16 + 4 * i, l.file);
    EXPECT_FALSE(world_.Load(bytes));
    EXPECT_NE(miniworld::g_Log.find("Damaged Chunk EXTN:"), std::string::npos);
    EXPECT_EQ(Extension_PackageCount(), 0);
}

// The highest id a function may have loads, and costs no table of that size.
TEST_F(ExtensionLoad, TheHighestIdLoads) {
    std::vector<uint8_t> bytes = Game(Packages()).Build();
    SetWord(&bytes, Find(bytes).function + 4, static_cast<uint32_t>(EXTENSION_MAX_ID));
    ASSERT_TRUE(world_.Load(bytes)) << miniworld::g_Log;
    EXPECT_EQ(Extension_MaxId(), EXTENSION_MAX_ID);
    EXPECT_EQ(Extension_Binding(EXTENSION_MAX_ID - 1), -1);
    int32_t callable = -1;
    EXPECT_TRUE(Code_Function_Find("AlienFX_Light", &callable));
    EXPECT_EQ(callable, INT32_MAX);
}

// ------------------------------------------------------------ seeds

TEST_F(ExtensionLoad, FuzzSeedsAreTheWritersCurrentOutput) {
    ASSERT_NE(std::getenv("QUILL_TEST_SOURCE_DIR"), nullptr);
    std::vector<uint8_t> damaged = Game(Packages()).Build();
    SetWord(&damaged, Find(damaged).function + 20, 0x20000000);
    const std::pair<std::string, std::vector<uint8_t>> seeds[] = {{"extensions.win", Game(Packages()).Build()},
                                                                  {"extensions_damaged.win", damaged}};
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        support::ExpectCommittedSeed(name, bytes);
        miniworld::MiniWorld world;
        EXPECT_EQ(world.Load(bytes), name.find("damaged") == std::string::npos) << miniworld::g_Log;
        world.Stop();
    }
}

}  // namespace
