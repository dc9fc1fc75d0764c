// The hardcore enemy list obj_hardcore_enemy_list: the enemies and the bosses' parts of hardcore mode, the
// extras screen's second list; built as the level-mode list (enemy_lists.h), with no sprite drawn higher.
#include "game/NebulaCode.h"
#include "game/menus/enemy_lists.h"

namespace {

using namespace nebula;

constexpr int32_t kSprites[] = {spr_enemy_37, spr_enemy_38,      spr_enemy_39, spr_enemy_40, spr_enemy_41, spr_enemy_42,
                                spr_enemy_43, spr_enemy_44,      spr_enemy_45, spr_enemy_46, spr_enemy_47, spr_enemy_48,
                                spr_enemy_49, spr_enemy_50,      spr_enemy_51, spr_enemy_52, spr_enemy_53, spr_enemy_54,
                                spr_enemy_55, spr_enemy_56,      spr_enemy_57, spr_enemy_58, spr_enemy_59, spr_enemy_60,
                                spr_enemy_61, spr_enemy_62,      spr_enemy_63, spr_enemy_64, spr_enemy_65, spr_enemy_67,
                                spr_boss_7,   spr_boss_7_shield, spr_boss_8_1, spr_boss_8_2, spr_boss_8_3};
constexpr enemylist::List kList{kSprites, "Hardcore enemy list", -1};

}  // namespace

void qsl_Object_obj_hardcore_enemy_list_Create_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    enemylist::Create(self, other, kList);
}
void qsl_Object_obj_hardcore_enemy_list_Step_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    enemylist::Step(self, other);
}
void qsl_Object_obj_hardcore_enemy_list_Draw_0(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    enemylist::Draw(self, other, kList);
}
