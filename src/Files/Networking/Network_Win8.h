// The Windows-8 and push-notification built-ins, which this platform does
// not have: each says so on the debug console and returns its fixed value.
// Thread: main thread only.
#pragma once

// The 33 win8_* built-ins (at the end of "Zuzu..").
void InitWin8Functions();
// The four push_* built-ins (in "Shaders..", after the store family).
void InitPushFunctions();
