// Saved games on a small game written with the asset writer: what a save
// restores at the start of the next step, and what a load refuses (another
// format version, a cut or damaged saved game, a second file load in one
// step, a physics room) without changing the running game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Table.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/SaveGameWorld.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_Access.h"
#include "support/MiniWorld.h"
#include "support/RunProgram.h"
#include "support/StateHash.h"

namespace {

using miniworld::g_Log;
using miniworld::StateHash;

using savegame::SetSlot;
double Slot(const ZZObjectBase* o, int32_t slot) { return o->slots[slot].val; }

std::string g_Errors;

class SaveGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/quill_savegame_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root_ = dir;
        const char* xdg = getenv("XDG_DATA_HOME");
        hadXdg_ = xdg != nullptr;
        oldXdg_ = hadXdg_ ? xdg : "";
        setenv("XDG_DATA_HOME", root_.c_str(), 1);
        savegame::SetLink();
    }
    void TearDown() override {
        world_.Stop();
        Error_SetReportSink(nullptr);
        if (hadXdg_) {
            setenv("XDG_DATA_HOME", oldXdg_.c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(std::system(("rm -rf '" + root_ + "'").c_str()), 0);
    }

    bool StartGame(bool physics = false, bool layers = false) {
        const assetwriter::AssetWriter w = savegame::World(physics, layers);
        if (!world_.Start(w)) return false;
        g_Errors.clear();
        Error_SetReportSink([](const char* text, bool) { g_Errors += text; });
        return true;
    }

    // The saved game of the running state, as bytes.
    static std::vector<uint8_t> SaveBytes() {
        IBuffer buffer(1024, buffer_grow, 1);
        EXPECT_TRUE(Game_SaveSections(&buffer));
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.seekPos);
    }
    static bool LoadBytes(const std::vector<uint8_t>& bytes) {
        // The buffer's used size is its whole size: exactly the bytes given
        // (a buffer has at least one byte; an empty saved game gets a zero).
        IBuffer buffer(std::max<int32_t>(static_cast<int32_t>(bytes.size()), 1), buffer_grow, 1);
        buffer.WriteBlock(bytes.data(), 1, static_cast<int32_t>(bytes.size()));
        buffer.Seek(buffer_seek_start, 0);
        return Game_LoadSections(&buffer);
    }

    miniworld::MiniWorld world_;
    std::string root_, oldXdg_;
    bool hadXdg_ = false;
};

TEST_F(SaveGameTest, SaveThenLoadRestoresTheRunAtTheNextStep) {
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_EQ(world_.Frames(3), 3);
    g_Run.score = 123;
    g_Run.lives = 4;
    g_Run.health = 55.5;
    const char* caption = "Points: ";
    RefCountedString::Release(g_Run.captionScore);
    g_Run.captionScore = new RefCountedString(caption);
    SetSlot(g_pGlobal, 1, 77);
    CRoom* field = Room_Current();
    const int32_t tileId = field->m_tiles[1].id;
    const int32_t firstId = field->m_active.first->id;
    field->m_views[0].xview = 10.75f;
    const int32_t instanceCounter = Room_InstanceIdCounter();
    const int32_t tileCounter = Room_TileIdCounter();

    ASSERT_TRUE(Game_Save("slot1.sav"));
    field->m_views[0].xview = 10.0f;  // what the saved integer gives back
    const uint64_t saved = StateHash();
    ASSERT_EQ(world_.Frames(1), 1);
    const uint64_t savedThenStep = StateHash();

    // Change everything the save holds.
    g_Run.score = 0;
    g_Run.lives = 1;
    g_Run.health = 1;
    RefCountedString::Release(g_Run.captionScore);
    g_Run.captionScore = nullptr;
    SetSlot(g_pGlobal, 1, -1);
    Room_Current()->AddInstance(300, 300, 1);
    Room_Current()->DeleteTileAt(0);
    Room_NewTileId();

    Game_Load("slot1.sav");
    EXPECT_NE(StateHash(), saved);  // nothing until the next step
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(StateHash(), savedThenStep) << g_Log;
    EXPECT_EQ(g_Run.score, 123);
    EXPECT_EQ(g_Run.lives, 4);
    EXPECT_EQ(g_Run.health, 55.5);
    ASSERT_NE(g_Run.captionScore, nullptr);
    EXPECT_STREQ(g_Run.captionScore->text, caption);
    EXPECT_EQ(Slot(g_pGlobal, 1), 77);
    EXPECT_EQ(Room_CurrentIndex(), 0);
    ASSERT_EQ(Room_Current()->m_tiles.size(), 2u);
    EXPECT_EQ(Room_Current()->m_tiles[1].id, tileId);
    EXPECT_EQ(Room_Current()->m_views[0].xview, 10.0f);
    EXPECT_EQ(Room_InstanceIdCounter(), instanceCounter);
    EXPECT_EQ(Room_TileIdCounter(), tileCounter);
    EXPECT_EQ(InstanceIdMap().Find(firstId), Room_Current()->m_active.first);
}

// The first `count` words of each saved game as Python's struct reads them
// (little-endian s32), one row per saved game.
std::vector<std::vector<int64_t>> HeaderWords(const std::vector<std::vector<uint8_t>>& saves, int count) {
    std::string hexes;
    char digits[3];
    for (const std::vector<uint8_t>& bytes : saves) {
        hexes += " ";
        for (size_t i = 0; i < size_t(count) * 4 && i < bytes.size(); ++i) {
            std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
            hexes += digits;
        }
    }
    const RunResult run =
        RunProgram("python3", "-c 'import struct,sys\nfor h in sys.argv[1:]: print(*struct.unpack_from(\"<" +
                                  std::to_string(count) + "i\", bytes.fromhex(h)))'" + hexes);
    EXPECT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<int64_t>> rows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        rows.emplace_back();
        for (int64_t w; in >> w;) rows.back().push_back(w);
    }
    return rows;
}

double GameIdVariable() {
    RValue out;
    EXPECT_TRUE(Variable_GetValue(nullptr, Code_Variable_Lookup("game_id"), ARRAY_INDEX_NONE, &out));
    const double d = out.val;
    out.Free();
    return d;
}

// The header carries the game header's id (its 32 bits) and the score by the
// buffer's s32 rule: truncated toward zero, and the int32 minimum for a score
// outside the int32 range.
TEST_F(SaveGameTest, TheHeaderCarriesTheGameIdAndTheScoreByTheS32Rule) {
    ASSERT_TRUE(StartGame()) << g_Log;
    const struct {
        double score;
        int64_t saved;
    } rows[] = {{123.6, 123},     {-7.9, -7},        {2147483647, 2147483647},
                {3e9, INT32_MIN}, {-3e9, INT32_MIN}, {NAN, INT32_MIN}};
    std::vector<std::vector<uint8_t>> saves;
    for (const auto& row : rows) {
        g_Run.score = row.score;
        saves.push_back(SaveBytes());
    }
    const std::vector<std::vector<int64_t>> words = HeaderWords(saves, 6);
    ASSERT_EQ(words.size(), std::size(rows));
    for (size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i].size(), 6u);
        EXPECT_EQ(words[i][0], 851);
        EXPECT_EQ(words[i][1], int32_t(0x9ABCDEF0u)) << "the game id";
        EXPECT_EQ(words[i][2], 0) << "the current room";
        EXPECT_EQ(words[i][5], rows[i].saved) << "a score of " << rows[i].score;
    }
}

// A load replaces the running game's id with the saved one, which game_id
// then reads.
TEST_F(SaveGameTest, ALoadTakesTheSavedGameId) {
    ASSERT_TRUE(StartGame()) << g_Log;
    EXPECT_EQ(GameIdVariable(), 0x9ABCDEF0u);
    std::vector<uint8_t> bytes = SaveBytes();
    const int32_t other = 4321;
    std::memcpy(&bytes[4], &other, 4);
    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    EXPECT_EQ(GameIdVariable(), 4321);
    EXPECT_EQ(g_Game.gameId, 4321u);
}

// The rooms section starts with one slot per room index, whether or not a
// room has a running copy: the game's two rooms, of which only the first has
// been entered.
TEST_F(SaveGameTest, TheRoomsSectionHasASlotPerRoom) {
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_EQ(Room_Count(), 2);
    ASSERT_EQ(Room_RunningCopy(1), nullptr);
    const std::vector<uint8_t> bytes = SaveBytes();
    // The section's first words: the slot count and the two id counters,
    // then slot 0's present flag.
    const int32_t want[] = {2, Room_InstanceIdCounter(), Room_TileIdCounter(), 1};
    size_t found = 0;
    for (size_t i = 0; i + sizeof want <= bytes.size() && found == 0; ++i) {
        if (std::memcmp(&bytes[i], want, sizeof want) == 0) found = i;
    }
    ASSERT_NE(found, 0u) << "no slot count of 2 before the counters";
    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    EXPECT_EQ(Room_CurrentIndex(), 0);
    EXPECT_EQ(Room_RunningCopy(1), nullptr);
}

// A load keeps the room's layer list: the loaded instances stand on its
// first layer, each once, and the deleted ones have left it.
TEST_F(SaveGameTest, ALoadKeepsTheLayerListAndPutsTheInstancesOnIt) {
    ASSERT_TRUE(StartGame(false, true)) << g_Log;
    ASSERT_EQ(Layers_Count(), 1);
    const std::vector<uint8_t> bytes = SaveBytes();
    Room_Current()->AddInstance(300, 300, 1);
    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    ASSERT_EQ(Layers_Count(), 1);
    CLayer* layer = Layers_First();
    EXPECT_EQ(layer->m_id, 7);
    std::vector<CInstance*> onLayer;
    for (CLayerElement* e = layer->m_pFirst; e != nullptr; e = e->next) {
        if (e->kind == LAYER_KIND_INSTANCES) onLayer.push_back(e->instance);
    }
    std::vector<CInstance*> active;
    for (CInstance* p = Room_Current()->m_active.first; p != nullptr; p = p->next) {
        active.push_back(p);
        EXPECT_TRUE(p->onLayer);
        EXPECT_EQ(p->layerId, 7);
    }
    ASSERT_EQ(active.size(), 2u);
    std::sort(onLayer.begin(), onLayer.end());
    std::sort(active.begin(), active.end());
    EXPECT_EQ(onLayer, active);
}

TEST_F(SaveGameTest, AKeptRoomComesBackOutsideTheIdMapUntilEntered) {
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_EQ(world_.Frames(1), 1);
    const int32_t wallId = Room_Current()->m_active.first->id;  // depth -2 sorts first
    New_Room = 1;
    ASSERT_EQ(world_.Frames(2), 2);
    ASSERT_EQ(Room_CurrentIndex(), 1);
    const std::vector<uint8_t> bytes = SaveBytes();
    New_Room = 0;
    ASSERT_EQ(world_.Frames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), 0);

    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    EXPECT_EQ(Room_CurrentIndex(), 1);
    CRoom* kept = Room_RunningCopy(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_active.count, 2);
    EXPECT_EQ(InstanceIdMap().Find(wallId), nullptr);
    New_Room = 0;
    ASSERT_EQ(world_.Frames(1), 1);
    ASSERT_EQ(Room_CurrentIndex(), 0);
    EXPECT_NE(InstanceIdMap().Find(wallId), nullptr);
}

TEST_F(SaveGameTest, ANullCaptionReadsBackNull) {
    ASSERT_TRUE(StartGame()) << g_Log;
    RefCountedString::Release(g_Run.captionLives);
    g_Run.captionLives = nullptr;
    const std::vector<uint8_t> bytes = SaveBytes();
    g_Run.captionLives = new RefCountedString("Lives: ");
    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    EXPECT_EQ(g_Run.captionLives, nullptr);
}

TEST_F(SaveGameTest, AnotherFormatVersionChangesNothing) {
    ASSERT_TRUE(StartGame()) << g_Log;
    std::vector<uint8_t> bytes = SaveBytes();
    bytes[0] = 0x52;  // 850 in place of 851
    g_Run.score = 9;
    const uint64_t before = StateHash();
    EXPECT_FALSE(LoadBytes(bytes));
    EXPECT_EQ(StateHash(), before);
}

TEST_F(SaveGameTest, ASecondFileLoadInOneStepIsIgnored) {
    ASSERT_TRUE(StartGame()) << g_Log;
    g_Run.score = 1;
    ASSERT_TRUE(Game_Save("first.sav"));
    g_Run.score = 2;
    ASSERT_TRUE(Game_Save("second.sav"));
    g_Run.score = 3;
    Game_Load("first.sav");
    g_Log.clear();
    Game_Load("second.sav");
    EXPECT_EQ(g_Log, "WARNING: Load game being ignored due to load game already queued\n");
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(g_Run.score, 1);
    // The queue is empty again.
    EXPECT_FALSE(Game_ApplyQueuedLoad());
}

TEST_F(SaveGameTest, LoadWarnings) {
    ASSERT_TRUE(StartGame()) << g_Log;
    g_Log.clear();
    Game_Load(nullptr);
    Game_Load("missing.sav");
    EXPECT_FALSE(Game_LoadBuffer(250));
    for (const char* line : {"WARNING: Game load failed, null filename passed\n",
                             "WARNING: Game load failed,  not found\n", "WARNING: No buffer available for 250\n"}) {
        EXPECT_NE(g_Log.find(line), std::string::npos) << line;
    }
    EXPECT_FALSE(Game_ApplyQueuedLoad());
}

TEST_F(SaveGameTest, LoadBufferReadsFromItsPositionAndRefusesAGoneBuffer) {
    ASSERT_TRUE(StartGame()) << g_Log;
    const int32_t index = Buffer_Create(64, buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    RValue junk;
    junk.kind = KIND_REAL;
    junk.val = 851;  // a decoy version word before the saved game
    buffer->Write(buffer_s32, &junk);
    g_Run.score = 42;
    ASSERT_TRUE(Game_SaveBuffer(index));
    g_Run.score = 0;
    buffer->Seek(buffer_seek_start, 4);
    ASSERT_TRUE(Game_LoadBuffer(index));
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(g_Run.score, 42);

    // Deleted before the load applies, even when the index is reused.
    buffer->Seek(buffer_seek_start, 4);
    ASSERT_TRUE(Game_LoadBuffer(index));
    Buffer_Delete(index);
    EXPECT_EQ(Buffer_Create(64, buffer_grow, 1), index);
    g_Run.score = 5;
    g_Log.clear();
    EXPECT_FALSE(Game_ApplyQueuedLoad());
    EXPECT_EQ(g_Run.score, 5);
    EXPECT_NE(g_Log.find("no longer exists"), std::string::npos) << g_Log;
}

TEST_F(SaveGameTest, TruncationAtEveryByteChangesNothing) {
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_EQ(world_.Frames(2), 2);
    const std::vector<uint8_t> bytes = SaveBytes();
    ASSERT_EQ(world_.Frames(1), 1);
    const uint64_t before = StateHash();
    for (size_t n = 0; n < bytes.size(); ++n) {
        g_Log.clear();
        ASSERT_FALSE(LoadBytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)))) << n;
        ASSERT_EQ(StateHash(), before) << n;
        ASSERT_NE(g_Log.find("WARNING: Game load failed"), std::string::npos) << n;
    }
    EXPECT_TRUE(LoadBytes(bytes));
    EXPECT_NE(StateHash(), before);
}

// Damage at a known place: the header's words are s32 at 4-byte steps.
TEST_F(SaveGameTest, DamagedFieldsChangeNothing) {
    ASSERT_TRUE(StartGame()) << g_Log;
    const std::vector<uint8_t> good = SaveBytes();
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"current room beyond the rooms", 8, 7},
        {"negative current room", 8, -1},
        {"current room without a saved copy", 8, 1},
        {"room request naming no room", 12, 9},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[c.offset], &c.value, 4);
        const uint64_t before = StateHash();
        g_Log.clear();
        EXPECT_FALSE(LoadBytes(bytes)) << c.what;
        EXPECT_EQ(StateHash(), before) << c.what;
        EXPECT_NE(g_Log.find("WARNING: Game load failed"), std::string::npos) << c.what;
    }
    // An instance of an object that does not exist: the walker's object
    // index (0) is the third word of its record; find it by its id.
    std::vector<uint8_t> bytes = good;
    const int32_t id = Room_Current()->m_active.last->id;
    size_t at = 0;
    for (size_t i = 0; i + 12 <= bytes.size(); ++i) {
        int32_t v, obj;
        std::memcpy(&v, &bytes[i], 4);
        std::memcpy(&obj, &bytes[i + 8], 4);
        if (v == id && obj == 0) at = i + 8;
    }
    ASSERT_NE(at, 0u);
    const int32_t missing = 40;
    std::memcpy(&bytes[at], &missing, 4);
    const uint64_t before = StateHash();
    EXPECT_FALSE(LoadBytes(bytes));
    EXPECT_EQ(StateHash(), before);
}

TEST_F(SaveGameTest, AGlobalCountMismatchStillLoadsWithItsMessage) {
    ASSERT_TRUE(StartGame()) << g_Log;
    SetSlot(g_pGlobal, 0, 11);
    std::vector<uint8_t> bytes = SaveBytes();
    // Drop the last of the three saved globals: the count word follows the
    // 18 header elements (captions are texts, so find it by value).
    world_.Stop();
    miniworld::g_Link.globalCount = 4;
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_TRUE(LoadBytes(bytes)) << g_Log;
    EXPECT_NE(g_Errors.find("Save game format has changed"), std::string::npos) << g_Errors;
    EXPECT_EQ(Slot(g_pGlobal, 0), 11);
}

TEST_F(SaveGameTest, PhysicsRoomsAreRefusedBeforeAnythingIsWritten) {
    ASSERT_TRUE(StartGame(true)) << g_Log;
    const int32_t index = Buffer_Create(64, buffer_grow, 1);
    EXPECT_FALSE(Game_SaveBuffer(index));
    EXPECT_EQ(Buffer_Get(index)->seekPos, 0);
    EXPECT_FALSE(Game_Save("physics.sav"));
    EXPECT_FALSE(LoadSave_SaveFileExists("physics.sav"));
    EXPECT_NE(g_Errors.find("ERROR: game_save unavailable for rooms using physics"), std::string::npos);
    EXPECT_TRUE(g_Run.running);
}

// The built-ins are the saved game's, not stand-ins: game_save_buffer then
// game_load_buffer through the function table.
TEST_F(SaveGameTest, TheBufferBuiltInsSaveAndQueueALoad) {
    ASSERT_TRUE(StartGame()) << g_Log;
    int32_t save = -1, load = -1;
    ASSERT_TRUE(Code_Function_Find("game_save_buffer", &save));
    ASSERT_TRUE(Code_Function_Find("game_load_buffer", &load));
    const int32_t index = Buffer_Create(64, buffer_grow, 1);
    RValue arg;
    arg.kind = KIND_REAL;
    arg.val = index;
    RValue* args[] = {&arg};
    RValue result;
    g_Run.score = 31;
    ZZCallBuiltin(nullptr, nullptr, &result, 1, save, args);
    EXPECT_EQ(result.val, 1.0);
    EXPECT_GT(Buffer_Get(index)->seekPos, 0);
    g_Run.score = 0;
    Buffer_Get(index)->Seek(buffer_seek_start, 0);
    ZZCallBuiltin(nullptr, nullptr, &result, 1, load, args);
    EXPECT_EQ(result.val, 1.0);
    ASSERT_EQ(world_.Frames(1), 1);
    EXPECT_EQ(g_Run.score, 31);
}

// The fuzzer's seed: the saved game of the same world after a few steps.
// Written only with QUILL_WRITE_SEEDS=1 (rerun after a change of the format).
TEST_F(SaveGameTest, FuzzerSeed) {
    if (std::getenv("QUILL_WRITE_SEEDS") == nullptr) GTEST_SKIP() << "QUILL_WRITE_SEEDS unset";
    ASSERT_TRUE(StartGame()) << g_Log;
    ASSERT_EQ(world_.Frames(3), 3);
    const std::vector<uint8_t> bytes = SaveBytes();
    FILE* f = std::fopen(QUILL_SAVEGAME_SEED, "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

}  // namespace
