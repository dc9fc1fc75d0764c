// Feeds arbitrary bytes to the loader as an in-memory asset block (no window,
// no sound): the header pass, the chunk walk with every loader, reference
// resolution and the binding steps, then the lookups that walk what was
// loaded. Nothing may crash, read outside the block or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Win32/QuillonM.h"

namespace {

void Nothing(CInstance*, CInstance*, RValue&, int32_t, RValue**) {}

const ZZNameFunction kFunctions[] = {{"qsl_Script_a", Nothing}, {"qsl_Script_b", Nothing}, {"qsl_Object_c", Nothing},
                                     {"qsl_Object_d", Nothing}, {"qsl_Object_e", Nothing}, {"qsl_Object_f", Nothing},
                                     {"qsl_Object_g", Nothing}, {"qsl_Object_h", Nothing}};
ZZLinkReference g_Ref{"scr_a", 0};
ZZLinkReference* g_Refs[] = {&g_Ref, nullptr};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    g_RunnerHooks.debugOutput = [](const char*) {};
    g_RunnerLoadHooks.reportFatal = [](const char*) {};
    std::vector<uint8_t> block(data, data + size);  // loaders write into the block
    g_Game = LoadedGame{};
    g_Game.link = new ZZLinkRecord();
    g_Game.link->functionCount = 8;
    g_Game.link->functions = kFunctions;
    g_Game.link->variableRefs = g_Refs;
    g_Game.link->functionRefs = g_Refs;

    uint32_t n = static_cast<uint32_t>(block.size());
    if (LoadGameHeader(block.data(), n) && ProcessChunks(block.data(), n)) {
        Script_Prepare();
        TimeLine_Prepare();
        Object_Prepare();
        for (int32_t i = 0; i < Object_Count() && i < 64; ++i) {
            if (CObject* o = Object_Get(i)) {
                for (int32_t type = 0; type < OBJECT_EVENT_TYPES; ++type) o->FindInheritedEvent(type, i);
                o->HasAncestor(i);
            }
        }
        for (int32_t i = 0; i < TimeLine_Count(); ++i) {
            if (CTimeLine* t = TimeLine_Get(i)) t->LastMomentUpTo(t->GetMomentTime(0));
        }
        Script_Find("scr_a");
        Object_Find("obj_a");
    }
    Script_FreeAll();
    Object_Free();
    Runner_FreeGameData();
    g_Game = LoadedGame{};
    return 0;
}
