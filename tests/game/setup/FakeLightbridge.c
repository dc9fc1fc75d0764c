/* A lighting-device library for the game's tests, under the name the game
   binds ("lightbridge.so"). Each call appends its name (Light: with its two
   arguments) as one line to the file NEBULA_LIGHT_LOG names. Its answers:
   with NEBULA_LIGHT_FORWARD naming a library, each call goes on to that
   library's entry of the same name and gives its answer (so the shipped
   library is watched through the game); otherwise InitializeDLL and
   Initialize answer the two numbers of NEBULA_LIGHT_ANSWERS ("r s", "0 0"
   when unset) and the rest 0. The variables are read at every call. Plain C
   without the sanitizers, like the extension tests' libraries. */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#define FAKE_EXPORT __attribute__((visibility("default")))

static void Note(const char* line) {
    const char* path = getenv("NEBULA_LIGHT_LOG");
    if (path == NULL) return;
    FILE* f = fopen(path, "a");
    if (f == NULL) return;
    fprintf(f, "%s\n", line);
    fclose(f);
}

/* The forwarded library's entry name, or NULL when nothing is forwarded (or
   the library or entry is missing). The handle is kept for the process. */
static void* Forwarded(const char* name) {
    static void* handle = NULL;
    const char* path = getenv("NEBULA_LIGHT_FORWARD");
    if (path == NULL || path[0] == 0) return NULL;
    if (handle == NULL) handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    return handle != NULL ? dlsym(handle, name) : NULL;
}

/* Answer number n (0 or 1) of NEBULA_LIGHT_ANSWERS. */
static double Answer(int n) {
    const char* text = getenv("NEBULA_LIGHT_ANSWERS");
    double r = 0, s = 0;
    if (text != NULL && sscanf(text, "%lf %lf", &r, &s) < 1) r = 0;
    return n == 0 ? r : s;
}

typedef double (*Plain)(void);

static double Call(const char* name, double fallback) {
    Note(name);
    void* entry = Forwarded(name);
    return entry != NULL ? ((Plain)entry)() : fallback;
}

FAKE_EXPORT double lightbridge_InitializeDLL(void) { return Call("lightbridge_InitializeDLL", Answer(0)); }
FAKE_EXPORT double lightbridge_LoadedDLL(void) { return Call("lightbridge_LoadedDLL", 0); }
FAKE_EXPORT double lightbridge_FreeDLL(void) { return Call("lightbridge_FreeDLL", 0); }
FAKE_EXPORT double lightbridge_Initialize(void) { return Call("lightbridge_Initialize", Answer(1)); }
FAKE_EXPORT double lightbridge_Release(void) { return Call("lightbridge_Release", 0); }
FAKE_EXPORT double lightbridge_Reset(void) { return Call("lightbridge_Reset", 0); }
FAKE_EXPORT double lightbridge_Update(void) { return Call("lightbridge_Update", 0); }
FAKE_EXPORT double lightbridge_Light(double a, double b) {
    char line[96];
    snprintf(line, sizeof line, "lightbridge_Light %g %g", a, b);
    Note(line);
    void* entry = Forwarded("lightbridge_Light");
    return entry != NULL ? ((double (*)(double, double))entry)(a, b) : 0;
}
