// Tokenizes arbitrary text as a command line and applies its options; the
// token table must stay within its limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Win32/QuillonM.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.c_str();  // the command line ends at its first zero byte
    ParseCommandLine(text.c_str());
    if (CommandLineTokens_Count() > kMaxCommandLineTokens) abort();
    for (int i = 0; i < CommandLineTokens_Count(); ++i) {
        if (std::string(CommandLineTokens_Get(i)).size() > static_cast<size_t>(kMaxTokenBytes)) abort();
    }
    if (SplitCommandLine(text.c_str()).size() < static_cast<size_t>(CommandLineTokens_Count())) abort();
    Runner_ResetForTests();
    return 0;
}
