/* What the test library's entries make of their arguments: a real that takes
   in every argument in order (so a lost, swapped or mistyped argument changes
   it) and a text that shows each argument as it arrived. */
#pragma once

#include <stdio.h>
#include <string.h>

#define TESTEXT_EXPORT __attribute__((visibility("default")))

struct Mix {
    double value;
    char text[1024];
    size_t length;
};

static inline void mix_begin(struct Mix* m) {
    m->value = 7.0;
    m->length = 0;
    m->text[0] = '\0';
}

static inline void mix_append(struct Mix* m, const char* piece) {
    const size_t room = sizeof m->text - m->length;
    const int n = snprintf(m->text + m->length, room, "%s", piece);
    if (n > 0) m->length += (size_t)n < room ? (size_t)n : room - 1;
}

static inline void mix_real(struct Mix* m, double x) {
    char piece[64];
    m->value = m->value * 3.0 + x;
    snprintf(piece, sizeof piece, "%.17g;", x);
    mix_append(m, piece);
}

static inline void mix_text(struct Mix* m, const char* s) {
    m->value = m->value * 3.0 + (s ? (double)strlen(s) * 1000.0 + (unsigned char)s[0] : -1.0);
    mix_append(m, s ? "[" : "null;");
    if (s) {
        mix_append(m, s);
        mix_append(m, "];");
    }
}

static inline double mix_value(struct Mix* m) { return m->value; }

/* The library keeps the text; the caller copies it before the next call. */
static inline const char* mix_text_result(struct Mix* m) {
    static char result[1100];
    snprintf(result, sizeof result, "%.17g:%s", m->value, m->text);
    return result;
}
