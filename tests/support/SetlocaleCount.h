// For programs linked with -Wl,--wrap=setlocale: every setlocale call of the
// program, the engine's included, comes through the wrapper here and is
// counted in setlocale_count::g_Calls. Include it in one source of the
// program only (it defines the wrapper).
#pragma once

#include <clocale>

extern "C" char* __real_setlocale(int category, const char* locale);

namespace setlocale_count {
inline int g_Calls = 0;
}

extern "C" char* __wrap_setlocale(int category, const char* locale) {
    ++setlocale_count::g_Calls;
    return __real_setlocale(category, locale);
}
