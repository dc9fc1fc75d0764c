// quillrun-spritedemo: the data-file program linked with the real back ends
// and one compiled callable, the draw event of a test's drawer object (code
// index 0). It draws as SpriteDemo.h says: draw_self and draw_sprite_ext by
// the callable ids the loader resolves from their names, then the direct
// entry DrawSpriteExt.
#include "Files/Code/Code_Instance.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Runner/Runner_Form.h"
#include "SpriteDemo.h"
#include "Top/Quillon_Startup.h"
#include "Win32/QuillonM.h"

namespace {

ZZLinkReference g_drawSelf{"draw_self", -1}, g_drawSpriteExt{"draw_sprite_ext", -1};
ZZLinkReference* g_functions[] = {&g_drawSelf, &g_drawSpriteExt, nullptr};

RValue Real(double x) {
    RValue v;
    v.kind = KIND_REAL;
    v.val = x;
    return v;
}

void Draw(CInstance* self, CInstance* other, RValue&, int32_t, RValue**) {
    using namespace spritedemo;
    RValue result;
    ZZCallBuiltin(self, other, &result, 0, g_drawSelf.id, nullptr);
    const Ext& e = kByIndex;
    RValue args[9] = {Real(kSprite),  Real(0),       Real(e.x),      Real(e.y),    Real(e.xscale),
                      Real(e.yscale), Real(e.angle), Real(e.colour), Real(e.alpha)};
    RValue* pointers[9];
    for (int i = 0; i < 9; ++i) pointers[i] = &args[i];
    ZZCallBuiltin(self, other, &result, 9, g_drawSpriteExt.id, pointers);
    const Ext& d = kDirect;
    DrawSpriteExt(self, kSprite, -1, d.x, d.y, d.xscale, d.yscale, d.angle, d.colour, d.alpha);
}

const ZZNameFunction kFunctions[] = {{"qsl_Object_obj_drawer_Draw_0", Draw}};

void FillLink(ZZLinkRecord* r) {
    r->functionCount = 1;
    r->functions = kFunctions;
    r->functionRefs = g_functions;
}

}  // namespace

int main(int argc, char** argv) {
    Quillon_InstallRunnerHooks();
    g_RunnerLoadHooks.fillLinkRecord = FillLink;
    return WinMain(argc, argv);
}
