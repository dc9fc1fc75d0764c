/* testext: the library the extension tests bind and call. Besides the
   generated signature entries (make_signatures.py) it has entries for the
   binding rules, a call counter, a pair that shares the library, the
   callbacks a RegisterCallbacks entry receives, and a log of its own loading
   and unloading in the file $TESTEXT_LOG. Written in C so that nothing keeps
   it loaded once its last handle is closed. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "testext_mix.h"

static void log_line(const char* line) {
    const char* path = getenv("TESTEXT_LOG");
    if (!path || !*path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    fputs(line, f);
    fputc('\n', f);
    fclose(f);
}

__attribute__((constructor)) static void loaded(void) { log_line("load"); }
__attribute__((destructor)) static void unloaded(void) { log_line("unload"); }

static int g_calls = 0;

TESTEXT_EXPORT const char* null_text(void) { return NULL; }
/* The argument as it arrived, for a real declared where a string is passed. */
TESTEXT_EXPORT double payload_bits(double x) { return x; }
/* 1 for a null pointer, else 100 + its length. */
TESTEXT_EXPORT double is_null(const char* s) { return s ? 100.0 + (double)strlen(s) : 1.0; }
TESTEXT_EXPORT double counted(double x) {
    ++g_calls;
    return x;
}
TESTEXT_EXPORT double call_count(void) { return g_calls; }
TESTEXT_EXPORT double add2(double a, double b) { return a + b; }
TESTEXT_EXPORT double twice(double a) { return 2.0 * a; }

/* For init and final functions: each call is a line of the log. */
TESTEXT_EXPORT double log_init(void) {
    log_line("init");
    return 1.0;
}
TESTEXT_EXPORT double log_final(void) {
    log_line("final");
    return 1.0;
}

/* Exported only as "_both@12" (the build renames it): a (real, string)
   entry under its decorated name. */
TESTEXT_EXPORT double _both_12(double x, const char* s) { return x + (s ? (double)strlen(s) : -1000.0); }

typedef void (*PostFn)(int32_t map, int32_t subtype);
typedef int32_t (*CreateFn)(int32_t count, ...);
typedef unsigned char (*AddRealFn)(int32_t map, const char* key, double value);
typedef unsigned char (*AddTextFn)(int32_t map, const char* key, const char* value);
static PostFn g_post;
static CreateFn g_create;
static AddRealFn g_addReal;
static AddTextFn g_addText;

TESTEXT_EXPORT void RegisterCallbacks(void* post, void* create, void* addReal, void* addText) {
    g_post = (PostFn)post;
    g_create = (CreateFn)create;
    g_addReal = (AddRealFn)addReal;
    g_addText = (AddTextFn)addText;
    log_line(post && create && addReal && addText ? "registered" : "registered without callbacks");
}

/* Posts {"source": "testext", "value": 42, "extra": 7.5, "word": "hello"}
   as an asynchronous event of the subtype; the map's index, -1 without
   callbacks. */
TESTEXT_EXPORT double post_event(double subtype) {
    if (!g_post || !g_create || !g_addReal || !g_addText) return -1.0;
    int32_t map = g_create(2, "source", 0.0, "testext", "value", 42.0, (const char*)NULL);
    g_addReal(map, "extra", 7.5);
    g_addText(map, "word", "hello");
    g_post(map, (int32_t)subtype);
    return map;
}
