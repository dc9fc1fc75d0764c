// The interaction family: message boxes, questions and text or number input
// (modal and asynchronous), error reports, the highscore built-ins, the file
// dialogs, the keyboard and mouse state built-ins and the legacy splash,
// message-styling and menu built-ins, registered by InitInteractionFunctions
// at "Interaction.." of the header pass. The direct keyboard, mouse-button,
// joystick and waiting natives are Function_Interaction_Direct's.
//
// Thread: main thread only.
#pragma once

#include <cstdint>
#include <string>

// Sets the dialog caption to displayName, then registers the family's 103
// built-ins in their fixed order (their indices are callable ids).
void InitInteractionFunctions(const char* displayName);

// The keyboard check that compiled scripts call directly: key 0 is true when
// no key 0-255 is down, 1 when at least one is, 2-255 that key's down state,
// anything else false.
bool Interaction_KeyboardCheck(int32_t key);

// While the remote debugger is connected, the modal dialog built-ins keep it
// served: start before the dialog blocks, stop after. The debugger fills
// these; without it nothing is connected.
struct InteractionDebugHooks {
    bool (*isConnected)() = nullptr;
    void (*startServiceThread)() = nullptr;
    void (*stopServiceThread)() = nullptr;
};
void Interaction_SetDebugHooks(const InteractionDebugHooks& hooks);

// What the splash and highscore-display built-ins stored: nothing in this
// system shows them. Reset by Interaction_Reset (start-up).
struct InteractionSplash {
    std::string caption;
    bool fullScreen = false, border = false, adapt = false, top = false, main = false, cursor = false,
         interrupt = false, stopKey = false, stopMouse = false;
    int32_t width = 0, height = 0;
    int32_t colour = 0;
    double scale = 0;
};
struct InteractionHighscoreDisplay {
    int32_t background = -1;
    bool border = true;
    int32_t backColour = 0xF0FBFF, newColour = 0x0000FF, otherColour = 0;
    std::string fontName = "Times New Roman";
    int32_t fontSize = 12;
    std::string caption = "Top Ten Players";
    std::string closeText = "press <Escape> to close";
};
const InteractionSplash& Interaction_Splash();
const InteractionHighscoreDisplay& Interaction_HighscoreDisplay();
bool Interaction_MouseDoubleClickEnabled();
void Interaction_Reset();
