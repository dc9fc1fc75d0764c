// What the two enemy lists (obj_enemy_list, obj_hardcore_enemy_list) share: a "Back" row over one row per
// entry of a table of sprites, 96 pixels apart, the room's view 0 following the cursor a sixteenth of the way
// a step; the highlighted entry animates at a fifteenth of a frame a step and cycles through the colours.
// Closing (back, or confirm on "Back") puts the view back to 0 at once, reactivates obj_extras and destroys
// the list. The lists differ in their table, their title and one sprite drawn higher.
//
// Instance variables: enemy (the table: enemy[k, 0] the sprite of entry k, 1 to the last; row 0 unused),
// n_items (array_height_2d(enemy): the entries and "Back"), selected (the row), image (the highlighted
// entry's frame, 0 <= image < 8), size (each row's scale, easing toward 2 for the highlighted one and 1).
#pragma once

#include <cstdint>
#include <span>

class CInstance;
struct RValue;

namespace enemylist {

struct List {
    std::span<const int32_t> sprites;  // entries 1, 2, ... in order
    const char* title;
    int32_t raisedEntry;  // the entry drawn 20 x its scale higher (its sprite's origin is its top-left), or -1
};

void Create(CInstance* self, CInstance* other, const List& list);
void Step(CInstance* self, CInstance* other);
void Draw(CInstance* self, CInstance* other, const List& list);

}  // namespace enemylist
