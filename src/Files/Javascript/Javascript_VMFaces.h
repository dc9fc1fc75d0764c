// The script-object layer's faces in the interpreter: its operators' modes,
// callv, the scopes -9, -10 and -13 and the handlers' throws.
#pragma once

// Installs the faces into the interpreter (called when the layer starts).
void JS_InstallVMFaces();
