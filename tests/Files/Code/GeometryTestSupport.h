// Hand-made sprites for geometry and collision tests: a mask drawn as rows
// of text ('X' set, anything else clear), added to the sprite table.
#pragma once

#include <string>
#include <vector>

#include "Files/Sprite/Sprite_Main.h"

namespace geometrytest {

// A one-frame sprite whose image, mask and bounding box are the rows given;
// precise selects the per-pixel mask.
inline int32_t AddMaskSprite(const std::vector<std::string>& rows, bool precise, int32_t xOrigin = 0,
                             int32_t yOrigin = 0) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->frameCount = 1;
    s->height = static_cast<int32_t>(rows.size());
    s->width = static_cast<int32_t>(rows.front().size());
    s->xOrigin = xOrigin;
    s->yOrigin = yOrigin;
    s->bboxLeft = 0;
    s->bboxTop = 0;
    s->bboxRight = s->width - 1;
    s->bboxBottom = s->height - 1;
    s->preciseCollision = precise;
    std::vector<uint8_t> mask;
    for (const std::string& row : rows) {
        for (char c : row) mask.push_back(c == 'X' ? 1 : 0);
    }
    // A sprite that is not precise has no masks: its frame rectangle counts.
    if (precise) s->masks.push_back(mask);
    return s->index;
}

// A sprite with only a size, a box and an origin (no masks).
inline int32_t AddBoxSprite(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin) {
    CSprite* s = Sprite_Data(Sprite_CreateNew());
    s->frameCount = 1;
    s->width = width;
    s->height = height;
    s->xOrigin = xOrigin;
    s->yOrigin = yOrigin;
    s->bboxRight = width - 1;
    s->bboxBottom = height - 1;
    s->preciseCollision = false;
    return s->index;
}

}  // namespace geometrytest
