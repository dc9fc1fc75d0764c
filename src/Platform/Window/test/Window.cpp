// Window layer, test back end: records what would be shown and answers as told.
#include "Platform/Window/Window.h"

#include "Platform/Window/test/WindowFake.h"

namespace {
int g_answer = 1;
bool g_display = true;
}  // namespace

std::vector<WindowFakeCall>& WindowFake_Calls() {
    static std::vector<WindowFakeCall> calls;
    return calls;
}

void WindowFake_SetErrorDialogAnswer(int answer) { g_answer = answer; }
void WindowFake_SetDisplay(bool present) { g_display = present; }
void WindowFake_Reset() {
    WindowFake_Calls().clear();
    g_answer = 1;
    g_display = true;
}

int Window_ShowErrorDialog(const char* text, bool allowIgnore) {
    if (!g_display) return -1;
    WindowFake_Calls().push_back({WindowFakeCall::kErrorDialog, text ? text : "", "", allowIgnore, false});
    return g_answer;
}

bool Window_MessageBox(const char* text, const char* caption, bool topMost) {
    if (!g_display) return false;
    WindowFake_Calls().push_back(
        {WindowFakeCall::kMessageBox, text ? text : "", caption ? caption : "", false, topMost});
    return true;
}
