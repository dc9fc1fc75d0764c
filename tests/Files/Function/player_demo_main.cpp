// quillrun-playerdemo: the data-file program with a small compiled game that
// switches to another game through zzk_player_run. Its one object's create
// event prints "restarted=<zzk_player_restarted>" and the pass's command
// line, one "[token]" each; on the first run it then asks to run the game
// named by QUILL_PLAYER_NEXT (save prefix "next_save"), on a later one it
// ends the game.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Runner/Runner_Form.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

ZZLinkReference g_run{"zzk_player_run", -1}, g_restarted{"zzk_player_restarted", -1}, g_gameEnd{"game_end", -1};
ZZLinkReference* g_functions[] = {&g_run, &g_restarted, &g_gameEnd, nullptr};

RValue Text(const char* text) {
    RValue v;
    ZZCreateString(&v, text);
    return v;
}

double Call(CInstance* self, const ZZLinkReference& fn, std::initializer_list<RValue*> args) {
    RValue result;
    ZZCallBuiltin(self, self, &result, static_cast<int32_t>(args.size()), fn.id, const_cast<RValue**>(args.begin()));
    const double d = result.Kind() == KIND_REAL ? result.val : -1.0;
    result.Free();
    return d;
}

void Create(CInstance* self, CInstance*, RValue&, int32_t, RValue**) {
    const double restarted = Call(self, g_restarted, {});
    std::string line = "restarted=" + std::to_string(static_cast<int>(restarted)) + " args=";
    for (const std::string& token : Runner_CommandLine()) line += "[" + token + "]";
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (restarted != 0) {
        Call(self, g_gameEnd, {});
        return;
    }
    const char* next = std::getenv("QUILL_PLAYER_NEXT");
    RValue game = Text(next != nullptr ? next : ""), save = Text("next_save");
    Call(self, g_run, {&game, &save});
    game.Free();
    save.Free();
}

const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_demo_Create_0", Create}};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = static_cast<int32_t>(sizeof kFunctions / sizeof kFunctions[0]);
    r->functions = kFunctions;
    r->functionRefs = g_functions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
