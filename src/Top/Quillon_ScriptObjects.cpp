// The script object layer's start for a game whose header asks for it, and
// its reset before every pass of the restart loop: the conversions, the
// object text of the engine's string functions, the interpreter's throws and
// script_execute's call of a function object.
#include "Files/Code/Code_Convert.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_ExecRun.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Javascript/Javascript_Call.h"
#include "Files/Javascript/Javascript_Create.h"
#include "Files/Javascript/Javascript_Exception.h"
#include "Files/Javascript/Javascript_Global.h"
#include "Files/Javascript/Javascript_Init.h"
#include "Files/Javascript/Javascript_Number.h"
#include "Files/Script/Script_Main.h"
#include "Top/Quillon_Installs.h"

bool Quillon_StartScriptObjectLayer() {
    if (!JS_StartObjectLayer()) return false;
    VM_ObjectLayer = true;
    JS_SetObjectDefaultValue(JS_Object_DefaultValue);
    RValue_SetObjectTextHandler(JS_AppendObjectText);
    VM_SetThrowHandler(JS_ThrowNamed);
    // The call itself checks that the layer is on.
    Function_Resource_SetObjectCall(JS_ScriptExecute_CallObject);
    JS_Init();
    Script_SetPublisher(JS_PublishScript);
    return true;
}

void Quillon_ResetScriptObjectLayer() {
    VM_ObjectLayer = false;
    JS_SetObjectDefaultValue(nullptr);
    RValue_SetObjectTextHandler(nullptr);
    VM_SetThrowHandler(nullptr);
    Script_SetPublisher(nullptr);
}

void Quillon_CreateResourceObject() { JS_CreateResourceObject(); }
