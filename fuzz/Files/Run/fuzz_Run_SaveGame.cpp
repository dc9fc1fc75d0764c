// Feeds arbitrary bytes to the saved-game loader of a running game (the
// shared small world of the saved-game tests, booted the way the program
// boots). A load that is refused must leave the running state exactly as it
// was (its state hash); one that is accepted must leave a game that still
// steps. Nothing may crash, read outside the bytes or leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Run/SaveGameWorld.h"
#include "support/MiniWorld.h"
#include "support/StateHash.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    savegame::SetLink();
    miniworld::MiniWorld world;
    if (!world.Start(savegame::World())) std::abort();
    world.Frames(2);
    const uint64_t before = miniworld::StateHash();
    // The buffer's used size is its whole size: exactly the input.
    IBuffer buffer(size > 0 ? static_cast<int32_t>(size) : 1, buffer_grow, 1);
    if (size > 0) buffer.WriteBlock(data, 1, static_cast<int32_t>(size));
    buffer.Seek(buffer_seek_start, 0);
    if (size == 0) buffer.usedSize = 0;
    if (!Game_LoadSections(&buffer)) {
        if (miniworld::StateHash() != before) std::abort();
    } else {
        world.Frames(2);
    }
    world.Stop();
    return 0;
}
