// The game "Nebula Raid": its compiled scripts and object events live in the
// folders beside this file, one per area of the game.
namespace nebula {
int GameLibraryVersion() { return 0; }
}  // namespace nebula
