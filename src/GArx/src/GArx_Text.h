// UTF-8 to UTF-16 as the panel SDK takes its strings.
#pragma once

#include <string>

// The UTF-16 text of str, read up to its terminator. Characters above U+FFFF
// become surrogate pairs; each invalid sequence (a bad lead byte, a stray
// continuation byte, an overlong form, an encoded surrogate, a value above
// U+10FFFF, a sequence cut short) becomes one U+FFFD per maximal subpart, so
// the result is always well-formed UTF-16. Null converts as the empty text.
std::u16string sToWcs(const char* str);
