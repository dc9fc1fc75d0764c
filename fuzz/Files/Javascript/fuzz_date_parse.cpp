// Date.parse over arbitrary texts: nothing may crash, and a finite time of a
// year from 0 to 9999 must read back from its ISO text to the same time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Files/Javascript/Javascript_Date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const double t = Date_ParseText(text.c_str());
    if (!std::isfinite(t)) return 0;
    const double year = Date_YearFromTime(t);
    if (year < 0 || year > 9999) return 0;
    char iso[64];
    if (!Date_ISOText(t, iso, sizeof iso)) std::abort();
    if (Date_ParseText(iso) != t) std::abort();
    return 0;
}
