// The look of the six ship skins: the ship's sprite and its blend colour by skin number. The main controller
// calls both every step with global.skin and keeps the results in global.player_sprite and
// global.player_colour, which the ship, its bullets and its after-images use; the extras screen calls them to
// show each skin.
#include <iterator>

#include "game/NebulaCode.h"

NEBULA_FUNCTION(make_colour_rgb);
NEBULA_FUNCTION(make_colour_hsv);

namespace {

using namespace nebula;

// The sprite of each skin, 0-5.
constexpr int32_t kSkinSprites[] = {spr_player_normal, spr_skin1, spr_skin2, spr_skin3, spr_skin4, spr_skin5};
// The hue of skins 1-5 (skin 0 has a colour of its own, not a full-saturation hue).
constexpr double kSkinHues[] = {224, 136, 5, 32, 176};

// The skin row of argument 0, truncated toward zero; -1 for a number that names no skin.
int32_t SkinRow(const Args& args) {
    const int32_t skin = Index(args.Real(0));
    return skin >= 0 && skin < static_cast<int32_t>(std::size(kSkinSprites)) ? skin : -1;
}

}  // namespace

void qsl_Script_scr_skin_get_sprite(CInstance*, CInstance*, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const int32_t skin = SkinRow(args);
    Return(result, skin < 0 ? -1 : kSkinSprites[skin]);
}

void qsl_Script_scr_skin_get_colour(CInstance* self, CInstance* other, RValue& result, int32_t argc, RValue** argv) {
    StackTraceFrame frame(__func__);
    const Args args(argc, argv);
    frame.line = 1;
    const int32_t skin = SkinRow(args);
    if (skin < 0) {
        Return(result, -1);
    } else if (skin == 0) {
        Return(result, CallValue(self, other, fn::make_colour_rgb, {126, 253, 0}));
    } else {
        Return(result, CallValue(self, other, fn::make_colour_hsv, {kSkinHues[skin - 1], 255, 255}));
    }
}
