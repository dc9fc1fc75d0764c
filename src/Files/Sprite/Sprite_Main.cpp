#include "Files/Sprite/Sprite_Main.h"

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<CSprite>>& Table() {
    static std::vector<std::unique_ptr<CSprite>> table;
    return table;
}
}  // namespace

int32_t CSkeletonInstance::GetFrameCount(int32_t roomSpeed) const {
    const float seconds = m_data != nullptr ? m_data->animationSeconds : 0.0f;
    return static_cast<int32_t>(seconds * static_cast<float>(roomSpeed) + 0.5f);
}

void Sprite_Init() { Table().clear(); }

int32_t Sprite_Add(CSprite* sprite) {
    Table().emplace_back(sprite);
    return static_cast<int32_t>(Table().size()) - 1;
}

CSprite* Sprite_Data(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
    return Table()[index].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Data(index) != nullptr; }
