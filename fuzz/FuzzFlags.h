// Default libFuzzer flags a target sets for itself, from its
// LLVMFuzzerInitialize (which libFuzzer calls before it reads its flags).
// They go right after the program name, so a flag given on the command line
// still wins (libFuzzer takes the last of a flag).
#pragma once

#include <vector>

namespace fuzzflags {

// Puts flags in front of the command line's own.
inline void Prepend(int* argc, char*** argv, std::vector<const char*> flags) {
    static std::vector<char*> args;
    args.assign(*argv, *argv + 1);
    for (const char* f : flags) args.push_back(const_cast<char*>(f));
    args.insert(args.end(), *argv + 1, *argv + *argc);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
}

}  // namespace fuzzflags
