// Feeds arbitrary bytes to the loader as the linked asset block of a game
// booted the way the program boots (MiniWorld): the program's initialisers,
// the hand-over through the link record, the header pass with the built-in
// registration, the chunk walk with every loader, reference resolution and
// PrepareGame, then the lookups that walk what was loaded, and the program's
// shutdown. Nothing may crash, read outside the block or leak.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Win32/QuillonM.h"
#include "support/MiniWorld.h"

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
    g_Ref.id = 0;  // resolved afresh by every load
    miniworld::g_Link = miniworld::Link{};
    miniworld::g_Link.functions = kFunctions;
    miniworld::g_Link.functionCount = 8;
    miniworld::g_Link.variableRefs = g_Refs;
    miniworld::g_Link.functionRefs = g_Refs;
    miniworld::MiniWorld world;
    if (!world.Boot()) return 0;
    // A fuzzer has no one to show a message box to; the text still goes to
    // the captured debug console.
    g_RunnerLoadHooks.reportFatal = [](const char* text) { miniworld::g_Log += text; };
    // The loaders write into the block: MiniWorld keeps its own copy.
    if (world.Load(std::vector<uint8_t>(data, data + size))) {
        for (int32_t i = 0; i < Object_Count() && i < 64; ++i) {
            if (CObject* o = Object_Get(i)) {
                for (int32_t type = 0; type < OBJECT_EVENT_TYPES; ++type) o->FindInheritedEvent(type, i);
                o->HasAncestor(i);
            }
        }
        for (int32_t i = 0; i < TimeLine_Count(); ++i) {
            if (CTimeLine* t = TimeLine_Get(i)) t->LastMomentUpTo(t->GetMomentTime(0));
        }
        const uint16_t text[] = {'A', 'Z', 9647, 0};
        for (int32_t i = 0; i < Font_Number(); ++i) {
            if (CFontQL* f = Font_Data(i)) {
                f->TextWidth(text);
                f->FindGlyph('A');
            }
        }
        for (int32_t i = 0; i < Path_Number() && i < 64; ++i) {
            if (const CPath* p = Path_Data(i)) {
                double x, y, speed;
                p->GetPosition(0.37, &x, &y, &speed);
            }
        }
        Path_Find("pth_a");
        Script_Find("scr_a");
        Object_Find("obj_a");
    }
    world.Stop();
    return 0;
}
