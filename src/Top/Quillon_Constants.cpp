/*
 * Gives the constant lookup one find function per asset kind, so asset names in code can be
 * resolved without that module knowing the asset modules.
 */
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Top/Quillon_Installs.h"
#include "Top/Quillon_Startup.h"

void Quillon_InstallConstantFinders() {
    // The shader finder is read from g_StartupSeams at this moment, so the seam must be filled
    // before this call; a later change needs another call.
    Code_Constant_SetAssetFinders({.object = Object_Find,
                                   .sprite = Sprite_Find,
                                   .sound = Sound_Find,
                                   .audio = Audio_Find,
                                   .background = Background_Find,
                                   .path = Path_Find,
                                   .font = Font_Find,
                                   .timeline = TimeLine_Find,
                                   .script = Script_Find,
                                   .room = Room_Find,
                                   .shader = g_StartupSeams.shaderFind});
}
