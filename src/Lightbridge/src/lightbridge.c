/* The lighting-device library as this system ships it. There is no lighting
   device to drive on this platform, so the library answers the game's start
   with "the lighting software is not installed" (2), and every other entry
   point does nothing and answers 0, whatever was called before: the game's
   shutdown sequence calls them even when the library was let go of already.

   Every entry point uses the C calling convention and returns a double, as
   the extension chunk declares them. No state is kept. */
#define LIGHTBRIDGE_EXPORT __attribute__((visibility("default")))

enum { kNotInstalled = 2 };

LIGHTBRIDGE_EXPORT double lightbridge_InitializeDLL(void) { return kNotInstalled; }
LIGHTBRIDGE_EXPORT double lightbridge_LoadedDLL(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_FreeDLL(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_Initialize(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_Release(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_Reset(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_Update(void) { return 0; }
LIGHTBRIDGE_EXPORT double lightbridge_Light(double a, double b) {
    (void)a;
    (void)b;
    return 0;
}
