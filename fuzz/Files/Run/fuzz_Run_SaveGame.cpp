// Feeds arbitrary bytes to the saved-game loader of a running game (the
// shared small world of the saved-game tests, booted the way the program
// boots), started once for the whole run. A load that is refused must leave
// the running state exactly as it was (its state hash); one that is accepted
// is stepped a frame (each frame draws the room, the most of an input's
// time), after which the game's own saved state from the start is loaded
// back, so every input meets the same game. Nothing may crash, read outside
// the bytes or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/SaveGameWorld.h"
#include "FuzzWorld.h"
#include "support/MiniWorld.h"
#include "support/StateHash.h"

namespace {

// The bytes as a buffer whose used size is exactly theirs (a buffer has at
// least one byte; empty bytes leave it unused).
bool Load(const uint8_t* data, size_t size) {
    IBuffer buffer(size > 0 ? static_cast<int32_t>(size) : 1, buffer_grow, 1);
    if (size > 0) buffer.WriteBlock(data, 1, static_cast<int32_t>(size));
    buffer.Seek(buffer_seek_start, 0);
    if (size == 0) buffer.usedSize = 0;
    return Game_LoadSections(&buffer);
}

// The game's saved state after its first two frames, and its state hash.
std::vector<uint8_t> g_start;
uint64_t g_startHash = 0;

bool Setup() {
    miniworld::MiniWorld& world = fuzzworld::World();
    savegame::SetLink();
    if (!world.Start(savegame::World())) return false;
    world.Frames(2);
    IBuffer buffer(1024, buffer_grow, 1);
    if (!Game_SaveSections(&buffer)) return false;
    g_start.assign(buffer.GetData(), buffer.GetData() + buffer.seekPos);
    if (!Load(g_start.data(), g_start.size())) return false;
    g_startHash = miniworld::StateHash();
    fuzzworld::StopAtExit();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready) std::abort();
    if (size > (1u << 20)) return 0;
    if (!Load(data, size)) {
        if (miniworld::StateHash() != g_startHash) std::abort();
        fuzzworld::EndInput();
        return 0;
    }
    Run_TestRunFrames(1);
    // Back to the game every input starts from.
    if (!Load(g_start.data(), g_start.size()) || miniworld::StateHash() != g_startHash) std::abort();
    fuzzworld::EndInput();
    return 0;
}
